// Undo Last Finish: the files the last Overwrite of this window replaced get their old
// bytes back, unless they have changed since. The journal that makes it possible is
// started before every Overwrite finishing and kept by the engine as it writes.
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "Job_phase.h"
#include "Rp.h"
#include "Undo_journal.h"
#include "save_folder_choice.h"

namespace {

const QString status_restored = QStringLiteral("Restored");
const QString status_changed = QStringLiteral("changed since finish");
const QString status_fail = QStringLiteral("FAIL");

// The row path of each file the last finishing wrote, by the path it wrote.
std::unordered_map<std::string, std::string> rows_by_output(
    const std::unordered_map<std::string, finish_outcome>& outcomes) {
    std::unordered_map<std::string, std::string> rows;
    for (const auto& [path, outcome] : outcomes)
        if (!outcome.output_path.empty()) rows[outcome.output_path] = path;
    return rows;
}

// The files the jobs replaced and have not had restored yet, as their journals say.
int files_to_restore(const std::vector<TReplacerForm::UndoableJob>& jobs) {
    int files = 0;
    for (const TReplacerForm::UndoableJob& job : jobs) {
        std::string unread;  // a journal that cannot be read counts no files; the undo says why
        const std::optional<undo_record> record = read_undo_record(undo_root() + "/" + job.id, unread);
        if (!record) continue;
        for (const undo_file_entry& file : record->files)
            if (file.outcome == undo_file_entry::state::replaced && !file.restored) ++files;
    }
    return files;
}

}  // namespace

bool TReplacerForm::StartFinishJournal(const std::string& save_folder, size_t files, JobStep step) {
    if (save_folder_of(save_folder) != save_folder_choice::overwrite) return true;
    std::string error;
    const std::string summary = "replacer: Overwrite of " + std::to_string(files) + " files";
    FinishJournal = undo_journal::start(undo_root(), summary, error);
    if (!FinishJournal) {
        PanelStatus->setText(QStringLiteral("Nothing written: cannot keep backups: ") + QFile::decodeName(error.c_str()));
        return false;
    }
    // A new Overwrite replaces what Undo Last Finish restores; a forced one adds to it.
    if (step == JobStep::Finish) LastUndoJobs.clear();
    EngineJob.set_undo_journal(FinishJournal);
    return true;
}

// Closing a journal writes its size record and prunes the journals that no longer fit
// beside it, which can take a while: the finishing worker does it, not the window.
void TReplacerForm::CloseFinishJournal() {
    EngineJob.set_undo_journal({});
    if (FinishJournal && FinishJournal->kept() > 0) ClosedJournalId = FinishJournal->id();
    FinishJournal.reset();  // one that kept nothing goes
}

void TReplacerForm::EndFinishJournal() {
    CloseFinishJournal();  // nothing left to do when the worker has closed it
    if (!ClosedJournalId.empty()) LastUndoJobs.push_back({ClosedJournalId, get_write_allowances()});
    ClosedJournalId.clear();
    UndoFinishBtn->setVisible(!LastUndoJobs.empty());
}

void TReplacerForm::UndoFinishBtnClick() {
    if (IsBusy() || LastUndoJobs.empty()) return;
    UndoOutcomes.clear();
    UndoErrors.clear();
    // Newest first: a forced finishing came after the one it completed.
    const std::vector<UndoableJob> jobs(LastUndoJobs.rbegin(), LastUndoJobs.rend());
    UndoFilesDone = 0;
    UndoProgressPosted = false;
    // Each file tried is counted; the window hears of it at most once per pass of its
    // event loop.
    const auto tried = [this](const restore_outcome&) {
        ++UndoFilesDone;
        if (UndoProgressPosted.exchange(true)) return;
        QMetaObject::invokeMethod(this, [this] {
            UndoProgressPosted = false;
            JobProgress->setValue(std::min(UndoFilesDone.load(), JobProgress->maximum()));
        }, Qt::QueuedConnection);
    };
    StartJobStep(JobStep::Undo, files_to_restore(jobs), [this, jobs, tried] {
        for (const UndoableJob& job : jobs) {
            const restore_report report = restore_job(undo_root(), job.id, job.allowed, tried);
            UndoOutcomes.insert(UndoOutcomes.end(), report.files.begin(), report.files.end());
            if (!report.error.empty()) UndoErrors.push_back(job.id + ": " + report.error);
        }
    });
}

void TReplacerForm::UndoEnded() {
    const auto rows = rows_by_output(LastFinishOutcomes);
    int restored = 0, changed = 0, failed = 0;
    for (const restore_outcome& file : UndoOutcomes) {
        const auto row = rows.find(file.path);
        const std::string& path = row == rows.end() ? file.path : row->second;
        if (file.restored) {
            ++restored;
            SetRowStatus(path, status_restored, "old bytes put back in " + QFile::decodeName(file.path.c_str()));
        } else if (file.code == restore_failure::changed_since_finish) {
            ++changed;
            SetRowStatus(path, status_changed, QStringLiteral("left as it is"));
        } else {
            ++failed;
            SetRowStatus(path, status_fail, QString::fromStdString(file.reason));
        }
    }
    QString text = QStringLiteral("%1 restored, %2 changed since finish, %3 failed.")
                       .arg(restored)
                       .arg(changed)
                       .arg(failed);
    // A job that could not be undone at all (its journal in use or gone) says so, rather
    // than passing for one with nothing to restore.
    for (const std::string& error : UndoErrors)
        text += QStringLiteral(" Not undone: %1.").arg(QString::fromStdString(error));
    PanelStatus->setText(text);
    LastUndoJobs.clear();
    UndoFinishBtn->hide();
}
