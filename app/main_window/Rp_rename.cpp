// "Rename files and folders": the names of the listed files, and of the folders on their
// way below each opened folder, that hold the terms change with an Overwrite. The plan is
// checked before anything is written; the renames come after the contents, deepest first,
// in the finish's undo journal.
#include <QCheckBox>
#include <QFile>
#include <QLabel>

#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "save_folder_choice.h"

namespace {

// The part of `path` below the longest of `folders` holding it; else its last name.
size_t below_folders(const std::string& path, const std::vector<std::string>& folders) {
    size_t below = path.rfind('/') + 1;
    size_t longest = 0;
    for (const std::string& folder : folders) {
        const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
        if (prefix.size() > longest && path.starts_with(prefix) && path.size() > prefix.size()) {
            longest = prefix.size();
            below = prefix.size();
        }
    }
    return below;
}

QString shown(const std::string& path) { return QFile::decodeName(path.c_str()); }

const QString status_renamed = QStringLiteral("Renamed");
const QString status_fail = QStringLiteral("FAIL");

}  // namespace

bool TReplacerForm::PlanRenames(const std::string& save_folder) {
    Session.PlannedRenames.reset();
    Session.RenamesDone.clear();
    if (!JobWindow->CheckRename->isChecked() || !JobWindow->CheckRename->isEnabled()) return true;
    if (save_folder_of(save_folder) != save_folder_choice::overwrite) {
        PanelStatus->setText(QStringLiteral("Nothing written: Rename files and folders needs Save Files To Overwrite"));
        return false;
    }
    std::vector<rename_source> sources;
    for (int row = 0; row < RowCount(); ++row)
        sources.push_back({RowPath(row), below_folders(RowPath(row), ListedFolders)});
    rename_plan plan = plan_renames(sources, JobWindow->FileSettings[global_settings_key]);
    if (!plan.conflicts.empty()) {
        QString list;
        for (const rename_conflict& conflict : plan.conflicts)
            list += shown(conflict.path) + ": " + QString::fromStdString(conflict.reason) +
                    (conflict.other.empty() ? QString() : " " + shown(conflict.other)) + "\n";
        const size_t count = plan.conflicts.size();
        PanelStatus->setText(QStringLiteral("Nothing written: %1 %2").arg(count).arg(count == 1 ? "name conflicts" : "names conflict"));
        PanelStatus->setToolTip(list.trimmed());
        return false;
    }
    Session.PlannedRenames = std::move(plan);
    return true;
}

int TReplacerForm::ShowRenames() {
    int renamed = 0;
    for (const TJobSession::RenameDone& done : Session.RenamesDone) {
        if (done.failure.empty()) {
            ++renamed;
            SetRowStatus(done.from, status_renamed, "renamed to " + shown(done.to));
        } else {
            SetRowStatus(done.from, status_fail, "not renamed: " + QString::fromStdString(done.failure));
        }
    }
    Session.RenamesDone.clear();
    return renamed;
}
