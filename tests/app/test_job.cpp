// A whole job from the main window: Go, the row statuses and their reasons, Working Stop,
// finishing into a customised folder, Check Searching Results, the viewer's sequence, and
// Undo Last Finish after an Overwrite.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Byte_view.h"
#include "Save_folder.h"
#include "File_list_model.h"
#include "Finish_summary.h"
#include "Folder_filters.h"
#include "Forms.h"
#include "Job_session.h"
#include "Job_window.h"
#include "Open_url.h"
#include "Rp.h"
#include "Undo_manifest.h"
#include "Undo_restore.h"
#include "Viewer.h"
#include "support/replace_settings.h"
#include "support/working_folder.h"

namespace {

std::string write_file(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path.toStdString();
}

// Puts `make`'s new entry where `path` is, by a rename over it: the listed file's inode
// stays in use, so the new entry cannot take its number.
void swap_in(const std::string& path, const std::function<bool(const std::string& next)>& make) {
    const std::string next = path + ".next";
    QVERIFY(make(next));
    QCOMPARE(::rename(next.c_str(), path.c_str()), 0);
}

QByteArray read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestJob : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void wholeJobWithGlobalAndPerFileSettings();
    void noMatchAnywhereLeavesResultButtonsOff();
    void unwritableOutputEndsFailWithReason();
    void workingStopDuringGo();
    void workingStopDuringGoOverALargeTree();
    void twoNamesOfOneFileAreSearchedOnce();
    void folderRowsAreOpenedOnlyAsListed_data();
    void folderRowsAreOpenedOnlyAsListed();
    void patternTermFromTheDialog();
    void customizeFolderUnquoting_data();
    void customizeFolderUnquoting();
    void viewerSequence_data();
    void viewerSequence();
    void overwriteThenUndoLastFinish();
    void undoOfAJournalInUseSaysSo();
    void undoFolderOthersMayWriteIsRefused();
    void renameWithOverwriteThenUndoLastFinish();
    void renameConflictsWriteNothing();
    // Last: the window it closes is shown again, but its job is not wound up.
    void closingDuringGoWaitsOnlyForTheFilesInHand();

private:
    void Open(const std::vector<std::string>& paths);
    void SetGlobal(const options& opts);
    void Go();
    void OverwriteOneFile(std::string& path, std::string& id);
    void WaitForJob(const std::function<void()>& start);
    void Finish(const QString& folder);
    QString Status(const std::string& path) const;
    QString Reason(const std::string& path) const;

    WorkingFolder work_;
    QTemporaryDir* files_ = nullptr;
    // Every status a row was given, in order, by path.
    std::map<std::string, QStringList> history_;
};

void TestJob::initTestCase() {
    QVERIFY(work_.enter());
    QVERIFY(CreateForms());
    ReplacerForm->show();
    TFileListModel* list = ReplacerForm->FileList;
    connect(list, &QAbstractItemModel::dataChanged, this, [this, list](const QModelIndex& from) {
        if (from.column() == TFileListModel::ColumnStatus)
            history_[list->Path(from.row())].push_back(list->Status(from.row()));
    });
}

void TestJob::cleanupTestCase() {
    DestroyForms();
    work_.leave();
}

void TestJob::init() {
    files_ = new QTemporaryDir;
    history_.clear();
}

void TestJob::cleanup() {
    Open({});  // releases the job's buffers before its files go
    delete files_;
}

void TestJob::Open(const std::vector<std::string>& paths) {
    ReplacerForm->AskForFiles = [paths] { return paths; };
    ReplacerForm->OpenFileBtnClick();
}

// What a confirmed global settings dialog leaves: the same settings in every entry.
void TestJob::SetGlobal(const options& opts) {
    for (auto& [path, entry] : JobWindow->FileSettings) entry = opts;
}

// Starts a job step and waits until the session says it has ended.
void TestJob::WaitForJob(const std::function<void()>& start) {
    QSignalSpy ended(&ReplacerForm->Session, &TJobSession::StepEnded);
    start();
    QVERIFY(ended.wait(60000));
}

