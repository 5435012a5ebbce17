// The wizard-driven set-up: the main window shows the plug-in's dialog, carries out the
// open requests it raises and applies its answer to the settings dialog as global settings.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Run_wizard.h"
#include "Wizard_form.h"

namespace {

constexpr int PollIntervalMs = 1;

// The settings dialog's list item for a kind of particular text.
int TextTypeItem(const std::string& kind) {
    if (kind == "Numerical") return 0;
    if (kind == "WWW Address") return 1;
    return 2;  // "Ip Address"
}

void ResetStatus(std::unordered_map<std::string, int>& status) {
    for (const char* key : {"CloseMe", "OpenFile", "OpenFolder"}) status[key] = 0;
}

}  // namespace

void TReplacerForm::InitWizard() {
    WF_init(this);
    WF_SetDir(HomePath);
    // The poller runs on this thread, so the open actions and the filling of the settings
    // dialog it causes happen where the windows live.
    WizardPoller = new QTimer(this);
    WizardPoller->setInterval(PollIntervalMs);
    connect(WizardPoller, &QTimer::timeout, this, &TReplacerForm::PollWizard);
}

void TReplacerForm::WizardBtnClick() {
    // A poller still running belongs to a showing that has not been wound up yet.
    if (!WizardForm || WizardPoller->isActive()) return;
    Panel2->setFocus();
    WizardStatus.clear();
    ResetStatus(WizardStatus);
    WizardOptions = options();
    WF_SetLogWindow(ExceptDialog);

    WF_setstatus(WizardStatus);
    WizardPoller->start();

    PlaceAtOffset(WizardForm, 70, 50);
    WizardForm->exec();
}

void TReplacerForm::PollWizard() {
    WF_getstatus(WizardStatus);
    const int close_me = WizardStatus["CloseMe"];
    if (close_me == 1) {  // closed without finishing: nothing is applied
        WizardPoller->stop();
        return;
    }
    if (close_me == 2) {
        WizardPoller->stop();
        WF_final_option(&WizardOptions);
        ApplyWizardOptions();
        return;
    }

    const bool wants_files = WizardStatus["OpenFile"] != 0;
    const bool wants_folder = !wants_files && WizardStatus["OpenFolder"] != 0;
    if (wants_files || wants_folder) {
        // The open dialogs run their own event loop: no further round until this one ends.
        WizardPoller->stop();
        if (wants_files) {
            OpenFileBtnClick();
        } else {
            BrowserOwner = WizardForm;
            OpenFolderBtnClick();
            BrowserOwner = this;
        }
        WF_SetResult(FileCount >= 1 ? 1 : 2);
        WizardPoller->start();
    }
    // Any key besides the three is left as it came. A request the dialog raises after the
    // read above survives this write (the plug-in keeps keys the host has not yet seen).
    ResetStatus(WizardStatus);
    WizardOptions = options();
    WF_setstatus(WizardStatus);
}

void TReplacerForm::ApplyWizardOptions() {
    TJobWindow& settings = *JobWindow;
    const options& answer = WizardOptions;

    // The answer replaces the terms: terms B and C of an earlier confirmation would
    // otherwise stay in force without being shown.
    for (QCheckBox* next : {settings.CheckBox1, settings.CheckBox2, settings.CheckBox3,
                            settings.CheckBox4})
        next->setChecked(false);
    settings.String_B->clear();
    settings.String_C->clear();

    if (answer.text_type == 0) {
        settings.RadioOrdinaryText->setChecked(true);
        settings.String_A->setText(QString::fromStdString(answer.terms[0].text));
    } else {
        settings.RadioTextType->setChecked(true);
        settings.TextType_A->setCurrentIndex(TextTypeItem(answer.terms[0].text));
    }
    settings.RadioEntire->setChecked(true);
    switch (answer.operates) {
    case 0:
        settings.RadioReplace->setChecked(true);
        settings.ReplacedText->setText(QString::fromStdString(answer.replace_text));
        break;
    case 1:
        settings.RadioInsert->setChecked(true);
        settings.InsertText->setText(QString::fromStdString(answer.insert_text));
        settings.InsertLogic->setCurrentIndex(0);  // "Before Found"
        break;
    default:
        settings.RadioDelete->setChecked(true);
        settings.DeleteLogic->setCurrentIndex(1);  // "Decrease Length"
        break;
    }
    settings.FormatLogic->setCurrentIndex(2);      // "Auto Check"
    settings.LineFormatLogic->setCurrentIndex(3);  // "AutoCheck"

    settings.RefreshEnabling();
    settings.RunClick();  // SelectedFiles is empty: the settings become the global ones
    WizardOptions = options();
}
