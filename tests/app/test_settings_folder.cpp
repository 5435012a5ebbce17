// The settings folder of an installed Gravelkin and the one-time move of a settings file
// left in the data folder by an earlier version.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "Settings_folder.h"

// Each test sees the XDG folders pointed into `Home`. `cleanup` restores the variables and the
// working folder and deletes both settings files, so the next test starts clean.
class TestSettingsFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsXdgConfigHome();
    void movesTheEarlierFileOnceAndOnlyInTheSettingsFolder();

private:
    static void Write(const QString& path, const QByteArray& content);
    static QByteArray Read(const QString& path);

    QTemporaryDir Home;
    QString StartFolder;
    QByteArray SavedConfigHome, SavedDataHome;
    QString Settings, Earlier;  // the two default.gks paths
};

void TestSettingsFolder::init() {
    StartFolder = QDir::currentPath();
    // The original values are saved so that `cleanup` can put them back after each test.
    SavedConfigHome = qgetenv("XDG_CONFIG_HOME");
    SavedDataHome = qgetenv("XDG_DATA_HOME");
    // `QFile::encodeName` converts the path to the local 8-bit file-name encoding that environment
    // variables hold.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + "/data"));
    QVERIFY(QDir().mkpath(Home.path() + "/config/gravelkin"));
    QVERIFY(QDir().mkpath(Home.path() + "/data/gravelkin"));
    Settings = Home.path() + "/config/gravelkin/default.gks";
    Earlier = Home.path() + "/data/gravelkin/default.gks";
}

void TestSettingsFolder::cleanup() {
    QDir::setCurrent(StartFolder);
    qputenv("XDG_CONFIG_HOME", SavedConfigHome);
    qputenv("XDG_DATA_HOME", SavedDataHome);
    QFile::remove(Settings);
    QFile::remove(Earlier);
}

void TestSettingsFolder::Write(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray TestSettingsFolder::Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void TestSettingsFolder::followsXdgConfigHome() {
    QCOMPARE(QString::fromStdString(SettingsFolder().string()), Home.path() + "/config/gravelkin");
    // A relative `XDG_CONFIG_HOME` is not used; the folder falls back to ".config/gravelkin" under
    // `HOME`.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    QCOMPARE(QString::fromStdString(SettingsFolder().string()), qEnvironmentVariable("HOME") + "/.config/gravelkin");
}

void TestSettingsFolder::movesTheEarlierFileOnceAndOnlyInTheSettingsFolder() {
    // This stands for the settings file an earlier version left in the data folder.
    Write(Earlier, "TextType = Type\r\n");

    // Started elsewhere: that folder's own settings file is used; nothing moves.
    QVERIFY(QDir::setCurrent(Home.path()));
    MoveEarlierSettingsFile();
    QCOMPARE(Read(Settings), QByteArray("(missing)"));

    // Run from the settings folder itself, the move takes place: the content appears at `Settings`
    // and `Earlier` is gone.
    QVERIFY(QDir::setCurrent(Home.path() + "/config/gravelkin"));
    MoveEarlierSettingsFile();
    QCOMPARE(Read(Settings), QByteArray("TextType = Type\r\n"));
    QVERIFY(!QFile::exists(Earlier));

    // A settings file already there is never replaced.
    Write(Earlier, "TextType = Ordinary\r\n");
    // Now that `Settings` exists, a new earlier file stays where it is, and neither file's content
    // changes.
    MoveEarlierSettingsFile();
    QCOMPARE(Read(Settings), QByteArray("TextType = Type\r\n"));
    QCOMPARE(Read(Earlier), QByteArray("TextType = Ordinary\r\n"));
}

QTEST_MAIN(TestSettingsFolder)
#include "test_settings_folder.moc"
