// The main window: listing, the folder walk and its filter step, stopping, the row menu
// and Delete Files.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "File_list_model.h"
#include "Folder_filter_form.h"
#include "Folder_filters.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Status_view.h"
#include "support/modal_closer.h"
#include "support/working_folder.h"

namespace {

// Tests the main window's file list: opening files and folders, the folder walk and its filter
// dialog, stopping a walk or a listing, the row menu, Delete Files and the busy state. Every test
// works on the global ReplacerForm and JobWindow built once by CreateForms, and init resets the
// activity, the saved filters and the list before each one. Dialogs are replaced through the
// form's AskForFiles, AskForFolder and AskForFolderFilters hooks, or answered by timers that poll
// QApplication::activeModalWidget from inside the modal's own event loop. The helpers here turn Qt
// paths into native byte strings, create files and read back the listed paths and SN numbers.
std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

void WriteFile(const QString& path, const QByteArray& content = "x") {
    // Parent folders are made first, so a path several levels deep such as "a/deeper/one" can be
    // written in one call.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY in this void helper returns from the helper on failure, and QtTest then reports the
    // failure for the running test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

std::vector<std::string> ListedRows() {
    std::vector<std::string> rows;
    // Paths are read in row order, so a comparison with an expected vector also checks the order
    // of the listing.
    for (int row = 0; row < ReplacerForm->RowCount(); ++row) rows.push_back(ReplacerForm->RowPath(row));
    return rows;
}

std::vector<int> Numbers() {
    // Sn is the number shown in the first column; after a deletion it keeps each file's first
    // number instead of counting again.
    std::vector<int> numbers;
    for (int row = 0; row < ReplacerForm->RowCount(); ++row)
        numbers.push_back(ReplacerForm->FileList->Sn(row));
    return numbers;
}

}  // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase once before
// them, init before each one and cleanupTestCase once after them.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void constructionState();
    void openFilesListsInOrder();
    void cancelledDialogsKeepTheList();
    void walkIsDepthFirstWithHiddenFilesAndNoSpecialFiles();
    void walkSurvivesSymlinkLoopsAndTrailingSlash();
    void openFolderListsTheWalk();
    void filterStepChoosesTheRowsAndIsRemembered();
    void cancelledFilterStepKeepsTheList();
    void filterStepRefusesInvalidGlobs();
    void hiddenEntriesOnlyWhenTheBoxIsTicked();
    void unreadableFoldersShowInTheStatusStrip();
    void stopDuringWalkLeavesEmptyList();
    void stopDuringListingKeepsCompletedRows();
    void stopClickReachesRunningWalk();
    void deleteFilesPrunesRowsAndSettings();
    void rowMenuEnabling();
    void rowMenuUsesStoredPositionOnce();
    void openingDiscardsOldResults();
    void changeFileSettingsVisitsEachCapturedFile();
    void workingOptionsIsGlobalAndPlaced();
    void actionsWaitWhileBusy();
    void rowStatusByPath();
    void busyIndicator();
    void focusFollowsTheMouseOverTheToolbar();
    void choosersOpenInTheLastFolderUsed();

private:
    // Swaps the file chooser for a hook that returns the given paths, then clicks Open Files, so
    // no dialog is shown.
    void OpenFiles(const std::vector<std::string>& paths);
    // A right button press at (10, 10) in the status view captures the selected rows and shows the
    // row menu.
    void RightClick();

    // Entered for the whole run; the settings file and the remembered folder filters are kept
    // inside it.
    WorkingFolder WorkFolder;
};

void TestMainWindow::initTestCase() {
    QVERIFY(WorkFolder.enter());
    // The remembered folder filters of this run stay in its own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, WorkFolder.path());
    // CreateForms builds the globals that every test uses; the main window is shown so that popup
    // menus and modal dialogs have a visible parent.
    QVERIFY(CreateForms());
    ReplacerForm->show();
}

void TestMainWindow::init() {
    // A test that sets an activity or stops halfway would otherwise leave the next one busy, with
    // its actions off.
    ReplacerForm->CurrentActivity = TReplacerForm::Activity::Idle;
    // Every test starts from the default filters, confirmed as they are.
    SaveFolderFilters(FolderFilters{});
    // The filter step accepts the saved filters unchanged and shows no dialog unless a test puts
    // back the real one.
    ReplacerForm->AskForFolderFilters = [](FolderFilters&) { return true; };
    // Opening no paths replaces whatever list the previous test left behind.
    ReplacerForm->OpenPaths({});
}

void TestMainWindow::cleanupTestCase() {
    DestroyForms();
    WorkFolder.leave();
}

void TestMainWindow::OpenFiles(const std::vector<std::string>& paths) {
    ReplacerForm->AskForFiles = [paths] { return paths; };
    ReplacerForm->OpenFileBtnClick();
}

void TestMainWindow::RightClick() {
    ReplacerForm->StatusViewMouseDown(Qt::RightButton, QPoint(10, 10));
}

