/*
 * Turns the per-file results of writing into a one-line summary. SummariseFinish counts written
 * and failed files and narrows a folder down to the deepest one that holds every written output.
 * parts_of splits the wording into head, folder and tail, and TSummaryLabel shortens only the
 * folder part to fit its width. ShowFinishSummary also keeps that folder in the form for the
 * open-folder button, which is hidden when there is no folder.
 */
#include "Finish_summary.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

#include "Open_url.h"
#include "Rp.h"

namespace {

// The folder part of a path: everything before its last slash ("/" for a file at the root).
std::string folder_of(const std::string& path) {
    // A path without a slash yields an empty folder; "/a/b.txt" gives "/a", and "/b.txt" gives
    // "/".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The deepest folder that holds both `a` and `b`, compared name by name.
std::string common_folder(const std::string& a, const std::string& b) {
    std::size_t same = 0;  // length of the shared part that ends at a folder boundary
    // Worked: "/a/bc" and "/a/bd" both reach a slash at k = 2, so same = 2, and they differ at k =
    // 4, giving "/a"; "/a/b" against "/a/b/c" ends together at k = 4, giving "/a/b".
    for (std::size_t k = 0; k <= a.size() && k <= b.size(); ++k) {
        const bool a_end = k == a.size() || a[k] == '/';
        const bool b_end = k == b.size() || b[k] == '/';
        if (a_end && b_end) same = k;
        if (k == a.size() || k == b.size() || a[k] != b[k]) break;
    }
    // same stays 0 when only the leading slash is shared, e.g. "/ab" and "/ac", and that reads as
    // the root.
    if (same == 0) return "/";
    return a.substr(0, same);
}

}  // namespace

finish_summary SummariseFinish(const std::unordered_map<std::string, finish_outcome>& outcomes) {
    finish_summary summary;
    bool first = true;
    // The order in which the map yields its entries does not change the result, since the deepest
    // shared folder of a set is the same in any order.
    for (const auto& [path, outcome] : outcomes) {
        if (!outcome.written) {
            ++summary.failed;
            continue;
        }
        ++summary.written;
        const std::string folder = folder_of(outcome.output_path);
        // The first written file sets the folder and each later one narrows it; when nothing was
        // written the folder stays empty, and no " to " part is shown.
        summary.folder = first ? folder : common_folder(summary.folder, folder);
        first = false;
    }
    return summary;
}

namespace {

struct summary_parts {
    QString head, folder, tail;
};

summary_parts parts_of(const finish_summary& summary) {
    const QString files = summary.written == 1 ? QStringLiteral("file") : QStringLiteral("files");
    // The failed count is shown even when it is 0. Worked: 1 written, 2 failed, 1 renamed, folder
    // "/tmp/out" gives "1 file written to /tmp/out (2 failed), 1 renamed".
    summary_parts parts{QStringLiteral("%1 %2 written").arg(summary.written).arg(files), {},
                        QStringLiteral(" (%1 failed)").arg(summary.failed)};
    if (summary.renamed > 0) parts.tail += QStringLiteral(", %1 renamed").arg(summary.renamed);
    if (!summary.folder.empty()) {
        parts.head += QStringLiteral(" to ");
        parts.folder = QFile::decodeName(summary.folder.c_str());
    }
    return parts;
}

}  // namespace

QString FinishSummaryText(const finish_summary& summary) {
    const summary_parts parts = parts_of(summary);
    return parts.head + parts.folder + parts.tail;
}

void TSummaryLabel::SetParts(const QString& head, const QString& folder, const QString& tail) {
    head_ = head;
    folder_ = folder;
    tail_ = tail;
    // The tooltip always holds the full text, for when the label has shortened the folder.
    setToolTip(head + folder + tail);
    Elide();
}

void TSummaryLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TSummaryLabel::Elide() {
    const QFontMetrics metrics = fontMetrics();
    // Head and tail always show in full; the folder gets whatever width is left and is cut in its
    // middle, down to zero width when head and tail already fill the label.
    const int room = contentsRect().width() - metrics.horizontalAdvance(head_ + tail_);
    setText(head_ + metrics.elidedText(folder_, Qt::ElideMiddle, std::max(room, 0)) + tail_);
}

void ShowFinishSummary(TReplacerForm& form,
                       const std::unordered_map<std::string, finish_outcome>& outcomes, int renamed) {
    finish_summary summary = SummariseFinish(outcomes);
    summary.renamed = renamed;
    const summary_parts parts = parts_of(summary);
    form.FinishSummary->SetParts(parts.head, parts.folder, parts.tail);
    form.FinishSummary->show();
    // With no folder, OutputFolder is empty, which OpenOutputFolder treats as nothing to open.
    form.OutputFolder = QFile::decodeName(summary.folder.c_str());
    form.OpenOutputFolderBtn->setVisible(!summary.folder.empty());
}

void TReplacerForm::OpenOutputFolder() {
    if (OutputFolder.isEmpty() || OpenUrl(QUrl::fromLocalFile(OutputFolder))) return;
    // When no opener could be started, the summary line itself says so, with the folder shortened
    // the same way as before.
    FinishSummary->SetParts(QStringLiteral("No program could be started to open "), OutputFolder, {});
}

void TReplacerForm::HideFinishSummary() {
    FinishSummary->hide();
    OpenOutputFolderBtn->hide();
}
