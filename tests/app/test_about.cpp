// The About box: its texts, the guide link, and the help file.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "About.h"
#include "Open_url.h"
#include "support/modal_closer.h"
#include "support/working_folder.h"

// Records the addresses the program asks the desktop to open, instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Kept a slot named open, because QDesktopServices::setUrlHandler calls the handler's slot by
    // that name.
    void open(const QUrl& url) { opened.append(url); }
};

// The tests share one start folder and one recorder, both set up once before the first test, so a
// guide file one test leaves in the start folder would change what the next one finds.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void texts();
    void linkOpensTheGuide();
    void helpOpensGuideFromStartFolder();
    void helpFallsBackToInstalledGuide();
    void missingHelpIsReported();
    void guideThatCannotStartIsReported();
    void openerThatFailsIsReportedWhenItEnds_data();
    void openerThatFailsIsReportedWhenItEnds();

private:
    UrlRecorder Recorder;
    std::function<bool(const QUrl&)> DesktopOpener;  // the program's own opener
    WorkingFolder StartFolder;
};

void TestAbout::initTestCase() {
    // File and web addresses passed to QDesktopServices::openUrl now reach the recorder instead of
    // the desktop.
    for (const char* scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(scheme, &Recorder, "open");
    // The program's opener is kept for cleanup and for the last test, which calls it directly;
    // until then every open is recorded and reported as started.
    DesktopOpener = OpenUrl;
    OpenUrl = [this](const QUrl& url) {
        Recorder.open(url);
        return true;
    };
    // Entered before any About box is made, because the box takes its help folder from the working
    // folder when it is built, as texts checks.
    QVERIFY(StartFolder.enter());
}

void TestAbout::cleanupTestCase() {
    for (const char* scheme : {"file", "http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    OpenUrl = DesktopOpener;
    StartFolder.leave();
}

void TestAbout::texts() {
    TAboutForm about;
    QCOMPARE(about.windowTitle(), QString("About Gravelkin"));
    QCOMPARE(about.Label1->text(), QString("The File Modifier"));
    QCOMPARE(about.Label2->text(), QString("Version 1.1.a"));
    QCOMPARE(about.Label3->text(),
             QString("Licence: MIT (Copyright (c) 2026 The Gravelkin developers)"));
    // No web address: the link leads to the guide.
    QVERIFY(!about.Label4->text().contains("http"));
    QVERIFY(about.Label4->text().contains("gk.html"));
    QCOMPARE(about.Help->text(), QString("Help"));
    QCOMPARE(about.OK->text(), QString("OK"));
    QCOMPARE(about.HelpFolder, StartFolder.path());
}

void TestAbout::linkOpensTheGuide() {
    Recorder.opened.clear();
    QTemporaryDir installed;
    QFile guide(installed.filePath("gk.html"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.close();
    TAboutForm about;
    about.InstalledHelpFolder = installed.path();
    // Emitting the signal stands in for clicking the label's link; with no gk.html in the start
    // folder, the installed copy is the one opened.
    emit about.Label4->linkActivated("guide");
    QCOMPARE(Recorder.opened, QList<QUrl>{QUrl::fromLocalFile(guide.fileName())});
}

void TestAbout::helpOpensGuideFromStartFolder() {
    Recorder.opened.clear();
    QFile guide(StartFolder.filePath("gk.html"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.write("<html></html>");
    guide.close();
    TAboutForm about;
    // A later change of the working folder does not move the help file.
    QTemporaryDir elsewhere;
    // The working folder moves after the box is made but before the click, so the guide is only
    // found if the box uses the folder it recorded when built.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // Armed before the click, so an unexpected message box is closed and recorded instead of
    // waiting for a person.
    auto seen = CloseNextModal();
    about.HelpClick();
    QVERIFY(QDir::setCurrent(StartFolder.path()));
    QCOMPARE(Recorder.opened, QList<QUrl>{QUrl::fromLocalFile(guide.fileName())});
    QVERIFY(!seen->shown);
    // Stops the closer's polling so it cannot catch a dialog shown by a later test.
    seen->cancelled = true;
    // Removed so the start folder holds no guide for the tests that follow.
    QVERIFY(guide.remove());
}

void TestAbout::helpFallsBackToInstalledGuide() {
    Recorder.opened.clear();
    QTemporaryDir installed;
    QFile guide(installed.filePath("gk.html"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.close();
    TAboutForm about;
    about.InstalledHelpFolder = installed.path();
    auto seen = CloseNextModal();
    about.HelpClick();
    QCOMPARE(Recorder.opened, QList<QUrl>{QUrl::fromLocalFile(guide.fileName())});
    QVERIFY(!seen->shown);
    seen->cancelled = true;
}

void TestAbout::missingHelpIsReported() {
    Recorder.opened.clear();
    TAboutForm about;
    // Neither this folder, which does not exist, nor the start folder holds gk.html, so the box
    // finds no guide.
    about.InstalledHelpFolder = StartFolder.filePath("not-installed");
    about.move(100, 100);
    auto seen = CloseNextModal();
    about.HelpClick();
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QString("Help file not found."));
    // The message is placed 150 to the right of and 50 below the About box.
    QCOMPARE(seen->pos, about.pos() + QPoint(150, 50));
    QVERIFY(Recorder.opened.isEmpty());
}

void TestAbout::guideThatCannotStartIsReported() {
    QTemporaryDir installed;
    QFile guide(installed.filePath("gk.html"));
    QVERIFY(guide.open(QIODevice::WriteOnly));
    guide.close();
    const auto usual = OpenUrl;
    // An opener that returns false stands for one that could not start any program.
    OpenUrl = [](const QUrl&) { return false; };
    TAboutForm about;
    about.InstalledHelpFolder = installed.path();
    auto seen = CloseNextModal();
    about.HelpClick();
    OpenUrl = usual;
    QVERIFY(seen->shown);
    QVERIFY(seen->text.startsWith("No program could be started to show the guide"));
    QVERIFY(seen->text.contains(guide.fileName()));
}

// The desktop's opener (here a stand-in for xdg-open on the search path) that ends with
// a failure is reported then, naming what it was to open; one that succeeds says nothing.
void TestAbout::openerThatFailsIsReportedWhenItEnds_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("fails") << 4;
    QTest::newRow("succeeds") << 0;
}

void TestAbout::openerThatFailsIsReportedWhenItEnds() {
    QFETCH(int, status);
    QTemporaryDir bin;
    QFile opener(bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nexit %1\n").arg(status).toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    auto seen = CloseNextModal();
    // The call returns true at once; a failure is only reported when the script on the search path
    // ends, which is why the check below retries.
    QVERIFY(DesktopOpener(QUrl::fromLocalFile(StartFolder.path())));
    if (status != 0) {
        QTRY_VERIFY(seen->shown);
        QVERIFY2(seen->text.contains(StartFolder.path() + " could not be opened"), qPrintable(seen->text));
        QVERIFY(seen->text.contains("status 4"));
    } else {
        // Gives the script time to end and any report time to appear before the test checks that
        // none did.
        QTest::qWait(300);
        QVERIFY(!seen->shown);
        seen->cancelled = true;
        QTest::qWait(50);  // the closer sees that and goes before the test ends
    }
    qputenv("PATH", path);
}

// Builds the test program's main, which makes the application object the widgets and timers need.
QTEST_MAIN(TestAbout)
#include "test_about.moc"