void TestMainWindow::constructionState() {
    // A separate form, not the global one, so its state is exactly what the constructor leaves.
    TReplacerForm form;
    QCOMPARE(form.windowTitle(), QString("Gravelkin"));
    QCOMPARE(form.FileCount, 0);
    QCOMPARE(form.RowCount(), 0);
    QVERIFY(form.OpenFileBtn->isEnabled());
    QVERIFY(form.OpenFolderBtn->isEnabled());
    QVERIFY(form.WizardBtn->isEnabled());
    QVERIFY(form.AboutBtn->isEnabled());
    // Every action that needs a listed file or a running job starts off; the tooltip names the
    // button if one is on.
    for (QToolButton* off : {form.SearchReplaceBtn, form.DoBtn, form.StopBtn, form.PreviewImageBtn,
                             form.TodoImageBtn})
        QVERIFY2(!off->isEnabled(), qPrintable(off->toolTip()));
    QCOMPARE(form.OpenFileBtn->toolTip(), QString("Open Files"));
    QCOMPARE(form.TodoImageBtn->toolTip(), QString("Going To Finish The Job"));
    QVERIFY(form.Menu_DeleteFiles->isEnabled());

    // The three columns exist from the start, at their initial widths.
    QHeaderView* header = form.StatusView->horizontalHeader();
    QCOMPARE(form.FileList->columnCount(), 3);
    QCOMPARE(form.FileList->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("File Name"));
    QCOMPARE(header->sectionSize(0), 30);
    QCOMPARE(header->sectionSize(1), 450);
    // The status column holds its longest word.
    QVERIFY(header->sectionSize(2) > form.StatusView->fontMetrics().horizontalAdvance("changed since finish"));
    // Ten images are loaded at construction, the first of them checked to be a real image.
    QCOMPARE(form.ImageLoading.size(), size_t(10));
    QVERIFY(!form.ImageLoading[0].isNull());
    // HomePath is taken from the HOME environment variable.
    QCOMPARE(form.HomePath, qgetenv("HOME").toStdString());
}

void TestMainWindow::openFilesListsInOrder() {
    // Set beforehand to show that opening files clears it.
    JobWindow->GlobalConfirmed = true;
    const std::vector<std::string> paths = {"/data/c.txt", "/data/a.txt", "/other/b b.bin"};
    OpenFiles(paths);

    QCOMPARE(ListedRows(), paths);
    QCOMPARE(Numbers(), (std::vector<int>{1, 2, 3}));
    for (int row = 0; row < 3; ++row) QCOMPARE(ReplacerForm->RowStatus(row), QString("Ready"));
    QCOMPARE(ReplacerForm->FileCount, 3);
    // Four entries: one per opened file plus the one under global_settings_key, each file starting
    // from default options.
    QCOMPARE(JobWindow->FileSettings.size(), size_t(4));
    QVERIFY(JobWindow->FileSettings.count(global_settings_key));
    for (const std::string& path : paths) QVERIFY(JobWindow->FileSettings.at(path) == options{});
    QVERIFY(!JobWindow->GlobalConfirmed);
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(!ReplacerForm->DoBtn->isEnabled());
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());

    // The "SN" column grows to fit wider numbers.
    std::vector<std::string> many;
    // 12000 files make the last SN five digits wide, which does not fit the first column's
    // starting width of 30.
    for (int i = 0; i < 12000; ++i) many.push_back("/many/" + std::to_string(i));
    OpenFiles(many);
    QCOMPARE(ReplacerForm->FileCount, 12000);
    QCOMPARE(ReplacerForm->FileList->Sn(11999), 12000);
    const int snWidth = ReplacerForm->StatusView->horizontalHeader()->sectionSize(0);
    QVERIFY(snWidth >= ReplacerForm->StatusView->fontMetrics().horizontalAdvance("12000"));
}

// Cancelling Open Files or the folder chooser leaves the rows, their statuses, their
// results and their per-file settings as they were.
void TestMainWindow::cancelledDialogsKeepTheList() {
    // Each piece of state set here is something a completed opening would discard, so the checks
    // below show that nothing ran.
    OpenFiles({"/a", "/b"});
    JobWindow->FileSettings["/a"].replace_text = "own";
    ReplacerForm->SetRowStatus("/a", "OK");
    ReplacerForm->Session.Results["/a"] = _pack{};
    ReplacerForm->Session.Table.files.resize(2);
    const auto unchanged = [] {
        QCOMPARE(ListedRows(), (std::vector<std::string>{"/a", "/b"}));
        QCOMPARE(ReplacerForm->FileCount, 2);
        QCOMPARE(ReplacerForm->RowStatus(0), QString("OK"));
        // Three entries: the two files plus the global one.
        QCOMPARE(JobWindow->FileSettings.size(), size_t(3));
        QCOMPARE(JobWindow->FileSettings["/a"].replace_text, std::string("own"));
        QCOMPARE(ReplacerForm->Session.Results.size(), size_t(1));
        QCOMPARE(ReplacerForm->Session.Table.files.size(), size_t(2));
        QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
        QVERIFY(!ReplacerForm->BusyRunning());
    };

    // An empty list from the file chooser counts as a cancel.
    OpenFiles({});
    unchanged();
    // An empty string from the folder chooser counts as a cancel too.
    ReplacerForm->AskForFolder = [] { return std::string(); };
    ReplacerForm->OpenFolderBtnClick();
    unchanged();
    ReplacerForm->Session.Results.clear();
}

