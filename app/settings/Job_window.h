// The settings dialog: what a job looks for, where, what it does with what it finds, how
// files and lines are read and where finished files go. It edits the per-file settings
// table and the defaults kept in the settings file.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "Config_template.h"
#include "Save_folder.h"
#include "options.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// An edit with a caption label above it; the label is enabled and disabled with the edit.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    TLabeledEdit(const QString& caption, QWidget* parent);
    QLabel* EditLabel;

protected:
    void changeEvent(QEvent* event) override;
};

// The key of the settings entry that holds the settings entered for all files.
inline const std::string global_settings_key = "__<global>__";

class TJobWindow : public QDialog {
    Q_OBJECT
public:
    // Reads default.gks from the current working folder and sets the controls from it.
    explicit TJobWindow(QWidget* parent = nullptr);

    // True when default.gks could not be read; the program then reports
    // "configuration file error." and ends.
    bool ConfigurationBroken() const { return Configuration.broken(); }

    ::Configuration Configuration;
    // File path to its settings; global_settings_key holds the global entry.
    std::unordered_map<std::string, options> FileSettings;
    // Set by every OK; while set, the global mode shows the global entry.
    bool GlobalConfirmed = false;
    // Where finished files go: the save-folder buttons show it, and each change of it
    // is written to the settings file at once.
    SaveFolder ChosenFolder;

    // Asks the user for the folder to save into; returns it, or an empty text when the
    // user cancels. Tests replace it.
    std::function<QString()> BrowseForFolder;

    // Pages and buttons.
    QTabWidget* PageControl;
    QWidget* FindSheet;
    QWidget* PositionSheet;
    QWidget* OperateSheet;
    QWidget* MiscSheet;
    QPushButton* Run;
    QPushButton* Cancel;  // closes the dialog without changing anything

    // "Find Text".
    QRadioButton* RadioOrdinaryText;
    QRadioButton* RadioTextType;
    TLabeledEdit* String_A;
    TLabeledEdit* String_B;
    TLabeledEdit* String_C;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QComboBox* Logic1;
    QComboBox* Logic2;
    QComboBox* TextType_A;
    QComboBox* TextType_B;
    QComboBox* TextType_C;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QComboBox* Logic3;
    QComboBox* Logic4;
    // The strings A, B, C are regular expressions; the two switches apply to ordinary
    // and pattern terms.
    QRadioButton* RadioPatternText;
    QCheckBox* CheckIgnoreCase;
    QCheckBox* CheckWholeWord;
    QCheckBox* CheckPreserveCase;  // ordinary terms only
    // On the operation page: with Replace and Overwrite, names holding the terms change too.
    // A choice of the job, not of a file's settings: not stored.
    QCheckBox* CheckRename;

    // "Positions And Symbols".
    QRadioButton* RadioEntire;
    QRadioButton* RadioLine;
    QRadioButton* RadioBlock;
    TLabeledEdit* BeginPosition;
    TLabeledEdit* EndPosition;
    QLabel* EachLineBegin;
    QLabel* EachLineEnd;
    QLabel* Label1;
    QComboBox* SkipAt;
    QLineEdit* SkipBytes;
    QLabel* Label2;
    TLabeledEdit* BlockStart;
    TLabeledEdit* BlockFinish;

    // "Operates".
    QRadioButton* RadioReplace;
    QRadioButton* RadioInsert;
    QRadioButton* RadioDelete;
    TLabeledEdit* ReplacedText;
    TLabeledEdit* InsertText;
    QComboBox* InsertLogic;
    QComboBox* DeleteLogic;

    // "Miscellaneous".
    QLabel* Label3;
    QComboBox* FormatLogic;
    QLabel* Label4;
    QComboBox* LineFormatLogic;
    QLabel* LabelEncoding;
    QComboBox* EncodingLogic;  // "Auto", or the files' encoding (Job_window_encoding.cpp)
    QPushButton* Load;
    QPushButton* Save;
    QLabel* Label5;
    QRadioButton* RadioDefaultFolder;
    QRadioButton* RadioWorkFolder;
    QRadioButton* RadioCustomizeFolder;
    QLineEdit* CustomizeFolderShow;

