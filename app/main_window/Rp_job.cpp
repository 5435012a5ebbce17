// The job: Go, Check Searching Results, Going To Finish The Job, and discarding a job.
// The engine's calls run on JobRunner's worker thread; the rows it reports arrive here, on
// the user-interface thread, which alone changes row statuses.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "File_aux.h"
#include "File_dispose.h"
#include "Finish_summary.h"
#include "Forms.h"
#include "Job_phase.h"
#include "Job_window.h"
#include "Replace_anyway.h"
#include "Rp.h"
#include "Status_view.h"

namespace {

const QString status_open = QStringLiteral("Open");
const QString status_ok = QStringLiteral("OK");
const QString status_fail = QStringLiteral("FAIL");
const QString status_done = QStringLiteral("Done");
const QString working_text = QStringLiteral("Working......");

// One `_file_` row per row of the list, in the list's order (so that of two names of one
// file the upper row is the one searched), with the row's settings and, for a row a
// folder walk listed, the file it listed.
std::vector<_file_> build_file_table(const TReplacerForm& form,
                                     const std::unordered_map<std::string, options>& settings) {
    std::vector<_file_> rows;
    rows.reserve(size_t(form.RowCount()));
    for (int k = 0; k < form.RowCount(); ++k) {
        const auto entry = settings.find(form.RowPath(k));
        if (entry == settings.end()) continue;
        _file_ row;
        row.path = entry->first;
        row.index = int32_t(rows.size());
        row.opts = entry->second;
        if (const auto listed = form.ListedIdentities.find(row.path); listed != form.ListedIdentities.end())
            row.listed = listed->second;
        rows.push_back(std::move(row));
    }
    return rows;
}

void show_job_progress(TReplacerForm& form, int total) {
    form.JobProgress->setRange(0, std::max(total, 1));
    form.JobProgress->setValue(0);
    form.JobProgress->show();
}

}  // namespace

void TReplacerForm::StartJobStep(JobStep step, int files, std::function<void()> work) {
    RunningStep = step;
    JobFiles = files;
    SetActivity(Activity::Job);
    PreviewImageBtn->setEnabled(false);
    TodoImageBtn->setEnabled(false);
    StartBusy();
    PanelStatus->setText(working_text);
    show_job_progress(*this, files);
    StopBtn->setEnabled(true);
    JobRunner->Start(std::move(work));
}

void TReplacerForm::InitJobRunner() {
    JobRunner = new TJobRunner(EngineJob, this);
    connect(JobRunner, &TJobRunner::RowsDone, this, &TReplacerForm::ShowRowsDone);
    connect(JobRunner, &TJobRunner::Finished, this, &TReplacerForm::JobEnded);
}

void TReplacerForm::DoBtnClick() {
    StopRequested = false;
    AllowDeleteFiles(false);
    EngineTable.set_do_file(build_file_table(*this, JobWindow->FileSettings));
    // The previous results are released by the engine before this search; the viewer and
    // the finishing step must not reach them meanwhile.
    SearchResults.clear();
    StartJobStep(JobStep::Go, int(EngineTable.files.size()), [this] {
        EngineJob.preparing(EngineTable);
        EngineJob.clear_export();
        if (!EngineJob.stop_requested()) EngineJob.searching(EngineTable);
    });
}

void TReplacerForm::PreviewImageBtnClick() {
    // Every row with results is captured, also after finishing has turned "OK" into
    // "Done" or a stop left a matched row "Open".
    std::vector<int> with_results;
    for (int row = 0; row < RowCount(); ++row)
        if (SearchResults.count(RowPath(row))) with_results.push_back(row);
    SelectRows(with_results);
    StatusView->setFocus();
    MenuPosition = mapToGlobal(QPoint(50, 100));
    StatusViewMouseDown(Qt::RightButton, MenuPosition.value());
}

void TReplacerForm::TodoImageBtnClick() {
    StopRequested = false;
    const std::string customize_folder = JobWindow->ChosenFolder.path;
    const std::string save_folder(SaveFolderWord(JobWindow->ChosenFolder.choice));
    if (!PlanRenames(save_folder)) return;
    if (!StartFinishJournal(save_folder, SearchResults.size(), JobStep::Finish)) return;
    StartJobStep(JobStep::Finish, int(SearchResults.size()), [this, save_folder, customize_folder] {
        EngineJob.finishing(SearchResults, save_folder, customize_folder);
        // Names change after the contents, which the journal lists under their old names.
        RunPlannedRenames();
        CloseFinishJournal();
    });
}

