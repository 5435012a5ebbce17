// Start-up: every window is created, or none after the main window when the settings file
// is broken.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

void TestMainWindowStartup::brokenSettingsFileStopsStartUp() {
    QFile broken("default.gks");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no equals sign here\r\n");
    broken.close();
    QVERIFY(!CreateForms());
    QVERIFY(ReplacerForm);  // the message is placed beside it
    // The message names the file and the line; the file is left as it was.
    QCOMPARE(ConfigurationErrorText(JobWindow->Configuration),
             "configuration file error.\n" + QDir(WorkFolder->path()).filePath("default.gks") +
                 ", line 1");
    QFile kept("default.gks");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("no equals sign here\r\n"));
    QVERIFY(!ExceptDialog);
    QVERIFY(!AboutForm);
}

QTEST_MAIN(TestMainWindowStartup)
#include "test_main_window_startup.moc"