// Overwrites "a.txt" ("old text" to "new text") under a journal in a private state folder:
// its path and the journal's id.
void TestJob::OverwriteOneFile(std::string& path, std::string& id) {
    qputenv("XDG_STATE_HOME", work_.filePath("state").toUtf8());
    path = write_file(*files_, "a.txt", "old text\n");
    Open({path});
    SetGlobal(replace_options("old", "new"));
    Go();
    JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });
    QCOMPARE(read_file(path), QByteArray("new text\n"));
    id = last_undo_job(undo_root());
    QVERIFY(!id.empty());
}

void TestJob::Go() {
    WaitForJob([] { ReplacerForm->DoBtnClick(); });
}

void TestJob::Finish(const QString& folder) {
    JobWindow->ChosenFolder = {save_folder_choice::customize, folder.toStdString()};
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });
}

QString TestJob::Status(const std::string& path) const {
    return ReplacerForm->RowStatus(ReplacerForm->FindRow(path));
}

QString TestJob::Reason(const std::string& path) const {
    TFileListModel* list = ReplacerForm->FileList;
    const QModelIndex cell = list->index(list->FindRow(path), TFileListModel::ColumnStatus);
    return list->data(cell, Qt::ToolTipRole).toString();
}

void TestJob::wholeJobWithGlobalAndPerFileSettings() {
    const std::string global_file = write_file(*files_, "global.txt", "foo and foo\n");
    const std::string own_file = write_file(*files_, "own.txt", "a foo\n");
    const std::string empty_file = write_file(*files_, "empty.txt", "");
    const std::string plain_file = write_file(*files_, "plain.txt", "nothing to find\n");
    const std::string folder_path = files_->filePath("folder").toStdString();
    QVERIFY(QDir().mkpath(QString::fromStdString(folder_path)));
    Open({global_file, own_file, empty_file, plain_file, folder_path});
    SetGlobal(replace_options("foo", "bar"));
    JobWindow->FileSettings[own_file] = replace_options("foo", "bazz");

    Go();
    QCOMPARE(history_[global_file], (QStringList{"Open", "OK"}));
    QCOMPARE(Status(own_file), QString("OK"));
    QCOMPARE(history_[empty_file], QStringList{"FAIL"});  // never "Open"
    QCOMPARE(Reason(empty_file), QString("empty"));
    QCOMPARE(Status(plain_file), QString("FAIL"));
    QCOMPARE(Reason(plain_file), QString("no match"));
    QCOMPARE(history_[folder_path], QStringList{"FAIL"});
    QCOMPARE(Reason(folder_path), QString("could not be opened"));
    QCOMPARE(ReplacerForm->Session.Results.size(), size_t(2));
    QVERIFY(ReplacerForm->PreviewImageBtn->isEnabled());
    QVERIFY(ReplacerForm->TodoImageBtn->isEnabled());
    QVERIFY(!ReplacerForm->DoBtn->isEnabled());
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    QVERIFY(!ReplacerForm->Menu_DeleteFiles->isEnabled());
    QVERIFY(!ReplacerForm->BusyRunning());
    QVERIFY(!ReplacerForm->JobProgress->isVisible());
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("2 of 5 files matched."));

    // Check Searching Results captures exactly the rows with results.
    ReplacerForm->PreviewImageBtnClick();
    ReplacerForm->PopupMenu_A->hide();
    std::vector<std::string> with_results{global_file, own_file};
    std::sort(with_results.begin(), with_results.end(), [](auto& a, auto& b) {
        return ReplacerForm->FindRow(a) < ReplacerForm->FindRow(b);
    });
    QCOMPARE(ReplacerForm->SelectedFiles, with_results);
    QVERIFY(ReplacerForm->Menu_ViewPositions->isEnabled());

    QTemporaryDir out;
    const QString folder = out.filePath("with blank");  // kept whole inside the quotes
    QVERIFY(QDir().mkpath(folder));  // a chosen folder exists; the tree below it is made
    Finish(folder);
    QCOMPARE(Status(global_file), QString("Done"));
    QCOMPARE(Status(own_file), QString("Done"));
    QCOMPARE(Status(empty_file), QString("FAIL"));
    QVERIFY(ReplacerForm->TodoImageBtn->isEnabled());
    const std::string global_out = (folder + QString::fromStdString(global_file)).toStdString();
    const std::string own_out = (folder + QString::fromStdString(own_file)).toStdString();
    QCOMPARE(read_file(global_out), QByteArray("bar and bar\n"));
    QCOMPARE(read_file(own_out), QByteArray("a bazz\n"));
    QCOMPARE(read_file(global_file), QByteArray("foo and foo\n"));
    QCOMPARE(Reason(global_file), "written to " + QString::fromStdString(global_out));

    // The status strip sums the finishing up and opens the folder the files went to.
    const QString written_to = folder + files_->path();
    QVERIFY(ReplacerForm->FinishSummary->isVisible());
    // Whole in its tooltip; on the strip the folder gives way in its middle when needed.
    QCOMPARE(ReplacerForm->FinishSummary->toolTip(), "2 files written to " + written_to + " (0 failed)");
    QVERIFY(ReplacerForm->FinishSummary->text().startsWith("2 files written to /"));
    QVERIFY(ReplacerForm->FinishSummary->text().endsWith(" (0 failed)"));
    QVERIFY(ReplacerForm->OpenOutputFolderBtn->isVisible());
    QList<QUrl> opened;
    const auto usual = OpenUrl;
    OpenUrl = [&](const QUrl& url) { opened << url; return true; };
    ReplacerForm->OpenOutputFolderBtn->click();
    OpenUrl = usual;
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(written_to)});
}

