// The found-positions viewer: the hexadecimal layout with its offset and character
// columns, where the marks fall in both views, the same-begin rule, the row index and
// wrapping of the text view, stepping through places across files, the find box and
// breaking off a long build.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <set>

#include <QTimer>

#include "Byte_view.h"
#include "Changes_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Step_progress.h"
#include "Text_rows.h"
#include "Viewer.h"
#include "scanlib.h"

namespace {

using Spans = std::vector<column_span>;

// A result entry over a copy of `content`, as the search leaves one.
_pack make_pack(const std::string& content, bool binary) {
    _pack entry;
    entry.buffer = std::make_shared<f_buffer>();
    entry.buffer->length = file_offset(content.size());
    entry.buffer->data = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(entry.buffer->data, content.data(), content.size());
    entry.opts.file_format = binary ? file_format_choice::binary : file_format_choice::text;
    return entry;
}

void add_range(_pack& entry, int term, file_offset begin, file_offset end) {
    entry.begins[term].push_back(begin);
    entry.ends[term].push_back(end);
}

// The file "a1 a2 ... aN" written at `path`, and its result entry in `results`: every "aK"
// found by term A, to be replaced by "X".
_pack& written_places_entry(result_map_type& results, const std::string& path, int places) {
    std::string content;
    for (int k = 1; k <= places; ++k) content += (k > 1 ? " a" : "a") + std::to_string(k);
    std::ofstream(path, std::ios::binary) << content;
    _pack& entry = results[path] = make_pack(content, false);
    entry.buffer->name = ::strdup(path.c_str());
    entry.opts.replace_text.assign(1, 'X');  // assigning the literal trips a false -Wrestrict in GCC 12
    for (int k = 0; k < places; ++k) add_range(entry, 0, 3 * k, 3 * k + 2);
    return entry;
}

// Finishes `results` into `out` and gives back the bytes written for `path`.
std::string finished_bytes(result_map_type& results, const std::string& path, const QTemporaryDir& out) {
    finishing(results, "Customize", out.path().toStdString());
    std::ifstream written(out.path().toStdString() + path, std::ios::binary);
    return {std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
}

// A left click on the byte at `column` of the first text row.
void click_column(Byte_view* view, int column) {
    const qreal width = QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char('0'));
    const QPoint point(4 + int((column + 0.5) * width), view->fontMetrics().lineSpacing() / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
}

}  // namespace

Q_DECLARE_METATYPE(Spans)

class TestViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void hexRowsHoldTwentyUpperCaseBytes();
    void hexMarkCoversDigitsAcrossRows();
    void sameBeginRule_data();
    void sameBeginRule();
    void textCellsKeepEveryByteInPlace();
    void textIsDecodedInTheFilesEncoding();
    void textMarksCoverExactlyTheFoundBytes();
    void textRowsMatchAPlainSplit_data();
    void textRowsMatchAPlainSplit();
    void longLinesWrapWithoutSplittingCharacters();
    void backgroundIndexMatchesTheWholeIndex_data();
    void backgroundIndexMatchesTheWholeIndex();
    void windowStaysLiveWhileIndexing();
    void wrapAtTheWidth_data();
    void wrapAtTheWidth();
    void unwrappedLinesScrollAcross();
    void hexOffsetAndCharacterColumns();
    void placeholdersDiffer();
    void placesAcrossFiles();
    void findBoxFindsPlainText();
    void switchedOffPlacesAreNotWritten();
    void switchingActsOnThePlaceUnderTheCaret();
    void ctrlHomeAndEndMoveTheCaret();
    void rightClickBreaksTheBuild_data();
    void rightClickBreaksTheBuild();

private:
    TFileViewer* viewer_ = nullptr;
};

void TestViewer::init() {
    PercentForm = new TPercentForm;
    viewer_ = new TFileViewer;
}

void TestViewer::cleanup() {
    delete viewer_;
    delete PercentForm;
    PercentForm = nullptr;
    Step_progress::ShowAfterMs = 500;
}

