// The message dialog: its message, its place beside the main window, its Close button.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "Err_box.h"
#include "Forms.h"
#include "Rp.h"
#include "support/modal_closer.h"
#include "support/working_folder.h"

class TestErrBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void layout();
    void portShowsMessageBesideMainWindow();
    void closeButtonCloses();

private:
    WorkingFolder WorkFolder;
};

void TestErrBox::initTestCase() {
    QVERIFY(WorkFolder.enter());
    QVERIFY(CreateForms());
    ReplacerForm->show();
}

void TestErrBox::cleanupTestCase() {
    DestroyForms();
    WorkFolder.leave();
}

void TestErrBox::layout() {
    QCOMPARE(ExceptDialog->windowTitle(), QString("An Exception Occurred"));
    // The title has room beside the window manager's icon and buttons; the Close button
    // stays centred below the message.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(ExceptDialog->windowTitle());
    QVERIFY2(ExceptDialog->width() >= std::max(232, title + 100), qPrintable(QString::number(ExceptDialog->width())));
    QCOMPARE(ExceptDialog->height(), 141);
    QCOMPARE(ExceptDialog->CloseExceptionBtn->text(), QString("Close"));
    QCOMPARE(ExceptDialog->CloseExceptionBtn->size(), QSize(75, 25));
    QCOMPARE(ExceptDialog->CloseExceptionBtn->y(), 92);
    QVERIFY(qAbs(ExceptDialog->CloseExceptionBtn->geometry().center().x() - ExceptDialog->width() / 2) <= 1);
    QVERIFY(!ExceptDialog->Image1->pixmap().isNull());
    QVERIFY(ExceptDialog->ExceptionStr->font().bold());
}

void TestErrBox::portShowsMessageBesideMainWindow() {
    ReplacerForm->move(70, 60);
    // Shown through the plug-in's view of it, while another modal dialog is open.
    QDialog other;
    other.move(400, 300);
    ExceptDialogPort* port = ExceptDialog;
    QString shownText;
    QTimer::singleShot(0, &other, [&] {
        auto seen = CloseNextModal([&](QDialog*) { shownText = ExceptDialog->ExceptionStr->text(); });
        port->ShowMessage("Input is empty");
        QVERIFY(seen->shown);
        QCOMPARE(seen->pos, ReplacerForm->pos() + QPoint(200, 200));
        other.reject();
    });
    other.exec();
    QCOMPARE(shownText, QString("Input is empty"));
    QVERIFY(!ExceptDialog->isVisible());
    // The message stays until it is overwritten.
    QCOMPARE(ExceptDialog->ExceptionStr->text(), QString("Input is empty"));
}

void TestErrBox::closeButtonCloses() {
    bool closed = false;
    QTimer::singleShot(0, ExceptDialog, [&] {
        QTRY_VERIFY(ExceptDialog->isVisible());
        ExceptDialog->CloseExceptionBtn->click();
        closed = true;
    });
    ExceptDialog->ShowText("Nothing selected");
    QVERIFY(closed);
    QVERIFY(!ExceptDialog->isVisible());
}

QTEST_MAIN(TestErrBox)
#include "test_err_box.moc"