void TestJob::noMatchAnywhereLeavesResultButtonsOff() {
    const std::string first = write_file(*files_, "one.txt", "alpha\n");
    const std::string second = write_file(*files_, "two.txt", "beta\n");
    Open({first, second});
    SetGlobal(replace_options("gamma", "delta"));
    Go();
    QCOMPARE(Status(first), QString("FAIL"));
    QCOMPARE(Status(second), QString("FAIL"));
    QVERIFY(ReplacerForm->Session.Results.empty());
    QVERIFY(!ReplacerForm->PreviewImageBtn->isEnabled());
    QVERIFY(!ReplacerForm->TodoImageBtn->isEnabled());

    ReplacerForm->PreviewImageBtnClick();
    ReplacerForm->PopupMenu_A->hide();
    QVERIFY(ReplacerForm->SelectedFiles.empty());
    QVERIFY(!ReplacerForm->Menu_ChangeFileSettings->isEnabled());
    QVERIFY(!ReplacerForm->Menu_ViewPositions->isEnabled());
}

void TestJob::unwritableOutputEndsFailWithReason() {
    const std::string input = write_file(*files_, "in.txt", "foo\n");
    // A folder below a regular file cannot be made, whoever runs the test.
    const std::string blocker = write_file(*files_, "blocker", "x");
    Open({input});
    SetGlobal(replace_options("foo", "bar"));
    Go();
    QCOMPARE(Status(input), QString("OK"));

    Finish(QString::fromStdString(blocker) + "/out");
    QCOMPARE(Status(input), QString("FAIL"));
    QVERIFY(!Reason(input).isEmpty());
    QVERIFY(!Reason(input).startsWith("written"));
    QCOMPARE(read_file(input), QByteArray("foo\n"));
    QCOMPARE(ReplacerForm->FinishSummary->text(), QString("0 files written (1 failed)"));
    QVERIFY(!ReplacerForm->OpenOutputFolderBtn->isVisible());
}

