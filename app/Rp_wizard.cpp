// The wizard-driven set-up.
#include "Rp.h"

void TReplacerForm::InitWizard() {}

void TReplacerForm::WizardBtnClick() {}
