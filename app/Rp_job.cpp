// The job: Go, Check Searching Results, Going To Finish The Job, and discarding a job.
// Engine calls run on worker threads (Job_phase); the followers below are called on the
// user-interface thread meanwhile and are the only code that changes row statuses.
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <vector>

#include "Customize_folder.h"
#include "File_aux.h"
#include "Finish_summary.h"
#include "Forms.h"
#include "Job_phase.h"
#include "Job_window.h"
#include "Rp.h"
#include "Status_view.h"

namespace {

const QString status_open = QStringLiteral("Open");
const QString status_ok = QStringLiteral("OK");
const QString status_fail = QStringLiteral("FAIL");
const QString status_done = QStringLiteral("Done");
const QString working_text = QStringLiteral("Working......");

// Rows a follower's last pass handles per call, so Working Stop is seen between slices
// even in a very long list.
constexpr size_t rows_per_slice = 2000;

QString failure_reason(const _file_& row) {
    const char* text = skip_reason_text(row_peek(row.reason));
    return QString::fromUtf8(*text ? text : "not searched");
}

// One `_file_` row per file entry of the settings table, in the table's own order.
std::vector<_file_> build_file_table(const std::unordered_map<std::string, options>& settings) {
    std::vector<_file_> rows;
    rows.reserve(settings.size());
    for (const auto& [path, opts] : settings) {
        if (path == global_settings_key) continue;
        _file_ row;
        row.path = path;
        row.index = int32_t(rows.size());
        row.opts = opts;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Marks "Open" every row the preparation could open and found not empty.
class Open_follower {
public:
    Open_follower(TReplacerForm& form, const std::atomic<bool>& table_set)
        : form_(form), table_set_(table_set) {}

    bool Follow(bool ended) {
        if (!table_set_.load(std::memory_order_acquire)) return false;
        const std::vector<_file_>& rows = form_.EngineTable.files;
        marked_.resize(rows.size(), false);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (marked_[i] || row_peek(rows[i].length) <= 0) continue;
            form_.SetRowStatus(rows[i].path, status_open);
            marked_[i] = true;
        }
        return ended;
    }

private:
    TReplacerForm& form_;
    const std::atomic<bool>& table_set_;
    std::vector<bool> marked_;
};

// While the search runs, marks "OK" each file as soon as it has matched; once it has
// ended, gives every row "OK" or "FAIL" with the reason. Working Stop ends it early: rows
// it has not come to keep their status.
class Search_follower {
public:
    explicit Search_follower(TReplacerForm& form) : form_(form) {}

    bool Follow(bool ended) {
        if (form_.StopRequested.exchange(false)) return true;
        const std::vector<_file_>& rows = form_.EngineTable.files;
        matched_.resize(rows.size(), false);
        if (!ended) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (matched_[i] || row_peek(rows[i].result) < 0) continue;
                form_.SetRowStatus(rows[i].path, status_ok);
                matched_[i] = true;
            }
            return false;
        }
        const size_t stop = std::min(rows.size(), next_ + rows_per_slice);
        for (; next_ < stop; ++next_) {
            const _file_& row = rows[next_];
            if (matched_[next_]) continue;
            if (row_peek(row.result) >= 0) form_.SetRowStatus(row.path, status_ok);
            else form_.SetRowStatus(row.path, status_fail, failure_reason(row));
        }
        return next_ == rows.size();
    }

private:
    TReplacerForm& form_;
    std::vector<bool> matched_;
    size_t next_ = 0;
};

// After finishing: "Done" for each row whose output was written, "FAIL" and why for the
// others that had results.
void mark_finished_rows(TReplacerForm& form) {
    const auto outcomes = finish_outcomes();
    for (const auto& [path, entry] : form.SearchResults) {
        const auto outcome = outcomes.find(path);
        if (outcome == outcomes.end()) continue;
        const finish_outcome& result = outcome->second;
        if (result.written)
            form.SetRowStatus(path, status_done,
                              "written to " + QString::fromStdString(result.output_path));
        else
            form.SetRowStatus(path, status_fail,
                              result.reason.empty() ? QStringLiteral("not written")
                                                    : QString::fromStdString(result.reason));
    }
}