void TestJob::workingStopDuringGo() {
    // A large file that does not match keeps the search busy past the first report.
    const std::string large = write_file(*files_, "large.bin", QByteArray(32 << 20, 'x'));
    const std::string small = write_file(*files_, "small.txt", "foo\n");
    Open({large, small});
    SetGlobal(replace_options("foo", "bar"));

    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [&] {
        if (!ReplacerForm->StopBtn->isEnabled()) return;
        ReplacerForm->StopBtn->click();
        stopper.stop();
    });
    stopper.start();
    Go();

    QVERIFY(!stopper.isActive());
    // A row the engine had in hand when Stop came is finished; the others keep their status.
    QVERIFY(Status(large) == "Ready" || Status(large) == "Open" || Reason(large) == "no match");
    QVERIFY(!ReplacerForm->StopRequested);
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    QVERIFY(ReplacerForm->PanelStatus->text().contains("stopped"));
    // What the search did before the stop is kept and can be used.
    if (Status(small) == "OK") {
        QCOMPARE(ReplacerForm->Session.Results.count(small), size_t(1));
        QVERIFY(ReplacerForm->TodoImageBtn->isEnabled());
    }
    // The window is ready for the next job.
    QVERIFY(ReplacerForm->OpenFileBtn->isEnabled());
    QVERIFY(!ReplacerForm->IsBusy());
}

// Working Stop during Go over a large tree ends the engine's work at the next file: rows
// it did not come to keep their status, the rows it searched say how they ended.
void TestJob::workingStopDuringGoOverALargeTree() {
    constexpr int count = 20000;
    std::vector<std::string> paths;
    paths.reserve(count);
    for (int k = 0; k < count; ++k)
        paths.push_back(write_file(*files_, QString("f%1.txt").arg(k), k % 10 == 0 ? "a foo\n" : "hay\n"));
    Open(paths);
    SetGlobal(replace_options("foo", "bar"));

    std::set<std::string> searched;
    QElapsedTimer since_click;
    connect(&ReplacerForm->Session, &TJobSession::RowsDone, this, [&](const std::vector<row_event>& events) {
        for (const row_event& event : events)
            if (event.what == row_event::step::searched) searched.insert(event.path);
        if (!searched.empty() && !since_click.isValid()) {
            QVERIFY(ReplacerForm->StopBtn->isEnabled());
            ReplacerForm->StopBtn->click();
            since_click.start();
        }
    });
    qint64 returned_after = -1;
    connect(&ReplacerForm->Session, &TJobSession::StepEnded, this, [&] { returned_after = since_click.elapsed(); });
    Go();
    disconnect(&ReplacerForm->Session, nullptr, this, nullptr);

    QVERIFY(since_click.isValid());
    qInfo("the engine returned %lld ms after Stop, %zu of %d files searched", returned_after,
          searched.size(), count);
    QVERIFY2(returned_after >= 0 && returned_after < 500, QByteArray::number(returned_after));
    QVERIFY(searched.size() < size_t(count));
    int untouched = 0;
    for (int k = 0; k < count; ++k) {
        const std::string& path = paths[size_t(k)];
        const QString status = Status(path);
        if (!searched.count(path)) {
            QVERIFY2(status == "Open" || status == "Ready", qPrintable(status));
            ++untouched;
        } else if (k % 10 == 0) {
            QCOMPARE(status, QString("OK"));
            QCOMPARE(ReplacerForm->Session.Results.count(path), size_t(1));
        } else {
            QCOMPARE(status, QString("FAIL"));
            QCOMPARE(Reason(path), QString("no match"));
        }
    }
    QVERIFY(untouched > 0);
    QVERIFY(ReplacerForm->PanelStatus->text().startsWith("Job stopped:"));
}

void TestJob::twoNamesOfOneFileAreSearchedOnce() {
    const std::string target = write_file(*files_, "target.txt", "foo\n");
    const std::string link = files_->filePath("link.txt").toStdString();
    QVERIFY(QFile::link(QString::fromStdString(target), QString::fromStdString(link)));
    Open({target, link});
    SetGlobal(replace_options("foo", "bar"));
    Go();
    QCOMPARE(Status(target), QString("OK"));
    QCOMPARE(Status(link), QString("FAIL"));
    QCOMPARE(Reason(link), "same file as " + QString::fromStdString(target));
    QCOMPARE(ReplacerForm->Session.Results.size(), size_t(1));
}

// A pattern entered in the settings dialog, with both switches, searched and finished.
void TestJob::folderRowsAreOpenedOnlyAsListed_data() {
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("Open Folder") << false;
    QTest::newRow("folder given to replacer") << true;
}

