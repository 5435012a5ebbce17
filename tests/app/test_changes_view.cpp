// The viewer's Changes view: the removed and added lines of a text file (zero bytes shown),
// the hexadecimal pairs of a binary file, a hunk gone when its place is switched off, a
// build left early; and switched-off places drawn apart in the file view.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Byte_view.h"
#include "Changes_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Step_progress.h"
#include "Viewer.h"

namespace {

// A result entry over a copy of `content`, replacing every range with `text`.
_pack make_pack(const std::string& content, bool binary, const std::string& text,
                std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    _pack entry;
    entry.buffer = std::make_shared<f_buffer>();
    entry.buffer->length = int32_t(content.size());
    entry.buffer->data = static_cast<char*>(std::malloc(content.size() + 1));
    std::memcpy(entry.buffer->data, content.data(), content.size());
    entry.opts.file_format = binary ? file_format_choice::binary : file_format_choice::text;
    entry.opts.operates = operation_choice::replace;
    entry.opts.replace_text = text;
    for (const auto& [begin, end] : ranges) {
        entry.begins[0].push_back(begin);
        entry.ends[0].push_back(end);
    }
    return entry;
}

// The rows as drawn, blanks run together so that a row reads like a diff line.
QStringList row_texts(const Changes_view& view) {
    QStringList rows;
    for (int64_t row = 0; row < view.RowCount(); ++row) rows << view.RowText(row).simplified();
    return rows;
}

}  // namespace

class TestChangesView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void textRowsShowRemovedAndAddedLines_data();
    void textRowsShowRemovedAndAddedLines();
    void binaryRowsPairInputAndOutputBytes();
    void switchingAPlaceOffRemovesItsHunk();
    void switchedOffPlacesAreDrawnApart();
    void aBuildCanBeLeftEarly();
    void wrapLinesWrapsLongRows();
    void screenshot();

private:
    // Shows `entry` in the viewer with the Changes view chosen, once its rows are built.
    void ShowChanges(_pack& entry);

    TFileViewer* viewer_ = nullptr;
};

void TestChangesView::init() {
    PercentForm = new TPercentForm;
    viewer_ = new TFileViewer;
}

void TestChangesView::cleanup() {
    delete viewer_;
    delete PercentForm;
    PercentForm = nullptr;
}

// Wrap Lines ticked, a long changed line takes several lines of the view and nothing
// scrolls sideways; unticked, each row is one line and the view scrolls across it. It
// wraps again when the view narrows.
void TestChangesView::wrapLinesWrapsLongRows() {
    const std::string line(300, 'x');
    const std::string content = "a\n" + line + "foo" + line + "\nc\n";
    const int32_t at = int32_t(content.find("foo"));
    _pack entry = make_pack(content, false, "bar", {{at, at + 3}});
    viewer_->resize(700, 400);
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer_));
    ShowChanges(entry);
    Changes_view* view = viewer_->ChangesView;
    QVERIFY(viewer_->WrapLines->isChecked());
    QVERIFY(view->Wraps());
    const int64_t rows = view->RowCount();
    QCOMPARE(rows, 5);  // the heading, a, the removed and the added line, c
    const int64_t wrapped = view->LineCount();
    QVERIFY2(wrapped >= rows + 2 * 5, qPrintable(QString::number(wrapped)));  // 603 bytes on lines under 120
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

    viewer_->WrapLines->setChecked(false);
    QVERIFY(!view->Wraps());
    QCOMPARE(view->LineCount(), rows);
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);

    viewer_->WrapLines->setChecked(true);
    QCOMPARE(view->LineCount(), wrapped);
    viewer_->resize(500, 400);
    QTRY_VERIFY(view->LineCount() > wrapped);
    viewer_->hide();
}

void TestChangesView::ShowChanges(_pack& entry) {
    viewer_->SetFiles({{"/data/sample", &entry}});
    viewer_->ShowFile(0);
    viewer_->ChangesBox->setChecked(true);
    QTRY_VERIFY(viewer_->ChangesView->IsReady());
}