void TestMainWindow::walkIsDepthFirstWithHiddenFilesAndNoSpecialFiles() {
    QTemporaryDir tree;
    const QString root = tree.path();
    WriteFile(root + "/b.txt");
    WriteFile(root + "/a/z.txt");
    WriteFile(root + "/a/deeper/one");
    WriteFile(root + "/a/.hidden");
    WriteFile(root + "/.dotfolder/inside");
    WriteFile(root + "/c.txt");
    QVERIFY(QDir().mkpath(root + "/empty"));
    // A named pipe is a special file and must not be listed.
    QCOMPARE(mkfifo(Native(root + "/a/pipe").c_str(), 0600), 0);
    QTemporaryDir outside;
    WriteFile(outside.path() + "/target");
    // A link to a file outside the tree is listed under its own path, since FollowLinks is on
    // below.
    QVERIFY(QFile::link(outside.path() + "/target", root + "/link_to_file"));
    // A link whose target does not exist is left out of the listing.
    QVERIFY(QFile::link(root + "/missing", root + "/dangling"));
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Native(root + "/sock");
    // The socket is only bound when its path fits sun_path with its closing null; a longer
    // temporary path leaves the socket out instead.
    if (socketPath.size() < sizeof(address.sun_path)) {
        std::strcpy(address.sun_path, socketPath.c_str());
        QCOMPARE(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }

    // With every skip off and links out followed, as Open Folder listed before the filter
    // step existed.
    ReplacerForm->AskForFolder = [&] { return Native(root); };
    ReplacerForm->AskForFolderFilters = [](FolderFilters& filters) {
        filters = FolderFilters::EveryFile();
        filters.FollowLinks = true;
        return true;
    };
    ReplacerForm->OpenFolderBtnClick();
    // Closing the descriptor does not remove the socket file, so it is still in the tree while the
    // test checks the result.
    close(sock);

    const std::string r = Native(root);
    // Within each folder entries come in byte order of their names, so "." names sort before
    // letters and "deeper" comes before "z.txt"; each subfolder is listed fully before the next
    // sibling. The pipe, the socket, the dangling link and the empty folder add no rows.
    const std::vector<std::string> expected = {
        r + "/.dotfolder/inside", r + "/a/.hidden", r + "/a/deeper/one", r + "/a/z.txt",
        r + "/b.txt",             r + "/c.txt",     r + "/link_to_file",
    };
    QCOMPARE(ListedRows(), expected);
}

void TestMainWindow::walkSurvivesSymlinkLoopsAndTrailingSlash() {
    QTemporaryDir tree;
    const QString root = tree.path();
    WriteFile(root + "/sub/file");
    // With the filters init saves, neither link adds a row and the walk still ends, listing
    // sub/file once.
    QVERIFY(QFile::link(root, root + "/sub/up"));       // a link to an ancestor
    QVERIFY(QFile::link(root + "/sub", root + "/side")); // a link to a sibling folder

    // The trailing slash must not lead to a doubled "/" in the listed path.
    ReplacerForm->AskForFolder = [&] { return Native(root) + "/"; };
    ReplacerForm->OpenFolderBtnClick();
    QCOMPARE(ListedRows(), std::vector<std::string>{Native(root) + "/sub/file"});

    // A stop request ends the walk at once.
    ReplacerForm->AskForFolderFilters = [](FolderFilters&) {
        ReplacerForm->StopBtnClick();
        return true;
    };
    ReplacerForm->OpenFolderBtnClick();
    QVERIFY(ListedRows().empty());
}

void TestMainWindow::openFolderListsTheWalk() {
    QTemporaryDir tree;
    const QString root = tree.path();
    WriteFile(root + "/2");
    WriteFile(root + "/1/x");
    // Set beforehand to show that opening a folder clears it, as opening files does.
    JobWindow->GlobalConfirmed = true;
    ReplacerForm->AskForFolder = [&] { return Native(root); };
    ReplacerForm->OpenFolderBtnClick();

    const std::vector<std::string> expected = {Native(root) + "/1/x", Native(root) + "/2"};
    QCOMPARE(ListedRows(), expected);
    // ListedPaths holds the same paths as the rows, in the same order.
    QCOMPARE(ReplacerForm->ListedPaths, expected);
    QCOMPARE(Numbers(), (std::vector<int>{1, 2}));
    QCOMPARE(ReplacerForm->FileCount, 2);
    QCOMPARE(JobWindow->FileSettings.size(), size_t(3));
    QVERIFY(!JobWindow->GlobalConfirmed);
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    QVERIFY(!ReplacerForm->BusyRunning());
    // The count is worded for one file or many: "1 file listed" below, "2 files listed" here.
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("2 files listed"));
    QVERIFY(!ReplacerForm->IsBusy());

    // A folder that holds no file says so.
    QTemporaryDir empty;
    // An empty temporary folder gives a walk with no files.
    ReplacerForm->AskForFolder = [&] { return Native(empty.path()); };
    ReplacerForm->OpenFolderBtnClick();
    QCOMPARE(ReplacerForm->RowCount(), 0);
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("No files found to list"));
    OpenFiles({"/one"});
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("1 file listed"));
}

// Drives the real filter step: waits for it, lets `fill` set its controls, then confirms.
static void ConfirmFilterStep(std::function<void(TFolderFilterForm*)> fill) {
    // Polls every 5 ms from inside the filter dialog's own event loop, so it must be armed before
    // the click that opens the dialog. After 5000 ms with no filter form it stops and touches no
    // dialog.
    auto* poll = new QTimer;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* form = qobject_cast<TFolderFilterForm*>(QApplication::activeModalWidget());
        if (!form && clock.elapsed() < 5000) return;
        // The timer is stopped and scheduled for deletion before fill runs, so it confirms at most
        // one dialog even if fill spins the event loop.
        poll->stop();
        poll->deleteLater();
        if (!form) return;
        fill(form);
        form->OkBtn->click();
    });
    poll->start(5);
}

