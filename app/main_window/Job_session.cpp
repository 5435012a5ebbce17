#include "Job_session.h"

#include <QMetaObject>

#include "File_aux.h"
#include "Undo_journal.h"
#include "Undo_manifest.h"
#include "save_folder_choice.h"

namespace {

// The files the jobs replaced and have not had restored yet, as their journals say.
template <typename Jobs>
int files_to_restore(const Jobs& jobs) {
    int files = 0;
    for (const auto& job : jobs) {
        std::string unread;  // a journal that cannot be read counts no files; the undo says why
        const std::optional<undo_record> record = read_undo_record(undo_root() + "/" + job.id, unread);
        if (!record) continue;
        for (const undo_file_entry& file : record->files)
            if (file.outcome == undo_file_entry::state::replaced && !file.restored) ++files;
    }
    return files;
}

// The row path of each file the last finishing wrote, by the path it wrote.
std::unordered_map<std::string, std::string> rows_by_output(
    const std::unordered_map<std::string, finish_outcome>& outcomes) {
    std::unordered_map<std::string, std::string> rows;
    for (const auto& [path, outcome] : outcomes)
        if (!outcome.output_path.empty()) rows[outcome.output_path] = path;
    return rows;
}

// An ordinary finishing gives nothing up; a forced one replaces what the user chose to
// replace anyway.
write_allowances allowances_for(TJobSession::Step step) {
    return {.force = step == TJobSession::Step::ForcedFinish, .break_links = false};
}

}  // namespace

TJobSession::TJobSession(QObject* parent) : QObject(parent), Runner(new TJobRunner(Job, this)) {
    connect(Runner, &TJobRunner::RowsDone, this, &TJobSession::RowsDone);
    connect(Runner, &TJobRunner::Finished, this, &TJobSession::Ended);
}

TJobSession::~TJobSession() {
    // The runner stops the job and waits for the files in hand; it goes before Job, whose
    // sink it holds.
    delete Runner;
    Discard();
}

bool TJobSession::Running() const { return Runner->Running(); }

int TJobSession::ItemsDone() const { return Job.items_done(); }

void TJobSession::Start(Step step, int files, std::function<void()> work) {
    step_ = step;
    step_files_ = files;
    emit StepStarted(step, files);
    Runner->Start(std::move(work));
}

void TJobSession::Go(std::vector<_file_> rows) {
    if (Running()) return;
    Table.set_do_file(std::move(rows));
    // The previous results are released by the engine before this search; nothing may
    // reach them meanwhile.
    Results.clear();
    Start(Step::Go, int(Table.files.size()), [this] {
        Job.preparing(Table);
        Job.clear_export();
        if (!Job.stop_requested()) Job.searching(Table);
    });
}

std::optional<std::string> TJobSession::Finish(const std::string& save_folder, const std::string& customize_folder) {
    return StartFinishing(Step::Finish, Results, save_folder, customize_folder);
}

std::optional<std::string> TJobSession::ForceFinish(result_map_type entries, const std::string& save_folder,
                                                    const std::string& customize_folder) {
    if (Running()) return std::nullopt;
    forced_ = std::move(entries);
    const std::optional<std::string> refused = StartFinishing(Step::ForcedFinish, forced_, save_folder, customize_folder);
    if (refused) forced_.clear();
    return refused;
}

std::optional<std::string> TJobSession::StartFinishing(Step step, const result_map_type& entries,
                                                       const std::string& save_folder,
                                                       const std::string& customize_folder) {
    if (Running()) return std::nullopt;
    if (std::optional<std::string> refused = StartJournal(save_folder, entries.size(), step)) return refused;
    Job.set_write_allowances(allowances_for(step));
    Start(step, int(entries.size()), [this, &entries, save_folder, customize_folder] {
        Job.finishing(entries, save_folder, customize_folder);
        // Names change after the contents, which the journal lists under their old names.
        RunPlannedRenames();
        CloseJournal();
    });
    return std::nullopt;
}

