// The wizard-driven set-up: the main window shows the plug-in's dialog, carries out the
// open requests it raises and applies its answer to the settings dialog as global settings.
#include <QCheckBox>
#include <QComboBox>
#include <QMetaObject>
#include <QRadioButton>
#include <QWidget>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Run_wizard.h"
#include "Wizard_form.h"
#include "option_choices.h"

namespace {

// The settings dialog's list item for a kind of particular text (the last for an unknown one).
int TextTypeItem(const std::string& kind) {
    return static_cast<int>(text_kind_from_display(kind).value_or(text_kind::ip_address));
}

void ResetStatus(std::unordered_map<std::string, int>& status) {
    for (const char* key : {"CloseMe", "OpenFile", "OpenFolder"}) status[key] = 0;
}

}  // namespace

void TReplacerForm::InitWizard() {
    WF_init(this);
    WF_SetDir(HomePath);
    // Queued, so the status table is read once the dialog's click has returned, and the
    // open actions and the filling of the settings dialog happen on this thread.
    if (WizardForm)
        connect(WizardForm, &TWizardForm::StatusRaised, this, &TReplacerForm::PollWizard,
                Qt::QueuedConnection);
}

void TReplacerForm::WizardBtnClick() {
    // A showing that has not been wound up yet is still being watched.
    if (!WizardForm || WizardWatching) return;
    Panel2->setFocus();
    WizardStatus.clear();
    ResetStatus(WizardStatus);
    WizardOptions = options();
    WF_SetLogWindow(ExceptDialog);

    WF_setstatus(WizardStatus);
    WizardWatching = true;

    PlaceAtOffset(WizardForm, 70, 50);
    WizardForm->exec();
}

void TReplacerForm::PollWizard() {
    // An open request is being carried out (its dialogs run their own event loop): the
    // table is read again once it has been answered.
    if (!WizardWatching || WizardAnswering) return;
    WF_getstatus(WizardStatus);
    const int close_me = WizardStatus["CloseMe"];
    if (close_me == 1) {  // closed without finishing: nothing is applied
        WizardWatching = false;
        return;
    }
    if (close_me == 2) {
        WizardWatching = false;
        WF_final_option(&WizardOptions);
        ApplyWizardOptions();
        return;
    }

    const bool wants_files = WizardStatus["OpenFile"] != 0;
    const bool wants_folder = !wants_files && WizardStatus["OpenFolder"] != 0;
    if (wants_files || wants_folder) {
        WizardAnswering = true;
        // A cancelled chooser keeps the old list, which answers nothing.
        const int openings_before = Openings;
        if (wants_files) {
            OpenFileBtnClick();
        } else {
            BrowserOwner = WizardForm;
            OpenFolderBtnClick();
            BrowserOwner = this;
        }
        WF_SetResult(Openings != openings_before && FileCount >= 1 ? 1 : 2);
        WizardAnswering = false;
        QMetaObject::invokeMethod(this, &TReplacerForm::PollWizard, Qt::QueuedConnection);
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

    if (answer.text_type == text_type_choice::ordinary) {
        settings.RadioOrdinaryText->setChecked(true);
        settings.String_A->setText(QString::fromStdString(answer.terms[0].text));
    } else {
        settings.RadioTextType->setChecked(true);
        settings.TextType_A->setCurrentIndex(TextTypeItem(answer.terms[0].text));
    }
    // The wizard asks for neither switch: switches left on in the dialog must not apply.
    settings.CheckIgnoreCase->setChecked(answer.ignore_case);
    settings.CheckWholeWord->setChecked(answer.whole_word);
    settings.RadioEntire->setChecked(true);
    switch (answer.operates) {
    case operation_choice::replace:
        settings.RadioReplace->setChecked(true);
        settings.ReplacedText->setText(QString::fromStdString(answer.replace_text));
        break;
    case operation_choice::insert:
        settings.RadioInsert->setChecked(true);
        settings.InsertText->setText(QString::fromStdString(answer.insert_text));
        settings.InsertLogic->setCurrentIndex(row_of(insert_choice::before));
        break;
    default:
        settings.RadioDelete->setChecked(true);
        settings.DeleteLogic->setCurrentIndex(row_of(delete_choice::decrease));
        break;
    }
    settings.FormatLogic->setCurrentIndex(row_of(file_format_choice::automatic));
    settings.LineFormatLogic->setCurrentIndex(row_of(line_format_choice::automatic));

    settings.RefreshEnabling();
    settings.RunClick();  // SelectedFiles is empty: the settings become the global ones
    WizardOptions = options();
}
