// Opening files or a folder, and listing the gathered paths.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QStringList>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <thread>

#include "File_list_model.h"
#include "Folder_filters.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Status_view.h"

namespace {

// Rows are added in slices of about this length, and the window handles its pending
// events (repaints, a click on Working Stop) between slices.
constexpr qint64 ListingSliceMs = 15;
constexpr size_t RowsPerCheck = 256;

}  // namespace

void TReplacerForm::AllowDeleteFiles(bool allowed) {
    DeleteFilesAllowed = allowed;
    Menu_DeleteFiles->setEnabled(allowed);
}

// Steps Open Files and Open Folder share before they ask the user.
void TReplacerForm::BeginOpening() {
    ++Openings;
    Panel2->setFocus();
    JobWindow->GlobalConfirmed = false;
    DoBtn->setEnabled(false);
    DiscardPreviousJob();
    SelectedFiles.clear();
    SelectedIndex = 0;
    SearchReplaceBtn->setEnabled(false);
    PreviewImageBtn->setEnabled(false);
    AllowDeleteFiles(true);
    TodoImageBtn->setEnabled(PreviewImageBtn->isEnabled());
    // The old rows go with their settings, so no row is ever left without an entry.
    ClearList();
    ResetFileSettings();
    UnreadableFolders.clear();
    ListedIdentities.clear();
    ShowUnreadableFolders();
}

// The user is asked first: a cancelled chooser or filter step leaves the list, its
// results and its per-file settings as they were.
void TReplacerForm::OpenFileBtnClick() {
    StopRequested = false;
    const std::vector<std::string> paths = AskForFiles();
    if (paths.empty()) return;
    BeginOpening();
    StopBtn->setEnabled(true);
    if (ListPaths(paths) && FileCount > 0) SearchReplaceBtn->setEnabled(true);
    StopBtn->setEnabled(false);
    PanelStatus->setText(ListingCountText());
}

void TReplacerForm::OpenFolderBtnClick() {
    StopRequested = false;
    const std::string folder = AskForFolder();
    if (folder.empty()) return;
    FolderFilters filters = LoadFolderFilters();
    if (!AskForFolderFilters(filters)) return;
    BeginOpening();
    ListedPaths.clear();
    SaveFolderFilters(filters);
    GatherAndList({folder}, WalkOptionsFor(filters));
}

void TReplacerForm::OpenPaths(const std::vector<std::string>& paths) {
    StopRequested = false;
    BeginOpening();
    ListedPaths.clear();
    GatherAndList(paths, WalkOptionsFor(LoadFolderFilters()));
}

void TReplacerForm::OpenArgumentsLater(int argc, char** argv) {
    if (argc <= 1) return;
    QTimer::singleShot(0, this, [this, paths = std::vector<std::string>(argv + 1, argv + argc)] { OpenPaths(paths); });
}

// Walks `paths` into ListedPaths and lists them, showing the busy indicator meanwhile;
// folders that could not be read are named in the status strip afterwards.
void TReplacerForm::GatherAndList(const std::vector<std::string>& paths, const walk_options& options) {
    bool walked = true;
    if (!paths.empty()) {
        StartBusy();
        PanelStatus->setText(QStringLiteral("Searching..."));
        StopBtn->setEnabled(true);
        walked = WalkPaths(paths, options);
        for (const std::string& path : paths)
            if (std::filesystem::is_directory(path)) ListedFolders.push_back(path);
    }
    if (walked) {
        PanelStatus->setText(QStringLiteral("Listing..."));
        if (ListPaths(ListedPaths) && FileCount > 0) SearchReplaceBtn->setEnabled(true);
    } else {
        ListedPaths.clear();
    }
    StopBusy();
    PanelStatus->setText(walked ? ListingCountText() : QString());
    StopBtn->setEnabled(false);
    ShowUnreadableFolders();
}