void TestViewer::hexRowsHoldTwentyUpperCaseBytes() {
    std::string content;
    for (int k = 0; k < 45; ++k) content += char(k == 44 ? 0xFF : k);
    _pack entry = make_pack(content, true);
    add_range(entry, 0, 0, 1);
    viewer_->Load("/data/sample.bin", entry);
    viewer_->FormShow();
    QCOMPARE(viewer_->windowTitle(), QString("Viewer -- /data/sample.bin"));

    const Byte_view* view = viewer_->RichTextWindow;
    QVERIFY(view->IsHex());
    QCOMPARE(view->RowCount(), 3);
    QCOMPARE(view->RowText(0),
             QString("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 "));
    QCOMPARE(view->RowText(1).size(), 60);
    QCOMPARE(view->RowText(2), QString("28 29 2A 2B FF "));
    QCOMPARE(view->RowOfOffset(44), 2);
}

void TestViewer::hexMarkCoversDigitsAcrossRows() {
    _pack entry = make_pack(std::string(60, '\x01'), true);
    add_range(entry, 0, 19, 23);  // the last byte of row 0 and the first three of row 1
    add_range(entry, 1, 45, 46);
    add_range(entry, 2, 47, 48);  // touches nothing: the space between 46 and 47 stays plain
    viewer_->Load("b", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    QCOMPARE(view->MarkedColumns(0), (Spans{{57, 58}}));
    QCOMPARE(view->MarkedColumns(1), (Spans{{0, 7}}));
    QCOMPARE(view->MarkedColumns(2), (Spans{{15, 16}, {21, 22}}));
}

void TestViewer::sameBeginRule_data() {
    QTest::addColumn<bool>("binary");
    QTest::addColumn<int>("row");
    QTest::addColumn<Spans>("marked");
    // Term A finds [2, 9), term B [2, 4): in a binary file B replaces A.
    QTest::newRow("binary keeps the later term") << true << 0 << Spans{{6, 10}};
    QTest::newRow("text keeps both") << false << 0 << Spans{{2, 8}};
}

void TestViewer::sameBeginRule() {
    QFETCH(bool, binary);
    QFETCH(int, row);
    QFETCH(Spans, marked);
    _pack entry = make_pack("abcdefghijklmnop", binary);
    add_range(entry, 0, 2, 9);
    add_range(entry, 1, 2, 4);
    viewer_->Load("f", entry);
    viewer_->FormShow();
    QCOMPARE(viewer_->RichTextWindow->MarkedColumns(row), marked);
}

void TestViewer::textCellsKeepEveryByteInPlace() {
    // a b é(2 bytes) NUL x <invalid> y TAB z LF / CR-LF ended row / CR ended row / rest
    const std::string content("ab\xC3\xA9\0x\xFFy\tz\nline\r\nmac\rend", 24);
    _pack entry = make_pack(content, false);
    add_range(entry, 0, 0, 1);
    viewer_->Load("t", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    QVERIFY(!view->IsHex());
    QCOMPARE(view->RowCount(), 4);
    QCOMPARE(view->RowText(0),
             QString::fromUtf8("ab\u00E9\u2400x\uFFFDy\u2409z "));
    QCOMPARE(view->RowText(1), QString("line  "));
    QCOMPARE(view->RowText(2), QString("mac "));
    QCOMPARE(view->RowText(3), QString("end"));
    QCOMPARE(view->RowOfOffset(12), 1);
    QCOMPARE(view->RowOfOffset(20), 2);
}

void TestViewer::textIsDecodedInTheFilesEncoding() {
    // Shift-JIS (CP932): 日本 is two two-byte cells, 0x80 decodes to nothing; the place on
    // 本's bytes marks its one cell, and the status line names the encoding.
    const std::string content("a\x93\xFA\x96\x7B\x80z\nx");
    _pack entry = make_pack(content, false);
    entry.encoding = "CP932";
    add_range(entry, 0, 3, 5);
    viewer_->Load("t", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    QCOMPARE(view->RowText(0), QString::fromUtf8("a\u65E5\u672C\uFFFDz "));
    QCOMPARE(view->MarkedColumns(0), (Spans{{2, 2}}));
    QVERIFY(viewer_->ViewerStatus->text().contains("CP932"));
}

void TestViewer::textMarksCoverExactlyTheFoundBytes() {
    const std::string content("ab\xC3\xA9x\xFFyz\nfind the hit here\n");
    _pack entry = make_pack(content, false);
    add_range(entry, 0, 2, 4);    // é: one cell
    add_range(entry, 1, 5, 6);    // the invalid byte: its placeholder cell
    add_range(entry, 0, 18, 21);  // "hit" on the second row
    add_range(entry, 2, 8, 10);   // the line break and the next row's first byte
    viewer_->Load("t", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    QCOMPARE(view->MarkedColumns(0), (Spans{{2, 2}, {4, 4}, {7, 7}}));
    QCOMPARE(view->MarkedColumns(1), (Spans{{0, 0}, {9, 11}}));
}

void TestViewer::textRowsMatchAPlainSplit_data() {
    QTest::addColumn<QByteArray>("content");
    QByteArray many;
    for (int k = 0; k < 1000; ++k) many += QByteArray(k % 7, 'x') + (k % 3 == 0 ? "\r\n" : "\n");
    QTest::newRow("a thousand rows across checkpoints") << many;
    QTest::newRow("empty lines only") << QByteArray(300, '\n');
    QTest::newRow("no final line break") << QByteArray("one\ntwo");
    QTest::newRow("mac line ends") << QByteArray("a\rb\r\rc");
}

void TestViewer::textRowsMatchAPlainSplit() {
    QFETCH(QByteArray, content);
    Text_rows rows(content.constData(), file_offset(content.size()), 1000);
    QVERIFY(rows.BuildSome(file_offset(content.size())));
    // Row starts by a plain split: after every LF, every CR LF, every lone CR.
    std::vector<file_offset> starts{0};
    for (qsizetype k = 0; k < content.size(); ++k) {
        const bool cr_lf = content[k] == '\r' && k + 1 < content.size() && content[k + 1] == '\n';
        if ((content[k] == '\n' || content[k] == '\r') && !cr_lf && k + 1 < content.size())
            starts.push_back(k + 1);
    }
    QCOMPARE(rows.RowCount(), file_offset(starts.size()));
    for (file_offset row = 0; row < file_offset(starts.size()); ++row) {
        QCOMPARE(rows.RowStart(row), starts[row]);
        QCOMPARE(rows.RowOf(starts[row]), row);
        const file_offset last_byte = rows.RowEnd(row) - 1;
        QCOMPARE(rows.RowOf(last_byte), row);
    }
}

void TestViewer::backgroundIndexMatchesTheWholeIndex_data() {
    QTest::addColumn<bool>("wrap");
    QTest::newRow("wrapped rows") << true;
    QTest::newRow("unwrapped rows") << false;
}

// A text file above the threshold is indexed on the worker; once done, its rows are the
// ones the whole index on the UI thread gives, across several chunks and checkpoints.
void TestViewer::backgroundIndexMatchesTheWholeIndex() {
    QFETCH(bool, wrap);
    std::string content;
    for (int k = 0; content.size() < (3u << 20); ++k)
        content += std::string(size_t(k % 97) * (k % 50 == 0 ? 100 : 1), char('a' + k % 26)) +
                   (k % 3 == 0 ? "\r\n" : k % 11 == 0 ? "\r" : "\n");
    _pack entry = make_pack(content, false);
    add_range(entry, 1, 10, 20);
    TFileViewer::background_index_bytes = 1;
    viewer_->WrapLines->setChecked(wrap);
    viewer_->Load("/data/big.txt", entry);
    viewer_->FormShow();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer_->Indexing(), 30000);
    TFileViewer::background_index_bytes = 64 << 20;

    const Byte_view& view = *viewer_->RichTextWindow;
    const file_offset width = wrap ? view.WrapColumns() : Byte_view::unwrapped_row_bytes;
    Text_rows whole(entry.buffer->data, file_offset(content.size()), width);
    QVERIFY(whole.BuildSome(file_offset(content.size())));
    QCOMPARE(view.RowCount(), whole.RowCount());
    for (file_offset row = 0; row < whole.RowCount(); ++row) {
        QCOMPARE(view.RowStart(row), whole.RowStart(row));
        QCOMPARE(view.RowWraps(row), whole.Wraps(row));
    }
    QCOMPARE(view.RowOfOffset(file_offset(content.size()) - 1), whole.RowCount() - 1);
    QCOMPARE(view.Marks().Places().size(), size_t(1));
}

// Opening returns while the rows are still being indexed, the event loop runs and the
// view's rows grow meanwhile, and closing stops the worker before the content goes.
void TestViewer::windowStaysLiveWhileIndexing() {
    const std::string content(size_t(64) << 20, '\n');
    _pack entry = make_pack(content, false);
    TFileViewer::background_index_bytes = 1;
    viewer_->Load("/data/lines.txt", entry);
    viewer_->FormShow();
    TFileViewer::background_index_bytes = 64 << 20;
    QVERIFY(viewer_->Indexing());
    QVERIFY2(viewer_->RichTextWindow->RowCount() > 0, "the start is shown at once");

    std::set<file_offset> counts_seen;
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        counts_seen.insert(viewer_->RichTextWindow->RowCount());
    });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(counts_seen.size() >= 3 || !viewer_->Indexing(), 30000);
    QVERIFY2(counts_seen.size() >= 3, "the view did not grow while the window ran");
    QVERIFY(ticks >= 3);
    // What is indexed so far is shown; the last row shown is a whole one.
    const file_offset shown = viewer_->RichTextWindow->RowCount();
    QCOMPARE(viewer_->RichTextWindow->RowStart(shown - 1), shown - 1);

    viewer_->done(QDialog::Accepted);
    QVERIFY(!viewer_->Indexing());
    entry.buffer.reset();  // the content goes only after the worker stopped
}

void TestViewer::longLinesWrapWithoutSplittingCharacters() {
    // 3-byte characters after one ASCII byte: a cut every 16 bytes would fall inside one.
    QByteArray content("a");
    for (int k = 0; k < 100; ++k) content += "\xE2\x82\xAC";  // the euro sign
    Text_rows rows(content.constData(), file_offset(content.size()), 16);
    rows.BuildSome(file_offset(content.size()));
    file_offset covered = 0;
    for (file_offset row = 0; row < rows.RowCount(); ++row) {
        QCOMPARE(rows.RowStart(row), covered);
        const file_offset end = rows.RowEnd(row);
        QVERIFY(end - covered <= 16 && end > covered);
        QVERIFY((uchar(content[end % content.size()]) & 0xC0) != 0x80 || end == content.size());
        covered = end;
    }
    QCOMPARE(covered, file_offset(content.size()));
}

void TestViewer::rightClickBreaksTheBuild_data() {
    QTest::addColumn<bool>("binary");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("broken");
    QTest::newRow("text, right button") << false << Qt::RightButton << true;
    QTest::newRow("text, left button") << false << Qt::LeftButton << false;
    QTest::newRow("binary, right button") << true << Qt::RightButton << true;
}

void TestViewer::rightClickBreaksTheBuild() {
    QFETCH(bool, binary);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, broken);
    // Large enough for several build chunks and gathering chunks.
    const file_offset length = 24 << 20;
    std::string content(length, 'x');
    for (file_offset k = 99; k < length; k += 100) content[k] = '\n';
    _pack entry = make_pack(content, binary);
    for (file_offset k = 0; k < 20000; ++k) add_range(entry, 0, k * 100, k * 100 + 3);

    // The dialog shows at once, and the click arrives at the first message processing.
    Step_progress::ShowAfterMs = 0;
    QTimer::singleShot(0, [button] { QTest::mouseClick(PercentForm->NoticeMsg, button); });
    viewer_->Load("big", entry);
    viewer_->FormShow();

    const Byte_view* view = viewer_->RichTextWindow;
    QVERIFY(!PercentForm->isVisible());
    QCOMPARE(view->MarkedColumns(0).empty(), broken);
    if (binary) {
        QCOMPARE(view->RowCount(), (length + 19) / 20);  // the hex rows need no building
    } else {
        QCOMPARE(view->RowCount() < length / 100, broken);
        QVERIFY(view->RowCount() > 0);
    }
}