void TestMainWindow::filterStepChoosesTheRowsAndIsRemembered() {
    QTemporaryDir tree;
    const QString root = tree.path();
    // A repository folder, an ignore file naming *.log, a build folder and a file with a binary
    // header.
    WriteFile(root + "/.git/config");
    WriteFile(root + "/.gitignore", "*.log\n");
    WriteFile(root + "/a.c");
    WriteFile(root + "/b.h");
    WriteFile(root + "/c.log");
    WriteFile(root + "/build/x.c");
    WriteFile(root + "/program.c", QByteArray("\x7f" "ELF\x02\x01", 6));
    ReplacerForm->AskForFolder = [&] { return Native(root); };
    // Puts the real filter dialog back in place of the hook that init set.
    ReplacerForm->AskForFolderFilters = [](FolderFilters& filters) {
        return AskFolderFilters(ReplacerForm, filters);
    };

    // The defaults skip; the globs narrow further.
    bool defaultsShown = false;
    ConfirmFilterStep([&](TFolderFilterForm* form) {
        // The first dialog shows the defaults that init saved.
        defaultsShown = form->Filters() == FolderFilters{};
        form->IncludeGlobs->setText("*.c");
        form->ExcludeGlobs->setText("build/**");
    });
    ReplacerForm->OpenFolderBtnClick();
    QVERIFY(defaultsShown);
    // With the default skips and these globs only a.c is left; every other file is dropped by a
    // skip or by a glob.
    QCOMPARE(ListedRows(), std::vector<std::string>{Native(root) + "/a.c"});

    // Remembered for the next time; "Every File" takes back every skip and glob.
    FolderFilters shownNext;
    ConfirmFilterStep([&](TFolderFilterForm* form) {
        shownNext = form->Filters();
        // Every File turns off every skip and clears both globs before OK is clicked.
        form->EveryFileBtn->click();
    });
    ReplacerForm->OpenFolderBtnClick();
    // The globs confirmed the first time are shown again the second time.
    QCOMPARE(shownNext.IncludeGlobs, QString("*.c"));
    QCOMPARE(shownNext.ExcludeGlobs, QString("build/**"));
    const std::string r = Native(root);
    // With nothing skipped, every file is listed, the repository folder, the ignored log, the
    // build folder and the binary file included.
    const std::vector<std::string> every = {r + "/.git/config", r + "/.gitignore", r + "/a.c", r + "/b.h",
                                            r + "/build/x.c",   r + "/c.log",      r + "/program.c"};
    QCOMPARE(ListedRows(), every);
    // The confirmed filters are saved, so loading them gives back the Every File set.
    QVERIFY(LoadFolderFilters() == FolderFilters::EveryFile());
}

// OK with an invalid glob shows what is wrong with it and keeps the step open; once the
// globs are valid (braces and sets included), OK takes them.
void TestMainWindow::filterStepRefusesInvalidGlobs() {
    // Each case holds the globs typed in and the exact message expected. The "!x}" case shows that
    // a leading "!" is taken off before the glob is named.
    const struct {
        const char* include;
        const char* exclude;
        const char* named;  // in the message
    } cases[] = {
        {"*.c a[", "", "The glob a[ is not valid: '[' is not closed."},
        {"", "build/** *.{o,a", "The glob *.{o,a is not valid: '{' is not closed."},
        {"", "!x}", "The glob x} is not valid: '}' has no '{' before it."},
        {"\\", "", "The glob \\ is not valid: it ends with a lone '\\'."},
    };
    for (const auto& c : cases) {
        std::shared_ptr<SeenModal> message;
        bool stillOpen = false;
        ConfirmFilterStep([&](TFolderFilterForm* form) {
            form->IncludeGlobs->setText(c.include);
            form->ExcludeGlobs->setText(c.exclude);
            // The closer is armed before OK is clicked so the message box it raises is recorded
            // and closed, letting the click return with the filter form still open.
            message = CloseNextModal();
            form->OkBtn->click();
            // A refused OK leaves the filter form as the active modal widget.
            stillOpen = QApplication::activeModalWidget() == form;
            // Valid globs with braces and a character set; ConfirmFilterStep clicks OK again once
            // fill returns, and this time the step is accepted.
            form->IncludeGlobs->setText("*.{c,h} [a-z]*");
            form->ExcludeGlobs->clear();
        });
        FolderFilters filters;
        // AskFolderFilters returns true on OK and writes the confirmed filters into its argument.
        QVERIFY(AskFolderFilters(ReplacerForm, filters));
        QVERIFY(message && message->shown);
        QCOMPARE(message->text, QString(c.named));
        QVERIFY(stillOpen);
        QCOMPARE(filters.IncludeGlobs, QString("*.{c,h} [a-z]*"));
    }
}

void TestMainWindow::hiddenEntriesOnlyWhenTheBoxIsTicked() {
    QTemporaryDir tree;
    const QString root = tree.path();
    WriteFile(root + "/.env");
    WriteFile(root + "/.github/workflow.yml");
    WriteFile(root + "/a");
    ReplacerForm->AskForFolder = [&] { return Native(root); };
    ReplacerForm->AskForFolderFilters = [](FolderFilters& filters) {
        return AskFolderFilters(ReplacerForm, filters);
    };
    const std::string r = Native(root);

    bool shownUnticked = false;
    ConfirmFilterStep([&](TFolderFilterForm* form) {
        // The box works the opposite way to SkipHidden: unticked, as it is by default, hidden
        // entries are skipped, and ticking it lists them.
        shownUnticked = form->SkipHiddenBox->text() == "Hidden files and folders" && !form->SkipHiddenBox->isChecked();
    });
    ReplacerForm->OpenFolderBtnClick();
    QVERIFY(shownUnticked);
    QCOMPARE(ListedRows(), std::vector<std::string>{r + "/a"});

    ConfirmFilterStep([](TFolderFilterForm* form) { form->SkipHiddenBox->setChecked(true); });
    ReplacerForm->OpenFolderBtnClick();
    const std::vector<std::string> every = {r + "/.env", r + "/.github/workflow.yml", r + "/a"};
    QCOMPARE(ListedRows(), every);
    // Ticking the box saved SkipHidden as false.
    QVERIFY(!LoadFolderFilters().SkipHidden);  // remembered for the next time
}

