/*
 * Builds the main window, which lists files for a job, runs the job's steps through Session and
 * shows each row's status. The constructor calls the Build steps in a fixed order, then wires the
 * dialogs and sets the starting enabled states. The rows live in TFileListModel; the Row helpers
 * here pass through to it by row index or by path. SetActivity and the busy indicator switch
 * actions off while a walk, listing or job runs. The row menu copies the selected paths into
 * SelectedFiles, which Menu_ChangeFileSettingsClick then steps through with SelectedIndex.
 */
#include "Rp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "About.h"
#include "Chooser_folder.h"
#include "File_list_model.h"
#include "Finish_summary.h"
#include "Folder_filter_form.h"
#include "Forms.h"
#include "Job_window.h"
#include "Status_view.h"

namespace {

// The indicator cycles through this many pixmaps, loaded once in BuildStatusStrip.
// ShowNextBusyFrame wraps modulo this count, so it must match the number of frames loaded.
constexpr int BusyFrameCount = 10;
// At 35 ms a frame, one full cycle of ten frames takes 350 ms.
constexpr int BusyFrameMs = 35;

// Maps a short name onto the compiled resource, e.g. "go" to ":/art/go.svg". It works only after
// the resource has been registered in the constructor.
QIcon Artwork(const QString& name) { return QIcon(QStringLiteral(":/art/%1.svg").arg(name)); }

// A flat button of fixed square size with a smaller icon. For example, a 38 px button with a 32 px
// icon leaves 3 px on each side. The parent widget owns the button.
QToolButton* PictureButton(QWidget* parent, const QString& art, const QString& hint, int size,
                           int iconSize) {
    auto* button = new QToolButton(parent);
    button->setIcon(Artwork(art));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedSize(size, size);
    return button;
}

// Where the window's own state (its size) is kept; the job settings stay in default.gks.
QSettings WindowSettings() {
    // Each call makes a fresh QSettings on the same pair of names. This is why the size closeEvent
    // writes is the one BuildLayout reads at the next start.
    return QSettings(QStringLiteral("Gravelkin"), QStringLiteral("replacer"));
}

}  // namespace

TReplacerForm::TReplacerForm(QWidget* parent) : QWidget(parent) {
    // Registered before anything calls Artwork, which both the window icon and the builders below
    // do.
    Q_INIT_RESOURCE(replacer);
    setWindowTitle(QStringLiteral("Gravelkin"));
    // The application's icon, so every window shows it, the plug-in's dialog included.
    QApplication::setWindowIcon(Artwork(QStringLiteral("app")));
    setMinimumSize(MinimumSize);

    // Order matters: BuildLayout places Panel1, StatusView, the two result buttons and Panel2, so
    // the three builders before it must have created them.
    BuildToolbar();
    BuildFileList();
    BuildStatusStrip();
    BuildLayout();
    BuildRowMenu();
    UseSystemDialogs();

    // AskForFolder and AskForFolderFilters read BrowserOwner each time they run, so assigning it
    // later changes the parent of the folder browser.
    BrowserOwner = this;
    // HomePath stays empty when HOME is unset. It is read before InitWizard, which hands it to the
    // plug-in.
    if (const char* home = std::getenv("HOME")) HomePath = home;

    // The job buttons start disabled. ShowStepStarted enables Working Stop, and JobEnded enables
    // the two result buttons once Session.Results is not empty.
    ClearList();
    Panel2->setFocus();
    SearchReplaceBtn->setEnabled(false);
    DoBtn->setEnabled(false);
    PreviewImageBtn->setEnabled(false);
    TodoImageBtn->setEnabled(false);
    StopBtn->setEnabled(false);
    InitWizard();
    // Connects Session's signals, so every step's reports reach this window from here on.
    InitJobSession();
    FileCount = 0;
}

TReplacerForm::~TReplacerForm() {
    // No step may still run while the window goes; the session releases the results as it
    // goes itself.
    Session.StopAndWait();
}

// ---- Building the window --------------------------------------------------------------

