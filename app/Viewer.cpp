/*
 * Fills the found-positions viewer for one result and builds its display. Load keeps a pointer
 * into the result's file buffer and pairs each term's begin and end offsets into ranges. FormShow
 * then clears the view and builds either a hex view or a text view under a Step_progress dialog,
 * and adds the found ranges as red marks. Closing drops the pointer and the ranges again, so Load
 * must come before each FormShow.
 */
#include "Viewer.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "Byte_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Rp.h"
#include "Step_progress.h"

namespace {

// 4 << 20 is 4,194,304 bytes (4 MiB).
constexpr int32_t text_build_chunk = 4 << 20;  // bytes indexed between progress reports
constexpr int gather_chunk = 4096;             // ranges gathered between progress reports

// The progress dialog stands 200 across and 200 down from the main window's corner.
QPoint progress_place() {
    // When ReplacerForm is null the origin is (0, 0), so the progress dialog stands at (200, 200).
    const QPoint origin =
        ReplacerForm ? static_cast<QWidget*>(ReplacerForm)->frameGeometry().topLeft() : QPoint();
    return origin + QPoint(200, 200);
}

}  // namespace

TFileViewer::TFileViewer(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Viewer");
    // The size is fixed because the buttons and the Byte_view are placed by absolute geometry, not
    // by a layout.
    setFixedSize(554, 448);

    RichTextWindow = new Byte_view(this);
    RichTextWindow->setGeometry(8, 8, 537, 401);

    CloseIt = new QPushButton("CloseIt", this);
    CloseIt->setGeometry(136, 416, 75, 25);
    connect(CloseIt, &QPushButton::clicked, this, &TFileViewer::CloseItClick);

    Next = new QPushButton("Next", this);
    Next->setGeometry(336, 415, 75, 25);
    // As the default button, Next answers Return, which ends this file's showing so the caller's
    // loop moves on to the next one.
    Next->setDefault(true);
    connect(Next, &QPushButton::clicked, this, &TFileViewer::NextClick);
}

void TFileViewer::Load(const std::string& path, const _pack& entry) {
    // A buffer that is missing, marked released or without data leaves the viewer empty: Content
    // null and ContentLength 0.
    const bool has_content = entry.buffer && !entry.buffer->released && entry.buffer->data;
    Content = has_content ? entry.buffer->data : nullptr;
    // A negative buffer length is treated as 0.
    ContentLength = has_content ? std::max(entry.buffer->length, 0) : 0;
    FilePath = QString::fromStdString(path);
    setWindowTitle("Viewer -- " + FilePath);
    for (int term = 0; term < 3; ++term) {
        const std::vector<int32_t>& begins = entry.begins[term];
        const std::vector<int32_t>& ends = entry.ends[term];
        // When a term's begin and end lists differ in length the extra entries are dropped: 5
        // begins and 4 ends give 4 ranges.
        const size_t count = std::min(begins.size(), ends.size());
        TermRanges[term].clear();
        TermRanges[term].reserve(count);
        for (size_t k = 0; k < count; ++k) TermRanges[term].push_back({begins[k], ends[k]});
    }
    // Only file_format 1 selects the hex view; every other value shows text.
    Binary = entry.opts.file_format == 1;
}

int TFileViewer::TotalRanges() const {
    size_t total = 0;
    for (const auto& ranges : TermRanges) total += ranges.size();
    // The total is capped at INT32_MAX so the conversion to int cannot overflow.
    return int(std::min<size_t>(total, INT32_MAX));
}

void TFileViewer::FormShow() {
    RichTextWindow->Clear();
    // Reset on each showing, so a CloseIt from an earlier showing cannot end the next sequence at
    // once.
    CloseAllMark = false;
    Step_progress progress(PercentForm, progress_place(), FilePath);
    if (Binary) BuildHexView(progress);
    else BuildTextView(progress);
    progress.Close();
    RichTextWindow->setFocus();
}

bool TFileViewer::GatherMarks(Found_marks& marks, Step_progress& progress) {
    int pending = 0;
    for (const auto& ranges : TermRanges) {
        for (const byte_range& range : ranges) {
            marks.Add(range);
            // With 10,000 ranges, progress advances twice by 4096 here and once by 1808 at the
            // end.
            if (++pending == gather_chunk) {
                if (!progress.Advance(pending)) return false;
                pending = 0;
            }
        }
    }
    // Reports the remainder after the last full chunk; false means the user broke off at that
    // point.
    return progress.Advance(pending);
}

void TFileViewer::BuildTextView(Step_progress& progress) {
    progress.StartPhase("Proceeding...(Text file)", ContentLength);
    Text_rows rows(Content, ContentLength, RichTextWindow->WrapColumns());
    // An empty file counts as built at once, so BuildSome is never called and the marking phase
    // still runs.
    bool built = ContentLength == 0;
    while (!built) {
        const int32_t before = rows.IndexedBytes();
        built = rows.BuildSome(text_build_chunk);
        // A break on the very call that finished indexing is ignored, so the view still gets its
        // marks.
        if (!progress.Advance(rows.IndexedBytes() - before) && !built) {
            rows.StopHere();  // the view shows the rows indexed so far, without marks
            break;
        }
    }
    RichTextWindow->ShowText(Content, std::move(rows));
    if (!built) return;

    // Every range is marked, also ranges of different terms with the same begin; after a
    // break the ranges gathered so far are.
    progress.StartPhase("Marking...(Text file)", TotalRanges());
    Found_marks marks(false);
    GatherMarks(marks, progress);
    marks.Finish(ContentLength);
    RichTextWindow->SetMarks(std::move(marks));
}

void TFileViewer::BuildHexView(Step_progress& progress) {
    // The rows are computed from the offsets while painting, so the whole content is on
    // view at once; a break can only cost the marks.
    RichTextWindow->ShowHex(Content, ContentLength);

    progress.StartPhase("Proceeding...(Binary file)", TotalRanges());
    Found_marks marks(true);
    // In the hex view a break while gathering leaves the whole content shown but without any
    // marks.
    if (!GatherMarks(marks, progress)) return;

    marks.Finish(ContentLength);
    // This phase is advanced to its full count in a single step.
    progress.StartPhase("Marking...(Binary file)", marks.RecordedCount());
    progress.Advance(marks.RecordedCount());
    RichTextWindow->SetMarks(std::move(marks));
}

void TFileViewer::CloseItClick() {
    CloseAllMark = true;
    done(QDialog::Accepted);
}

void TFileViewer::NextClick() { done(QDialog::Accepted); }

void TFileViewer::done(int result) {
    QDialog::done(result);
    RichTextWindow->Clear();
    Content = nullptr;
    ContentLength = 0;
    for (auto& ranges : TermRanges) ranges = {};
}
