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
    SaveEncodingConfiguration();
    Configuration.save();
}

void TJobWindow::LoadClick() {
    // The file and the dialog both go back to the defaults, so a later Save cannot write
    // the old choices back.
    RecipeFolder.reset();
    Configuration.restore_defaults();
    ApplyConfiguration();
    ClearEntryFields();
    for (TLabeledEdit* term : {String_A, String_B, String_C}) term->clear();
    for (QComboBox* kind : {TextType_A, TextType_B, TextType_C}) kind->setCurrentIndex(0);
    SkipBytes->clear();
    RefreshEnabling();
}

void TJobWindow::ApplySaveFolderConfiguration() {
    if (RecipeFolder) {  // an opened recipe's, which the file does not hold
        ChosenFolder = *RecipeFolder;
        ShowSaveFolder();
        return;
    }
    const StoredSaveFolder stored = ReadSaveFolder(Configuration);
    ChosenFolder.path = stored.path;
    ShowSaveFolder();
    if (!stored.choice) return;  // a word naming no folder changes nothing
    if (*stored.choice == save_folder_choice::customize && !ChosenFolder.HasCustomFolder()) {
        // Selecting the button runs its handler, as a click would: it asks for a folder.
        SaveFolderButton(*stored.choice)->setChecked(true);
        return;
    }
    // The file names the choice already: it is in force without writing the file again.
    ChosenFolder.choice = *stored.choice;
    ShowSaveFolder();
}

void TJobWindow::RadioDefaultFolderClick() {
    ChooseSaveFolder({save_folder_choice::documents, ChosenFolder.path});
}

void TJobWindow::RadioWorkFolderClick() {
    ChooseSaveFolder({save_folder_choice::overwrite, ChosenFolder.path});
}

void TJobWindow::RadioCustomizeFolderClick() {
    if (ChosenFolder.choice == save_folder_choice::customize) return;  // in force already
    const std::string folder = BrowseForFolder().toStdString();
    if (folder.empty() || !CustomizeFolderFits(folder)) {
        // Nothing usable chosen: the earlier choice stays in force, on screen and in the table.
        if (!folder.empty()) job_window_host::ShowMessage("Input is error: Customize Folder");
        ShowSaveFolder();
        WriteSaveFolder(Configuration, ChosenFolder);
        return;
    }
    ChooseSaveFolder({save_folder_choice::customize, folder});
}

void TJobWindow::ChooseSaveFolder(const SaveFolder& folder) {
    RecipeFolder.reset();
    ChosenFolder = folder;
    StoreSaveFolder(Configuration, ChosenFolder);
    ShowSaveFolder();
}

void TJobWindow::ShowRecipeFolder(const SaveFolder& folder) {
    RecipeFolder = folder;
    ChosenFolder = folder;
    ShowSaveFolder();
}

void TJobWindow::ShowSaveFolder() {
    QRadioButton* button = SaveFolderButton(ChosenFolder.choice);
    {
        const QSignalBlocker quiet(button);
        button->setChecked(true);
    }
    // The folder is shown without any quote characters.
    QString shown = QString::fromStdString(ChosenFolder.path);
    shown.remove('"');
    shown.remove('\'');
    CustomizeFolderShow->setText(shown);
}

QRadioButton* TJobWindow::SaveFolderButton(save_folder_choice choice) const {
    switch (choice) {
    case save_folder_choice::overwrite: return RadioWorkFolder;
    case save_folder_choice::customize: return RadioCustomizeFolder;
    case save_folder_choice::documents: break;
    }
    return RadioDefaultFolder;
}