void TestMainWindow::cancelledFilterStepKeepsTheList() {
    QTemporaryDir tree;
    WriteFile(tree.path() + "/a");
    OpenFiles({"/previous"});
    ReplacerForm->AskForFolder = [&] { return Native(tree.path()); };
    ReplacerForm->AskForFolderFilters = [](FolderFilters& filters) {
        // The hook changes a filter before the dialog opens, to show that a cancel keeps neither
        // that change nor the new listing.
        filters.SkipHidden = false;
        return AskFolderFilters(ReplacerForm, filters);
    };
    // CloseNextModal closes the filter dialog without OK, which is a cancel.
    const auto seen = CloseNextModal();
    ReplacerForm->OpenFolderBtnClick();
    QVERIFY(seen->shown);
    QCOMPARE(seen->title, QString("Folder Filters"));
    QCOMPARE(ListedRows(), std::vector<std::string>{"/previous"});
    QVERIFY(JobWindow->FileSettings.count("/previous"));
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(LoadFolderFilters() == FolderFilters{});  // a cancelled step changes nothing
}

void TestMainWindow::unreadableFoldersShowInTheStatusStrip() {
    // Folder permissions do not stop root, so the locked folder would be read and the test would
    // prove nothing.
    if (geteuid() == 0) QSKIP("root reads every folder");
    QTemporaryDir tree;
    WriteFile(tree.path() + "/locked/a");
    WriteFile(tree.path() + "/b");
    // Empty permissions make the folder unreadable; they are given back right after the walk so
    // QTemporaryDir can remove it.
    QVERIFY(QFile::setPermissions(tree.path() + "/locked", QFileDevice::Permissions()));
    ReplacerForm->AskForFolder = [&] { return Native(tree.path()); };
    ReplacerForm->OpenFolderBtnClick();
    QFile::setPermissions(tree.path() + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner);
    QCOMPARE(ListedRows(), std::vector<std::string>{Native(tree.path()) + "/b"});
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("1 file listed; 1 folder could not be read"));
    // The tooltip names the folder that could not be read.
    QCOMPARE(ReplacerForm->PanelStatus->toolTip(), tree.path() + "/locked");
    OpenFiles({"/next"});
    // The next opening replaces the unreadable-folder note with a plain count.
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("1 file listed"));
}

