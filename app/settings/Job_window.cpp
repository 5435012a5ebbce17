// The settings dialog's construction: its pages, controls and the wiring of their events.
#include "Job_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Chooser_folder.h"
#include "Job_window_host.h"
#include "option_choices.h"

#include <algorithm>

// The caption label gets the edit's parent rather than the edit as its parent, so it is a sibling
// widget that add_labeled can place in the grid on its own row; setBuddy makes the label's
// mnemonic focus this edit.
TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), EditLabel(new QLabel(caption, parent)) {
    EditLabel->setBuddy(this);
}

void TLabeledEdit::changeEvent(QEvent* event) {
    // Enabling or disabling the edit greys or restores its caption with it, so a disabled entry
    // field never keeps a live-looking label; the base handler still runs afterwards so the edit
    // itself repaints.
    if (event->type() == QEvent::EnabledChange) EditLabel->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

namespace {

// Builds a fixed-choice list with nothing chosen yet.
QComboBox* make_list(QWidget* parent, const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    // Index -1 leaves the list unchosen; the OK checks refuse an enabled list in this state with
    // "Nothing selected", so every list must be set by configuration, an entry or the user.
    list->setCurrentIndex(-1);
    return list;
}

// Converts by pointer and length because a string_view need not end in a null character.
QString shown(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }

// A list's items: the display texts of a choice's table, in its order.
template <class Choice>
QStringList items_of() {
    QStringList items;
    // A value-initialised Choice only selects which choice table choices_of walks; the items keep
    // that table's order, so a list index is also a row of the table.
    for (const auto& row : choices_of(Choice{})) items << shown(row.display);
    return items;
}

// The same as items_of, but over the text_kinds table used by the particular-text lists.
QStringList text_kind_items() {
    QStringList items;
    for (const auto& kind : text_kinds) items << shown(kind.display);
    return items;
}

// A labelled edit: caption on one row, the edit below it.
void add_labeled(QGridLayout* grid, TLabeledEdit* edit, int row, int column, int span = 1) {
    // The caption takes `row` and the edit `row + 1`, so a call at row 1 fills rows 1 and 2 of the
    // given columns.
    grid->addWidget(edit->EditLabel, row, column, 1, span);
    grid->addWidget(edit, row + 1, column, 1, span);
}

}  // namespace

// The pages are built before anything else because ConnectHandlers and ApplyConfiguration reach
// controls on every page, including those made by BuildPatternControls and BuildEncodingControls.
TJobWindow::TJobWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Settings");
    PageControl = new QTabWidget(this);
    BuildFindSheet();
    BuildPositionSheet();
    BuildOperateSheet();
    BuildMiscSheet();

    Run = new QPushButton("OK", this);
    Run->setDefault(true);
    Cancel = new QPushButton("Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Run);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    // Wide enough for a web address in the term edits; the dialog may be made larger still.
    resize(std::max(660, sizeHint().width()), sizeHint().height());

    // The default chooser opens at ChooserFolder(); the chosen text, empty when the user cancels,
    // is handed to RememberChosenFolder and then returned.
    BrowseForFolder = [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, "Select Folder To Save", ChooserFolder(),
                                                                 QFileDialog::ShowDirsOnly);
        RememberChosenFolder(chosen);
        return chosen;
    };
    // The bare title, kept so FormShow can append a suffix and FormClose can put the bare one
    // back.
    SavedCaption = windowTitle();
    // Handlers are connected before the configuration is applied, so radio buttons that
    // ApplyConfiguration selects already run their handlers; RefreshEnabling then runs once more
    // for controls that no handler covered.
    ConnectHandlers();

    // A broken settings file ends the program; nothing of it is applied.
    if (ConfigurationBroken()) return;
    ApplyConfiguration();
    RefreshEnabling();
}