void TestViewer::wrapAtTheWidth_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<bool>>("wraps");  // one entry per row
    const QByteArray ten(10, 'x');
    QTest::newRow("exactly the width, LF") << ten + "\nnext" << QList<bool>{false, false};
    QTest::newRow("exactly the width, CR LF") << ten + "\r\nnext" << QList<bool>{false, false};
    QTest::newRow("one more than the width") << ten + "y\nnext" << QList<bool>{true, false, false};
    QTest::newRow("twice the width") << ten + ten + "\n" << QList<bool>{true, false};
    QTest::newRow("exactly the width at the end") << ten << QList<bool>{false};
}

void TestViewer::wrapAtTheWidth() {
    QFETCH(QByteArray, content);
    QFETCH(QList<bool>, wraps);
    Text_rows rows(content.constData(), file_offset(content.size()), 10);
    QVERIFY(rows.BuildSome(file_offset(content.size())));
    QCOMPARE(rows.RowCount(), file_offset(wraps.size()));
    for (file_offset row = 0; row < rows.RowCount(); ++row) QCOMPARE(rows.Wraps(row), wraps[row]);
    // No row is left without a byte of its own: nothing is invented.
    for (file_offset row = 0; row < rows.RowCount(); ++row)
        QVERIFY(rows.RowEnd(row) > rows.RowStart(row));
}