// The progress bar beside the busy indicator, made with the first job.
void show_job_progress(TReplacerForm& form, int total) {
    if (!form.JobProgress) {
        form.JobProgress = new QProgressBar(form.Panel2);
        form.JobProgress->setGeometry(form.Panel2->width() - 212, 18, 200, 20);
        form.JobProgress->setFormat(QStringLiteral("%v / %m files"));
    }
    form.JobProgress->setRange(0, std::max(total, 1));
    form.JobProgress->setValue(0);
    form.JobProgress->show();
}

void update_job_progress(TReplacerForm& form) {
    form.JobProgress->setValue(std::clamp(get_items_done(), 0, form.JobProgress->maximum()));
}

}  // namespace

void TReplacerForm::DoBtnClick() {
    if (IsBusy()) return;
    StopRequested = false;
    AllowDeleteFiles(false);
    std::vector<_file_> rows = build_file_table(JobWindow->FileSettings);

    CurrentActivity = Activity::Job;
    StartBusy();
    PanelStatus->setText(working_text);
    // The previous results are released by the engine before this search; the viewer and
    // the finishing step must not reach them meanwhile.
    SearchResults.clear();
    PreviewImageBtn->setEnabled(false);
    TodoImageBtn->setEnabled(false);
    show_job_progress(*this, int(rows.size()));

    std::atomic<bool> table_set{false};
    Open_follower open_follower(*this, table_set);
    FollowerDone = false;
    RunEnginePhase(
        [&] {
            EngineTable.set_do_file(rows);
            table_set.store(true, std::memory_order_release);
            preparing(EngineTable);
        },
        [&](bool ended) {
            update_job_progress(*this);
            if (!FollowerDone) FollowerDone = open_follower.Follow(ended);
            return FollowerDone.load();
        });

    StopBtn->setEnabled(true);
    result_map_type found;
    Search_follower search_follower(*this);
    FollowerDone = false;
    RunEnginePhase(
        [&] {
            _clear_export();
            searching(EngineTable);
            filt_file(found);
        },
        [&](bool ended) {
            update_job_progress(*this);
            if (!FollowerDone) FollowerDone = search_follower.Follow(ended);
            return FollowerDone.load();
        });
    SearchResults.swap(found);

    StopBtn->setEnabled(false);
    StopRequested = false;
    if (!SearchResults.empty()) {
        PreviewImageBtn->setEnabled(true);
        TodoImageBtn->setEnabled(true);
    }
    StopBusy();
    PanelStatus->clear();
    JobProgress->hide();
    CurrentActivity = Activity::Idle;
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
    if (IsBusy()) return;
    StopRequested = false;
    TodoImageBtn->setEnabled(false);
    CurrentActivity = Activity::Job;
    StartBusy();
    PanelStatus->setText(working_text);
    show_job_progress(*this, int(SearchResults.size()));

    const std::string customize_folder =
        CustomizeFolderText(JobWindow->Configuration.value("CustomizeFolder"));
    const std::string save_folder = JobWindow->Configuration.value("SaveFolder");
    FollowerDone = false;
    RunEnginePhase([&] { finishing(SearchResults, save_folder, customize_folder); },
                   [&](bool ended) {
                       update_job_progress(*this);
                       if (ended && !FollowerDone) {
                           mark_finished_rows(*this);
                           FollowerDone = true;
                       }
                       return FollowerDone.load();
                   });

    StopBusy();
    PanelStatus->clear();
    ShowFinishSummary(*this, finish_outcomes());
    JobProgress->hide();
    TodoImageBtn->setEnabled(true);
    CurrentActivity = Activity::Idle;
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
