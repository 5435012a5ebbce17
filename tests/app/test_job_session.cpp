// The window's job session on its own, with no window: Go over a small tree, Finish into a
// folder, Forced Finish of a read-only file, and Undo, checked by what the session signals
// and by the bytes on disk. The undo journals go to a private state folder.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Job_session.h"
#include "support/replace_settings.h"

using Step = TJobSession::Step;
using outcome_map = std::unordered_map<std::string, finish_outcome>;

namespace {

// Returns an empty array when the file cannot be opened; none of the expected contents in these
// tests is empty.
QByteArray read_bytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes any missing parent folders, so names such as "sub/c.txt" work. Returns an empty path if
// opening fails or not every byte is written.
std::string write_bytes(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path.toStdString();
}

// One row per path, in order, each replacing "old" by "new".
std::vector<_file_> rows_for(const std::vector<std::string>& paths) {
    const options opts = replace_options("old", "new");
    std::vector<_file_> rows;
    for (const std::string& path : paths) {
        _file_ row;
        row.path = path;
        // The index is the row's position in the list, read before the row is pushed: 0 for the
        // first path, 1 for the second.
        row.index = int32_t(rows.size());
        row.opts = opts;
        rows.push_back(row);
    }
    return rows;
}

// Everything a session says during one step, in the order it says it.
struct step_record {
    // Signal names in arrival order, used to check which signal comes first and which comes last.
    std::vector<QString> signals_heard;
    // For each path, every step reported for that row, gathered across all RowsDone batches.
    std::map<std::string, std::vector<row_event::step>> rows;
    std::vector<outcome_map> summaries;
    // Stays -1 until StepStarted reports a count, so a step that never started is told apart from
    // one with zero files.
    int started_files = -1;
    bool ended = false;
    // Starts true, so a test that reads false knows StepEnded really reported an uncancelled step.
    bool cancelled = true;
};

}  // namespace

class TestJobSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void goSearchesEveryRowAndKeepsTheMatches();
    void finishWritesEveryResultIntoTheChosenFolder();
    void forcedFinishReplacesTheReadOnlyFileAndUndoPutsBothBack();
    void finishWithoutAJournalStartsNothing();

private:
    // Starts a step with `start` and records what the session says until it ends.
    step_record RunStep(const std::function<void()>& start);
    void Search(const std::vector<std::string>& paths);

    std::unique_ptr<QTemporaryDir> files_, state_;
    std::unique_ptr<TJobSession> session_;
};

void TestJobSession::init() {
    files_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<QTemporaryDir>();
    QVERIFY(files_->isValid() && state_->isValid());
    // The state folder variable is set before the session is made, so undo journals are written
    // into the private folder.
    qputenv("XDG_STATE_HOME", state_->path().toUtf8());
    session_ = std::make_unique<TJobSession>();
}

void TestJobSession::cleanup() {
    session_.reset();  // releases the results before their files go
    files_.reset();
    state_.reset();
}

step_record TestJobSession::RunStep(const std::function<void()>& start) {
    step_record record;
    TJobSession& session = *session_;
    // Every connection uses this local object as its context. All of them are cut when it is
    // destroyed on return, so no handler writes into the record after it is gone.
    QObject context;
    connect(&session, &TJobSession::StepStarted, &context, [&](Step, int files) {
        record.signals_heard.push_back("started");
        record.started_files = files;
    });
    connect(&session, &TJobSession::RowsDone, &context, [&](const std::vector<row_event>& events) {
        record.signals_heard.push_back("rows");
        for (const row_event& event : events) record.rows[event.path].push_back(event.what);
    });
    connect(&session, &TJobSession::FinishSummary, &context, [&](const outcome_map& outcomes) {
        record.signals_heard.push_back("summary");
        record.summaries.push_back(outcomes);
    });
    connect(&session, &TJobSession::StepEnded, &context, [&](Step, bool cancelled) {
        record.signals_heard.push_back("ended");
        record.ended = true;
        record.cancelled = cancelled;
    });
    start();
    // The step runs off this thread: its start returns before the engine is done. A step
    // that never ends leaves `ended` false, which every caller checks.
    (void)QTest::qWaitFor([&] { return record.ended; }, 60000);
    return record;
}