void TestViewer::unwrappedLinesScrollAcross() {
    std::string content(3000, 'w');
    content += "\nshort\n";
    _pack entry = make_pack(content, false);
    viewer_->show();
    viewer_->Load("long", entry);
    viewer_->FormShow();
    Byte_view* view = viewer_->RichTextWindow;
    QVERIFY(view->RowCount() > 2);
    QVERIFY(view->RowWraps(0));

    viewer_->WrapLines->setChecked(false);
    QCOMPARE(view->RowCount(), 2);
    QVERIFY(!view->RowWraps(0));
    QVERIFY(view->horizontalScrollBar()->maximum() > 2900);
    viewer_->hide();
}

void TestViewer::hexOffsetAndCharacterColumns() {
    std::string content = "Hello, World!";
    content += std::string("\0\t\x7F\xFF", 4);
    content += "0123456789ABCDEFGHIJKLMNOPQRSTU";  // 48 bytes: three rows
    _pack entry = make_pack(content, true);
    add_range(entry, 0, 7, 12);   // "World"
    add_range(entry, 1, 18, 22);  // across the first row's end
    viewer_->Load("h", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    QCOMPARE(view->HexOffsetText(0), QString("00000000"));
    QCOMPARE(view->HexOffsetText(1), QString("00000014"));
    QCOMPARE(view->HexOffsetText(2), QString("00000028"));
    QCOMPARE(view->HexCharText(0), QString("Hello, World!....012"));
    QCOMPARE(view->HexCharText(2), QString("NOPQRSTU"));
    QCOMPARE(view->MarkedCharColumns(0), (Spans{{7, 11}, {18, 19}}));
    QCOMPARE(view->MarkedCharColumns(1), (Spans{{0, 1}}));
    // The digits of the same bytes are marked.
    QCOMPARE(view->MarkedColumns(0), (Spans{{21, 34}, {54, 58}}));
    QCOMPARE(view->MarkedColumns(1), (Spans{{0, 4}}));

    // The switch shows the same file as text and back, at the same place.
    viewer_->NextPlaceClick();
    viewer_->NextPlaceClick();
    QCOMPARE(view->CurrentPlace(), (byte_range{18, 22}));
    viewer_->HexView->setChecked(false);
    QVERIFY(!view->IsHex());
    QCOMPARE(view->MarkedColumns(0).front(), (column_span{7, 11}));
    QCOMPARE(view->CurrentPlace(), (byte_range{18, 22}));
    QCOMPARE(view->CaretOffset(), 18);
    viewer_->HexView->setChecked(true);
    QVERIFY(view->IsHex());
    QCOMPARE(view->CurrentPlace(), (byte_range{18, 22}));
}

void TestViewer::placeholdersDiffer() {
    const QList<char32_t> fallbacks = {FallbackGlyph('\t', U'\u2409'), FallbackGlyph(0, U'\u2400'),
                                       FallbackGlyph(1, U'\u2401'),
                                       FallbackGlyph(0xFF, invalid_byte_glyph)};
    for (int a = 0; a < fallbacks.size(); ++a)
        for (int b = a + 1; b < fallbacks.size(); ++b) QVERIFY(fallbacks[a] != fallbacks[b]);
    std::vector<text_cell> cells;
    const char bytes[] = {'\t', '\0', '\x01'};
    DecodeRow(bytes, 0, 3, cells);
    QCOMPARE(cells.size(), size_t(3));
    QVERIFY(cells[0].glyph != cells[1].glyph && cells[1].glyph != cells[2].glyph);
}

void TestViewer::placesAcrossFiles() {
    _pack first = make_pack("one two one\n", false);
    add_range(first, 0, 0, 3);
    add_range(first, 0, 8, 11);
    _pack empty = make_pack("nothing\n", false);
    _pack last = make_pack("xx one\n", true);
    add_range(last, 1, 3, 6);
    viewer_->SetFiles({{"first", &first}, {"empty", &empty}, {"last", &last}});
    QCOMPARE(viewer_->FileChoice->count(), 3);
    QCOMPARE(viewer_->FileChoice->itemText(0), QString("first  (2 places)"));
    QCOMPARE(viewer_->FileChoice->itemText(2), QString("last  (1 place)"));
    viewer_->ShowFile(0);

    auto at = [&] {
        return std::make_pair(viewer_->CurrentFile(), viewer_->RichTextWindow->CurrentPlace());
    };
    using Place = std::pair<int, byte_range>;
    viewer_->NextPlaceClick();
    QCOMPARE(at(), (Place{0, {0, 3}}));
    QVERIFY(viewer_->ViewerStatus->text().contains("Offset 0 (0x0)"));
    QVERIFY(viewer_->ViewerStatus->text().contains("place 1 of 2"));
    viewer_->NextPlaceClick();
    QCOMPARE(at(), (Place{0, {8, 11}}));
    viewer_->NextPlaceClick();  // on past the file without places
    QCOMPARE(at(), (Place{2, {3, 6}}));
    QVERIFY(viewer_->RichTextWindow->IsHex());
    QCOMPARE(viewer_->FileChoice->currentIndex(), 2);
    viewer_->NextPlaceClick();
    QCOMPARE(at(), (Place{2, {3, 6}}));
    QVERIFY(viewer_->ViewerStatus->text().contains("No further place"));

    viewer_->PreviousPlaceClick();
    QCOMPARE(at(), (Place{0, {8, 11}}));
    viewer_->PreviousPlaceClick();
    QCOMPARE(at(), (Place{0, {0, 3}}));
    viewer_->PreviousPlaceClick();
    QVERIFY(viewer_->ViewerStatus->text().contains("No earlier place"));

    // F3 and Shift+F3 are the keys for the same steps.
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowActive(viewer_));
    QTest::keyClick(viewer_, Qt::Key_F3);
    QCOMPARE(at(), (Place{0, {8, 11}}));
    QTest::keyClick(viewer_, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(at(), (Place{0, {0, 3}}));
    viewer_->hide();
}

void TestViewer::findBoxFindsPlainText() {
    _pack entry = make_pack("alpha beta alpha gamma\n", false);
    viewer_->Load("f", entry);
    viewer_->FormShow();
    const Byte_view* view = viewer_->RichTextWindow;
    viewer_->FindBox->setText("alpha");
    viewer_->FindClick();
    QCOMPARE(view->CurrentPlace(), (byte_range{0, 5}));
    viewer_->FindClick();
    QCOMPARE(view->CurrentPlace(), (byte_range{11, 16}));
    viewer_->FindClick();  // starts again at the top
    QCOMPARE(view->CurrentPlace(), (byte_range{0, 5}));
    QCOMPARE(view->CaretOffset(), 0);
    viewer_->FindBox->setText("delta");
    viewer_->FindClick();
    QVERIFY(viewer_->ViewerStatus->text().contains("Not found: delta"));

    // Enter in the find box finds, and does not press Next (which would close the viewer).
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowActive(viewer_));
    viewer_->FindBox->setText("gamma");
    viewer_->FindBox->setFocus();
    QTest::keyClick(viewer_->FindBox, Qt::Key_Return);
    QVERIFY(viewer_->isVisible());
    QCOMPARE(view->CurrentPlace(), (byte_range{17, 22}));
    viewer_->hide();
}