// A folder walk's rows are searched and written only as the files the walk listed: one
// swapped since for a link to a file outside the folder, another for another file, fail
// "changed since listing", and an Overwrite leaves the files they lead to as they were.
// A file opened by name is searched as it stands.
void TestJob::folderRowsAreOpenedOnlyAsListed() {
    QFETCH(bool, fromCommandLine);
    qputenv("XDG_STATE_HOME", work_.filePath("state").toUtf8());
    QTemporaryDir outside;
    const std::string secret = write_file(outside, "secret.txt", "old secret\n");
    const std::string other = write_file(outside, "other.txt", "old other\n");
    QVERIFY(QDir().mkpath(files_->filePath("tree")));
    const std::string kept = write_file(*files_, "tree/a.txt", "old a\n");
    const std::string linked = write_file(*files_, "tree/b.txt", "old b\n");
    const std::string copied = write_file(*files_, "tree/c.txt", "old c\n");
    const std::string tree = files_->filePath("tree").toStdString();
    if (fromCommandLine) {
        ReplacerForm->OpenPaths({tree});
    } else {
        ReplacerForm->AskForFolder = [tree] { return tree; };
        ReplacerForm->AskForFolderFilters = [](FolderFilters&) { return true; };
        ReplacerForm->OpenFolderBtnClick();
    }
    QCOMPARE(ReplacerForm->FileCount, 3);

    swap_in(linked, [&](const std::string& next) { return ::symlink(secret.c_str(), next.c_str()) == 0; });
    swap_in(copied, [&](const std::string& next) {
        return QFile::copy(QString::fromStdString(other), QString::fromStdString(next));
    });
    SetGlobal(replace_options("old", "new"));
    Go();
    QCOMPARE(Status(kept), QString("OK"));
    for (const std::string& path : {linked, copied}) {
        QCOMPARE(Status(path), QString("FAIL"));
        QCOMPARE(Reason(path), QString("changed since listing"));
    }
    QCOMPARE(ReplacerForm->Session.Results.size(), size_t(1));

    JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });
    QCOMPARE(Status(kept), QString("Done"));
    QCOMPARE(read_file(kept), QByteArray("new a\n"));
    QCOMPARE(Status(linked), QString("FAIL"));
    QCOMPARE(read_file(secret), QByteArray("old secret\n"));
    QCOMPARE(read_file(other), QByteArray("old other\n"));
    QCOMPARE(read_file(copied), QByteArray("old other\n"));
    // Its undo takes back the one file it wrote, and nothing else.
    WaitForJob([] { ReplacerForm->UndoFinishBtn->click(); });
    QCOMPARE(read_file(kept), QByteArray("old a\n"));
    QCOMPARE(read_file(secret), QByteArray("old secret\n"));
    QVERIFY(ReplacerForm->UndoFinishBtn->isHidden());

    // Named one by one, with Open Files or on the command line, the same file is taken as
    // it is when Go comes.
    const std::vector<std::function<void()>> openers{
        [&] { Open({copied}); },
        [&] { ReplacerForm->OpenPaths({copied}); },
    };
    for (const std::function<void()>& open : openers) {
        open();
        swap_in(copied, [&](const std::string& next) {
            QFile::remove(QString::fromStdString(next));
            return QFile::copy(QString::fromStdString(kept), QString::fromStdString(next));
        });
        SetGlobal(replace_options("old", "new"));
        Go();
        QCOMPARE(Status(copied), QString("OK"));
    }
}

