/*
 * Shows the found places of one file or of a sequence of files, either as text rows or as hex, and
 * lets the user step through them, switch them off and search for text. Load takes the entry's
 * content pointer and regroups its ranges by term; FormShow then builds the view under a progress
 * dialog and sets the marks. A text file of background_index_bytes or more is indexed on a worker
 * thread, and a timer hands its rows to the view every 50 ms. Stepping past the last or first
 * place of a file moves on to the nearest file with places. Closing stops the worker and drops
 * every pointer into the content.
 */
#include "Viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "Byte_view.h"
#include "Changes_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Places.h"
#include "Rp.h"
#include "Step_progress.h"

namespace {

// A 10 MiB text file is counted as ceil(10 / 4) = 3 progress steps, one per BuildSome call.
constexpr file_offset text_build_chunk = 4 << 20;  // bytes indexed between progress reports
// GatherMarks reports progress every 4096 ranges rather than once per range.
constexpr int gather_chunk = 4096;             // ranges gathered between progress reports
// Every width change restarts the single-shot timer, so dragging a resize rebuilds once, 200 ms
// after the last change.
constexpr int rewrap_delay_ms = 200;           // a resize settles before the rows are rebuilt
constexpr int index_take_ms = 50;              // how often the view takes background-indexed rows
// Indexed before a background index starts, so the first paint shows the start of the
// file: a few screens even of unwrapped 4 KiB rows, a few milliseconds at most.
constexpr file_offset first_screens_bytes = 256 << 10;

// The progress dialog stands 200 across and 200 down from the main window's corner.
QPoint progress_place() {
    // Without a main window the origin is (0, 0), so the dialog stands at (200, 200).
    const QPoint origin =
        ReplacerForm ? static_cast<QWidget*>(ReplacerForm)->frameGeometry().topLeft() : QPoint();
    return origin + QPoint(200, 200);
}

// Counts the begin and end pairs of the three terms, before same-begin ranges are dropped and
// overlaps joined, so it can differ from the places the view steps through; a term with 5 begins
// and 4 ends counts 4.
size_t place_count(const _pack& entry) {
    size_t count = 0;
    for (int term = 0; term < 3; ++term)
        count += std::min(entry.begins[term].size(), entry.ends[term].size());
    return count;
}

// An offset of 255 reads "Offset 255 (0xFF)".
QString offset_text(file_offset offset) {
    return QStringLiteral("Offset %1 (0x%2)").arg(offset).arg(QString::number(offset, 16).toUpper());
}

}  // namespace