void TReplacerForm::BuildToolbar() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(52);
    Panel1->setAttribute(Qt::WA_StyledBackground);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { border-bottom: 1px solid palette(mid); }"));
    // Without mouse tracking, Panel1 would get MouseMove only while a button is held down. With
    // it, eventFilter can hand focus to the status strip on any hover.
    Panel1->setMouseTracking(true);
    Panel1->installEventFilter(this);

    OpenFileBtn = PictureButton(Panel1, "open_files", "Open Files", 38, 32);
    OpenFolderBtn = PictureButton(Panel1, "open_folder", "Open Folder", 38, 32);
    SearchReplaceBtn = PictureButton(Panel1, "options", "Working Options", 38, 32);
    DoBtn = PictureButton(Panel1, "go", "Go", 38, 32);
    StopBtn = PictureButton(Panel1, "stop", "Working Stop", 38, 32);
    WizardBtn = PictureButton(Panel1, "wizard", "Wizard", 38, 32);
    RecipeBtn = PictureButton(Panel1, "recipe", "Recipe", 38, 32);
    AboutBtn = PictureButton(Panel1, "about", "About...", 38, 32);

    // The six job buttons from the left, About... at the right end.
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(15, 7, 15, 7);
    row->setSpacing(14);
    for (QToolButton* button : {OpenFileBtn, OpenFolderBtn, SearchReplaceBtn, DoBtn, StopBtn,
                                WizardBtn, RecipeBtn})
        row->addWidget(button);
    row->addStretch();
    row->addWidget(AboutBtn);

    // RecipeBtn is not in this list, so hovering it does not give it focus.
    for (QToolButton* button : {OpenFileBtn, OpenFolderBtn, SearchReplaceBtn, DoBtn, StopBtn,
                                WizardBtn, AboutBtn})
        button->installEventFilter(this);

    // Each connection has this window as its context, so it is dropped when the window is
    // destroyed.
    connect(OpenFileBtn, &QToolButton::clicked, this, [this] { OpenFileBtnClick(); });
    connect(OpenFolderBtn, &QToolButton::clicked, this, [this] { OpenFolderBtnClick(); });
    connect(SearchReplaceBtn, &QToolButton::clicked, this, [this] { SearchReplaceBtnClick(); });
    connect(DoBtn, &QToolButton::clicked, this, [this] { DoBtnClick(); });
    connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(); });
    connect(WizardBtn, &QToolButton::clicked, this, [this] { WizardBtnClick(); });
    connect(AboutBtn, &QToolButton::clicked, this, [this] { AboutBtnClick(); });
    // RecipeBtn is not connected among the clicks above; the Recipe menu is built here, after
    // RecipeBtn exists.
    BuildRecipeMenu();
}

void TReplacerForm::BuildFileList() {
    FileList = new TFileListModel(this);
    StatusView = new TStatusView(this);
    StatusView->setModel(FileList);
    // StatusView reports the button and the global position; StatusViewMouseDown acts only on the
    // right button.
    connect(StatusView, &TStatusView::MousePressed, this,
            [this](Qt::MouseButton button, const QPoint& at) { StatusViewMouseDown(button, at); });

    PreviewImageBtn = PictureButton(this, "check_results", "Check Searching Results", 40, 36);
    TodoImageBtn = PictureButton(this, "finish_job", "Going To Finish The Job", 40, 36);
    connect(PreviewImageBtn, &QToolButton::clicked, this, [this] { PreviewImageBtnClick(); });
    connect(TodoImageBtn, &QToolButton::clicked, this, [this] { TodoImageBtnClick(); });
}

void TReplacerForm::BuildStatusStrip() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(65);
    Panel2->setFocusPolicy(Qt::StrongFocus);
    Panel2->setAttribute(Qt::WA_StyledBackground);
    Panel2->setStyleSheet(QStringLiteral("#Panel2 { border-top: 1px solid palette(mid); }"));

    BusyIndicator = new QLabel(Panel2);
    BusyIndicator->setFixedSize(32, 32);
    // Loads frames busy_0 to busy_9 at 32×32, the indicator's fixed size.
    for (int i = 0; i < BusyFrameCount; ++i)
        ImageLoading.push_back(Artwork(QStringLiteral("busy_%1").arg(i)).pixmap(32, 32));
    BusyTimer = new QTimer(this);
    BusyTimer->setInterval(BusyFrameMs);
    connect(BusyTimer, &QTimer::timeout, this, [this] { ShowNextBusyFrame(); });

    PanelStatus = new QLabel(Panel2);
    QFont bold = PanelStatus->font();
    bold.setBold(true);
    PanelStatus->setFont(bold);

    FinishSummary = new TSummaryLabel(Panel2);
    FinishSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OpenOutputFolderBtn = new QPushButton(QStringLiteral("Open Folder"), Panel2);
    connect(OpenOutputFolderBtn, &QPushButton::clicked, this, [this] { OpenOutputFolder(); });
    // The strip starts without a summary. This runs only after the summary label and its button
    // both exist.
    HideFinishSummary();
    UndoFinishBtn = new QPushButton(QStringLiteral("Undo Last Finish"), Panel2);
    connect(UndoFinishBtn, &QPushButton::clicked, this, [this] { UndoFinishBtnClick(); });
    // Its caption is never cut, whatever the strip holds beside it.
    UndoFinishBtn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    UndoFinishBtn->hide();
    JobProgress = new QProgressBar(Panel2);
    // For example, a value of 3 with a maximum of 12 reads "3 / 12 files".
    JobProgress->setFormat(QStringLiteral("%v / %m files"));
    JobProgress->setFixedWidth(200);
    JobProgress->hide();

    // The indicator at x 45 and the status text at x 87, as the strip always had them.
    auto* row = new QHBoxLayout(Panel2);
    // A left margin of 45, plus the 32 px indicator, plus the spacing of 10, puts the status text
    // at 87.
    row->setContentsMargins(45, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(BusyIndicator);
    row->addWidget(PanelStatus);
    row->addWidget(JobProgress);
    // Stretch factor 1 gives the summary all the spare width and pushes the two buttons to the
    // right end.
    row->addWidget(FinishSummary, 1);
    row->addWidget(OpenOutputFolderBtn);
    row->addWidget(UndoFinishBtn);
}

