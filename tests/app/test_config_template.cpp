// The settings file default.gks: its default bytes, the reading rules, broken files and
// the writing of the table's values.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "Config_template.h"

namespace {

// The default text exactly as the program must write it.
const QByteArray default_bytes =
    "#page 1\r\n"
    "# ordinary / type\r\n"
    "TextType = Ordinary\r\n"
    "\r\n"
    "# and / or\r\n"
    "DefaultLogic = Or\r\n"
    "\r\n"
    "#page 2\r\n"
    "# entire / line / block\r\n"
    "Position = Entire\r\n"
    "\r\n"
    "# nothing / more / less\r\n"
    "# if position = line then SkipIf option is available\r\n"
    "SkipIf = Nothing\r\n"
    "\r\n"
    "#page 3\r\n"
    "# replace / insert / delete\r\n"
    "Operates = Replace\r\n"
    "\r\n"
    "# before / after\r\n"
    "# if operates = insert then InsertOption option is available\r\n"
    "InsertOption = After\r\n"
    "\r\n"
    "# fill / decrease\r\n"
    "# if operates = delete then DeleteOption option is available\r\n"
    "DeleteOption = Fill\r\n"
    "\r\n"
    "#page 4\r\n"
    "# auto / binary / text\r\n"
    "FileFormat = Auto\r\n"
    "\r\n"
    "# mac / unix / windows / auto\r\n"
    "LineFormat = Windows\r\n"
    "\r\n"
    "# save to folder\r\n"
    "# default / overwrite / customize\r\n"
    "SaveFolder = Default\r\n"
    "CustomizeFolder = \".\"\r\n"
    "\r\n";

}  // namespace

class TestConfigTemplate : public QObject {
    Q_OBJECT

    QTemporaryDir* folder = nullptr;
    QString original_folder;

    QString settings_path() const { return folder->filePath("default.gks"); }

    void write_settings(const QByteArray& bytes) {
        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray settings_bytes() const {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() {
        original_folder = QDir::currentPath();
        folder = new QTemporaryDir;
        QVERIFY(folder->isValid());
        QVERIFY(QDir::setCurrent(folder->path()));
    }

    void cleanup() {
        QDir::setCurrent(original_folder);
        delete folder;
        folder = nullptr;
    }

    void missing_file_is_created_with_the_default_text() {
        QCOMPARE(default_bytes.size(), 715);
        QCOMPARE(default_bytes.count("\r\n"), 39);

        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(settings_bytes(), default_bytes);
        QCOMPARE(QString::fromStdString(settings.file_path()), settings_path());
        const std::pair<const char*, const char*> defaults[] = {
            {"TextType", "Ordinary"}, {"DefaultLogic", "Or"},     {"Position", "Entire"},
            {"SkipIf", "Nothing"},    {"Operates", "Replace"},    {"InsertOption", "After"},
            {"DeleteOption", "Fill"}, {"FileFormat", "Auto"},     {"LineFormat", "Windows"},
            {"SaveFolder", "Default"}, {"CustomizeFolder", "\".\""},
        };
        for (const auto& [key, value] : defaults) QCOMPARE(settings.value(key), std::string(value));
    }

    void reading_rules_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("crlf") << QByteArray("TextType = Type\r\nPosition = Line\r\n") << "Position" << "Line";
        QTest::newRow("lf only") << QByteArray("TextType = Type\nPosition = Line\n") << "Position" << "Line";
        QTest::newRow("last line without line end")
            << QByteArray("TextType = Type\r\nPosition = Block") << "Position" << "Block";
        QTest::newRow("blanks and tabs everywhere")
            << QByteArray("   \t TextType \t =   Type  \t \r\n") << "TextType" << "Type";
        QTest::newRow("quoted folder keeps inner blank")
            << QByteArray("CustomizeFolder = \"/home/me/my out\"\r\n") << "CustomizeFolder"
            << "\"/home/me/my out\"";
        QTest::newRow("values are not validated")
            << QByteArray("TextType = type\r\n") << "TextType" << "type";
        QTest::newRow("later value wins")
            << QByteArray("Operates = Insert\r\nOperates = Delete\r\n") << "Operates" << "Delete";
        QTest::newRow("hash after equals is value")
            << QByteArray("SkipIf = More # or less\r\n") << "SkipIf" << "More # or less";
        QTest::newRow("comment line holding a key is a comment")
            << QByteArray("SkipIf = Less\r\n   # SkipIf = More\r\n") << "SkipIf" << "Less";
        QTest::newRow("lines beginning with a line end are skipped")
            << QByteArray("\r\n\n\rjunk\nFileFormat = Text\r\n") << "FileFormat" << "Text";
        QTest::newRow("empty value") << QByteArray("LineFormat =\r\n") << "LineFormat" << "";
        QTest::newRow("first equals splits")
            << QByteArray("CustomizeFolder = \"a=b\"\r\n") << "CustomizeFolder" << "\"a=b\"";
        QTest::newRow("line of exactly 255 characters")
            << QByteArray("K = " + QByteArray(251, 'v') + "\r\n") << "K" << QString(251, 'v');
    }

    void reading_rules() {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        write_settings(content);
        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(QString::fromStdString(settings.value(key.toStdString())), expected);
        // Reading never writes.
        QCOMPARE(settings_bytes(), content);
    }

    void broken_files_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");  // the line named in the start-up message
        QTest::newRow("key without equals") << QByteArray("TextType = Type\r\nPosition\r\n") << 2;
        QTest::newRow("blanks before crlf") << QByteArray("# c\r\n\r\nTextType = Type\r\n  \t\r\n") << 4;
        QTest::newRow("line of 256 characters") << QByteArray("K = " + QByteArray(252, 'v') + "\r\n") << 1;
        QTest::newRow("long line without line end") << QByteArray(1000, 'x') << 1;
    }