// Asks whether the files the last finishing refused for their mode, owner or attributes
// are replaced anyway, and on yes finishes just those with the writers allowed to force.
void TReplacerForm::OfferToForceRefused() {
    ForcedEntries = OfferReplaceAnyway(this, SearchResults, EngineJob.finish_outcomes());
    if (ForcedEntries.empty()) return;
    const std::string customize_folder = JobWindow->ChosenFolder.path;
    const std::string save_folder(SaveFolderWord(JobWindow->ChosenFolder.choice));
    if (!StartFinishJournal(save_folder, ForcedEntries.size(), JobStep::ForcedFinish)) {
        ForcedEntries.clear();
        return;
    }
    AllowancesBeforeForcing = get_write_allowances();
    set_write_allowances({.force = true, .break_links = AllowancesBeforeForcing.break_links});
    StartJobStep(JobStep::ForcedFinish, int(ForcedEntries.size()), [this, save_folder, customize_folder] {
        EngineJob.finishing(ForcedEntries, save_folder, customize_folder);
        CloseFinishJournal();
    });
}

// "Open" for each row the preparation could open and found not empty; "OK", or "FAIL"
// with the reason, for each row searched; "Done", or "FAIL" and why, for each entry
// finished. Rows the engine did not come to keep their status.
void TReplacerForm::ShowRowsDone(const std::vector<row_event>& events) {
    for (const row_event& event : events) {
        switch (event.what) {
        case row_event::step::prepared:
            if (event.length > 0) SetRowStatus(event.path, status_open);
            break;
        case row_event::step::searched:
            if (event.result >= 0)
                SetRowStatus(event.path, status_ok);
            else
                SetRowStatus(event.path, status_fail,
                             QString::fromStdString(event.failure.empty() ? "not searched" : event.failure));
            break;
        case row_event::step::finished:
            if (event.outcome.written)
                SetRowStatus(event.path, status_done,
                             "written to " + QString::fromStdString(event.outcome.output_path));
            else
                SetRowStatus(event.path, status_fail,
                             event.outcome.reason.empty() ? QStringLiteral("not written")
                                                          : QString::fromStdString(event.outcome.reason));
            break;
        }
    }
    JobProgress->setValue(std::clamp(EngineJob.items_done(), 0, JobProgress->maximum()));
}

void TReplacerForm::JobEnded(bool cancelled) {
    if (RunningStep == JobStep::Finish || RunningStep == JobStep::ForcedFinish) EndFinishJournal();
    if (RunningStep == JobStep::Go) {
        result_map_type found;
        EngineJob.filt_file(found);
        SearchResults.swap(found);
    }
    StopBtn->setEnabled(false);
    StopRequested = false;
    if (!SearchResults.empty()) {
        PreviewImageBtn->setEnabled(true);
        TodoImageBtn->setEnabled(true);
    }
    const int done = EngineJob.items_done();
    StopBusy();
    JobProgress->hide();
    SetActivity(Activity::Idle);
    if (cancelled)
        PanelStatus->setText(QStringLiteral("Job stopped: %1 of %2 files done.").arg(done).arg(JobFiles));
    else if (RunningStep == JobStep::Go)
        PanelStatus->setText(QStringLiteral("%1 of %2 files matched.").arg(SearchResults.size()).arg(JobFiles));
    else
        PanelStatus->clear();

    if (RunningStep == JobStep::Undo) UndoEnded();
    if (RunningStep == JobStep::Finish || RunningStep == JobStep::ForcedFinish) {
        // A forced finishing overrules what the first one said about its entries.
        const auto outcomes = EngineJob.finish_outcomes();
        if (RunningStep == JobStep::Finish) LastFinishOutcomes.clear();
        for (const auto& [path, outcome] : outcomes) LastFinishOutcomes[path] = outcome;
        const int renamed = ShowRenames();
        ShowFinishSummary(*this, LastFinishOutcomes, renamed);
    }
    if (RunningStep == JobStep::ForcedFinish) {
        set_write_allowances(AllowancesBeforeForcing);
        ForcedEntries.clear();
    } else if (RunningStep == JobStep::Finish && !cancelled) {
        // Asked once this handler has returned, so the question never runs inside it.
        QTimer::singleShot(0, this, &TReplacerForm::OfferToForceRefused);
    }
}

// Forgets the table and the results of the last job. The engine's own result map points
// at the same file buffers; releasing one twice does nothing.
void TReplacerForm::DiscardPreviousJob() {
    EngineTable.files.clear();
    for (auto& [path, pack] : SearchResults) {
        if (pack.buffer) f_destroy(pack.buffer.get());
        pack.buffer.reset();
        for (int term = 0; term < 3; ++term) {
            pack.begins[term].clear();
            pack.ends[term].clear();
        }
    }
    SearchResults.clear();
}