void TJobWindow::BuildFindSheet() {
    // The page starts without a parent; addTab makes the tab widget its owner.
    FindSheet = new QWidget;
    PageControl->addTab(FindSheet, "Find Text");
    auto* grid = new QGridLayout(FindSheet);

    RadioOrdinaryText = new QRadioButton(shown(display_of(text_type_choice::ordinary)), FindSheet);
    RadioTextType = new QRadioButton(shown(display_of(text_type_choice::particular)), FindSheet);
    String_A = new TLabeledEdit("String A to find", FindSheet);
    String_B = new TLabeledEdit("String B to find", FindSheet);
    String_C = new TLabeledEdit("String C to find", FindSheet);
    CheckBox1 = new QCheckBox("Next", FindSheet);
    CheckBox2 = new QCheckBox("Next", FindSheet);
    Logic1 = make_list(FindSheet, items_of<logic_choice>());
    Logic2 = make_list(FindSheet, items_of<logic_choice>());
    TextType_A = make_list(FindSheet, text_kind_items());
    TextType_B = make_list(FindSheet, text_kind_items());
    TextType_C = make_list(FindSheet, text_kind_items());
    // Unlike the other lists, the three text-kind lists start on their first item instead of the
    // unchosen -1 that make_list leaves.
    for (QComboBox* kind : {TextType_A, TextType_B, TextType_C}) kind->setCurrentIndex(0);
    CheckBox3 = new QCheckBox("Next", FindSheet);
    CheckBox4 = new QCheckBox("Next", FindSheet);
    Logic3 = make_list(FindSheet, items_of<logic_choice>());
    Logic4 = make_list(FindSheet, items_of<logic_choice>());

    // Ordinary terms on the left, particular ones on the right; each term's "Next" box
    // and And/Or list on its own row.
    grid->addWidget(RadioOrdinaryText, 0, 0);
    grid->addWidget(RadioTextType, 0, 4);
    add_labeled(grid, String_A, 1, 0);
    add_labeled(grid, String_B, 3, 0);
    add_labeled(grid, String_C, 5, 0);
    grid->addWidget(CheckBox1, 2, 1);
    grid->addWidget(Logic1, 2, 2);
    grid->addWidget(CheckBox2, 4, 1);
    grid->addWidget(Logic2, 4, 2);
    grid->addWidget(TextType_A, 2, 4);
    grid->addWidget(TextType_B, 4, 4);
    grid->addWidget(TextType_C, 6, 4);
    grid->addWidget(CheckBox3, 2, 5);
    grid->addWidget(Logic3, 2, 6);
    grid->addWidget(CheckBox4, 4, 5);
    grid->addWidget(Logic4, 4, 6);
    // Column 3 stays empty as a 16-pixel gap between the ordinary and particular columns, column 0
    // takes the spare width, and row 8 absorbs spare height so the rows stay packed at the top.
    BuildPatternControls(grid);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(3, 16);
    grid->setRowStretch(8, 1);
}

void TJobWindow::BuildPositionSheet() {
    PositionSheet = new QWidget;
    PageControl->addTab(PositionSheet, "Positions And Symbols");
    auto* grid = new QGridLayout(PositionSheet);

    RadioEntire = new QRadioButton(shown(display_of(position_choice::entire)), PositionSheet);
    RadioLine = new QRadioButton(shown(display_of(position_choice::line)), PositionSheet);
    RadioBlock = new QRadioButton(shown(display_of(position_choice::block)), PositionSheet);
    grid->addWidget(RadioEntire, 0, 0);
    grid->addWidget(RadioLine, 0, 1);
    grid->addWidget(RadioBlock, 0, 2);

    BeginPosition = new TLabeledEdit("Begin Position", PositionSheet);
    EndPosition = new TLabeledEdit("End Position", PositionSheet);
    EachLineBegin = new QLabel("/ Each Line", PositionSheet);
    EachLineEnd = new QLabel("/ Each Line", PositionSheet);
    // Both "/ Each Line" labels start disabled, like the position edits they follow.
    EachLineBegin->setEnabled(false);
    EachLineEnd->setEnabled(false);
    add_labeled(grid, BeginPosition, 1, 0);
    grid->addWidget(EachLineBegin, 2, 1);
    add_labeled(grid, EndPosition, 3, 0);
    grid->addWidget(EachLineEnd, 4, 1);

    Label1 = new QLabel("Skip If", PositionSheet);
    SkipAt = make_list(PositionSheet, items_of<skip_choice>());
    SkipBytes = new QLineEdit(PositionSheet);
    // SkipBytes holds only a number, so it is kept narrow and the stretch keeps the skip row's
    // widgets to the left.
    SkipBytes->setMaximumWidth(120);
    Label2 = new QLabel("Bytes", PositionSheet);
    auto* skip_row = new QHBoxLayout;
    skip_row->addWidget(Label1);
    skip_row->addWidget(SkipAt);
    skip_row->addWidget(SkipBytes);
    skip_row->addWidget(Label2);
    skip_row->addStretch();
    // The skip row spans columns 0 to 2 at row 5, between the position edits (rows 1 to 4) and the
    // block edits (rows 6 and 7).
    grid->addLayout(skip_row, 5, 0, 1, 3);

    BlockStart = new TLabeledEdit("Block Start (optional)", PositionSheet);
    BlockFinish = new TLabeledEdit("Block Finish (optional)", PositionSheet);
    add_labeled(grid, BlockStart, 6, 0);
    // Block Start and Block Finish sit side by side: both captions in row 6, both edits in row 7.
    add_labeled(grid, BlockFinish, 6, 1);
    grid->setRowStretch(8, 1);
}