std::optional<std::string> TJobSession::StartJournal(const std::string& save_folder, size_t files, Step step) {
    if (save_folder_of(save_folder) != save_folder_choice::overwrite) return std::nullopt;
    std::string error;
    const std::string summary = "replacer: Overwrite of " + std::to_string(files) + " files";
    journal_ = undo_journal::start(undo_root(), summary, error);
    if (!journal_) return error;
    // A new Overwrite replaces what Undo restores; a forced one adds to it.
    if (step == Step::Finish) undo_jobs_.clear();
    Job.set_undo_journal(journal_);
    return std::nullopt;
}

void TJobSession::RunPlannedRenames() {
    std::optional<rename_plan> plan = std::move(PlannedRenames);
    PlannedRenames.reset();
    if (!plan || Job.stop_requested()) return;
    run_renames(*plan, journal_.get(), [this](const rename_step& step, const std::string& failure) {
        RenamesDone.push_back({step.from, step.to, failure});
    });
}

// Closing a journal writes its size record and prunes the journals that no longer fit
// beside it, which can take a while: the finishing worker does it, not the window.
void TJobSession::CloseJournal() {
    Job.set_undo_journal({});
    if (journal_ && journal_->kept() > 0) closed_journal_ = journal_->id();
    journal_.reset();  // one that kept nothing goes
}

void TJobSession::EndJournal() {
    CloseJournal();  // nothing left to do when the worker has closed it
    if (!closed_journal_.empty()) undo_jobs_.push_back({closed_journal_, Job.allowances()});
    closed_journal_.clear();
}

bool TJobSession::Undo() {
    if (Running() || undo_jobs_.empty()) return false;
    restored_.clear();
    undo_errors_.clear();
    // Newest first: a forced finishing came after the one it completed.
    const std::vector<UndoableJob> jobs(undo_jobs_.rbegin(), undo_jobs_.rend());
    undo_files_done_ = 0;
    undo_progress_posted_ = false;
    // Each file tried is counted; the window hears of it at most once per pass of its
    // event loop.
    const auto tried = [this](const restore_outcome&) {
        ++undo_files_done_;
        if (undo_progress_posted_.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] {
            undo_progress_posted_ = false;
            emit UndoProgress(undo_files_done_.load());
        }, Qt::QueuedConnection);
    };
    Start(Step::Undo, files_to_restore(jobs), [this, jobs, tried] {
        for (const UndoableJob& job : jobs) {
            const restore_report report = restore_job(undo_root(), job.id, job.allowed, tried);
            restored_.insert(restored_.end(), report.files.begin(), report.files.end());
            if (!report.error.empty()) undo_errors_.push_back(job.id + ": " + report.error);
        }
    });
    return true;
}

void TJobSession::Stop() { Runner->Stop(); }

void TJobSession::StopAndWait() { Runner->StopAndWait(); }

// The engine's own result map points at the same file buffers; releasing one twice does
// nothing.
void TJobSession::Discard() {
    Table.files.clear();
    for (auto& [path, pack] : Results) {
        if (pack.buffer) f_destroy(pack.buffer.get());
        pack.buffer.reset();
        for (int term = 0; term < 3; ++term) {
            pack.begins[term].clear();
            pack.ends[term].clear();
        }
    }
    Results.clear();
}

void TJobSession::UndoEnded() {
    const auto rows = rows_by_output(outcomes_);
    undone_.clear();
    for (const restore_outcome& file : restored_) {
        const auto row = rows.find(file.path);
        undone_.push_back({row == rows.end() ? file.path : row->second, file});
    }
    undo_jobs_.clear();
}

void TJobSession::Ended(bool cancelled) {
    const bool finishing = step_ == Step::Finish || step_ == Step::ForcedFinish;
    if (finishing) {
        EndJournal();
        // A forced finishing overrules what the first one said about its entries.
        if (step_ == Step::Finish) outcomes_.clear();
        for (const auto& [path, outcome] : Job.finish_outcomes()) outcomes_[path] = outcome;
    }
    if (step_ == Step::Go) {
        result_map_type found;
        Job.filt_file(found);
        Results.swap(found);
    }
    if (step_ == Step::Undo) UndoEnded();
    if (step_ == Step::ForcedFinish) forced_.clear();
    emit StepEnded(step_, cancelled);
    if (finishing) emit FinishSummary(outcomes_);
}