void TestMainWindow::stopDuringWalkLeavesEmptyList() {
    QTemporaryDir tree;
    for (int i = 0; i < 50; ++i) WriteFile(tree.path() + QString("/d%1/f").arg(i));
    OpenFiles({"/previous"});
    // Working Stop pressed once the folder is chosen: the walk sees the request at its
    // first entry, exactly as it would at any later one.
    ReplacerForm->AskForFolder = [&] {
        // Stop is clicked from inside the folder chooser hook, so it is pending before the walk's
        // first entry.
        ReplacerForm->StopBtnClick();
        return Native(tree.path());
    };
    ReplacerForm->OpenFolderBtnClick();

    QCOMPARE(ReplacerForm->RowCount(), 0);
    QCOMPARE(ReplacerForm->FileCount, 0);
    // Only the global entry is left: a stopped walk still drops the old list and its per-file
    // settings.
    QCOMPARE(JobWindow->FileSettings.size(), size_t(1));
    // The request is cleared once handled, so the next action does not stop at once.
    QVERIFY(!ReplacerForm->StopRequested);
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    // With no rows, Working Options stays off.
    QVERIFY(!ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(!ReplacerForm->BusyRunning());
    QVERIFY(ReplacerForm->PanelStatus->text().isEmpty());
}

void TestMainWindow::stopDuringListingKeepsCompletedRows() {
    std::vector<std::string> paths;
    // 300000 paths keep the listing running long enough for the zero-delay timer to fire while it
    // is in progress, which needs the listing to let events through.
    for (int i = 0; i < 300000; ++i) paths.push_back("/listing/" + std::to_string(i));
    QTimer::singleShot(0, ReplacerForm, [] {
        QVERIFY(ReplacerForm->StopBtn->isEnabled());
        ReplacerForm->StopBtnClick();
    });
    // The timer is armed before this call and is expected to fire during the listing.
    OpenFiles(paths);

    const int listed = ReplacerForm->FileCount;
    QVERIFY(listed > 0);
    QVERIFY(listed < int(paths.size()));
    QCOMPARE(ReplacerForm->RowCount(), listed);
    // Settings exist for exactly the listed rows plus the global entry: none are made for the
    // paths the stop cut off.
    QCOMPARE(JobWindow->FileSettings.size(), size_t(listed) + 1);
    QCOMPARE(ReplacerForm->RowPath(listed - 1), paths[listed - 1]);
    QVERIFY(JobWindow->FileSettings.count(paths[listed - 1]));
    QVERIFY(!JobWindow->FileSettings.count(paths[listed]));
    QVERIFY(!ReplacerForm->StopRequested);
    // After a stopped listing Working Options stays off even though some rows were listed.
    QVERIFY(!ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
}

void TestMainWindow::stopClickReachesRunningWalk() {
    // A folder large enough that the click, delivered by the window's own event loop
    // while the walker thread runs, arrives before the walk ends.
    QTemporaryDir tree;
    const std::string root = Native(tree.path());
    // 20 folders of 1000 empty files each, 20000 files in all.
    for (int folder = 0; folder < 20; ++folder) {
        const std::string path = root + "/d" + std::to_string(folder);
        QVERIFY(mkdir(path.c_str(), 0700) == 0);
        for (int file = 0; file < 1000; ++file)
            close(open((path + "/f" + std::to_string(file)).c_str(), O_CREAT | O_WRONLY, 0600));
    }
    TReplacerForm::Activity activityAtClick = TReplacerForm::Activity::Idle;
    ReplacerForm->AskForFolder = [&] {
        // The zero-delay timer fires once the window's event loop runs during the walk or the
        // listing; it records which one was running, then clicks the real Stop button.
        QTimer::singleShot(0, ReplacerForm, [&] {
            activityAtClick = ReplacerForm->CurrentActivity;
            ReplacerForm->StopBtn->click();
        });
        return root;
    };
    ReplacerForm->OpenFolderBtnClick();

    // The click must have come while something was running.
    QVERIFY(activityAtClick != TReplacerForm::Activity::Idle);
    // Seen by the walk, the stop leaves no rows; seen by the listing, the rows listed so
    // far, each with its settings.
    if (activityAtClick == TReplacerForm::Activity::Walking) QCOMPARE(ReplacerForm->RowCount(), 0);
    // Either way, every row present has its settings entry and no more.
    QCOMPARE(JobWindow->FileSettings.size(), size_t(ReplacerForm->RowCount()) + 1);
    QVERIFY(!ReplacerForm->StopRequested);
    QVERIFY(!ReplacerForm->SearchReplaceBtn->isEnabled());
    QVERIFY(!ReplacerForm->IsBusy());
}

void TestMainWindow::deleteFilesPrunesRowsAndSettings() {
    OpenFiles({"/f1", "/f2", "/f3", "/f4", "/f5"});
    // Row 3 is /f4; its status must follow it to its new row after the deletion.
    ReplacerForm->SetRowStatusAt(3, "OK");
    ReplacerForm->SelectRows({1, 2});
    // The right click captures the selected rows /f2 and /f3; Delete Files acts on that captured
    // list.
    RightClick();
    ReplacerForm->PopupMenu_A->hide();
    QVERIFY(ReplacerForm->Menu_DeleteFiles->isEnabled());
    ReplacerForm->Menu_DeleteFilesClick();

    QCOMPARE(ListedRows(), (std::vector<std::string>{"/f1", "/f4", "/f5"}));
    // The remaining rows keep their first numbers, 1, 4 and 5.
    QCOMPARE(Numbers(), (std::vector<int>{1, 4, 5}));
    QCOMPARE(ReplacerForm->RowStatus(1), QString("OK"));
    QCOMPARE(ReplacerForm->FileCount, 3);
    // Four entries: the three files left plus the global one.
    QCOMPARE(JobWindow->FileSettings.size(), size_t(4));
    QVERIFY(!JobWindow->FileSettings.count("/f2"));
    QVERIFY(!JobWindow->FileSettings.count("/f3"));
    QVERIFY(ReplacerForm->SelectedFiles.empty());
    // FindRow gives the current row of a path after the deletion, or -1 when the path is no longer
    // listed.
    QCOMPARE(ReplacerForm->FindRow("/f5"), 2);
    QCOMPARE(ReplacerForm->FindRow("/f2"), -1);

    // Non-adjacent rows, the first and the last.
    ReplacerForm->SelectRows({0, 2});
    // No right click this time: the selected rows 0 and 2, /f1 and /f5, are what gets deleted.
    ReplacerForm->Menu_DeleteFilesClick();
    QCOMPARE(ListedRows(), (std::vector<std::string>{"/f4"}));
    QCOMPARE(ReplacerForm->FileCount, 1);
    QCOMPARE(JobWindow->FileSettings.size(), size_t(2));
}

void TestMainWindow::rowMenuEnabling() {
    OpenFiles({"/r1", "/r2", "/r3"});
    QMenu* menu = ReplacerForm->PopupMenu_A;

    // Nothing selected: every item off.
    ReplacerForm->StatusView->clearSelection();
    // With nothing selected the menu still shows, with every item off.
    RightClick();
    QVERIFY(menu->isVisible());
    menu->hide();
    QVERIFY(ReplacerForm->SelectedFiles.empty());
    QVERIFY(!ReplacerForm->Menu_ChangeFileSettings->isEnabled());
    QVERIFY(!ReplacerForm->Menu_DeleteFiles->isEnabled());
    QVERIFY(!ReplacerForm->Menu_ViewPositions->isEnabled());

    // Rows selected, no results: Change and Delete on, View off.
    ReplacerForm->SelectRows({2, 0});
    RightClick();
    menu->hide();
    // Rows are captured in row order, whatever order they were selected in.
    QCOMPARE(ReplacerForm->SelectedFiles, (std::vector<std::string>{"/r1", "/r3"}));
    QVERIFY(ReplacerForm->Menu_ChangeFileSettings->isEnabled());
    QVERIFY(ReplacerForm->Menu_DeleteFiles->isEnabled());
    QVERIFY(!ReplacerForm->Menu_ViewPositions->isEnabled());

    // Results for a file that is not captured do not count; for a captured one they do.
    ReplacerForm->Session.Results["/r2"] = _pack{};
    RightClick();
    menu->hide();
    QVERIFY(!ReplacerForm->Menu_ViewPositions->isEnabled());
    ReplacerForm->Session.Results["/r3"] = _pack{};
    RightClick();
    menu->hide();
    QVERIFY(ReplacerForm->Menu_ViewPositions->isEnabled());

    // After Go has withdrawn Delete Files it stays off until files are opened again.
    ReplacerForm->AllowDeleteFiles(false);
    RightClick();
    menu->hide();
    QVERIFY(!ReplacerForm->Menu_DeleteFiles->isEnabled());
    QVERIFY(ReplacerForm->Menu_ChangeFileSettings->isEnabled());

    // Other buttons do nothing.
    ReplacerForm->SelectedFiles.clear();
    // A left press neither shows the menu nor captures rows.
    ReplacerForm->StatusViewMouseDown(Qt::LeftButton, QPoint(10, 10));
    QVERIFY(!menu->isVisible());
    QVERIFY(ReplacerForm->SelectedFiles.empty());
}

void TestMainWindow::rowMenuUsesStoredPositionOnce() {
    OpenFiles({"/p1"});
    const QPoint stored(321, 234);
    // A stored position is where the next menu opens, and it is cleared once used.
    ReplacerForm->MenuPosition = stored;
    RightClick();
    QVERIFY(ReplacerForm->PopupMenu_A->isVisible());
    QCOMPARE(ReplacerForm->PopupMenu_A->pos(), stored);
    ReplacerForm->PopupMenu_A->hide();
    QVERIFY(!ReplacerForm->MenuPosition.has_value());
}

void TestMainWindow::openingDiscardsOldResults() {
    OpenFiles({"/o1"});
    _pack pack;
    // The test keeps its own handle to the buffer so it can see that reopening released it.
    pack.buffer = std::make_shared<f_buffer>();
    ReplacerForm->Session.Results["/o1"] = pack;
    ReplacerForm->Session.Table.files.resize(1);
    ReplacerForm->SelectedFiles = {"/o1"};

    // Opening again, even the same path, discards the results and the table, so View Positions
    // goes off.
    OpenFiles({"/o1"});
    QVERIFY(ReplacerForm->Session.Results.empty());
    QVERIFY(ReplacerForm->Session.Table.files.empty());
    QVERIFY(pack.buffer->released);
    ReplacerForm->SelectRows({0});
    RightClick();
    ReplacerForm->PopupMenu_A->hide();
    QVERIFY(!ReplacerForm->Menu_ViewPositions->isEnabled());
}

void TestMainWindow::changeFileSettingsVisitsEachCapturedFile() {
    OpenFiles({"/s1", "/s2", "/s3"});
    ReplacerForm->SelectRows({0, 2});
    RightClick();
    ReplacerForm->PopupMenu_A->hide();

    std::vector<std::string> edited;
    // Called each time the job dialog is shown; SelectedIndex points at the captured file being
    // edited, and the callback re-arms itself once so both captured files are seen.
    std::function<void(QDialog*)> record = [&](QDialog* dialog) {
        QCOMPARE(dialog, static_cast<QDialog*>(JobWindow));
        edited.push_back(ReplacerForm->SelectedFiles.at(ReplacerForm->SelectedIndex));
        if (edited.size() < 2) CloseNextModal(record);
    };
    CloseNextModal(record);
    ReplacerForm->Menu_ChangeFileSettingsClick();

    QCOMPARE(edited, (std::vector<std::string>{"/s1", "/s3"}));
    // When the loop ends the captured list is emptied and the index goes back to 0.
    QVERIFY(ReplacerForm->SelectedFiles.empty());
    QCOMPARE(ReplacerForm->SelectedIndex, 0);

    // With nothing captured no dialog is shown.
    ReplacerForm->Menu_ChangeFileSettingsClick();
    QCOMPARE(ReplacerForm->SelectedIndex, 0);
}

void TestMainWindow::workingOptionsIsGlobalAndPlaced() {
    OpenFiles({"/w1", "/w2"});
    ReplacerForm->move(40, 30);
    // A row menu dismissed without a choice leaves captured rows behind; Working Options
    // still edits the settings of all files.
    ReplacerForm->SelectRows({1});
    RightClick();
    ReplacerForm->PopupMenu_A->hide();

    bool global = false;
    // SelectedFiles is checked while the dialog is open: Working Options clears the captured rows
    // before showing it.
    auto seen = CloseNextModal([&](QDialog*) { global = ReplacerForm->SelectedFiles.empty(); });
    ReplacerForm->SearchReplaceBtnClick();
    QVERIFY(seen->shown);
    QVERIFY(global);
    // The dialog opens 50 pixels right of and below the main window's top-left corner.
    QCOMPARE(seen->pos, ReplacerForm->pos() + QPoint(50, 50));
}

void TestMainWindow::actionsWaitWhileBusy() {
    OpenFiles({"/k1", "/k2"});
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
    // The Job activity turns off the actions checked below.
    ReplacerForm->SetActivity(TReplacerForm::Activity::Job);
    bool asked = false;
    ReplacerForm->AskForFiles = [&] { asked = true; return std::vector<std::string>{}; };
    ReplacerForm->AskForFolder = [&] { asked = true; return std::string(); };
    for (QToolButton* button : {ReplacerForm->OpenFileBtn, ReplacerForm->OpenFolderBtn,
                                ReplacerForm->SearchReplaceBtn, ReplacerForm->DoBtn, ReplacerForm->WizardBtn}) {
        QVERIFY(!button->isEnabled());
        // A disabled button ignores the click, so none of the hooks runs and asked stays false.
        button->click();  // would block on a dialog if it were shown
    }
    ReplacerForm->SelectRows({0});
    // The menu still shows while busy, but with every item off.
    ReplacerForm->StatusViewMouseDown(Qt::RightButton, QPoint(1, 1));
    for (QAction* item : {ReplacerForm->Menu_ChangeFileSettings, ReplacerForm->Menu_DeleteFiles,
                          ReplacerForm->Menu_ViewPositions})
        QVERIFY(!item->isEnabled());
    ReplacerForm->PopupMenu_A->hide();
    QVERIFY(!asked);
    QCOMPARE(ReplacerForm->RowCount(), 2);
    QCOMPARE(JobWindow->FileSettings.size(), size_t(3));

    // Working Stop still answers.
    ReplacerForm->StopBtn->setEnabled(true);
    ReplacerForm->StopBtn->click();
    QVERIFY(ReplacerForm->StopRequested);
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    // Cleared by hand so the request does not reach a later test.
    ReplacerForm->StopRequested = false;

    // Back to idle, the actions come back as they were.
    ReplacerForm->SetActivity(TReplacerForm::Activity::Idle);
    QVERIFY(ReplacerForm->OpenFileBtn->isEnabled());
    QVERIFY(ReplacerForm->WizardBtn->isEnabled());
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
}

void TestMainWindow::rowStatusByPath() {
    OpenFiles({"/t1", "/t2"});
    // The third argument becomes the status cell's tooltip; an unknown path makes SetRowStatus
    // return false.
    QVERIFY(ReplacerForm->SetRowStatus("/t2", "FAIL", "empty"));
    QVERIFY(!ReplacerForm->SetRowStatus("/nope", "OK"));
    const QModelIndex cell = ReplacerForm->FileList->index(1, TFileListModel::ColumnStatus);
    QCOMPARE(cell.data().toString(), QString("FAIL"));
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QString("empty"));
    QCOMPARE(ReplacerForm->RowStatus(0), QString("Ready"));

    ReplacerForm->SetAllRowStatuses("Ready");
    QCOMPARE(ReplacerForm->RowStatus(1), QString("Ready"));
    // Setting every status also clears the tooltips.
    QVERIFY(cell.data(Qt::ToolTipRole).toString().isEmpty());
}

void TestMainWindow::busyIndicator() {
    ReplacerForm->DoBtn->setEnabled(true);
    // Starting the indicator turns Do off.
    ReplacerForm->StartBusy();
    QVERIFY(!ReplacerForm->DoBtn->isEnabled());
    QVERIFY(ReplacerForm->BusyRunning());
    const qint64 first = ReplacerForm->BusyIndicator->pixmap().cacheKey();
    // A new cache key means a different frame was set; QTRY_VERIFY keeps the event loop running
    // until it appears or the wait times out.
    QTRY_VERIFY(ReplacerForm->BusyIndicator->pixmap().cacheKey() != first);
    ReplacerForm->StopBusy();
    QVERIFY(!ReplacerForm->BusyRunning());
    // Stopping clears the indicator's image.
    QVERIFY(ReplacerForm->BusyIndicator->pixmap().isNull());
    ReplacerForm->StopBusy();  // stopping a stopped indicator does not matter
    ReplacerForm->StartBusy();
    QVERIFY(ReplacerForm->BusyRunning());
    ReplacerForm->StopBusy();
}

void TestMainWindow::focusFollowsTheMouseOverTheToolbar() {
    QEvent enter(QEvent::Enter);
    // Entering a toolbar button gives it the focus.
    QApplication::sendEvent(ReplacerForm->WizardBtn, &enter);
    QCOMPARE(ReplacerForm->focusWidget(), static_cast<QWidget*>(ReplacerForm->WizardBtn));
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 20), QPointF(400, 20), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // A mouse move over Panel1 moves the focus to Panel2.
    QApplication::sendEvent(ReplacerForm->Panel1, &move);
    QCOMPARE(ReplacerForm->focusWidget(), ReplacerForm->Panel2);
}

