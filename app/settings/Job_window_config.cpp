// The settings dialog's side of the settings file: saving the shown choices as defaults,
// resetting the file, and the save-folder buttons, whose choice is written at once.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>

#include "Job_window.h"
#include "Job_window_host.h"
#include "option_choices.h"

namespace {

// Sets `key` to the word of the list's chosen item; no choice leaves it unchanged.
template <class Choice>
void save_choice(Configuration& settings, const char* key, const QComboBox* list) {
    const auto rows = choices_of(Choice{});
    const int index = list->currentIndex();
    if (index >= 0 && index < static_cast<int>(rows.size()))
        settings.value(key) = std::string(rows[index].word);
}

// Sets `key` to the word of the selected button's choice; none selected leaves it unchanged.
template <class Choice>
void save_selection(Configuration& settings, const char* key,
                    std::initializer_list<std::pair<const QRadioButton*, Choice>> buttons) {
    for (const auto& [button, value] : buttons)
        if (button->isChecked()) settings.value(key) = std::string(word_of(value));
}

}  // namespace

void TJobWindow::SaveClick() {
    save_selection<text_type_choice>(Configuration, "TextType",
                                     {{RadioOrdinaryText, text_type_choice::ordinary},
                                      {RadioTextType, text_type_choice::particular},
                                      {RadioPatternText, text_type_choice::pattern}});
    SavePatternConfiguration();
    // The relation of the first term chain in use; "Or" when no chain is in use.
    const auto chain_logic = [](const QComboBox* list) {
        return list->currentIndex() == row_of(logic_choice::or_next) ? logic_choice::or_next
                                                                     : logic_choice::and_next;
    };
    logic_choice logic = logic_choice::or_next;
    if (Logic3->isEnabled()) logic = chain_logic(Logic3);
    if (Logic1->isEnabled()) logic = chain_logic(Logic1);
    Configuration.value("DefaultLogic") = std::string(word_of(logic));
    save_selection<position_choice>(Configuration, "Position",
                                    {{RadioEntire, position_choice::entire},
                                     {RadioLine, position_choice::line},
                                     {RadioBlock, position_choice::block}});
    save_choice<skip_choice>(Configuration, "SkipIf", SkipAt);
    save_selection<operation_choice>(Configuration, "Operates",
                                     {{RadioReplace, operation_choice::replace},
                                      {RadioInsert, operation_choice::insert},
                                      {RadioDelete, operation_choice::remove}});
    save_choice<insert_choice>(Configuration, "InsertOption", InsertLogic);
    save_choice<delete_choice>(Configuration, "DeleteOption", DeleteLogic);
    save_choice<file_format_choice>(Configuration, "FileFormat", FormatLogic);
    save_choice<line_format_choice>(Configuration, "LineFormat", LineFormatLogic);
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
