// The main window as it grows and shrinks, remembers its size, stays quick with a hundred
// thousand matched rows, and sums up a finishing.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "Finish_summary.h"
#include "Forms.h"
#include "Rp.h"
#include "Status_view.h"
#include "support/working_folder.h"

class TestMainWindowLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void listTakesTheExtraSpace();
    void sizeIsRemembered();
    void checkResultsOverAHundredThousandRows();
    void summaryNamesTheCommonFolder_data();
    void summaryNamesTheCommonFolder();
    void columnsFillTheListAndFitTheStatus();
    void summaryShortensALongFolderInTheMiddle();
    void tabLeavesTheList();

private:
    WorkingFolder WorkFolder;
};

void TestMainWindowLayout::initTestCase() {
    QVERIFY(WorkFolder.enter());
    QVERIFY(CreateForms());
    ReplacerForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(ReplacerForm));
}

void TestMainWindowLayout::cleanupTestCase() {
    DestroyForms();
    WorkFolder.leave();
}

void TestMainWindowLayout::listTakesTheExtraSpace() {
    TReplacerForm& form = *ReplacerForm;
    form.resize(TReplacerForm::DefaultSize);
    QTRY_COMPARE(form.size(), TReplacerForm::DefaultSize);
    const QSize list_before = form.StatusView->size();
    const int name_before = form.StatusView->horizontalHeader()->sectionSize(1);
    // The room the other columns leave "File Name" (below its narrowest 450 in a small window).
    const int room_before = form.StatusView->viewport()->width() -
                            form.StatusView->horizontalHeader()->sectionSize(0) -
                            form.StatusView->horizontalHeader()->sectionSize(2);
    QCOMPARE(name_before, std::max(450, room_before));

    form.resize(TReplacerForm::DefaultSize + QSize(400, 300));
    QTRY_COMPARE(form.StatusView->size(), list_before + QSize(400, 300));
    // "File Name" takes every pixel the list gained, beside the other two columns.
    const QHeaderView* header = form.StatusView->horizontalHeader();
    const int others = header->sectionSize(0) + header->sectionSize(2);
    QCOMPARE(header->sectionSize(1), std::max(450, room_before + 400));
    QCOMPARE(header->sectionSize(1) + others, form.StatusView->viewport()->width());
    // The bars keep their height and their places: toolbar on top, strip at the bottom,
    // About... at the right end, the result buttons beside the list.
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, form.width(), 52));
    QCOMPARE(form.Panel2->geometry(), QRect(0, form.height() - 65, form.width(), 65));
    QVERIFY(form.AboutBtn->geometry().right() > form.width() - 60);
    QVERIFY(form.PreviewImageBtn->x() > form.StatusView->geometry().right());
    QVERIFY(form.PreviewImageBtn->y() < form.TodoImageBtn->y());

    form.resize(TReplacerForm::MinimumSize - QSize(100, 100));
    QTRY_COMPARE(form.size(), TReplacerForm::MinimumSize);
}

void TestMainWindowLayout::sizeIsRemembered() {
    ReplacerForm->resize(900, 610);
    QTRY_COMPARE(ReplacerForm->size(), QSize(900, 610));
    ReplacerForm->close();
    TReplacerForm next;
    QCOMPARE(next.size(), QSize(900, 610));
    ReplacerForm->show();
}

void TestMainWindowLayout::checkResultsOverAHundredThousandRows() {
    constexpr int rows = 100000;
    std::vector<std::string> paths;
    for (int row = 0; row < rows; ++row) paths.push_back("/big/file" + std::to_string(row));
    QVERIFY(ReplacerForm->ListPaths(paths));
    for (const std::string& path : paths) ReplacerForm->Session.Results[path];

    // A generous bound: it only catches the freeze of tens of seconds coming back (the
    // 0.5 s target is bench_app_check_results).
    QElapsedTimer clock;
    clock.start();
    ReplacerForm->PreviewImageBtnClick();
    ReplacerForm->StatusView->viewport()->repaint();
    QApplication::processEvents();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + " ms"));

    QVERIFY(ReplacerForm->PopupMenu_A->isVisible());
    QCOMPARE(ReplacerForm->SelectedFiles.size(), size_t(rows));
    QVERIFY(ReplacerForm->Menu_ViewPositions->isEnabled());
    QCOMPARE(ReplacerForm->StatusView->selectionModel()->selection().size(), 1);
    ReplacerForm->PopupMenu_A->hide();
    ReplacerForm->Session.Results.clear();
}

