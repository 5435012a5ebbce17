// The found-positions viewer: the hexadecimal layout, where the marks fall in both views,
// the same-begin rule, the row index of the text view and breaking off a long build.
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Byte_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Step_progress.h"
#include "Text_rows.h"
#include "Viewer.h"

namespace {

using Spans = std::vector<column_span>;

// A result entry over a copy of `content`, as the search leaves one.
_pack make_pack(const std::string& content, bool binary) {
    _pack entry;
    entry.buffer = std::make_shared<f_buffer>();
    entry.buffer->length = int32_t(content.size());
    entry.buffer->data = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(entry.buffer->data, content.data(), content.size());
    entry.opts.file_format = binary ? 1 : 0;
    return entry;
}

void add_range(_pack& entry, int term, int32_t begin, int32_t end) {
    entry.begins[term].push_back(begin);
    entry.ends[term].push_back(end);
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
    void textMarksCoverExactlyTheFoundBytes();
    void textRowsMatchAPlainSplit_data();
    void textRowsMatchAPlainSplit();
    void longLinesWrapWithoutSplittingCharacters();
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
    Text_rows rows(content.constData(), int32_t(content.size()), 1000);
    QVERIFY(rows.BuildSome(int32_t(content.size())));
    // Row starts by a plain split: after every LF, every CR LF, every lone CR.
    std::vector<int32_t> starts{0};
    for (int32_t k = 0; k < content.size(); ++k) {
        const bool cr_lf = content[k] == '\r' && k + 1 < content.size() && content[k + 1] == '\n';
        if ((content[k] == '\n' || content[k] == '\r') && !cr_lf && k + 1 < content.size())
            starts.push_back(k + 1);
    }
    QCOMPARE(rows.RowCount(), int32_t(starts.size()));
    for (int32_t row = 0; row < int32_t(starts.size()); ++row) {
        QCOMPARE(rows.RowStart(row), starts[row]);
        QCOMPARE(rows.RowOf(starts[row]), row);
        const int32_t last_byte = rows.RowEnd(row) - 1;
        QCOMPARE(rows.RowOf(last_byte), row);
    }
}

void TestViewer::longLinesWrapWithoutSplittingCharacters() {
    // 3-byte characters after one ASCII byte: a cut every 16 bytes would fall inside one.
    QByteArray content("a");
    for (int k = 0; k < 100; ++k) content += "\xE2\x82\xAC";  // the euro sign
    Text_rows rows(content.constData(), int32_t(content.size()), 16);
    rows.BuildSome(int32_t(content.size()));
    int32_t covered = 0;
    for (int32_t row = 0; row < rows.RowCount(); ++row) {
        QCOMPARE(rows.RowStart(row), covered);
        const int32_t end = rows.RowEnd(row);
        QVERIFY(end - covered <= 16 && end > covered);
        QVERIFY((uchar(content[end % content.size()]) & 0xC0) != 0x80 || end == content.size());
        covered = end;
    }
    QCOMPARE(covered, int32_t(content.size()));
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
    const int32_t length = 24 << 20;
    std::string content(length, 'x');
    for (int32_t k = 99; k < length; k += 100) content[k] = '\n';
    _pack entry = make_pack(content, binary);
    for (int32_t k = 0; k < 20000; ++k) add_range(entry, 0, k * 100, k * 100 + 3);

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

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
