// View Found Positions: the viewer, once for each captured row that has results.
#include "Rp.h"

void TReplacerForm::Menu_ViewPositionsClick() {}