// Two of five places switched off in the viewer (one by the button, one by Space), then
// the entry finished: exactly the three places left on are replaced.
void TestViewer::switchedOffPlacesAreNotWritten() {
    QTemporaryDir data, out;
    const std::string path = data.filePath("five.txt").toStdString();
    result_map_type results;
    _pack& entry = written_places_entry(results, path, 5);

    viewer_->SetFiles({{path, &entry}});
    viewer_->ShowFile(0);
    viewer_->NextPlaceClick();
    viewer_->NextPlaceClick();
    viewer_->SwitchPlace->click();
    QVERIFY(viewer_->ViewerStatus->text().contains("place 2 of 5 (switched off)"));
    viewer_->NextPlaceClick();
    viewer_->NextPlaceClick();
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowActive(viewer_));
    viewer_->RichTextWindow->setFocus();
    QTest::keyClick(viewer_->RichTextWindow, Qt::Key_Space);
    QVERIFY(viewer_->ViewerStatus->text().contains("place 4 of 5 (switched off)"));
    // Space on the place again switches it back on; once more, off.
    QTest::keyClick(viewer_->RichTextWindow, Qt::Key_Space);
    QVERIFY(viewer_->ViewerStatus->text().contains("Place switched on"));
    QTest::keyClick(viewer_->RichTextWindow, Qt::Key_Space);
    viewer_->hide();

    QCOMPARE(QString::fromStdString(finished_bytes(results, path, out)), QString("X a2 X a4 X"));
}

