// A whole job from the main window: Go, the row statuses and their reasons, Working Stop,
// finishing into a customised folder, Check Searching Results and the viewer's sequence.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <string>
#include <vector>

#include "Byte_view.h"
#include "Customize_folder.h"
#include "File_list_model.h"
#include "Forms.h"
#include "Job_window.h"
#include "Open_url.h"
#include "Rp.h"
#include "Viewer.h"

namespace {

options replace_options(const std::string& find, const std::string& replacement) {
    options opts;
    opts.text_type = 0;
    opts.terms[0].text = find;
    opts.position = 0;
    opts.operates = 0;
    opts.replace_text = replacement;
    opts.file_format = 0;
    opts.line_format = 1;
    return opts;
}

std::string write_file(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path.toStdString();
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
    void customizeFolderUnquoting_data();
    void customizeFolderUnquoting();
    void viewerSequence_data();
    void viewerSequence();

private:
    void Open(const std::vector<std::string>& paths);
    void SetGlobal(const options& opts);
    void Finish(const QString& folder);
    QString Status(const std::string& path) const;
    QString Reason(const std::string& path) const;

    QTemporaryDir work_;
    QString start_folder_;
    QTemporaryDir* files_ = nullptr;
    // Every status a row was given, in order, by path.
    std::map<std::string, QStringList> history_;
};

void TestJob::initTestCase() {
    QVERIFY(work_.isValid());
    start_folder_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work_.path()));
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
    QDir::setCurrent(start_folder_);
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

void TestJob::Finish(const QString& folder) {
    JobWindow->Configuration.value("SaveFolder") = "Customize";
    JobWindow->Configuration.value("CustomizeFolder") = '"' + folder.toStdString() + '"';
    ReplacerForm->TodoImageBtnClick();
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

    ReplacerForm->DoBtnClick();
    QCOMPARE(history_[global_file], (QStringList{"Open", "OK"}));
    QCOMPARE(Status(own_file), QString("OK"));
    QCOMPARE(history_[empty_file], QStringList{"FAIL"});  // never "Open"
    QCOMPARE(Reason(empty_file), QString("empty"));
    QCOMPARE(Status(plain_file), QString("FAIL"));
    QCOMPARE(Reason(plain_file), QString("no match"));
    QCOMPARE(history_[folder_path], QStringList{"FAIL"});
    QCOMPARE(Reason(folder_path), QString("could not be opened"));
    QCOMPARE(ReplacerForm->SearchResults.size(), size_t(2));
    QVERIFY(ReplacerForm->PreviewImageBtn->isEnabled());
    QVERIFY(ReplacerForm->TodoImageBtn->isEnabled());
    QVERIFY(!ReplacerForm->DoBtn->isEnabled());
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    QVERIFY(!ReplacerForm->Menu_DeleteFiles->isEnabled());
    QVERIFY(!ReplacerForm->BusyRunning());
    QVERIFY(!ReplacerForm->JobProgress->isVisible());
    QCOMPARE(ReplacerForm->PanelStatus->text(), QString());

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
    QCOMPARE(ReplacerForm->FinishSummary->text(),
             "2 files written to " + written_to + " (0 failed)");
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
    ReplacerForm->DoBtnClick();
    QCOMPARE(Status(first), QString("FAIL"));
    QCOMPARE(Status(second), QString("FAIL"));
    QVERIFY(ReplacerForm->SearchResults.empty());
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
    ReplacerForm->DoBtnClick();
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
    // A large file that does not match keeps the search busy past the first follower pass.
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
    ReplacerForm->DoBtnClick();

    QVERIFY(!stopper.isActive());
    // The follower ended its pass: the row it never came to keeps "Open".
    QCOMPARE(Status(large), QString("Open"));
    QVERIFY(!history_[large].contains("FAIL"));
    QVERIFY(!ReplacerForm->StopRequested);
    QVERIFY(!ReplacerForm->StopBtn->isEnabled());
    // The search itself was not interrupted: its results are kept and can be used.
    QCOMPARE(ReplacerForm->SearchResults.count(small), size_t(1));
    QVERIFY(ReplacerForm->PreviewImageBtn->isEnabled());
    QVERIFY(ReplacerForm->TodoImageBtn->isEnabled());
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
    ReplacerForm->DoBtnClick();
    QCOMPARE(ReplacerForm->SearchResults.size(), size_t(3));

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

QTEST_MAIN(TestJob)
#include "test_job.moc"