    // Puts an opened recipe's save folder in force and shows it, without writing the
    // settings file: a recipe never changes the defaults. It stays in force, also when
    // the dialog shows again, until a folder button or Reset Default Config is used.
    void ShowRecipeFolder(const SaveFolder& folder);
    std::optional<SaveFolder> RecipeFolder;
    // Sets the controls from the settings file's values.
    void ApplyConfiguration();
    // Unticks the "Next" boxes and empties and disables the entry fields.
    void ClearEntryFields();
    // Recomputes which controls are enabled from the radio buttons and "Next" boxes.
    void RefreshEnabling();
    void RefreshNextChains();
    // Shows the settings entry of `path`, adding a default one when it is missing.
    void LoadEntry(const std::string& path);

    void FormShow();
    void FormClose();
    // Lets any page be visited (OK checks the input); leaving the positions page fills in
    // its empty defaults.
    bool PageControlChanging();
    // Makes `page` the active page without checking the page being left.
    void SetActivePage(QWidget* page);

    // OK: checks the input, stores it into the settings entries and closes the dialog.
    void RunClick();
    // With "Pattern" chosen: the message for the first enabled string that is no valid
    // pattern ("Invalid pattern in String A: ..."), else nullptr.
    const char* PatternError();

    // "Save Default Config" and "Reset Default Config".
    void SaveClick();
    void LoadClick();
    void SkipAtChange();

    void RadioOrdinaryTextClick() { RefreshEnabling(); }
    void RadioTextTypeClick() { RefreshEnabling(); }
    void RadioPatternTextClick() { RefreshEnabling(); }
    void RadioEntireClick() { RefreshEnabling(); }
    void RadioLineClick() { RefreshEnabling(); }
    void RadioBlockClick() { RefreshEnabling(); }
    void RadioReplaceClick() { RefreshEnabling(); }
    void RadioInsertClick() { RefreshEnabling(); }
    void RadioDeleteClick() { RefreshEnabling(); }
    void CheckBox1Click() { RefreshNextChains(); }
    void CheckBox2Click() { RefreshNextChains(); }
    void CheckBox3Click() { RefreshNextChains(); }
    void CheckBox4Click() { RefreshNextChains(); }

    // Save-folder buttons: each choice is written to the settings file at once.
    void RadioDefaultFolderClick();
    void RadioWorkFolderClick();
    void RadioCustomizeFolderClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildFindSheet();
    // The pattern choice and the two switches on the "Find Text" page (Job_window_patterns.cpp).
    void BuildPatternControls(class QGridLayout* grid);
    void ApplyPatternConfiguration();
    void SavePatternConfiguration();
    void RefreshPatternControls();
    // The "Encoding" choice on the Miscellaneous page (Job_window_encoding.cpp).
    void BuildEncodingControls(class QGridLayout* grid);
    void ApplyEncodingConfiguration();
    void SaveEncodingConfiguration();
    void BuildPositionSheet();
    void BuildOperateSheet();
    void BuildMiscSheet();
    void ConnectHandlers();
    void PageChangeRequested(int index);
    // The save folder the settings file names (Job_window_config.cpp).
    void ApplySaveFolderConfiguration();
    // Puts `folder` in force and saves the settings file.
    void ChooseSaveFolder(const SaveFolder& folder);
    // Shows ChosenFolder: its button selected (without running the button's handler) and
    // its folder in the read-only edit.
    void ShowSaveFolder();
    QRadioButton* SaveFolderButton(save_folder_choice choice) const;
    QString SavedCaption;
    std::string PatternMessage;  // the text PatternError() returned last
    int ActivePageIndex = 0;
    bool ChangingPageFromCode = false;
};