void TJobWindow::BuildOperateSheet() {
    OperateSheet = new QWidget;
    PageControl->addTab(OperateSheet, "Operates");
    auto* grid = new QGridLayout(OperateSheet);

    RadioReplace = new QRadioButton(shown(display_of(operation_choice::replace)), OperateSheet);
    RadioInsert = new QRadioButton(shown(display_of(operation_choice::insert)), OperateSheet);
    RadioDelete = new QRadioButton(shown(display_of(operation_choice::remove)), OperateSheet);
    ReplacedText = new TLabeledEdit("New Text For Replace", OperateSheet);
    InsertText = new TLabeledEdit("Insert Text", OperateSheet);
    InsertLogic = make_list(OperateSheet, items_of<insert_choice>());
    DeleteLogic = make_list(OperateSheet, items_of<delete_choice>());

    CheckRename = new QCheckBox("Rename files and folders", OperateSheet);
    CheckRename->setToolTip("With Overwrite: files and folders whose names hold the text found are "
                            "renamed too, after the contents");
    grid->addWidget(RadioReplace, 0, 0);
    grid->addWidget(CheckRename, 0, 1);
    // The replace text spans both columns (rows 1 and 2), running under the Rename box as well.
    add_labeled(grid, ReplacedText, 1, 0, 2);
    grid->addWidget(RadioInsert, 3, 0);
    add_labeled(grid, InsertText, 4, 0);
    // InsertText fills rows 4 and 5 of column 0, so the before/after list lines up beside the edit
    // itself.
    grid->addWidget(InsertLogic, 5, 1);
    grid->addWidget(RadioDelete, 6, 0);
    grid->addWidget(DeleteLogic, 7, 0);
    grid->setRowStretch(8, 1);
}

void TJobWindow::BuildMiscSheet() {
    MiscSheet = new QWidget;
    PageControl->addTab(MiscSheet, "Miscellaneous");
    auto* grid = new QGridLayout(MiscSheet);

    Label3 = new QLabel("File Format(Non-Auto Will Making Speed Up)", MiscSheet);
    FormatLogic = make_list(MiscSheet, items_of<file_format_choice>());
    Label4 = new QLabel("Line Format", MiscSheet);
    LineFormatLogic = make_list(MiscSheet, items_of<line_format_choice>());
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(FormatLogic, 1, 0);
    grid->addWidget(Label4, 0, 1);
    grid->addWidget(LineFormatLogic, 1, 1);

    Load = new QPushButton("Reset Default Config", MiscSheet);
    Save = new QPushButton("Save Default Config", MiscSheet);
    grid->addWidget(Load, 2, 0);
    grid->addWidget(Save, 2, 1);

    Label5 = new QLabel("Save Files To: (make config change effective immediately)", MiscSheet);
    RadioDefaultFolder = new QRadioButton("My Documents/Gravelkin", MiscSheet);
    RadioWorkFolder = new QRadioButton("Working Folder(file overwrite)", MiscSheet);
    RadioCustomizeFolder = new QRadioButton("Customize Folder", MiscSheet);
    CustomizeFolderShow = new QLineEdit(MiscSheet);
    // Read-only: the user cannot type a folder here; the field only shows the one in force.
    CustomizeFolderShow->setReadOnly(true);
    grid->addWidget(Label5, 3, 0, 1, 2);
    grid->addWidget(RadioDefaultFolder, 4, 0, 1, 2);
    grid->addWidget(RadioWorkFolder, 5, 0, 1, 2);
    auto* customize_row = new QHBoxLayout;
    customize_row->addWidget(RadioCustomizeFolder);
    customize_row->addWidget(CustomizeFolderShow, 1);
    grid->addLayout(customize_row, 6, 0, 1, 2);
    BuildEncodingControls(grid);
    grid->setRowStretch(10, 1);

    // Checked before ConnectHandlers runs, so RadioDefaultFolderClick does not run and nothing is
    // written to the settings file while the dialog is built.
    RadioDefaultFolder->setChecked(true);
}