// The toolbar on top, the status strip at the bottom; the list between them takes every
// pixel the window gains, its two result buttons beside it.
void TReplacerForm::BuildLayout() {
    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 14, 0, 0);
    side->setSpacing(18);
    side->addWidget(PreviewImageBtn);
    side->addWidget(TodoImageBtn);
    side->addStretch();

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 4, 8, 4);
    middle->setSpacing(12);
    middle->addWidget(StatusView, 1);
    middle->addLayout(side);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // Only the middle row stretches; Panel1 and Panel2 have fixed heights of 52 and 65.
    layout->addLayout(middle, 1);
    layout->addWidget(Panel2);

    // On the first run there is no stored value, so DefaultSize (655×429) is used. MinimumSize,
    // set earlier, still bounds the result.
    resize(WindowSettings().value(QStringLiteral("MainWindow/size"), DefaultSize).toSize());
}

void TReplacerForm::BuildRowMenu() {
    // Built once; StatusViewMouseDown resets which items are enabled on each right click.
    PopupMenu_A = new QMenu(this);
    Menu_ChangeFileSettings = PopupMenu_A->addAction(QStringLiteral("Change File Settings"));
    Menu_DeleteFiles = PopupMenu_A->addAction(QStringLiteral("Delete Files"));
    Menu_ViewPositions = PopupMenu_A->addAction(QStringLiteral("View Found Positions"));
    connect(Menu_ChangeFileSettings, &QAction::triggered, this,
            [this] { Menu_ChangeFileSettingsClick(); });
    connect(Menu_DeleteFiles, &QAction::triggered, this, [this] { Menu_DeleteFilesClick(); });
    connect(Menu_ViewPositions, &QAction::triggered, this, [this] { Menu_ViewPositionsClick(); });
}

void TReplacerForm::UseSystemDialogs() {
    AskForFiles = [this] {
        std::vector<std::string> paths;
        const QStringList chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("Open Files"), ChooserFolder());
        RememberChosenFiles(chosen);
        // encodeName gives the file-system's local encoding, so the std::string paths name the
        // same files the engine opens. A cancelled dialog yields an empty list and so an empty
        // vector.
        for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
        return paths;
    };
    AskForFolder = [this] {
        // Parented to BrowserOwner, whereas the files dialog is parented to this window.
        const QString chosen = QFileDialog::getExistingDirectory(
            BrowserOwner, QStringLiteral("Select Folder"), ChooserFolder(), QFileDialog::ShowDirsOnly);
        RememberChosenFolder(chosen);
        // Cancelling gives an empty QString and so an empty string, which callers treat as
        // cancelled.
        return QFile::encodeName(chosen).toStdString();
    };
    AskForFolderFilters = [this](FolderFilters& filters) { return AskFolderFilters(BrowserOwner, filters); };
}

// ---- Focus follows the mouse over the toolbar ------------------------------------------

bool TReplacerForm::eventFilter(QObject* watched, QEvent* event) {
    // A move over Panel1's own background sends focus to the status strip. Enter or a move over a
    // toolbar button gives that button focus.
    if (watched == Panel1 && event->type() == QEvent::MouseMove) {
        Panel1MouseMove();
    } else if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        // The parent check keeps this to buttons placed on the toolbar.
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->parent() == Panel1)
            ToolbarBtnMouseMove(button);
    }
    // The filter only observes: every event still goes on to its target.
    return QWidget::eventFilter(watched, event);
}