    void broken_files() {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        write_settings(content);
        Configuration settings;
        QVERIFY(settings.broken());
        QCOMPARE(settings.broken_line(), line);
        QCOMPARE(settings_bytes(), content);
    }

    void special_or_large_files_are_broken_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << "dev-zero";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("over 64 KiB of comments") << "large";
    }

    // Read without waiting and without reading further than the limit, and never written.
    void special_or_large_files_are_broken() {
        QFETCH(QString, kind);
        const QByteArray path = settings_path().toLocal8Bit();
        if (kind == "dev-zero") QVERIFY(QFile::link("/dev/zero", settings_path()));
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        if (kind == "large") write_settings(QByteArray("#\r\n").repeated(64 * 1024 / 3 + 1));
        Configuration settings;
        QVERIFY(settings.broken());
        settings.save();
        struct stat status {};
        QCOMPARE(::lstat(path.constData(), &status), 0);
        if (kind == "dev-zero") QVERIFY(S_ISLNK(status.st_mode));
        if (kind == "fifo") QVERIFY(S_ISFIFO(status.st_mode));
    }

    void file_of_exactly_64_kib_is_read() {
        QByteArray content = QByteArray("TextType = Type\r\n");
        while (content.size() < 64 * 1024 - 100) content += QByteArray(98, '#') + "\r\n";
        content += QByteArray(64 * 1024 - content.size() - 2, '#') + "\r\n";
        QCOMPARE(content.size(), 64 * 1024);
        write_settings(content);
        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(settings.value("TextType"), std::string("Type"));
    }

    // A value read from a line without blanks around "=" would need two characters more
    // when saved: at the limit it is saved as read, beyond it as the default, and the
    // saved file always reads back.
    void saved_values_read_back_at_the_line_limit_data() {
        QTest::addColumn<int>("saved_line_length");  // "TextType = " and the value
        QTest::addColumn<bool>("kept");
        QTest::newRow("254") << 254 << true;
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }
    void saved_values_read_back_at_the_line_limit() {
        QFETCH(int, saved_line_length);
        QFETCH(bool, kept);
        const std::string value(saved_line_length - std::string("TextType = ").size(), 'v');
        write_settings(QByteArray("TextType=") + value.c_str() + "\r\n");
        {
            Configuration settings;
            QVERIFY(!settings.broken());
            QCOMPARE(settings.value("TextType"), value);
            settings.save();
        }
        Configuration again;
        QVERIFY(!again.broken());
        QCOMPARE(again.value("TextType"), kept ? value : std::string("Ordinary"));
    }

    void reading_stops_at_the_broken_line() {
        write_settings("TextType = Type\r\nnonsense\r\nPosition = Line\r\n");
        Configuration settings;
        QVERIFY(settings.broken());
        QCOMPARE(settings.value("TextType"), std::string("Type"));
        QCOMPARE(settings.value("Position"), std::string());
    }

    void missing_key_reads_empty_and_writes_empty() {
        QByteArray without_line_format = default_bytes;
        without_line_format.replace("LineFormat = Windows\r\n", "");
        write_settings(without_line_format);
        Configuration settings;
        QCOMPARE(settings.value("LineFormat"), std::string());
        settings.save();
        QByteArray expected = default_bytes;
        expected.replace("LineFormat = Windows\r\n", "LineFormat = \r\n");
        QCOMPARE(settings_bytes(), expected);
    }

    void save_writes_the_table_and_drops_unknown_keys() {
        write_settings("Unused = 1\nTextType = Type\nCustomizeFolder = \"/tmp/out dir\"\n");
        Configuration settings;
        QCOMPARE(settings.value("Unused"), std::string("1"));
        settings.value("SaveFolder") = "Customize";
        settings.save();
        const QByteArray written = settings_bytes();
        QVERIFY(!written.contains("Unused"));
        QVERIFY(written.contains("\r\nTextType = Type\r\n"));
        QVERIFY(written.contains("\r\nSaveFolder = Customize\r\nCustomizeFolder = \"/tmp/out dir\"\r\n"));
        QVERIFY(written.contains("\r\nPosition = \r\n"));
        QCOMPARE(written.count("\r\n"), 39);
        QCOMPARE(written.count('\n'), 39);
    }

    void write_defaults_leaves_the_table_alone() {
        write_settings("TextType = Type\n");
        Configuration settings;
        settings.write_defaults();
        QCOMPARE(settings_bytes(), default_bytes);
        QCOMPARE(settings.value("TextType"), std::string("Type"));
    }

    void file_stays_in_the_start_up_folder() {
        Configuration settings;
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        settings.value("TextType") = "Type";
        settings.save();
        QVERIFY(!QFile::exists(elsewhere.filePath("default.gks")));
        QVERIFY(settings_bytes().contains("TextType = Type\r\n"));
        QCOMPARE(QString::fromStdString(settings.folder()), folder->path());
    }

    void unwritable_folder_goes_on_with_defaults() {
        // Nobody, not even root, can create a file in /proc.
        QVERIFY(QDir::setCurrent("/proc"));
        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(settings.value("SaveFolder"), std::string("Default"));
        QCOMPARE(settings.value("LineFormat"), std::string("Windows"));
        settings.save();  // silently does nothing
        QVERIFY(!QFile::exists("/proc/default.gks"));
    }
};

QTEST_GUILESS_MAIN(TestConfigTemplate)
#include "test_config_template.moc"
