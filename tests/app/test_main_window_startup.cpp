// Start-up: every window is created, or none after the main window when the settings file
// is broken; paths given to the program are listed.
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "About.h"
#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Percent.h"
#include "Rp.h"
#include "Viewer.h"
#include "support/dialog_world.h"
#include "support/unreadable_file.h"
#include "support/working_folder.h"

class TestMainWindowStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createsEveryWindow();
    void brokenSettingsFileStopsStartUp_data();
    void brokenSettingsFileStopsStartUp();
    void argumentsAreListedAtStart();
    void settingsFileReadOnlyInPartIsReportedAndLeftAlone_data();
    void settingsFileReadOnlyInPartIsReportedAndLeftAlone();

private:
    std::unique_ptr<WorkingFolder> WorkFolder;
};

void TestMainWindowStartup::init() {
    WorkFolder = std::make_unique<WorkingFolder>();
    QVERIFY(WorkFolder->enter());
}

void TestMainWindowStartup::cleanup() {
    DestroyForms();
    WorkFolder.reset();
}

void TestMainWindowStartup::createsEveryWindow() {
    QVERIFY(CreateForms());
    QVERIFY(ReplacerForm && JobWindow && ExceptDialog && FileViewer && AboutForm && PercentForm);
    QVERIFY(!QFile::exists("default.gks"));  // written only when the user saves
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
    // The message names the file, and the line when the file was read; the file is left
    // as it was (a FIFO or a device is never opened for reading here: it would block).
    const QString message = "configuration file error.\n" + QDir(WorkFolder->path()).filePath("default.gks");
    if (kind != "text") {
        QCOMPARE(ConfigurationErrorText(JobWindow->Configuration), message);
    } else {
        QCOMPARE(ConfigurationErrorText(JobWindow->Configuration), message + ", line 1");
        QFile kept("default.gks");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("no equals sign here\r\n"));
    }
    QVERIFY(!ExceptDialog);
    QVERIFY(!AboutForm);
}

void TestMainWindowStartup::argumentsAreListedAtStart() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, WorkFolder->path());
    QVERIFY(QDir().mkpath("tree/.git") && QDir().mkpath("tree/sub"));
    for (const char* name : {"tree/.git/HEAD", "tree/sub/b.txt", "tree/a.txt", "named.txt"}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    QVERIFY(CreateForms());
    std::string program = "replacer", named = "named.txt", folder = "tree";
    char* argv[] = {program.data(), named.data(), folder.data()};
    ReplacerForm->OpenArgumentsLater(3, argv);
    QCOMPARE(ReplacerForm->RowCount(), 0);  // once the event loop runs
    QTRY_COMPARE(ReplacerForm->RowCount(), 3);
    QCOMPARE(ReplacerForm->RowPath(0), std::string("named.txt"));
    QCOMPARE(ReplacerForm->RowPath(1), std::string("tree/a.txt"));
    QCOMPARE(ReplacerForm->RowPath(2), std::string("tree/sub/b.txt"));
    QVERIFY(ReplacerForm->SearchReplaceBtn->isEnabled());
}

// A settings file that cannot be read, or holds a value that names nothing, starts the
// program with the defaults; the message dialog says so once the window is up, and the
// file keeps its bytes.
void TestMainWindowStartup::settingsFileReadOnlyInPartIsReportedAndLeftAlone_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("message");
    QTest::newRow("unreadable") << QByteArray("SaveFolder = Overwrite\r\n") << true
                                << "could not be read (Permission denied): the default settings are used";
    QTest::newRow("unknown value") << QByteArray("# saved by hand\r\nSaveFolder = Overwrite\r\nOperates = Swap\r\n")
                                   << false << ", line 3: Operates = Swap (the default is kept)";
}

void TestMainWindowStartup::settingsFileReadOnlyInPartIsReportedAndLeftAlone() {
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QFETCH(QString, message);
    {
        QFile file("default.gks");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ModalAnswerer answerer;
    {
        std::unique_ptr<UnreadableFile> locked;
        if (unreadable) locked = std::make_unique<UnreadableFile>(WorkFolder->filePath("default.gks"));
        QVERIFY(CreateForms());
    }
    QCOMPARE(JobWindow->RadioWorkFolder->isChecked(), !unreadable);
    QVERIFY(JobWindow->RadioReplace->isChecked());
    QTRY_COMPARE(answerer.messages.size(), 1);
    QVERIFY2(answerer.messages[0].contains(message), qPrintable(answerer.messages[0]));
    QVERIFY(answerer.messages[0].contains(WorkFolder->filePath("default.gks")));
    QFile kept("default.gks");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
}

QTEST_MAIN(TestMainWindowStartup)
#include "test_main_window_startup.moc"