TFileViewer::TFileViewer(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Viewer");
    setMinimumSize(480, 320);
    resize(800, 560);

    RichTextWindow = new Byte_view(this);
    // A moved caret changes the offset and place shown in the status line.
    connect(RichTextWindow, &Byte_view::CaretMoved, this, [this] { ShowStatus(); });

    FindBox = new QLineEdit(this);
    FindBox->setPlaceholderText("Find text in this file (Enter)");
    FindBox->setClearButtonEnabled(true);
    // Enter in the find box finds; it must not also press Next, the default button.
    FindBox->installEventFilter(this);
    WrapLines = new QCheckBox("Wrap Lines", this);
    WrapLines->setChecked(true);
    // Wrapping changes the row ends of both views, so the Changes view takes the new setting and
    // the file view is built again.
    connect(WrapLines, &QCheckBox::toggled, this, [this](bool wrap) {
        ChangesView->SetWrap(wrap);
        Rebuild();
    });
    HexView = new QCheckBox("Hex", this);
    connect(HexView, &QCheckBox::toggled, this, [this](bool hex) {
        // Load sets the box with its signals blocked; this check also ignores a toggle to the
        // format already shown.
        if (hex == Binary) return;
        Binary = hex;
        Rebuild();
    });
    ChangesBox = new QCheckBox("Changes", this);
    ChangesBox->setToolTip("What finishing will write: removed and added lines, or changed bytes");
    connect(ChangesBox, &QCheckBox::toggled, this, [this] { ShowChanges(); });
    auto* tools = new QHBoxLayout;
    tools->addWidget(new QLabel("Find:", this));
    tools->addWidget(FindBox, 1);
    tools->addWidget(WrapLines);
    tools->addWidget(HexView);
    tools->addWidget(ChangesBox);

    ChangesView = new Changes_view(this);
    ChangesView->SetWrap(WrapLines->isChecked());
    ChangesView->hide();
    connect(ChangesView, &Changes_view::Built, this, [this] { ShowStatus(); });

    ViewerStatus = new QLabel(this);
    ViewerStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    CloseIt = new QPushButton("CloseIt", this);
    connect(CloseIt, &QPushButton::clicked, this, &TFileViewer::CloseItClick);
    PreviousPlace = new QPushButton("Previous Place", this);
    PreviousPlace->setToolTip("Shift+F3");
    connect(PreviousPlace, &QPushButton::clicked, this, &TFileViewer::PreviousPlaceClick);
    NextPlace = new QPushButton("Next Place", this);
    NextPlace->setToolTip("F3");
    connect(NextPlace, &QPushButton::clicked, this, &TFileViewer::NextPlaceClick);
    SwitchPlace = new QPushButton("Switch Place", this);
    SwitchPlace->setToolTip("Space: the current place off, or on again");
    connect(SwitchPlace, &QPushButton::clicked, this, &TFileViewer::SwitchPlaceClick);
    FileChoice = new QComboBox(this);
    FileChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FileChoice->setMinimumContentsLength(16);
    connect(FileChoice, &QComboBox::activated, this, [this](int index) { ShowFile(index); });
    Next = new QPushButton("Next", this);
    Next->setDefault(true);
    connect(Next, &QPushButton::clicked, this, &TFileViewer::NextClick);
    // No button takes Enter just because it has focus; Next stays the one default button.
    for (QPushButton* button : {CloseIt, PreviousPlace, NextPlace, SwitchPlace, Next})
        button->setAutoDefault(false);
    Next->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CloseIt);
    buttons->addStretch();
    buttons->addWidget(PreviousPlace);
    buttons->addWidget(NextPlace);
    buttons->addWidget(SwitchPlace);
    buttons->addWidget(FileChoice, 1);
    buttons->addWidget(Next);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(tools);
    layout->addWidget(RichTextWindow, 1);
    layout->addWidget(ChangesView, 1);
    layout->addWidget(ViewerStatus);
    layout->addLayout(buttons);

    new QShortcut(QKeySequence(Qt::Key_F3), this, [this] { NextPlaceClick(); });
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this, [this] { PreviousPlaceClick(); });
    // Only in the file view and the Changes view: Space still types a blank in the find box.
    for (QWidget* view : {static_cast<QWidget*>(RichTextWindow), static_cast<QWidget*>(ChangesView)})
        new QShortcut(QKeySequence(Qt::Key_Space), view, [this] { SwitchPlaceClick(); }, Qt::WidgetShortcut);

    // Text rows follow the view's width once a resize has settled.
    rewrap_timer_ = new QTimer(this);
    rewrap_timer_->setSingleShot(true);
    rewrap_timer_->setInterval(rewrap_delay_ms);
    connect(rewrap_timer_, &QTimer::timeout, this, [this] {
        // A width change during a build is retried after another delay, since Rebuild does nothing
        // while building_ is set.
        if (building_) rewrap_timer_->start();
        else if (Content && !Binary && WrapLines->isChecked() &&
                 RichTextWindow->WrapColumns() != built_wrap_columns_)
            Rebuild();
    });
    // Only a wrapped text view whose width in columns differs from the one its rows were built at
    // is rebuilt.
    connect(RichTextWindow, &Byte_view::WrapColumnsChanged, rewrap_timer_,
            qOverload<>(&QTimer::start));

    index_timer_ = new QTimer(this);
    index_timer_->setInterval(index_take_ms);
    connect(index_timer_, &QTimer::timeout, this, [this] { TakeIndexedRows(); });
}

void TFileViewer::Load(const std::string& path, const _pack& entry) {
    // Content is taken only from a buffer that is present, not released and has data; otherwise
    // the view shows nothing and a negative length counts as 0.
    const bool has_content = entry.buffer && !entry.buffer->released && entry.buffer->data;
    Content = has_content ? entry.buffer->data : nullptr;
    ContentLength = has_content ? std::max<file_offset>(entry.buffer->length, 0) : 0;
    FilePath = QString::fromStdString(path);
    // The entry is kept by pointer, so it must stay valid until the next Load or until done clears
    // it.
    shown_entry_ = &entry;
    RichTextWindow->SetEncoding(entry.encoding);
    setWindowTitle("Viewer -- " + FilePath);
    for (auto& ranges : TermRanges) ranges.clear();
    // Ranges are regrouped by term; GatherMarks adds them term by term in this order.
    for_each_place(entry, [this](const place_triple& place) {
        TermRanges[place.term].push_back({place.begin, place.end});
    });
    Binary = entry.opts.file_format == file_format_choice::binary;
    // The box follows the file's format without firing toggled, so loading does not start a
    // Rebuild.
    const QSignalBlocker quiet(HexView);
    HexView->setChecked(Binary);
}