void TestChangesView::textRowsShowRemovedAndAddedLines_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("operation");  // 0 replace with "bar", 2 delete by filling
    QTest::addColumn<int>("begin");      // the place, in bytes after the first "fo"
    QTest::addColumn<int>("end");
    QTest::addColumn<QStringList>("rows");
    // Line 2 of ten changes: of three lines of context there is one before it.
    QTest::newRow("replace") << "a\nfoo\nc\nd\ne\nf\ng\nh\ni\nj\n" << 0 << 0 << 3
                             << QStringList{"@@ -1,5 +1,5 @@", "1 1 a", "2 - foo", "2 + bar",
                                            "3 3 c", "4 4 d", "5 5 e"};
    QTest::newRow("fill shows zero bytes") << "a\nfoo\n" << 2 << 1 << 3
                                           << QStringList{"@@ -1,2 +1,2 @@", "1 1 a", "2 - foo",
                                                          "2 + f\u2400\u2400"};
    QTest::newRow("line joined") << "a\nfo\no\nc\n" << 0 << 0 << 4
                                 << QStringList{"@@ -1,4 +1,3 @@", "1 1 a", "2 - fo", "3 - o",
                                                "2 + bar", "4 3 c"};
}

void TestChangesView::textRowsShowRemovedAndAddedLines() {
    QFETCH(QString, content);
    QFETCH(int, operation);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(QStringList, rows);
    const std::string bytes = content.toStdString();
    const int32_t at = int32_t(bytes.find("fo"));
    _pack entry = make_pack(bytes, false, "bar", {{at + begin, at + end}});
    entry.opts.operates = choice_from_number<operation_choice>(operation);
    entry.opts.delete_option = delete_choice::fill;
    ShowChanges(entry);
    QCOMPARE(row_texts(*viewer_->ChangesView), rows);
    QVERIFY(viewer_->ViewerStatus->text().contains("1 hunk"));
}

// Bytes 0 to 39 with two bytes replaced at 20 and three removed at 30: one region (the
// places are close), a row of unchanged bytes before and after, each change on its rows.
void TestChangesView::binaryRowsPairInputAndOutputBytes() {
    std::string content;
    for (int k = 0; k < 40; ++k) content += char(k);
    _pack entry = make_pack(content, true, "AB", {{20, 22}, {30, 33}});
    entry.place_texts = {{30, ""}};
    ShowChanges(entry);
    const QStringList rows = row_texts(*viewer_->ChangesView);
    QCOMPARE(rows.value(0), QString("@@ input 0x00000014-0x00000021 | output 0x00000014-0x0000001E @@"));
    QCOMPARE(rows.value(1), QString("00000004 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 | "
                                    "00000004 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13"));
    QCOMPARE(rows.value(2), QString("00000014 14 15 | 00000014 41 42"));
    QCOMPARE(rows.value(3), QString("00000016 16 17 18 19 1A 1B 1C 1D | 00000016 16 17 18 19 1A 1B 1C 1D"));
    QCOMPARE(rows.value(4), QString("0000001E 1E 1F 20 |"));
    QCOMPARE(rows.value(5), QString("00000021 21 22 23 24 25 26 27 | 0000001E 21 22 23 24 25 26 27"));
    QCOMPARE(rows.size(), 6);
    QVERIFY(viewer_->ViewerStatus->text().contains("2 changed places"));
}

// Two places twenty lines apart make two hunks; with the first one off only the second is
// left, and with both off the view says the output equals the file.
void TestChangesView::switchingAPlaceOffRemovesItsHunk() {
    std::string content;
    for (int k = 1; k <= 30; ++k) content += (k == 5 || k == 25 ? "foo " : "line ") + std::to_string(k) + "\n";
    const int32_t first = int32_t(content.find("foo")), second = int32_t(content.rfind("foo"));
    _pack entry = make_pack(content, false, "bar", {{first, first + 3}, {second, second + 3}});
    ShowChanges(entry);
    QCOMPARE(viewer_->ChangesView->Rows().changes, 2);

    viewer_->NextPlaceClick();
    viewer_->SwitchPlace->click();
    QTRY_VERIFY(viewer_->ChangesView->IsReady());
    QStringList rows = row_texts(*viewer_->ChangesView);
    QCOMPARE(rows.filter(QRegularExpression("^\\d* ?[-+] ")), (QStringList{"25 - foo 25", "25 + bar 25"}));

    viewer_->NextPlaceClick();
    viewer_->SwitchPlace->click();
    QTRY_VERIFY(viewer_->ChangesView->IsReady());
    QCOMPARE(viewer_->ChangesView->RowCount(), 0);
    QVERIFY(viewer_->ViewerStatus->text().contains("The output equals the file"));
    QVERIFY(viewer_->ViewerStatus->text().contains("0 of 2 places on"));
}

