// The window's job, apart from the window: the file table, the results of the last search,
// the engine job and the runner that keeps its calls off the user-interface thread, the
// undo journals of the last Overwrite, and the steps Go, Finish, Forced Finish and Undo.
// The window starts the steps and shows what the session tells through its signals.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Asearch.h"
#include "File_dispose.h"
#include "Job_phase.h"
#include "Rename_plan.h"
#include "Scan_job.h"
#include "Undo_restore.h"
#include "file_row.h"
#include "pack.h"

class undo_journal;

class TJobSession : public QObject {
    Q_OBJECT
public:
    // ForcedFinish: finishing again the entries the user chose to replace anyway.
    // Undo: restoring the files of the last Overwrite.
    enum class Step { Go, Finish, ForcedFinish, Undo };
    Q_ENUM(Step)

    // A file an undo tried, with the row it belongs to (the row's path; the file's own
    // path when no row of the last finishing wrote it).
    struct UndoneFile {
        std::string row;
        restore_outcome outcome;
    };

    explicit TJobSession(QObject* parent = nullptr);
    // Stops a running step and waits for the files in hand; releases the results.
    ~TJobSession() override;

    do_file Table;            // the engine's file table, set anew by each Go
    result_map_type Results;  // the results of the last search
    scan_job Job;             // the engine's state for Go and finishing
    TJobRunner* Runner;       // runs Job's calls off the user-interface thread
    // "Rename files and folders": set before a Finish, the plan its worker carries out after
    // the contents, in the same journal; then what became of each step, read once the step
    // has ended.
    std::optional<rename_plan> PlannedRenames;
    struct RenameDone {
        std::string from, to, failure;
    };
    std::vector<RenameDone> RenamesDone;

    // ---- Steps ---------------------------------------------------------------------------
    // Each starts its work on the runner and returns at once; StepEnded follows. None
    // starts while another runs.

    // Prepares and searches `rows`; the results come in Results when it ends.
    void Go(std::vector<_file_> rows);
    // Finishes every result into `save_folder` ("Default", "Customize" with
    // `customize_folder`, "Overwrite"). An Overwrite first starts a journal that keeps
    // the old bytes; when none can be made nothing starts and the journal's reason comes
    // back.
    std::optional<std::string> Finish(const std::string& save_folder, const std::string& customize_folder);
    // Finishes `entries` again with the writers allowed to force (read-only files, owners
    // and attributes that cannot be kept); the rest as Finish.
    std::optional<std::string> ForceFinish(result_map_type entries, const std::string& save_folder,
                            const std::string& customize_folder);
    // Restores the files the last Overwrite (and a forced one after it) replaced. False
    // when there is nothing to undo.
    bool Undo();

    void Stop();         // asks the running step to end after the files in hand
    void StopAndWait();  // the same, waiting for them; StepEnded does not follow
    // Forgets the table and the results of the last job, releasing their buffers.
    void Discard();

    // ---- What the session tells ----------------------------------------------------------

    bool Running() const;
    Step RunningStep() const { return step_; }  // what runs now, or ran last
    int StepFiles() const { return step_files_; }  // rows or entries in that step
    int ItemsDone() const;  // rows or entries the engine job's last call has done
    bool CanUndo() const { return !undo_jobs_.empty(); }
    // What the last finishing (and a forced one after it) did with each entry.
    const std::unordered_map<std::string, finish_outcome>& FinishOutcomes() const { return outcomes_; }
    // What the last undo did, file by file, and each journal it could not undo at all
    // ("JOB: reason").
    const std::vector<UndoneFile>& UndoneFiles() const { return undone_; }
    const std::vector<std::string>& UndoErrors() const { return undo_errors_; }

signals:
    // A step has begun on `files` rows or entries.
    void StepStarted(TJobSession::Step step, int files);
    // Rows the engine is done with, in batches, while Go or a finishing runs.
    void RowsDone(const std::vector<row_event>& events);
    // How many files the running undo has tried; at most once per pass of the event loop.
    void UndoProgress(int files);
    // A step has ended (`cancelled` when a stop was asked for); the session's state says
    // what it did.
    void StepEnded(TJobSession::Step step, bool cancelled);
    // After a finishing step, StepEnded's follower: the outcome of every entry of the last
    // finishing, a forced one's overruling the first one's.
    void FinishSummary(const std::unordered_map<std::string, finish_outcome>& outcomes);

private:
    struct UndoableJob {
        std::string id;
        write_allowances allowed;  // what its undo may give up: what its finishing was allowed
    };

    void Start(Step step, int files, std::function<void()> work);
    std::optional<std::string> StartFinishing(Step step, const result_map_type& entries,
                                              const std::string& save_folder, const std::string& customize_folder);
    std::optional<std::string> StartJournal(const std::string& save_folder, size_t files, Step step);
    void RunPlannedRenames();  // on the finishing worker, while the journal is open
    void CloseJournal();  // on the finishing worker, once the files are written
    void EndJournal();
    void Ended(bool cancelled);
    void UndoEnded();

    Step step_ = Step::Go;
    int step_files_ = 0;
    result_map_type forced_;  // what a ForcedFinish step writes
    std::unordered_map<std::string, finish_outcome> outcomes_;

    // The journal that keeps the old bytes of the files the running Overwrite replaces,
    // and the journals of the last Overwrite (and a forced one after it) that kept any.
    std::shared_ptr<undo_journal> journal_;
    std::string closed_journal_;  // set by the finishing worker when its journal kept files
    std::vector<UndoableJob> undo_jobs_;

    std::vector<restore_outcome> restored_;  // written by the undo's worker while it runs
    std::vector<std::string> undo_errors_;
    std::vector<UndoneFile> undone_;
    // Files the undo has tried so far, counted by its worker, and whether a report of the
    // count is on its way to the user-interface thread.
    std::atomic<int> undo_files_done_{0};
    std::atomic<bool> undo_progress_posted_{false};
};