// The file and folder choosers first open in the home folder (not the working folder that
// holds the settings), then wherever the user last chose something.
void TestMainWindow::choosersOpenInTheLastFolderUsed() {
    QTemporaryDir tree;
    WriteFile(tree.path() + "/sub/a.txt");
    TReplacerForm form;  // with the system's choosers
    // Answers the next chooser: records where it opened, then picks `pick` or cancels.
    QStringList opened_in;
    // Polls every 5 ms until a file dialog is the active modal widget; unlike ConfirmFilterStep it
    // never gives up.
    auto answer_next = [&](const QString& pick) {
        auto* poll = new QTimer;
        connect(poll, &QTimer::timeout, [poll, pick, &opened_in] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser) return;
            poll->stop();
            poll->deleteLater();
            opened_in << chooser->directory().absolutePath();
            if (pick.isEmpty()) return chooser->reject();
            chooser->selectFile(pick);
            QMetaObject::invokeMethod(chooser, "accept");
        });
        poll->start(5);
    };

    // Picking a file makes its folder, sub, the last one used.
    answer_next(tree.path() + "/sub/a.txt");
    QCOMPARE(form.AskForFiles(), std::vector<std::string>{Native(tree.path() + "/sub/a.txt")});
    answer_next({});
    QCOMPARE(form.AskForFolder(), std::string());
    answer_next({});
    QCOMPARE(JobWindow->BrowseForFolder(), QString());
    // The first chooser opens in the home folder; the cancelled folder chooser and the job
    // dialog's folder chooser both open in sub, so the folder last used is shared by the main
    // window and the job dialog, and a cancel leaves it as it was.
    QCOMPARE(opened_in, (QStringList{QDir::homePath(), tree.path() + "/sub", tree.path() + "/sub"}));
    // The home folder must differ from the working folder entered in initTestCase, or the first
    // check could not tell them apart.
    QVERIFY(QDir::homePath() != QDir::currentPath());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
