// The job as the window shows it: Go, Check Searching Results, Going To Finish The Job,
// and discarding a job. The steps run in the window's job session, off this thread; the
// rows it reports arrive here, on the user-interface thread, which alone changes row
// statuses.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "Finish_summary.h"
#include "Forms.h"
#include "Job_window.h"
#include "Replace_anyway.h"
#include "Rp.h"
#include "Status_view.h"
#include "save_folder_choice.h"

namespace {

const QString status_open = QStringLiteral("Open");
const QString status_ok = QStringLiteral("OK");
const QString status_fail = QStringLiteral("FAIL");
const QString status_done = QStringLiteral("Done");
const QString working_text = QStringLiteral("Working......");

// One `_file_` row per row of the list, in the list's order (so that of two names of one
// file the upper row is the one searched), with the row's settings and, for a row a
// folder walk listed, the file it listed (`identities`).
std::vector<_file_> build_file_table(const TReplacerForm& form,
                                     const std::unordered_map<std::string, options>& settings,
                                     const std::unordered_map<std::string, listed_identity>& identities) {
    std::vector<_file_> rows;
    rows.reserve(size_t(form.RowCount()));
    for (int k = 0; k < form.RowCount(); ++k) {
        const auto entry = settings.find(form.RowPath(k));
        if (entry == settings.end()) continue;
        _file_ row;
        row.path = entry->first;
        row.index = int32_t(rows.size());
        row.opts = entry->second;
        if (const auto listed = identities.find(row.path); listed != identities.end())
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

void TReplacerForm::ShowStepStarted(int files) {
    SetActivity(Activity::Job);
    PreviewImageBtn->setEnabled(false);
    TodoImageBtn->setEnabled(false);
    StartBusy();
    PanelStatus->setText(working_text);
    show_job_progress(*this, files);
    StopBtn->setEnabled(true);
}

void TReplacerForm::InitJobSession() {
    connect(&Session, &TJobSession::StepStarted, this, [this](TJobSession::Step, int files) { ShowStepStarted(files); });
    connect(&Session, &TJobSession::RowsDone, this, &TReplacerForm::ShowRowsDone);
    connect(&Session, &TJobSession::UndoProgress, this,
            [this](int files) { JobProgress->setValue(std::min(files, JobProgress->maximum())); });
    connect(&Session, &TJobSession::StepEnded, this, [this](TJobSession::Step, bool cancelled) { JobEnded(cancelled); });
    connect(&Session, &TJobSession::FinishSummary, this,
            [this](const std::unordered_map<std::string, finish_outcome>& outcomes) {
                ShowFinishSummary(*this, outcomes, ShowRenames());
            });
}

void TReplacerForm::DoBtnClick() {
    StopRequested = false;
    AllowDeleteFiles(false);
    Session.Go(build_file_table(*this, JobWindow->FileSettings, ListedIdentities));
}

void TReplacerForm::PreviewImageBtnClick() {
    // Every row with results is captured, also after finishing has turned "OK" into
    // "Done" or a stop left a matched row "Open".
    std::vector<int> with_results;
    for (int row = 0; row < RowCount(); ++row)
        if (Session.Results.count(RowPath(row))) with_results.push_back(row);
    SelectRows(with_results);
    StatusView->setFocus();
    MenuPosition = mapToGlobal(QPoint(50, 100));
    StatusViewMouseDown(Qt::RightButton, MenuPosition.value());
}

void TReplacerForm::ShowFinishRefused(const std::optional<std::string>& refused) {
    if (refused)
        PanelStatus->setText(QStringLiteral("Nothing written: cannot keep backups: ") + QFile::decodeName(refused->c_str()));
}

void TReplacerForm::TodoImageBtnClick() {
    StopRequested = false;
    const std::string save_folder(save_folder_word(JobWindow->ChosenFolder.choice));
    if (!PlanRenames(save_folder)) return;
    ShowFinishRefused(Session.Finish(save_folder, JobWindow->ChosenFolder.path));
}

// Asks whether the files the last finishing refused for their mode, owner or attributes
// are replaced anyway, and on yes finishes just those with the writers allowed to force.
void TReplacerForm::OfferToForceRefused() {
    result_map_type forced = OfferReplaceAnyway(this, Session.Results, Session.Job.finish_outcomes());
    if (forced.empty()) return;
    ShowFinishRefused(Session.ForceFinish(std::move(forced), std::string(save_folder_word(JobWindow->ChosenFolder.choice)),
                                          JobWindow->ChosenFolder.path));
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
    JobProgress->setValue(std::clamp(Session.ItemsDone(), 0, JobProgress->maximum()));
}

void TReplacerForm::JobEnded(bool cancelled) {
    using Step = TJobSession::Step;
    const Step step = Session.RunningStep();
    if (step == Step::Finish || step == Step::ForcedFinish) UndoFinishBtn->setVisible(Session.CanUndo());
    StopBtn->setEnabled(false);
    StopRequested = false;
    if (!Session.Results.empty()) {
        PreviewImageBtn->setEnabled(true);
        TodoImageBtn->setEnabled(true);
    }
    const int done = Session.ItemsDone();
    StopBusy();
    JobProgress->hide();
    SetActivity(Activity::Idle);
    if (cancelled)
        PanelStatus->setText(QStringLiteral("Job stopped: %1 of %2 files done.").arg(done).arg(Session.StepFiles()));
    else if (step == Step::Go)
        PanelStatus->setText(
            QStringLiteral("%1 of %2 files matched.").arg(Session.Results.size()).arg(Session.StepFiles()));
    else
        PanelStatus->clear();

    if (step == Step::Undo) UndoEnded();
    // Asked once this handler has returned, so the question never runs inside it.
    if (step == Step::Finish && !cancelled) QTimer::singleShot(0, this, &TReplacerForm::OfferToForceRefused);
}

void TReplacerForm::DiscardPreviousJob() { Session.Discard(); }