void TJobWindow::ConnectHandlers() {
    // A radio button's logic runs when it becomes selected, by a click or from code; a
    // "Next" box's whenever its state changes. Lists react to the user's choice only.
    auto on_selected = [this](QRadioButton* button, void (TJobWindow::*handler)()) {
        // toggled fires for the button that was unchecked as well as for the one that was checked;
        // filtering on `checked` means each change of selection runs only the newly selected
        // button's handler.
        connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
            if (checked) (this->*handler)();
        });
    };
    on_selected(RadioOrdinaryText, &TJobWindow::RadioOrdinaryTextClick);
    on_selected(RadioTextType, &TJobWindow::RadioTextTypeClick);
    on_selected(RadioPatternText, &TJobWindow::RadioPatternTextClick);
    on_selected(RadioEntire, &TJobWindow::RadioEntireClick);
    on_selected(RadioLine, &TJobWindow::RadioLineClick);
    on_selected(RadioBlock, &TJobWindow::RadioBlockClick);
    on_selected(RadioReplace, &TJobWindow::RadioReplaceClick);
    on_selected(RadioInsert, &TJobWindow::RadioInsertClick);
    on_selected(RadioDelete, &TJobWindow::RadioDeleteClick);
    on_selected(RadioDefaultFolder, &TJobWindow::RadioDefaultFolderClick);
    on_selected(RadioWorkFolder, &TJobWindow::RadioWorkFolderClick);
    on_selected(RadioCustomizeFolder, &TJobWindow::RadioCustomizeFolderClick);

    connect(CheckBox1, &QCheckBox::toggled, this, &TJobWindow::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TJobWindow::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &TJobWindow::CheckBox3Click);
    connect(CheckBox4, &QCheckBox::toggled, this, &TJobWindow::CheckBox4Click);
    connect(SkipAt, &QComboBox::activated, this, &TJobWindow::SkipAtChange);

    connect(Run, &QPushButton::clicked, this, &TJobWindow::RunClick);
    // Cancel and OK (through accept) both end in finished, which runs FormClose, so the title is
    // restored on either way out.
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Save, &QPushButton::clicked, this, &TJobWindow::SaveClick);
    connect(Load, &QPushButton::clicked, this, &TJobWindow::LoadClick);
    // Every tab switch goes through PageChangeRequested, which may undo it.
    connect(PageControl, &QTabWidget::currentChanged, this, &TJobWindow::PageChangeRequested);
    connect(this, &QDialog::finished, this, &TJobWindow::FormClose);
}

void TJobWindow::showEvent(QShowEvent* event) {
    // Spontaneous show events (the window being restored) are not a new showing.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TJobWindow::SetActivePage(QWidget* page) {
    // setCurrentWidget emits currentChanged at once; the flag makes PageChangeRequested ignore
    // that emission. If `page` is already current, no signal is emitted and the flag is simply
    // reset.
    ChangingPageFromCode = true;
    PageControl->setCurrentWidget(page);
    ChangingPageFromCode = false;
    // Updated after the switch, so ActivePageIndex always names the page actually in force.
    ActivePageIndex = PageControl->currentIndex();
}

// The tab widget has already switched when it reports the change, so the page being
// left is put back at once, before anything is painted, and shown again only when its
// checks allow leaving it.
void TJobWindow::PageChangeRequested(int index) {
    // For example, on page 0 the user clicks tab 2: index is 2 and ActivePageIndex is 0, so page 0
    // is put back, PageControlChanging checks it as the page being left, and only on true does
    // page 2 become active with ActivePageIndex 2.
    if (ChangingPageFromCode || index == ActivePageIndex) return;
    QWidget* requested = PageControl->widget(index);
    SetActivePage(PageControl->widget(ActivePageIndex));
    if (PageControlChanging()) SetActivePage(requested);
}

void TJobWindow::FormShow() {
    // The new texts keep what was typed last: a new listing does not make OK ask for them.
    const QString replace_text = ReplacedText->text();
    const QString insert_text = InsertText->text();
    // ApplyConfiguration and then ClearEntryFields would reset both operation texts, hence they
    // are saved above and put back before RefreshEnabling.
    ApplyConfiguration();
    ClearEntryFields();
    ReplacedText->setText(replace_text);
    InsertText->setText(insert_text);
    RefreshEnabling();
    // Each showing starts on "Find Text", switched without running the checks of the page last
    // left.
    SetActivePage(FindSheet);
    // Go keeps its state: looking at the settings and leaving with Cancel changes nothing.
    SavedCaption = windowTitle();
    // With an edited path the title names the file and its entry is shown, added with defaults
    // when missing; in global mode the global entry is shown only after an OK has set
    // GlobalConfirmed, otherwise the controls keep the configuration's values, e.g. "Settings -
    // Global Settings".
    if (const std::optional<std::string> path = job_window_host::EditedPath()) {
        setWindowTitle(SavedCaption + " - " + QString::fromStdString(*path));
        LoadEntry(*path);
    } else {
        setWindowTitle(SavedCaption + " - Global Settings");
        if (GlobalConfirmed) LoadEntry(global_settings_key);
    }
}

// Drops the " - ..." suffix FormShow added.
void TJobWindow::FormClose() { setWindowTitle(SavedCaption); }