void TestJob::patternTermFromTheDialog() {
    const std::string input = write_file(*files_, "types.h", "uint32_t a; INT8_T b; xsize_t c;\n");
    Open({input});
    JobWindow->RadioPatternText->setChecked(true);
    JobWindow->String_A->setText("(\\w+)_t\\b");
    JobWindow->CheckIgnoreCase->setChecked(true);
    JobWindow->CheckWholeWord->setChecked(true);
    JobWindow->RadioEntire->setChecked(true);
    JobWindow->RadioReplace->setChecked(true);
    JobWindow->RefreshEnabling();
    JobWindow->ReplacedText->setText("<$1>");
    JobWindow->RunClick();
    QCOMPARE(JobWindow->FileSettings[input].text_type, text_type_choice::pattern);

    Go();
    QCOMPARE(Status(input), QString("OK"));
    // The viewer marks the entry's ranges, whatever kind of term found them.
    const _pack& pack = ReplacerForm->Session.Results.at(input);
    QCOMPARE(pack.begins[0], (std::vector<file_offset>{0, 12, 22}));
    QCOMPARE(pack.ends[0], (std::vector<file_offset>{8, 18, 29}));

    QTemporaryDir out;
    Finish(out.path());
    QCOMPARE(Status(input), QString("Done"));
    QCOMPARE(read_file((out.path() + QString::fromStdString(input)).toStdString()),
             QByteArray("<uint32> a; <INT8> b; <xsize> c;\n"));
}

void TestJob::customizeFolderUnquoting_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("folder");
    QTest::newRow("quoted path") << "\"/data/out dir\"" << "/data/out dir";
    QTest::newRow("quoted full stop") << "\".\"" << ".";
    QTest::newRow("empty quotes") << "\"\"" << "";
    QTest::newRow("one character") << "\"" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("written without quotes") << "/data/out" << "/data/out";
}

void TestJob::customizeFolderUnquoting() {
    QFETCH(QString, value);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(CustomizeFolderText(value.toStdString())), folder);
}

void TestJob::viewerSequence_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("shown");
    QTest::newRow("Next shows each file with results") << "Next" << 3;
    QTest::newRow("CloseIt ends the sequence") << "CloseIt" << 1;
}

void TestJob::viewerSequence() {
    QFETCH(QString, button);
    QFETCH(int, shown);
    std::vector<std::string> paths;
    for (const char* name : {"a.txt", "b.txt", "none.txt", "c.txt"})
        paths.push_back(write_file(*files_, name, name == QString("none.txt") ? "x\n" : "foo\n"));
    Open(paths);
    SetGlobal(replace_options("foo", "bar"));
    Go();
    QCOMPARE(ReplacerForm->Session.Results.size(), size_t(3));

    ReplacerForm->SelectedFiles = paths;  // as the row menu captures them, in row order
    QStringList captions;
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget() != FileViewer) return;
        captions << FileViewer->windowTitle();
        (button == "Next" ? FileViewer->Next : FileViewer->CloseIt)->click();
    });
    answer.start();
    ReplacerForm->Menu_ViewPositionsClick();
    answer.stop();

    QStringList expected;
    for (const std::string& path : paths)
        if (path.find("none") == std::string::npos)
            expected << "Viewer -- " + QString::fromStdString(path);
    QCOMPARE(captions, expected.mid(0, shown));
    QCOMPARE(ReplacerForm->SelectedFiles.empty(), button == "CloseIt");
    QCOMPARE(ReplacerForm->SelectedIndex, 0);
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString());
    QVERIFY(!ReplacerForm->BusyRunning());
    // The closed viewer holds nothing of a buffer that the next job may release.
    QVERIFY(!FileViewer->Content);
    QCOMPARE(FileViewer->RichTextWindow->RowCount(), 0);
}