int TFileViewer::TotalRanges() const {
    size_t total = 0;
    for (const auto& ranges : TermRanges) total += ranges.size();
    // Progress steps are int, so the count is capped at INT32_MAX.
    return int(std::min<size_t>(total, INT32_MAX));
}

void TFileViewer::FormShow() {
    // Before the first showing the view has no size of its own yet; the text rows are
    // wrapped at the width the layout gives it.
    layout()->activate();
    // A worker still indexing the previous content is stopped before the view is cleared and built
    // again.
    StopIndexing();
    RichTextWindow->Clear();
    CloseAllMark = false;
    // While building_ is set, Rebuild returns at once and the rewrap timer waits.
    building_ = true;
    Step_progress progress(PercentForm, progress_place(), FilePath);
    if (Binary) BuildHexView(progress);
    else BuildTextView(progress);
    progress.Close();
    building_ = false;
    // Switched-off places are marked only once the new marks are set.
    MarkSwitchedOff();
    RichTextWindow->setFocus();
    ShowChanges();
}

void TFileViewer::ShowChanges() {
    // Changes are shown only for a loaded entry with content; otherwise the box being checked
    // changes nothing.
    const bool chosen = ChangesBox->isChecked() && shown_entry_ && Content;
    // One of the two stands in the layout at a time, so the file view keeps the width its
    // text rows are wrapped at.
    ChangesView->setVisible(chosen);
    RichTextWindow->setVisible(!chosen);
    if (chosen) ChangesView->Show(*shown_entry_, Binary);
    else ChangesView->Clear();
    ShowStatus();
}

// Returns false once the progress dialog refuses an Advance; the marks then hold the ranges added
// so far. 10000 ranges advance by 4096, 4096 and then 1808.
bool TFileViewer::GatherMarks(Found_marks& marks, Step_progress& progress) {
    int pending = 0;
    for (const auto& ranges : TermRanges) {
        for (const byte_range& range : ranges) {
            marks.Add(range);
            if (++pending == gather_chunk) {
                if (!progress.Advance(pending)) return false;
                pending = 0;
            }
        }
    }
    return progress.Advance(pending);
}

void TFileViewer::BuildTextView(Step_progress& progress) {
    // Kept so the rewrap timer can tell whether the width has changed since this build.
    built_wrap_columns_ = RichTextWindow->WrapColumns();
    const file_offset row_bytes =
        WrapLines->isChecked() ? built_wrap_columns_ : Byte_view::unwrapped_row_bytes;
    Text_rows rows(Content, ContentLength, row_bytes);
    // A large file gets its marks at once while its rows are still being counted.
    if (ContentLength >= background_index_bytes) {
        StartBackgroundIndex(std::move(rows));
        // The marks hold byte ranges, not rows, so they are set at once.
        progress.StartPhase("Marking...(Text file)", TotalRanges());
        Found_marks marks(false);
        GatherMarks(marks, progress);
        marks.Finish(ContentLength);
        RichTextWindow->SetMarks(std::move(marks));
        return;
    }
    // Counted in chunks, so that a file of any length fits the dialog's int steps.
    progress.StartPhase("Proceeding...(Text file)",
                        int((ContentLength + text_build_chunk - 1) / text_build_chunk));
    // Empty content counts as built at once and gets an empty view with no marks.
    bool built = ContentLength == 0;
    while (!built) {
        built = rows.BuildSome(text_build_chunk);
        // A break during the last chunk still leaves the index complete, so the marks are set.
        if (!progress.Advance(1) && !built) {
            rows.StopHere();  // the view shows the rows indexed so far, without marks
            break;
        }
    }
    RichTextWindow->ShowText(Content, std::move(rows));
    // A view whose rows were cut short by a break gets no marks.
    if (!built) return;

    // Every range is marked, also ranges of different terms with the same begin; after a
    // break the ranges gathered so far are.
    progress.StartPhase("Marking...(Text file)", TotalRanges());
    Found_marks marks(false);
    GatherMarks(marks, progress);
    marks.Finish(ContentLength);
    RichTextWindow->SetMarks(std::move(marks));
}

void TFileViewer::StartBackgroundIndex(Text_rows rows) {
    // The first 256 KiB are indexed here and shown at once; the worker goes on from where these
    // rows stand.
    rows.BuildSome(first_screens_bytes);
    RichTextWindow->ShowText(Content, rows);
    indexer_.Start(std::move(rows));
    index_timer_->start();
    // Takes the worker's rows once now rather than waiting 50 ms for the first tick.
    TakeIndexedRows();
}