void TestJobSession::Search(const std::vector<std::string>& paths) {
    // Setup for the finishing tests: the Go step has to end before Finish can use its results.
    QVERIFY(RunStep([&] { session_->Go(rows_for(paths)); }).ended);
}

void TestJobSession::goSearchesEveryRowAndKeepsTheMatches() {
    const std::vector<std::string> paths = {write_bytes(*files_, "a.txt", "old one\n"),
                                            write_bytes(*files_, "b.txt", "nothing here\n"),
                                            write_bytes(*files_, "sub/c.txt", "old two\n")};
    // b.txt has no "old", so it is searched but yields no result.
    const step_record go = RunStep([&] { session_->Go(rows_for(paths)); });

    QVERIFY(go.ended);
    QCOMPARE(go.started_files, 3);
    QCOMPARE(go.cancelled, false);
    QCOMPARE(go.signals_heard.front(), QString("started"));
    QCOMPARE(go.signals_heard.back(), QString("ended"));
    // Go sends no finishing summary; only the finishing steps do.
    QVERIFY(std::count(go.signals_heard.begin(), go.signals_heard.end(), "summary") == 0);
    for (const std::string& path : paths) {
        const std::vector<row_event::step> expected = {row_event::step::prepared, row_event::step::searched};
        QVERIFY2(go.rows.count(path) && go.rows.at(path) == expected, path.c_str());
    }
    // After the step has ended, the session still names Go as its step.
    QCOMPARE(session_->RunningStep(), Step::Go);
    // Results holds only the two files with a match, while the table keeps all three rows.
    QCOMPARE(session_->Results.size(), size_t(2));
    QVERIFY(session_->Results.count(paths[0]) && session_->Results.count(paths[2]));
    QCOMPARE(session_->Table.files.size(), size_t(3));
    QCOMPARE(session_->ItemsDone(), 3);
}

void TestJobSession::finishWritesEveryResultIntoTheChosenFolder() {
    const std::vector<std::string> paths = {write_bytes(*files_, "a.txt", "old one\n"),
                                            write_bytes(*files_, "sub/c.txt", "old two\n")};
    Search(paths);
    QTemporaryDir out;
    const step_record finish = RunStep([&] {
        // Finish returns an empty optional when it starts the step; a value would be the reason it
        // refused.
        QVERIFY(!session_->Finish("Customize", out.path().toStdString()).has_value());
    });

    QVERIFY(finish.ended);
    QCOMPARE(finish.started_files, 2);
    // The summary is the last signal, heard right after StepEnded.
    QCOMPARE(finish.signals_heard.back(), QString("summary"));
    QCOMPARE(finish.signals_heard[finish.signals_heard.size() - 2], QString("ended"));
    QCOMPARE(finish.summaries.size(), size_t(1));
    const outcome_map& outcomes = finish.summaries.front();
    QCOMPARE(outcomes.size(), size_t(2));
    for (const std::string& path : paths) {
        QVERIFY(finish.rows.at(path) == std::vector<row_event::step>{row_event::step::finished});
        const finish_outcome& outcome = outcomes.at(path);
        QVERIFY2(outcome.written, outcome.reason.c_str());
        QVERIFY(QString::fromStdString(outcome.output_path).startsWith(out.path() + "/"));
        // Each output equals its input with "old" replaced by "new". The input is read from disk
        // after the finishing, so the next line also shows it was left alone.
        QCOMPARE(read_bytes(outcome.output_path), read_bytes(path).replace("old", "new"));
        QVERIFY(read_bytes(path).startsWith("old"));  // the inputs stay as they were
    }
    // Writing into a separate folder replaces no file, so there is nothing to undo.
    QVERIFY(!session_->CanUndo());  // nothing was overwritten
}