// The files an Overwrite replaced get their old bytes back, off the window's thread; one
// changed since is left as it is.
void TestJob::overwriteThenUndoLastFinish() {
    qputenv("XDG_STATE_HOME", work_.filePath("state").toUtf8());
    const QByteArray binary_bytes("old\0\xff old", 9);
    const std::string kept = write_file(*files_, "kept.txt", "old text\n");
    const std::string binary = write_file(*files_, "binary.bin", binary_bytes);
    const std::string edited = write_file(*files_, "edited.txt", "old one\n");
    Open({kept, binary, edited});
    SetGlobal(replace_options("old", "new"));
    Go();
    QVERIFY(ReplacerForm->UndoFinishBtn->isHidden());
    JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });
    QCOMPARE(read_file(kept), QByteArray("new text\n"));
    QCOMPARE(read_file(binary), QByteArray("new\0\xff new", 9));
    QVERIFY(!ReplacerForm->UndoFinishBtn->isHidden());

    write_file(*files_, "edited.txt", "edited by hand\n");
    // The progress counts the files tried out of the files to restore, in a place of its
    // own beside the Undo button.
    QProgressBar* progress = ReplacerForm->JobProgress;
    QList<int> shown;
    bool overlapped = false;
    const QMetaObject::Connection watch = connect(progress, &QProgressBar::valueChanged, [&](int value) {
        shown << value;
        overlapped = overlapped || progress->geometry().intersects(ReplacerForm->UndoFinishBtn->geometry());
    });
    WaitForJob([&] {
        ReplacerForm->UndoFinishBtn->click();
        QVERIFY(ReplacerForm->IsBusy());
        QCOMPARE(progress->maximum(), 3);
        QVERIFY(progress->isVisibleTo(ReplacerForm->Panel2));
    });
    disconnect(watch);
    QCOMPARE(shown.last(), 3);
    QVERIFY(!overlapped);
    QCOMPARE(read_file(kept), QByteArray("old text\n"));
    QCOMPARE(read_file(binary), binary_bytes);
    QCOMPARE(read_file(edited), QByteArray("edited by hand\n"));
    QCOMPARE(Status(kept), QString("Restored"));
    QCOMPARE(Status(binary), QString("Restored"));
    QCOMPARE(Status(edited), QString("changed since finish"));
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("2 restored, 1 changed since finish, 0 failed."));
    QVERIFY(ReplacerForm->UndoFinishBtn->isHidden());
}

// An undo that cannot take the job back at all (here another undo holds its journal) says
// so in the status strip, and leaves the files as the Overwrite wrote them.
void TestJob::undoOfAJournalInUseSaysSo() {
    std::string path, id;
    OverwriteOneFile(path, id);
    if (QTest::currentTestFailed()) return;
    const std::string manifest = undo_root() + "/" + id + "/" + manifest_name;
    const int held = ::open(manifest.c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    WaitForJob([] { ReplacerForm->UndoFinishBtn->click(); });
    ::close(held);
    QCOMPARE(read_file(path), QByteArray("new text\n"));
    QCOMPARE(ReplacerForm->PanelStatus->text(),
             QString("0 restored, 0 changed since finish, 0 failed. Not undone: %1: journal in use.")
                 .arg(QString::fromStdString(id)));
}

// Journals in a folder that others may write are not trusted: Undo Last Finish says why
// and leaves the file as the Overwrite wrote it, and the next Overwrite writes nothing.
void TestJob::undoFolderOthersMayWriteIsRefused() {
    std::string path, id;
    OverwriteOneFile(path, id);
    if (QTest::currentTestFailed()) return;
    QCOMPARE(::chmod(undo_root().c_str(), 0777), 0);
    const QString refusal = QString::fromStdString(undo_root() + " is writable by other users");
    WaitForJob([] { ReplacerForm->UndoFinishBtn->click(); });
    QCOMPARE(read_file(path), QByteArray("new text\n"));
    QCOMPARE(ReplacerForm->PanelStatus->text(),
             QString("0 restored, 0 changed since finish, 0 failed. Not undone: %1: %2.")
                 .arg(QString::fromStdString(id), refusal));

    write_file(*files_, "a.txt", "old text\n");
    Go();
    ReplacerForm->TodoImageBtnClick();  // refused before any job starts
    QVERIFY(!ReplacerForm->IsBusy());
    QCOMPARE(read_file(path), QByteArray("old text\n"));
    QCOMPARE(ReplacerForm->PanelStatus->text(), "Nothing written: cannot keep backups: " + refusal);
    QCOMPARE(::chmod(undo_root().c_str(), 0700), 0);
}

// "Rename files and folders": after the contents, the names below the opened folder that
// hold the term change (a folder's too), the rows and the summary say so, and Undo Last
// Finish gives back names and contents.
void TestJob::renameWithOverwriteThenUndoLastFinish() {
    qputenv("XDG_STATE_HOME", work_.filePath("state").toUtf8());
    QVERIFY(QDir().mkpath(files_->filePath("tree/old_dir")));
    const std::string file = write_file(*files_, "tree/old_dir/old_file.txt", "old text\n");
    const std::string plain = write_file(*files_, "tree/plain.txt", "old\n");
    const std::string tree = files_->filePath("tree").toStdString();
    ReplacerForm->OpenPaths({tree});
    QCOMPARE(ReplacerForm->FileCount, 2);
    SetGlobal(replace_options("old", "new"));
    Go();
    JobWindow->CheckRename->setChecked(true);
    JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });
    JobWindow->CheckRename->setChecked(false);
    QCOMPARE(read_file(tree + "/new_dir/new_file.txt"), QByteArray("new text\n"));
    QCOMPARE(read_file(plain), QByteArray("new\n"));
    QVERIFY(!QFile::exists(QString::fromStdString(file)));
    QCOMPARE(Status(file), QString("Renamed"));
    QCOMPARE(Reason(file), QString::fromStdString("renamed to " + tree + "/old_dir/new_file.txt"));
    QCOMPARE(Status(plain), QString("Done"));
    // The file and its folder.
    QVERIFY(ReplacerForm->FinishSummary->toolTip().endsWith(" (0 failed), 2 renamed"));

    WaitForJob([] { ReplacerForm->UndoFinishBtn->click(); });
    QCOMPARE(read_file(file), QByteArray("old text\n"));
    QCOMPARE(read_file(plain), QByteArray("old\n"));
    QVERIFY(!QFile::exists(QString::fromStdString(tree + "/new_dir")));
}

