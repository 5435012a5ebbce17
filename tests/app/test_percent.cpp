// The progress dialog: its percentage text, phases and the right-click break.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "Percent.h"

// Tests TPercentForm through its public fields StepsDone, StepsTotal and BreakRequested and its
// static PercentText; each case that shows a form builds its own.
class TestPercent : public QObject {
    Q_OBJECT
private slots:
    void percentText_data();
    void percentText();
    void showingClearsBreakAndShowsProgress();
    void secondPhaseStartsFromZero();
    void rightButtonBreaks_data();
    void rightButtonBreaks();
};

void TestPercent::percentText_data() {
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("a third rounds down") << 1 << 3 << "33 % Completed";
    QTest::newRow("all") << 3 << 3 << "100 % Completed";
    QTest::newRow("none") << 0 << 7 << "0 % Completed";
    // 2000000000 × 100 is far beyond the range of int, so getting 95 (2e11 / 2.1e9 ≈ 95.2, rounded
    // down) shows the percentage is worked out without overflowing.
    QTest::newRow("large counts do not overflow") << 2000000000 << 2100000000 << "95 % Completed";
    // A total of zero must give 0 rather than divide by zero.
    QTest::newRow("no steps") << 0 << 0 << "0 % Completed";
}

void TestPercent::percentText() {
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, text);
    QCOMPARE(TPercentForm::PercentText(done, total), text);
}

void TestPercent::showingClearsBreakAndShowsProgress() {
    TPercentForm form;
    QCOMPARE(form.windowTitle(), QString("Proceeding"));
    QCOMPARE(form.NoticeMsg->text(), QString("right click to break..."));
    // BreakRequested is set before show() to check that showing the form resets it to false.
    form.BreakRequested = true;
    form.StepsTotal = 3;
    form.StepsDone = 1;
    form.show();
    QVERIFY(!form.BreakRequested);
    QCOMPARE(form.PercentNumberText->text(), QString("33 % Completed"));
    // No call follows this change, so the 100 % can only come from the form updating itself while
    // QTRY_COMPARE processes events.
    form.StepsDone = 3;
    // The ticker brings the text up to date by itself while messages are processed.
    QTRY_COMPARE(form.PercentNumberText->text(), QString("100 % Completed"));
    form.hide();
}

void TestPercent::secondPhaseStartsFromZero() {
    TPercentForm form;
    form.StepsTotal = 10;
    form.StepsDone = 10;
    form.show();
    QCOMPARE(form.PercentNumberText->text(), QString("100 % Completed"));
    // The new title marks a second phase; the counts are reset by hand and the text must follow
    // them down to 0, then to 25 for 1 of 4.
    form.setWindowTitle("Marking...(Binary file)");
    form.StepsTotal = 4;
    form.StepsDone = 0;
    QTRY_COMPARE(form.PercentNumberText->text(), QString("0 % Completed"));
    form.StepsDone = 1;
    QTRY_COMPARE(form.PercentNumberText->text(), QString("25 % Completed"));
    form.hide();
}

void TestPercent::rightButtonBreaks_data() {
    QTest::addColumn<bool>("onNotice");
    QTest::addColumn<bool>("press");
    QTest::newRow("press on the notice text") << true << true;
    QTest::newRow("release on the notice text") << true << false;
    QTest::newRow("press on the background") << false << true;
    QTest::newRow("release on the background") << false << false;
}

void TestPercent::rightButtonBreaks() {
    QFETCH(bool, onNotice);
    QFETCH(bool, press);
    TPercentForm form;
    form.show();
    // A click on the notice label and a click on the form's background must both reach the break
    // handling.
    QWidget* target = onNotice ? static_cast<QWidget*>(form.NoticeMsg) : &form;
    // A point near the top-left corner keeps the click inside either target.
    const QPoint point(2, 2);
    auto click = [&](Qt::MouseButton button) {
        if (press) QTest::mousePress(target, button, {}, point);
        else QTest::mouseRelease(target, button, {}, point);
    };
    // The left and middle buttons leave BreakRequested false; only the right button sets it,
    // whether pressed or released.
    click(Qt::LeftButton);
    click(Qt::MiddleButton);
    QVERIFY(!form.BreakRequested);
    click(Qt::RightButton);
    QVERIFY(form.BreakRequested);
    form.hide();
}

QTEST_MAIN(TestPercent)
#include "test_percent.moc"