void TestJobSession::forcedFinishReplacesTheReadOnlyFileAndUndoPutsBothBack() {
    const std::string open = write_bytes(*files_, "open.txt", "old open\n");
    const std::string locked = write_bytes(*files_, "locked.txt", "old locked\n");
    // Mode 0444 removes write permission, so the overwrite finishing reports this file as
    // read-only and leaves its bytes as they were.
    QCOMPARE(::chmod(locked.c_str(), 0444), 0);
    Search({open, locked});

    const step_record finish = RunStep([&] { QVERIFY(!session_->Finish("Overwrite", {}).has_value()); });
    QVERIFY(finish.ended);
    QCOMPARE(finish.summaries.size(), size_t(1));
    QCOMPARE(finish.summaries[0].at(locked).reason, std::string("read-only"));
    QVERIFY(finish.summaries[0].at(open).written);
    QCOMPARE(read_bytes(open), QByteArray("new open\n"));
    QCOMPARE(read_bytes(locked), QByteArray("old locked\n"));
    // Undo is available because the writable file was overwritten.
    QVERIFY(session_->CanUndo());

    QVERIFY(session_->Results.count(locked));
    const step_record forced = RunStep([&] {
        // ForceFinish takes a list of result entries; here the list holds only the key-value pair
        // for the locked file.
        QVERIFY(!session_->ForceFinish({*session_->Results.find(locked)}, "Overwrite", {}).has_value());
    });
    QVERIFY(forced.ended);
    QCOMPARE(forced.started_files, 1);
    // After the forced step, the session names ForcedFinish as its step.
    QCOMPARE(session_->RunningStep(), Step::ForcedFinish);
    QCOMPARE(forced.rows.size(), size_t(1));
    QCOMPARE(read_bytes(locked), QByteArray("new locked\n"));
    // The summary keeps the first finishing's outcomes, the forced one overruling its own.
    QCOMPARE(forced.summaries.size(), size_t(1));
    // Two entries: the open file's outcome from the first finishing, and the locked file's outcome
    // replaced by the forced one.
    QCOMPARE(forced.summaries[0].size(), size_t(2));
    QVERIFY(forced.summaries[0].at(locked).written);
    QVERIFY(forced.summaries[0].at(open).written);
    QVERIFY(session_->FinishOutcomes().at(locked).written);

    // Undo restores both files, the forced one too (it is allowed what its finishing was).
    int progress = 0;
    connect(session_.get(), &TJobSession::UndoProgress, this, [&](int files) { progress = files; });
    // Undo covers both overwritten files, so the step starts with two.
    const step_record undo = RunStep([&] { QVERIFY(session_->Undo()); });
    QVERIFY(undo.ended);
    QCOMPARE(undo.started_files, 2);
    QCOMPARE(undo.cancelled, false);
    QCOMPARE(undo.signals_heard.back(), QString("ended"));
    QCOMPARE(read_bytes(open), QByteArray("old open\n"));
    QCOMPARE(read_bytes(locked), QByteArray("old locked\n"));
    std::map<std::string, bool> restored;
    for (const TJobSession::UndoneFile& file : session_->UndoneFiles()) restored[file.row] = file.outcome.restored;
    QVERIFY((restored == std::map<std::string, bool>{{open, true}, {locked, true}}));
    QVERIFY(session_->UndoErrors().empty());
    // QTRY_COMPARE keeps processing events until the last progress report, 2 files, has arrived.
    QTRY_COMPARE(progress, 2);
    QVERIFY(!session_->CanUndo());
    // Once the journal has been used, a second Undo is refused.
    QVERIFY(!session_->Undo());
}

// An Overwrite whose journal cannot be made writes nothing and starts no step.
void TestJobSession::finishWithoutAJournalStartsNothing() {
    const std::string path = write_bytes(*files_, "a.txt", "old one\n");
    Search({path});
    // The state folder is a file: no journal can be made below it.
    const QString blocked = state_->filePath("blocked");
    QFile(blocked).open(QIODevice::WriteOnly);
    // The variable is changed after the session was made, so the refusal shows the session reads
    // the state folder when Finish is called.
    qputenv("XDG_STATE_HOME", blocked.toUtf8());
    QSignalSpy started(session_.get(), &TJobSession::StepStarted);
    // The returned string is the refusal reason. With it, no step starts, nothing runs and the
    // file keeps its bytes.
    const std::optional<std::string> refused = session_->Finish("Overwrite", {});
    QVERIFY(refused.has_value());
    QVERIFY(started.isEmpty());
    QVERIFY(!session_->Running());
    QCOMPARE(read_bytes(path), QByteArray("old one\n"));
}

QTEST_GUILESS_MAIN(TestJobSession)
#include "test_job_session.moc"