void TReplacerForm::ToolbarBtnMouseMove(QToolButton* button) { button->setFocus(); }

void TReplacerForm::Panel1MouseMove() { Panel2->setFocus(); }

// ---- Toolbar actions --------------------------------------------------------------------

void TReplacerForm::SearchReplaceBtnClick() {
    Panel2->setFocus();
    // Working Options always edits the settings of all files; rows captured by a row menu
    // that was dismissed without a choice must not turn it into a per-file edit.
    SelectedFiles.clear();
    SelectedIndex = 0;
    // exec is modal and returns only when the dialog closes.
    PlaceAtOffset(JobWindow, 50, 50);
    JobWindow->exec();
}

void TReplacerForm::StopBtnClick() {
    // StopRequested is atomic because the folder walk reads it on a worker thread; Session.Stop
    // ends a running job. JobEnded later clears the flag again.
    StopRequested = true;
    Session.Stop();
    StopBtn->setEnabled(false);
}

void TReplacerForm::AboutBtnClick() {
    PlaceAtOffset(AboutForm, 100, 80);
    AboutForm->exec();
}

void TReplacerForm::closeEvent(QCloseEvent* event) {
    // The size is saved first, so it is kept even while the stop below waits.
    WindowSettings().setValue(QStringLiteral("MainWindow/size"), size());
    // A folder walk or listing in progress ends at its next entry once the window is gone;
    // a job ends after the files in hand, and the window waits for those only.
    if (IsBusy()) StopRequested = true;
    // Called even when idle, so no step of the session outlives the window.
    Session.StopAndWait();
    event->accept();
}

// Switches the actions that must not run while the window is busy.
void TReplacerForm::SetActivity(Activity activity) {
    // Idleness is compared before and after the change. Moving between busy states, e.g. Walking
    // to Job, returns early, so SearchReplaceBtnWasEnabled keeps the state from before the window
    // got busy.
    const bool was_idle = !IsBusy();
    CurrentActivity = activity;
    const bool idle = !IsBusy();
    if (idle == was_idle) return;
    for (QToolButton* button : {OpenFileBtn, OpenFolderBtn, WizardBtn, RecipeBtn}) button->setEnabled(idle);
    UndoFinishBtn->setEnabled(idle);
    if (!idle) {
        SearchReplaceBtnWasEnabled = SearchReplaceBtn->isEnabled();
        SearchReplaceBtn->setEnabled(false);
        // Returning to Idle restores only Working Options. Go stays disabled, and the row menu
        // items are set again on the next right click.
        DoBtn->setEnabled(false);
        for (QAction* item : {Menu_ChangeFileSettings, Menu_DeleteFiles, Menu_ViewPositions})
            item->setEnabled(false);
    } else {
        SearchReplaceBtn->setEnabled(SearchReplaceBtnWasEnabled);
    }
}

// ---- Row menu ---------------------------------------------------------------------------

void TReplacerForm::StatusViewMouseDown(Qt::MouseButton button, const QPoint& globalPos) {
    if (button != Qt::RightButton) return;
    // A position preset by Check Searching Results wins over the click point. It is reset after
    // the popup, so later right clicks open at the pointer.
    const QPoint at = MenuPosition.value_or(globalPos);

    SelectedFiles.clear();
    // SelectedRows is ascending, which keeps SelectedFiles in row order.
    for (int row : SelectedRows()) SelectedFiles.push_back(RowPath(row));

    // Nothing can be acted on while busy, even if rows are captured.
    const bool captured = !SelectedFiles.empty() && !IsBusy();
    Menu_ChangeFileSettings->setEnabled(captured);
    Menu_DeleteFiles->setEnabled(captured && DeleteFilesAllowed);
    const bool anyResults =
        std::any_of(SelectedFiles.begin(), SelectedFiles.end(),
                    [this](const std::string& path) { return Session.Results.count(path) != 0; });
    Menu_ViewPositions->setEnabled(captured && anyResults);

    // popup does not block: the items act later on SelectedFiles as captured here.
    PopupMenu_A->popup(at);
    MenuPosition.reset();
}