// A plan with a conflict writes nothing and names it; renaming needs Overwrite.
void TestJob::renameConflictsWriteNothing() {
    qputenv("XDG_STATE_HOME", work_.filePath("state").toUtf8());
    QVERIFY(QDir().mkpath(files_->filePath("tree")));
    const std::string file = write_file(*files_, "tree/old.txt", "old\n");
    write_file(*files_, "tree/new.txt", "taken\n");
    const std::string tree = files_->filePath("tree").toStdString();
    ReplacerForm->OpenPaths({tree});
    SetGlobal(replace_options("old", "new"));
    Go();
    JobWindow->CheckRename->setChecked(true);
    JobWindow->ChosenFolder.choice = save_folder_choice::overwrite;
    ReplacerForm->TodoImageBtnClick();  // refused before any job starts
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString("Nothing written: 1 name conflicts"));
    QCOMPARE(ReplacerForm->PanelStatus->toolTip(),
             QString::fromStdString(file + ": its new path exists already: " + tree + "/new.txt"));
    JobWindow->ChosenFolder.choice = save_folder_choice::documents;
    ReplacerForm->TodoImageBtnClick();
    QVERIFY(ReplacerForm->PanelStatus->text().contains("needs Save Files To Overwrite"));
    JobWindow->CheckRename->setChecked(false);
    QCOMPARE(read_file(file), QByteArray("old\n"));
}

void TestJob::closingDuringGoWaitsOnlyForTheFilesInHand() {
    constexpr int count = 20000;
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) paths.push_back(write_file(*files_, QString("f%1.txt").arg(k), "a foo\n"));
    Open(paths);
    SetGlobal(replace_options("foo", "bar"));

    bool closed = false;
    qint64 close_ms = -1;
    connect(&ReplacerForm->Session, &TJobSession::RowsDone, this, [&] {
        if (closed) return;
        closed = true;
        QElapsedTimer closing;
        closing.start();
        ReplacerForm->close();
        close_ms = closing.elapsed();
    });
    ReplacerForm->DoBtnClick();
    QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
    disconnect(&ReplacerForm->Session, nullptr, this, nullptr);
    QVERIFY(!ReplacerForm->Session.Running());
    QVERIFY2(close_ms < 500, QByteArray::number(close_ms));
    ReplacerForm->show();
}

QTEST_MAIN(TestJob)
#include "test_job.moc"