void TestMainWindowLayout::summaryNamesTheCommonFolder_data() {
    QTest::addColumn<QStringList>("written");  // output paths of the files written
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("text");
    QTest::newRow("one folder") << QStringList{"/out/a/x.txt", "/out/a/y.txt"} << 0
                                << "2 files written to /out/a (0 failed)";
    QTest::newRow("a tree") << QStringList{"/out/a/x.txt", "/out/ab/y.txt", "/out/a/c/z"} << 1
                            << "3 files written to /out (1 failed)";
    QTest::newRow("nothing in common but the root") << QStringList{"/a/x", "/b/y"} << 0
                                                    << "2 files written to / (0 failed)";
    QTest::newRow("one file") << QStringList{"/out/x.txt"} << 2 << "1 file written to /out (2 failed)";
    QTest::newRow("none written") << QStringList{} << 2 << "0 files written (2 failed)";
}

void TestMainWindowLayout::summaryNamesTheCommonFolder() {
    QFETCH(QStringList, written);
    QFETCH(int, failed);
    QFETCH(QString, text);
    std::unordered_map<std::string, finish_outcome> outcomes;
    for (const QString& path : written)
        outcomes["/in" + path.toStdString()] = {true, path.toStdString(), {}};
    for (int k = 0; k < failed; ++k)
        outcomes["/in/failed" + std::to_string(k)] = {false, {}, "could not be written"};
    QCOMPARE(FinishSummaryText(SummariseFinish(outcomes)), text);
}

namespace {

int SectionsWidth(const TStatusView& view) {
    const QHeaderView& header = *view.horizontalHeader();
    return header.sectionSize(0) + header.sectionSize(1) + header.sectionSize(2);
}

}  // namespace

// At start-up, after a listing that brings the scroll bar, and after the next listing, the
// three columns fill the list exactly; the status column holds its longest word.
void TestMainWindowLayout::columnsFillTheListAndFitTheStatus() {
    TReplacerForm& form = *ReplacerForm;
    TStatusView& view = *form.StatusView;
    form.resize(TReplacerForm::DefaultSize + QSize(200, 0));
    QTRY_COMPARE(form.size(), TReplacerForm::DefaultSize + QSize(200, 0));
    QVERIFY(form.ListPaths({}));
    QTRY_COMPARE(SectionsWidth(view), view.viewport()->width());

    std::vector<std::string> paths;
    for (int row = 0; row < 500; ++row) paths.push_back("/columns/file" + std::to_string(row));
    QVERIFY(form.ListPaths(paths));
    QTRY_VERIFY(view.verticalScrollBar()->isVisible());
    QTRY_COMPARE(SectionsWidth(view), view.viewport()->width());
    QVERIFY(view.horizontalHeader()->sectionSize(2) >
            view.fontMetrics().horizontalAdvance(QStringLiteral("changed since finish")));
    QVERIFY(form.ListPaths(paths));
    QTRY_COMPARE(SectionsWidth(view), view.viewport()->width());
    QVERIFY(form.ListPaths({}));
}

// A folder too long for the strip gives way in its middle; the counts stay whole.
void TestMainWindowLayout::summaryShortensALongFolderInTheMiddle() {
    const std::string folder = "/out/" + std::string(300, 'd') + "/end";
    std::unordered_map<std::string, finish_outcome> outcomes;
    outcomes["/in/a"] = {true, folder + "/a", {}};
    ShowFinishSummary(*ReplacerForm, outcomes);
    const TSummaryLabel& label = *ReplacerForm->FinishSummary;
    QTRY_VERIFY(label.text().contains(QChar(0x2026)));
    QVERIFY(label.text().startsWith("1 file written to /out/"));
    QVERIFY(label.text().endsWith("/end (0 failed)"));
    QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= label.contentsRect().width());
    QCOMPARE(label.toolTip(), "1 file written to " + QString::fromStdString(folder) + " (0 failed)");
    ReplacerForm->HideFinishSummary();
}

// Tab moves the focus out of the list rather than from cell to cell.
void TestMainWindowLayout::tabLeavesTheList() {
    ReplacerForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ReplacerForm));
    QVERIFY(ReplacerForm->ListPaths({"/tab/a", "/tab/b"}));
    TStatusView* view = ReplacerForm->StatusView;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Tab);
    QVERIFY(!view->hasFocus());
    QVERIFY(ReplacerForm->ListPaths({}));
}

QTEST_MAIN(TestMainWindowLayout)
#include "test_main_window_layout.moc"