// A place switched off is drawn outlined, not filled, in both views, and the status counts
// the places left on.
void TestChangesView::switchedOffPlacesAreDrawnApart() {
    for (const bool binary : {false, true}) {
        _pack entry = make_pack("ab cd ef", binary, "X", {{0, 2}, {3, 5}, {6, 8}});
        viewer_->SetFiles({{"/data/three", &entry}});
        viewer_->ShowFile(0);
        viewer_->NextPlaceClick();
        viewer_->NextPlaceClick();
        viewer_->SwitchPlace->click();
        QVERIFY(viewer_->ViewerStatus->text().contains("2 of 3 places on"));
        const std::vector<column_span> spans = viewer_->RichTextWindow->MarkedColumns(0);
        QCOMPARE(spans.size(), size_t(3));
        const int step = binary ? Byte_view::hex_chars_per_byte : 1;
        QCOMPARE(spans[1], (column_span{3 * step, 4 * step + (binary ? 1 : 0), true}));
        QVERIFY(!spans[0].off && !spans[2].off);
        // Switching the file shows its own places all on.
        viewer_->ShowFile(0);
        QVERIFY(viewer_->ViewerStatus->text().contains("2 of 3 places on"));
        entry.switched_off.clear();
        viewer_->ShowFile(0);
        QVERIFY(viewer_->ViewerStatus->text().contains("3 of 3 places on"));
    }
}

// Leaving a large file's Changes view while its rows are built stops the build, and the
// next file's rows come as usual.
void TestChangesView::aBuildCanBeLeftEarly() {
    std::string big;
    for (int k = 0; k < 400000; ++k) big += (k % 10 ? "line " : "seen ") + std::to_string(k) + "\n";
    _pack large = make_pack(big, false, "SEEN", {});
    for (int32_t at = 0; (at = int32_t(big.find("seen", size_t(at)))) >= 0; at += 4) {
        large.begins[0].push_back(at);
        large.ends[0].push_back(at + 4);
    }
    viewer_->SetFiles({{"/data/large", &large}});
    viewer_->ShowFile(0);
    viewer_->ChangesBox->setChecked(true);
    viewer_->ChangesBox->setChecked(false);
    QVERIFY(!viewer_->ChangesView->IsReady());

    _pack small = make_pack("x\n", false, "y", {{0, 1}});
    ShowChanges(small);
    QCOMPARE(row_texts(*viewer_->ChangesView), (QStringList{"@@ -1,1 +1,1 @@", "1 - x", "1 + y"}));
}

// With GRAVELKIN_SCREENSHOT set to a file name, draws the Changes view of a small sample
// into that picture (for the guide); otherwise skipped.
void TestChangesView::screenshot() {
    const QString target = qEnvironmentVariable("GRAVELKIN_SCREENSHOT");
    if (target.isEmpty()) QSKIP("GRAVELKIN_SCREENSHOT names no picture to write");
    const std::string content =
        "# Mirror list\n"
        "server = http://old.example.org/pub\n"
        "retries = 3\n"
        "\n"
        "[backup]\n"
        "server = http://old.example.org/backup\n"
        "timeout = 30\n"
        "note = moved in 2024\n"
        "\n"
        "[archive]\n"
        "server = http://old.example.org/archive\n";
    const std::string term = "http://old.example.org";
    _pack entry = make_pack(content, false, "https://mirror.example.net", {});
    for (size_t at = content.find(term); at != std::string::npos; at = content.find(term, at + 1)) {
        entry.begins[0].push_back(int32_t(at));
        entry.ends[0].push_back(int32_t(at + term.size()));
    }
    entry.switched_off = {entry.begins[0][1]};
    viewer_->resize(760, 420);
    viewer_->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer_));
    viewer_->SetFiles({{"/home/user/mirrors.conf", &entry}});
    viewer_->ShowFile(0);
    viewer_->ChangesBox->setChecked(true);
    QTRY_VERIFY(viewer_->ChangesView->IsReady());
    QVERIFY(viewer_->grab().save(target));
}

QTEST_MAIN(TestChangesView)
#include "test_changes_view.moc"