QString TReplacerForm::ListingCountText() const {
    if (FileCount == 0) return QStringLiteral("No files found to list");
    return FileCount == 1 ? QStringLiteral("1 file listed") : QStringLiteral("%1 files listed").arg(FileCount);
}

// Walks on a worker thread while this thread keeps the window alive. Returns false, with
// ListedPaths partial, when Working Stop ended the walk.
bool TReplacerForm::WalkPaths(const std::vector<std::string>& paths, const walk_options& options) {
    SetActivity(Activity::Walking);
    QEventLoop waiting;
    std::atomic<bool> finished{false};
    walk_result result;
    std::thread walker([&] {
        walk_hooks hooks;
        hooks.stop = &StopRequested;
        result = walk_paths(paths, options, hooks);
        finished = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop can also end early when the application quits; the walker then stops at
    // its next entry.
    if (!finished) waiting.exec();
    if (!finished) StopRequested = true;
    walker.join();
    SetActivity(Activity::Idle);
    for (walked_file& file : result.files) {
        if (file.walked) ListedIdentities[file.shown] = {file.device, file.inode, file.through_link};
        ListedPaths.push_back(std::move(file.shown));
    }
    for (const unreadable_folder& folder : result.unreadable) UnreadableFolders.push_back(folder.shown);
    if (result.stopped) StopRequested = false;
    return !result.stopped;
}

void TReplacerForm::ShowUnreadableFolders() {
    if (UnreadableFolders.empty()) {
        PanelStatus->setToolTip(QString());
        return;
    }
    const size_t count = UnreadableFolders.size();
    // After the count of the files listed, when there is one.
    const QString before = PanelStatus->text().isEmpty() ? QString() : PanelStatus->text() + QStringLiteral("; ");
    PanelStatus->setText(before + (count == 1 ? QStringLiteral("1 folder could not be read")
                                              : QStringLiteral("%1 folders could not be read").arg(count)));
    QStringList paths;
    for (const std::string& path : UnreadableFolders) paths << QFile::decodeName(path.c_str());
    PanelStatus->setToolTip(paths.join(u'\n'));
}

bool TReplacerForm::ListPaths(const std::vector<std::string>& paths) {
    ClearList();
    if (paths.empty()) return true;
    const Activity before = CurrentActivity;
    SetActivity(Activity::Listing);

    auto& settings = JobWindow->FileSettings;
    settings.reserve(settings.size() + paths.size());
    bool complete = true;
    size_t next = 0;
    QElapsedTimer slice;
    while (next < paths.size()) {
        slice.start();
        const size_t first = next;
        while (next < paths.size() && (next == first || slice.elapsed() < ListingSliceMs)) {
            const size_t end = std::min(paths.size(), next + RowsPerCheck);
            for (size_t i = next; i < end; ++i) settings[paths[i]] = options{};
            FileList->Append(paths, next, end);
            next = end;
        }
        FileCount = RowCount();
        FitSnColumn();
        QApplication::processEvents();
        if (StopRequested) {
            StopRequested = false;
            complete = next == paths.size();
            break;
        }
    }
    SetActivity(before);
    return complete;
}

void TReplacerForm::ClearList() {
    FileList->Clear();
    StatusView->ResetColumns();
    SnDigits = 0;
    FileCount = 0;
}

// Fits the "SN" column to its widest number. Numbers grow with the rows, so the widest is
// the largest; the column is measured again only when that gains a digit.
void TReplacerForm::FitSnColumn() {
    const QString widest = QString::number(FileList->LargestSn());
    if (widest.size() == SnDigits) return;
    SnDigits = widest.size();
    const QFontMetrics metrics = StatusView->fontMetrics();
    const int padding = 2 * StatusView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 10;
    const int width = std::max(metrics.horizontalAdvance(widest),
                               metrics.horizontalAdvance(QStringLiteral("SN"))) + padding;
    StatusView->horizontalHeader()->resizeSection(TFileListModel::ColumnSn, width);
    StatusView->FillWithFileName();
}
