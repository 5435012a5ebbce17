// Start-up: every window is created, or none after the main window when the settings file
// is broken.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "About.h"
#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Percent.h"
#include "Rp.h"
#include "Viewer.h"

class TestMainWindowStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsEveryWindow();
    void brokenSettingsFileStopsStartUp_data();
    void brokenSettingsFileStopsStartUp();

private:
    QTemporaryDir* WorkFolder = nullptr;
    QString StartFolder;
};

void TestMainWindowStartup::init() {
    StartFolder = QDir::currentPath();
    WorkFolder = new QTemporaryDir;
    QVERIFY(QDir::setCurrent(WorkFolder->path()));
}

void TestMainWindowStartup::cleanup() {
    DestroyForms();
    QDir::setCurrent(StartFolder);
    delete WorkFolder;
}

void TestMainWindowStartup::createsEveryWindow() {
    QVERIFY(CreateForms());
    QVERIFY(ReplacerForm && JobWindow && ExceptDialog && FileViewer && AboutForm && PercentForm);
    QVERIFY(QFile::exists("default.gks"));
    QCOMPARE(ReplacerForm->BrowserOwner, static_cast<QWidget*>(ReplacerForm));
    QVERIFY(ReplacerForm->SelectedFiles.empty());
    QCOMPARE(AboutForm->HelpFolder, WorkFolder->path());
}

void TestMainWindowStartup::brokenSettingsFileStopsStartUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("line without equals") << "text";
    // Neither may keep the start-up waiting or reading without end.
    QTest::newRow("link to an endless device") << "dev-zero";
    QTest::newRow("fifo") << "fifo";
}

void TestMainWindowStartup::brokenSettingsFileStopsStartUp() {
    QFETCH(QString, kind);
    if (kind == "dev-zero") {
        QVERIFY(QFile::link("/dev/zero", "default.gks"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo("default.gks", 0600), 0);
    } else {
        QFile broken("default.gks");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no equals sign here\r\n");
    }
    QVERIFY(!CreateForms());
    QVERIFY(ReplacerForm);  // the message is placed beside it
    QVERIFY(!ExceptDialog);
    QVERIFY(!AboutForm);
}

QTEST_MAIN(TestMainWindowStartup)
#include "test_main_window_startup.moc"
