// The main window: the toolbar, the file list, the status strip with its busy indicator,
// the row menu, and the state a job is built from.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QStringList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Recipe.h"
#include "Folder_filters.h"
#include "Job_session.h"
#include "options.h"
#include "pack.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class TFileListModel;
class TSummaryLabel;
class TStatusView;

class TReplacerForm : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize DefaultSize{655, 429};  // until the user has sized the window
    static constexpr QSize MinimumSize{480, 300};

    explicit TReplacerForm(QWidget* parent = nullptr);
    ~TReplacerForm() override;

    // ---- Controls ---------------------------------------------------------------------

    QWidget* Panel1 = nullptr;  // the toolbar
    QToolButton* OpenFileBtn = nullptr;
    QToolButton* OpenFolderBtn = nullptr;
    QToolButton* SearchReplaceBtn = nullptr;
    QToolButton* DoBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    QToolButton* WizardBtn = nullptr;
    QToolButton* RecipeBtn = nullptr;  // opens RecipeMenu
    QToolButton* AboutBtn = nullptr;

    // The Recipe menu: Open Recipe..., Save Recipe..., Copy as Command and the recent
    // recipes (Rp_recipe.cpp).
    QMenu* RecipeMenu = nullptr;
    QAction* Menu_OpenRecipe = nullptr;
    QAction* Menu_SaveRecipe = nullptr;
    QAction* Menu_CopyAsCommand = nullptr;
    QMenu* RecentRecipesMenu = nullptr;

    TStatusView* StatusView = nullptr;  // columns "SN", "File Name", "Status"
    TFileListModel* FileList = nullptr; // the rows StatusView shows
    QToolButton* PreviewImageBtn = nullptr;
    QToolButton* TodoImageBtn = nullptr;

    QWidget* Panel2 = nullptr;  // the status strip
    QLabel* PanelStatus = nullptr;
    QLabel* BusyIndicator = nullptr;     // shows one frame of ImageLoading while running
    std::vector<QPixmap> ImageLoading;   // the ten indicator frames

    // After finishing: "N files written to FOLDER (M failed)" and a button opening FOLDER
    // (Finish_summary.cpp).
    TSummaryLabel* FinishSummary = nullptr;
    QPushButton* OpenOutputFolderBtn = nullptr;
    // "Undo Last Finish": shown while the last Overwrite of this window can be undone.
    QPushButton* UndoFinishBtn = nullptr;
    QString OutputFolder;
    void OpenOutputFolder();
    void HideFinishSummary();

    QMenu* PopupMenu_A = nullptr;  // the row menu
    QAction* Menu_ChangeFileSettings = nullptr;
    QAction* Menu_DeleteFiles = nullptr;
    QAction* Menu_ViewPositions = nullptr;

    // ---- State ------------------------------------------------------------------------

    int FileCount = 0;                       // rows in the list
    std::vector<std::string> ListedPaths;    // gathered by the last folder walk
    std::vector<std::string> ListedFolders;  // every folder walked into the list: names below one may be renamed
    std::vector<std::string> SelectedFiles;  // rows captured by the last row menu, in row order
    int SelectedIndex = 0;                   // entry of SelectedFiles being edited or viewed
    // Set by Working Stop; read by the folder walk (on a worker thread) and the listing.
    // A running job is stopped through Session.
    std::atomic<bool> StopRequested{false};
    std::optional<QPoint> MenuPosition;      // where the next row menu opens, if set
    QWidget* BrowserOwner = nullptr;         // owner of the folder browser
    // Whether the row menu may offer Delete Files for captured rows (and the item): set
    // when files or a folder are opened, cleared by Go.
    void AllowDeleteFiles(bool allowed);
    std::string HomePath;                    // the user's home folder, for the wizard

    // What the window is doing. While it is not Idle, the actions that would replace the
    // list or the job table (Open Files, Open Folder, Working Options, Wizard, Go, and the
    // row menu's items) are disabled; SetActivity switches them.
    enum class Activity { Idle, Walking, Listing, Job };
    Activity CurrentActivity = Activity::Idle;
    bool IsBusy() const { return CurrentActivity != Activity::Idle; }
    void SetActivity(Activity activity);

    // ---- The job ----------------------------------------------------------------------

    // The table, the results, the engine job and the undo journals, and the steps Go,
    // Finish, Forced Finish and Undo on them; the window starts the steps and shows what
    // the session tells.
    TJobSession Session;
    // Files done out of files in the job, in the status strip during Go, Finish and Undo,
    // in a place of its own beside the status text.
    QProgressBar* JobProgress = nullptr;

    // ---- Wizard state -----------------------------------------------------------------

    std::unordered_map<std::string, int> WizardStatus;  // "CloseMe", "OpenFile", "OpenFolder"
    // True from the wizard's showing until its answer (or its closing) has been handled.
    bool WizardWatching = false;

    // ---- How the user is asked for files and folders ----------------------------------
    // The program asks through the platform's dialogs; tests replace these.

    std::function<std::vector<std::string>()> AskForFiles;  // chosen paths; empty when cancelled
    std::function<std::string()> AskForFolder;              // chosen folder; empty when cancelled
    // The filter step after the folder is chosen: edits the remembered filters; false when
    // cancelled.
    std::function<bool(FolderFilters&)> AskForFolderFilters;
    // The recipe file to open, or to save into; empty when cancelled.
    std::function<std::string()> AskForRecipeToOpen;
    std::function<std::string()> AskForRecipeToSave;

    // ---- Handlers ---------------------------------------------------------------------

    void OpenFileBtnClick();
    void OpenFolderBtnClick();
    // Lists `paths` as the program's arguments name them: files as they are, folders
    // walked with the remembered filters.
    void OpenPaths(const std::vector<std::string>& paths);
    // The program's arguments after its name (Qt's own already taken out), listed with
    // OpenPaths once the event loop runs.
    void OpenArgumentsLater(int argc, char** argv);
    void SearchReplaceBtnClick();
    void StopBtnClick();
    void AboutBtnClick();
    void StatusViewMouseDown(Qt::MouseButton button, const QPoint& globalPos);
    void Menu_ChangeFileSettingsClick();
    void Menu_DeleteFilesClick();
    void ToolbarBtnMouseMove(QToolButton* button);  // any of the seven toolbar buttons
    void Panel1MouseMove();

    // The job (Rp_job.cpp).
    void DoBtnClick();
    void PreviewImageBtnClick();
    void TodoImageBtnClick();
    void DiscardPreviousJob();
    void ShowRowsDone(const std::vector<row_event>& events);  // row statuses from the engine
    void JobEnded(bool cancelled);  // after each step of Session
    void OfferToForceRefused();

    // Undo Last Finish (Rp_undo.cpp).
    void UndoFinishBtnClick();
    // "Rename files and folders": plans the renames of a finish into the session and checks
    // the plan; false, with the reason in the status strip, when nothing may be written.
    bool PlanRenames(const std::string& save_folder);
    int ShowRenames();  // marks the renamed rows; how many names changed
    void UndoEnded();         // rows and status strip after an undo

    // The viewer's sequence over SelectedFiles (Rp_viewer.cpp).
    void Menu_ViewPositionsClick();

    // Recipes (Rp_recipe.cpp).
    void OpenRecipeClick();
    void SaveRecipeClick();
    // Puts on the clipboard the gravelkin command that does the current job: options when
    // they can say it, else --recipe with a recipe saved where the user chooses.
    void CopyAsCommandClick();
    // The current job as a recipe: the settings of all files, the files with their own,
    // the file list and the save folder.
    recipe CurrentRecipe() const;
    bool SaveRecipe(const recipe& book, const std::string& path);
    // Lists the recipe's files and puts its settings and save folder in force (the
    // settings file is not written). A recipe of several rules is refused: the window
    // runs one. False, with the reason in the status strip, when it is not opened.
    bool OpenRecipe(const std::string& path);
    QStringList RecentRecipes() const;  // newest first, kept in the user's settings

    // The wizard (Rp_wizard.cpp).
    void WizardBtnClick();
    void InitWizard();  // hands the plug-in the application and HomePath at construction
    void PollWizard();          // reads and answers the plug-in's status table
    void ApplyWizardOptions();  // WizardOptions into the settings dialog, then its OK

    // ---- Services for the other windows -----------------------------------------------

    // Replaces the list by one "Ready" row per path, in order, each with a fresh default
    // entry in FileSettings. Keeps the window alive while it works; returns false when a
    // stop request ended it early (the rows listed so far stay).
    bool ListPaths(const std::vector<std::string>& paths);

    int RowCount() const;
    int FindRow(const std::string& path) const;  // -1 when no row has that path
    const std::string& RowPath(int row) const;
    QString RowStatus(int row) const;
    // Sets the "Status" text of the row with `path` and the tooltip that explains it.
    // Returns false when no row has that path. UI thread only.
    bool SetRowStatus(const std::string& path, const QString& status, const QString& tooltip = {});
    void SetRowStatusAt(int row, const QString& status, const QString& tooltip = {});
    void SetAllRowStatuses(const QString& status);  // tooltips are cleared
    std::vector<int> SelectedRows() const;           // selected rows, ascending
    void SelectRows(const std::vector<int>& rows);   // replaces the selection

    // The busy indicator. Starting disables DoBtn; starting a running indicator or
    // stopping a stopped one does nothing.
    void StartBusy();
    void StopBusy();
    bool BusyRunning() const;

    // Moves `dialog` to this window's top-left corner plus (dx, dy).
    void PlaceAtOffset(QWidget* dialog, int dx, int dy) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbar();
    void BuildFileList();
    void BuildStatusStrip();
    void BuildLayout();
    void BuildRowMenu();
    void BuildRecipeMenu();
    void ShowRecentRecipes();
    void RememberRecipe(const std::string& path);
    // The current job as a recipe to save, or nothing (and why in the status strip).
    std::optional<recipe> RecipeToKeep();
    void UseSystemDialogs();
    void ResetFileSettings();
    void ClearList();  // no rows; the columns at their initial widths
    void BeginOpening();
    // "N files listed", or that nothing was found to list.
    QString ListingCountText() const;
    void GatherAndList(const std::vector<std::string>& paths, const walk_options& options);
    bool WalkPaths(const std::vector<std::string>& paths, const walk_options& options);
    void ShowUnreadableFolders();
    void FitSnColumn();
    void ShowNextBusyFrame();

    void InitJobSession();  // Rp_job.cpp
    // Puts the window into its job state (busy, the actions that must wait disabled,
    // Working Stop on) as a step of Session starts on `files`.
    void ShowStepStarted(int files);
    // "Nothing written: ..." when a finishing step could not start.
    void ShowFinishRefused(const std::optional<std::string>& refused);

    // The file a folder walk found under each path it listed (files named one by one have
    // none): Go opens those rows only as the files listed.
    std::unordered_map<std::string, listed_identity> ListedIdentities;
    std::vector<std::string> UnreadableFolders;  // folders the last walk could not read
    bool DeleteFilesAllowed = true;              // see AllowDeleteFiles
    options WizardOptions;
    bool WizardAnswering = false;  // an open request of the wizard is being carried out
    int Openings = 0;  // counts the listings begun (a cancelled chooser begins none)

    QTimer* BusyTimer = nullptr;
    bool SearchReplaceBtnWasEnabled = false;  // Working Options' state before the window got busy
    int BusyFrame = 0;
    int SnDigits = 0;  // digits of the widest "SN" the column was fitted to
};