void TReplacerForm::Menu_ChangeFileSettingsClick() {
    SelectedIndex = 0;
    // One modal settings dialog per captured file, in row order. SelectedIndex tells which entry
    // is being edited.
    for (; SelectedIndex < static_cast<int>(SelectedFiles.size()); ++SelectedIndex) {
        PlaceAtOffset(JobWindow, 50, 50);
        JobWindow->exec();
    }
    // Cleared afterwards so the next edit does not inherit the captured files.
    SelectedIndex = 0;
    SelectedFiles.clear();
}

void TReplacerForm::Menu_DeleteFilesClick() {
    const std::vector<int> rows = SelectedRows();
    // The paths are read before RemoveRows, because removal shifts the row indices.
    for (int row : rows) JobWindow->FileSettings.erase(RowPath(row));
    FileList->RemoveRows(rows);
    // FileCount is resynced from the model rather than adjusted by the count removed.
    FileCount = RowCount();
    SelectedFiles.clear();
    SelectedIndex = 0;
}

// ---- The rows -----------------------------------------------------------------------------

int TReplacerForm::RowCount() const { return FileList->rowCount(); }

int TReplacerForm::FindRow(const std::string& path) const { return FileList->FindRow(path); }

const std::string& TReplacerForm::RowPath(int row) const { return FileList->Path(row); }

QString TReplacerForm::RowStatus(int row) const { return FileList->Status(row); }

bool TReplacerForm::SetRowStatus(const std::string& path, const QString& status,
                                 const QString& tooltip) {
    const int row = FindRow(path);
    if (row < 0) return false;
    FileList->SetStatus(row, status, tooltip);
    return true;
}

void TReplacerForm::SetRowStatusAt(int row, const QString& status, const QString& tooltip) {
    FileList->SetStatus(row, status, tooltip);
}

void TReplacerForm::SetAllRowStatuses(const QString& status) { FileList->SetAllStatuses(status); }

std::vector<int> TReplacerForm::SelectedRows() const {
    std::vector<int> rows;
    // Ranges can overlap. Rows 2–4 and 3–5 give 2,3,4,3,4,5, and sort plus unique reduce that to
    // 2,3,4,5.
    for (const QItemSelectionRange& range : StatusView->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TReplacerForm::SelectRows(const std::vector<int>& rows) {
    // One range per run of adjacent rows: a selection of one range per row makes every
    // later selection test and repaint walk all of them, which froze the window for
    // lists of many thousands of rows.
    QItemSelection selection;
    // Expects ascending rows without duplicates. For example, {3,4,5,9} becomes two ranges, 3–5
    // and 9–9, each spanning every column.
    size_t first = 0;
    while (first < rows.size()) {
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
        selection.append(QItemSelectionRange(
            FileList->index(rows[first], 0),
            FileList->index(rows[last], TFileListModel::ColumnCount - 1)));
        first = last + 1;
    }
    // ClearAndSelect replaces the old selection; an empty vector just clears it.
    StatusView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// ---- Busy indicator -------------------------------------------------------------------------

void TReplacerForm::StartBusy() {
    DoBtn->setEnabled(false);
    HideFinishSummary();  // it speaks of the last finishing only until the next action
    // DoBtn is disabled and the summary hidden even when the indicator already runs. A second
    // start keeps the current frame.
    if (BusyTimer->isActive()) return;
    BusyFrame = 0;
    ShowNextBusyFrame();
    BusyTimer->start();
}

void TReplacerForm::StopBusy() {
    BusyTimer->stop();
    // Leaves the indicator blank rather than frozen on a frame.
    BusyIndicator->clear();
}

bool TReplacerForm::BusyRunning() const { return BusyTimer->isActive(); }

void TReplacerForm::ShowNextBusyFrame() {
    // The modulo keeps BusyFrame within 0–9, so the index stays inside ImageLoading.
    BusyIndicator->setPixmap(ImageLoading[BusyFrame]);
    BusyFrame = (BusyFrame + 1) % BusyFrameCount;
}

// ---- Placing dialogs ------------------------------------------------------------------------

void TReplacerForm::PlaceAtOffset(QWidget* dialog, int dx, int dy) const {
    // For example, a window at (200,100) with an offset of (50,50) puts the dialog at (250,150).
    dialog->move(pos() + QPoint(dx, dy));
}

// ---- FileSettings ---------------------------------------------------------------------------

void TReplacerForm::ResetFileSettings() {
    JobWindow->FileSettings.clear();
    // Every file's own entry is dropped; only the default options under global_settings_key
    // remain.
    JobWindow->FileSettings[global_settings_key] = options{};
}
