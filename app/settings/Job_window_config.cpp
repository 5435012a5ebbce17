// The settings dialog's side of the settings file: saving the shown choices as defaults,
// resetting the file, and the save-folder buttons, whose choice is written at once.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "Job_window.h"
#include "Job_window_host.h"

namespace {

// Sets `key` to the word at the list's chosen index; no choice leaves it unchanged.
void save_choice(Configuration& settings, const char* key, const QComboBox* list,
                 std::initializer_list<const char*> words) {
    const int index = list->currentIndex();
    if (index >= 0 && index < static_cast<int>(words.size())) settings.value(key) = words.begin()[index];
}

// Sets `key` to the word of the selected button; none selected leaves it unchanged.
void save_selection(Configuration& settings, const char* key,
                    std::initializer_list<std::pair<const QRadioButton*, const char*>> buttons) {
    for (const auto& [button, word] : buttons)
        if (button->isChecked()) settings.value(key) = word;
}

}  // namespace

void TJobWindow::SaveClick() {
    save_selection(Configuration, "TextType",
                   {{RadioOrdinaryText, "Ordinary"},
                    {RadioTextType, "Type"},
                    {RadioPatternText, "Pattern"}});
    SavePatternConfiguration();
    // The relation of the first term chain in use; "Or" when no chain is in use.
    std::string& logic = Configuration.value("DefaultLogic");
    logic = "Or";
    if (Logic3->isEnabled()) logic = Logic3->currentIndex() == 1 ? "Or" : "And";
    if (Logic1->isEnabled()) logic = Logic1->currentIndex() == 1 ? "Or" : "And";
    save_selection(Configuration, "Position",
                   {{RadioEntire, "Entire"}, {RadioLine, "Line"}, {RadioBlock, "Block"}});
    save_choice(Configuration, "SkipIf", SkipAt, {"Nothing", "More", "Less"});
    save_selection(Configuration, "Operates",
                   {{RadioReplace, "Replace"}, {RadioInsert, "Insert"}, {RadioDelete, "Delete"}});
    save_choice(Configuration, "InsertOption", InsertLogic, {"Before", "After"});
    save_choice(Configuration, "DeleteOption", DeleteLogic, {"Fill", "Decrease"});
    save_choice(Configuration, "FileFormat", FormatLogic, {"Text", "Binary", "Auto"});
    save_choice(Configuration, "LineFormat", LineFormatLogic, {"Mac", "Unix", "Windows", "Auto"});
    Configuration.save();
}

void TJobWindow::LoadClick() {
    // The file and the dialog both go back to the defaults, so a later Save cannot write
    // the old choices back.
    Configuration.restore_defaults();
    ApplyConfiguration();
    ClearEntryFields();
    for (TLabeledEdit* term : {String_A, String_B, String_C}) term->clear();
    for (QComboBox* kind : {TextType_A, TextType_B, TextType_C}) kind->setCurrentIndex(0);
    SkipBytes->clear();
    RefreshEnabling();
}

void TJobWindow::RadioDefaultFolderClick() { ChooseSaveFolder(RadioDefaultFolder); }

void TJobWindow::RadioWorkFolderClick() { ChooseSaveFolder(RadioWorkFolder); }

void TJobWindow::RadioCustomizeFolderClick() {
    // The settings file itself chose a folder already stored there: keep it silently.
    if (FolderChosen && Configuration.value("CustomizeFolder") != unset_customize_folder) {
        ChosenFolderButton = RadioCustomizeFolder;
        return;
    }
    const std::string folder = BrowseForFolder().toStdString();
    const std::string quoted = "\"" + folder + "\"";
    // A folder the settings file can hold: one line, short enough to be read again.
    if (folder.empty() || !Configuration::fits_line("CustomizeFolder", quoted)) {
        // Nothing usable chosen: the earlier choice stays in force, on screen and in the table.
        if (!folder.empty()) job_window_host::ShowMessage("Input is error: Customize Folder");
        const QSignalBlocker quiet(ChosenFolderButton);
        ChosenFolderButton->setChecked(true);
        Configuration.value("SaveFolder") = SaveFolderWord(ChosenFolderButton);
        return;
    }
    CustomizeFolderShow->setText(QString::fromStdString(folder));
    Configuration.value("CustomizeFolder") = quoted;
    ChooseSaveFolder(RadioCustomizeFolder);
    FolderChosen = true;
}

const char* TJobWindow::SaveFolderWord(const QRadioButton* button) const {
    if (button == RadioWorkFolder) return "Overwrite";
    if (button == RadioCustomizeFolder) return "Customize";
    return "Default";
}

void TJobWindow::ChooseSaveFolder(QRadioButton* button) {
    Configuration.value("SaveFolder") = SaveFolderWord(button);
    Configuration.save();
    FolderChosen = false;
    ChosenFolderButton = button;
}