void TFileViewer::TakeIndexedRows() {
    // Once the whole content is indexed, the timer stops and the worker is joined.
    const bool finished = RichTextWindow->GrowText(indexer_);
    if (finished) StopIndexing();
}

void TFileViewer::StopIndexing() {
    index_timer_->stop();
    indexer_.Stop();
}

void TFileViewer::BuildHexView(Step_progress& progress) {
    // The rows are computed from the offsets while painting, so the whole content is on
    // view at once; a break can only cost the marks.
    RichTextWindow->ShowHex(Content, ContentLength);

    progress.StartPhase("Proceeding...(Binary file)", TotalRanges());
    // In hex a later range replaces an earlier one with the same begin.
    Found_marks marks(true);
    // A break while gathering leaves the hex view without marks.
    if (!GatherMarks(marks, progress)) return;

    marks.Finish(ContentLength);
    progress.StartPhase("Marking...(Binary file)", marks.RecordedCount());
    // The marking phase is reported as done in one step, since Finish has already done the work.
    progress.Advance(marks.RecordedCount());
    RichTextWindow->SetMarks(std::move(marks));
}

void TFileViewer::Rebuild() {
    if (!Content || building_) return;
    // The place, caret and top row are read before FormShow clears the view, then restored on the
    // new rows. A begin or caret below 0 means there is none.
    const byte_range place = RichTextWindow->CurrentPlace();
    const file_offset caret = RichTextWindow->CaretOffset();
    const file_offset top = RichTextWindow->RowStart(RichTextWindow->FirstVisibleRow());
    FormShow();
    RichTextWindow->ScrollTo(top);
    if (place.begin >= 0) RichTextWindow->ShowPlace(place);
    else if (caret >= 0) RichTextWindow->ShowPlace({caret, caret}, false);
}

// ---- The sequence of files --------------------------------------------------------------

void TFileViewer::SetFiles(std::vector<viewer_file> files) {
    files_ = std::move(files);
    // No file is current until ShowFile; NextClick and FileWithPlaces count from -1.
    current_file_ = -1;
    QStringList items;
    items.reserve(int(files_.size()));
    for (const viewer_file& file : files_) {
        const size_t count = file.entry ? place_count(*file.entry) : 0;
        // An item reads like "a.txt  (1 place)" or "b.bin  (3 places)".
        items << QStringLiteral("%1  (%2 %3)")
                     .arg(QString::fromStdString(file.path))
                     .arg(count)
                     .arg(count == 1 ? "place" : "places");
    }
    FileChoice->clear();
    FileChoice->addItems(items);
}

void TFileViewer::ShowFile(int index) {
    // An index out of range, or a file without an entry, leaves the current file as it is.
    if (index < 0 || index >= int(files_.size()) || !files_[index].entry) return;
    current_file_ = index;
    {
        const QSignalBlocker quiet(FileChoice);
        FileChoice->setCurrentIndex(index);
    }
    Load(files_[index].path, *files_[index].entry);
    FormShow();
}

void TFileViewer::CloseItClick() {
    CloseAllMark = true;
    done(QDialog::Accepted);
}

void TFileViewer::NextClick() {
    // Next on the last file, or with no file shown, closes the dialog as accepted.
    if (current_file_ >= 0 && current_file_ + 1 < int(files_.size())) ShowFile(current_file_ + 1);
    else done(QDialog::Accepted);
}

int TFileViewer::FileWithPlaces(int step) const {
    // With step 1 or -1 this finds the nearest file in that direction that has places; from
    // current_file_ -1 the search starts at file 0. Returns -1 when there is none.
    for (int index = current_file_ + step; index >= 0 && index < int(files_.size()); index += step)
        if (files_[index].entry && place_count(*files_[index].entry) > 0) return index;
    return -1;
}

void TFileViewer::NextPlaceClick() {
    const std::vector<byte_range>& places = RichTextWindow->Marks().Places();
    const file_offset caret = RichTextWindow->CaretOffset();
    // Finds the first place beginning after the caret: with places at 10 and 40 and the caret at
    // 10, Next goes to 40. With no caret (-1) it goes to the first place.
    const auto next = std::upper_bound(places.begin(), places.end(), caret,
                                       [](file_offset at, const byte_range& p) { return at < p.begin; });
    if (next != places.end()) return RichTextWindow->ShowPlace(*next);
    const int file = FileWithPlaces(1);
    if (file < 0) return ShowStatus("No further place");
    ShowFile(file);
    const std::vector<byte_range>& first = RichTextWindow->Marks().Places();
    if (!first.empty()) RichTextWindow->ShowPlace(first.front());
}