// Switch Place and Space act on the place the caret stands in, whether a click or F3 put it
// there, in the file view and in the Changes view alike.
void TestViewer::switchingActsOnThePlaceUnderTheCaret() {
    QTemporaryDir data, out;
    const std::string path = data.filePath("seven.txt").toStdString();
    result_map_type results;
    _pack& entry = written_places_entry(results, path, 7);

    viewer_->resize(900, 400);
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowActive(viewer_));
    viewer_->SetFiles({{path, &entry}});
    viewer_->ShowFile(0);
    Byte_view* view = viewer_->RichTextWindow;

    // A fresh view: a click into place 2 and Space.
    click_column(view, 4);
    QCOMPARE(view->CaretOffset(), 4);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY2(viewer_->ViewerStatus->text().contains("place 2 of 7 (switched off)"),
             qPrintable(viewer_->ViewerStatus->text()));

    // F3 on to place 6, then a click back into place 3: the button switches place 3.
    for (int k = 0; k < 4; ++k) viewer_->NextPlaceClick();
    QVERIFY(viewer_->ViewerStatus->text().contains("place 6 of 7"));
    click_column(view, 7);
    viewer_->SwitchPlace->click();
    QVERIFY2(viewer_->ViewerStatus->text().contains("place 3 of 7 (switched off)"),
             qPrintable(viewer_->ViewerStatus->text()));

    // In the Changes view, F3 goes on to place 4 and Space switches it.
    viewer_->ChangesBox->setChecked(true);
    viewer_->NextPlaceClick();
    viewer_->ChangesView->setFocus();
    QTest::keyClick(viewer_->ChangesView, Qt::Key_Space);
    QVERIFY2(viewer_->ViewerStatus->text().contains("place 4 of 7 (switched off)"),
             qPrintable(viewer_->ViewerStatus->text()));
    viewer_->hide();

    QCOMPARE(QString::fromStdString(finished_bytes(results, path, out)), QString("X a2 a3 a4 X X X"));
}

// Ctrl+End puts the caret on the last byte and Ctrl+Home on the first, in both views;
// Home and End alone only scroll.
void TestViewer::ctrlHomeAndEndMoveTheCaret() {
    std::string content;
    for (int line = 0; line < 400; ++line) content += "line " + std::to_string(line) + "\n";
    for (const bool binary : {false, true}) {
        _pack entry = make_pack(content, binary);
        viewer_->Load("/data/lines.txt", entry);
        viewer_->FormShow();
        Byte_view* view = viewer_->RichTextWindow;
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->CaretOffset(), file_offset(-1));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view->CaretOffset(), file_offset(content.size() - 1));
        QVERIFY(view->FirstVisibleRow() > 0);
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view->CaretOffset(), file_offset(0));
        QCOMPARE(view->FirstVisibleRow(), file_offset(0));
        viewer_->done(QDialog::Accepted);
    }
}

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