void TFileViewer::PreviousPlaceClick() {
    const std::vector<byte_range>& places = RichTextWindow->Marks().Places();
    const file_offset caret = RichTextWindow->CaretOffset();
    // Finds the last place beginning before the caret: with the caret at 40 it goes back to the
    // place at 10. With no caret it moves on to the previous file with places.
    const auto after = std::lower_bound(places.begin(), places.end(), caret,
                                        [](const byte_range& p, file_offset at) { return p.begin < at; });
    if (caret >= 0 && after != places.begin()) return RichTextWindow->ShowPlace(*std::prev(after));
    const int file = FileWithPlaces(-1);
    if (file < 0) return ShowStatus("No earlier place");
    ShowFile(file);
    const std::vector<byte_range>& last = RichTextWindow->Marks().Places();
    if (!last.empty()) RichTextWindow->ShowPlace(last.back());
}

void TFileViewer::FindClick() {
    // The text is searched as its UTF-8 bytes, whatever the file's encoding.
    const QByteArray needle = FindBox->text().toUtf8();
    if (needle.isEmpty() || !Content) return;
    // The search starts one byte past the caret, so a hit at the caret is not found again; with no
    // caret it starts at 0.
    const file_offset from = std::clamp<file_offset>(RichTextWindow->CaretOffset() + 1, 0, ContentLength);
    auto find_in = [&](file_offset begin, file_offset end) -> file_offset {
        // A stretch shorter than the text cannot hold it.
        if (end - begin < needle.size()) return -1;
        const void* hit = memmem(Content + begin, size_t(end - begin), needle.constData(),
                                 size_t(needle.size()));
        return hit ? file_offset(static_cast<const char*>(hit) - Content) : -1;
    };
    file_offset at = find_in(from, ContentLength);
    // The search wraps to the start; its end lets through a hit that begins before `from`. With
    // from = 100 and a 5-byte text it searches [0, 104), so hits begin at 99 at most.
    if (at < 0) at = find_in(0, std::min<file_offset>(ContentLength, from + file_offset(needle.size()) - 1));
    if (at < 0) return ShowStatus("Not found: " + FindBox->text());
    RichTextWindow->ShowPlace({at, at + file_offset(needle.size())});
}

bool TFileViewer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FindBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is taken here so the default button, Next, is not pressed as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FindClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFileViewer::ShowStatus(const QString& note) {
    QStringList parts;
    if (files_.size() > 1 && current_file_ >= 0)
        parts << QStringLiteral("File %1 of %2").arg(current_file_ + 1).arg(files_.size());
    const Found_marks& marks = RichTextWindow->Marks();
    const std::vector<byte_range>& places = marks.Places();
    // Reads like "3 of 4 places on", with switched-off places left out of the first number.
    parts << QStringLiteral("%1 of %2 %3 on")
                 .arg(places.size() - marks.OffCount())
                 .arg(places.size())
                 .arg(places.size() == 1 ? "place" : "places");
    const file_offset caret = RichTextWindow->CaretOffset();
    if (caret >= 0) parts << offset_text(caret);
    const int place = PlaceAtCaret();
    if (place >= 0)
        parts << QStringLiteral("place %1 of %2%3")
                     .arg(place + 1)
                     .arg(places.size())
                     .arg(PlaceIsOff(places[place]) ? " (switched off)" : "");
    if (shown_entry_ && !shown_entry_->encoding.empty())
        parts << QString::fromStdString(shown_entry_->encoding);
    if (!ChangesView->isHidden()) parts << ChangesView->Summary();
    if (!note.isEmpty()) parts << note;
    // A status of a single file might read "1 of 1 place on  ·  Offset 10 (0xA)".
    ViewerStatus->setText(parts.join(QStringLiteral("  ·  ")));
}

void TFileViewer::done(int result) {
    QDialog::done(result);
    rewrap_timer_->stop();
    // The worker reads the content, so it is stopped before Content and the entry are let go.
    StopIndexing();
    ChangesView->Clear();
    shown_entry_ = nullptr;
    RichTextWindow->Clear();
    Content = nullptr;
    ContentLength = 0;
    for (auto& ranges : TermRanges) ranges = {};
    files_.clear();
    current_file_ = -1;
    FileChoice->clear();
}
