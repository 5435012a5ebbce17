// The settings file default.gks: its default bytes, the reading rules, broken files and
// the writing of the table's values.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "Config_template.h"
#include "support/unreadable_file.h"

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

// Each test runs in its own temporary folder made current by init, so a Configuration built there
// looks for default.gks in that folder, and every file the test writes or checks lies there; the
// saved text is compared byte for byte with default_bytes.
class TestConfigTemplate : public QObject {
    Q_OBJECT

    QTemporaryDir* folder = nullptr;
    // The current folder from before init; cleanup returns to it before the temporary folder is
    // deleted, so the process never stays in a removed folder.
    QString original_folder;

    // The file Configuration reads and writes, as missing_file_reads_as_the_defaults checks
    // through file_path().
    QString settings_path() const { return folder->filePath("default.gks"); }

    // Truncate drops any earlier content; on a failed open QVERIFY returns from this helper only,
    // but the test is still marked failed.
    void write_settings(const QByteArray& bytes) {
        QFile file(settings_path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Gives an empty array when the file cannot be opened, so a missing or dangling file compares
    // equal to QByteArray() in reading_never_writes.
    QByteArray settings_bytes() const {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // The folder is saved before the switch; a fresh QTemporaryDir means no default.gks exists
    // when a test starts.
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

    // A missing file is not created by reading: the table holds the defaults, and a save
    // writes exactly the default text.
    void missing_file_reads_as_the_defaults() {
        // These two counts pin the default text, so a stray edit to the literal above fails here
        // before any comparison with saved bytes.
        QCOMPARE(default_bytes.size(), 715);
        QCOMPARE(default_bytes.count("\r\n"), 39);

        Configuration settings;
        QVERIFY(!settings.broken());
        QVERIFY(!QFile::exists(settings_path()));
        QCOMPARE(QString::fromStdString(settings.file_path()), settings_path());
        // CustomizeFolder keeps its quotes as part of the value; every other default is a bare
        // word.
        const std::pair<const char*, const char*> defaults[] = {
            {"TextType", "Ordinary"}, {"DefaultLogic", "Or"},     {"Position", "Entire"},
            {"SkipIf", "Nothing"},    {"Operates", "Replace"},    {"InsertOption", "After"},
            {"DeleteOption", "Fill"}, {"FileFormat", "Auto"},     {"LineFormat", "Windows"},
            {"SaveFolder", "Default"}, {"CustomizeFolder", "\".\""},
        };
        for (const auto& [key, value] : defaults) QCOMPARE(settings.value(key), std::string(value));
        settings.save();
        QCOMPARE(settings_bytes(), default_bytes);
    }

    // Reading never writes: a file that cannot be read is left as it is (and said to be
    // unreadable), a link to nothing is not followed to make its target, a missing file
    // stays missing; each reads as the defaults.
    void reading_never_writes_data() {
        // One row per way the file can fail to be read: present but unreadable, a symbolic link
        // whose target is missing, and no file at all.
        QTest::addColumn<QString>("kind");
        QTest::newRow("unreadable file") << "unreadable";
        QTest::newRow("link to nothing") << "dangling";
        QTest::newRow("no file") << "missing";
    }
    void reading_never_writes() {
        QFETCH(QString, kind);
        // Non-default values, so reading them would show as Type and Line instead of the defaults
        // checked below.
        const QByteArray content = "TextType = Type\r\nPosition = Line\r\n";
        const QString target = folder->filePath("elsewhere.gks");
        if (kind == "unreadable") write_settings(content);
        // Makes default.gks a link pointing at elsewhere.gks, which does not exist.
        if (kind == "dangling") QVERIFY(QFile::link(target, settings_path()));
        {
            // The block ends the UnreadableFile and the Configuration before the file is looked at
            // again below.
            std::unique_ptr<UnreadableFile> unreadable;
            if (kind == "unreadable") unreadable = std::make_unique<UnreadableFile>(settings_path());
            Configuration settings;
            QVERIFY(!settings.broken());
            // Only the unreadable row reports an error; a missing file and a dangling link both
            // give 0.
            QCOMPARE(settings.unreadable_error(), kind == "unreadable" ? EACCES : 0);
            QCOMPARE(settings.value("TextType"), std::string("Ordinary"));
            QCOMPARE(settings.value("Position"), std::string("Entire"));
            // The save-folder choice writes only over a file that was read.
            if (kind == "unreadable") settings.save_keys({"SaveFolder"});
        }
        // The unreadable file keeps its bytes even after save_keys; in the other rows nothing is
        // written, so settings_bytes finds no file and returns an empty array.
        QCOMPARE(settings_bytes(), kind == "unreadable" ? content : QByteArray());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(QFileInfo(settings_path()).isSymLink(), kind == "dangling");
    }

    // Values that name none of their key's choices are listed with their lines and read
    // as the default; the empty value stands for the default; free keys take anything.
    void unknown_values_take_the_default_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("unknown_line");  // 0: nothing reported

        QTest::newRow("choice word in the wrong case") << QByteArray("\nTextType = type\n") << "TextType"
                                                       << "Ordinary" << 2;
        QTest::newRow("no such position") << QByteArray("Position = Sideways\n") << "Position" << "Entire" << 1;
        QTest::newRow("logic") << QByteArray("#\n#\nDefaultLogic = Xor\n") << "DefaultLogic" << "Or" << 3;
        QTest::newRow("save folder") << QByteArray("SaveFolder = Home\n") << "SaveFolder" << "Default" << 1;
        // An unknown value of a switch reads as the empty string, which is the switch's default
        // here.
        QTest::newRow("switch") << QByteArray("IgnoreCase = Maybe\n") << "IgnoreCase" << "" << 1;
        QTest::newRow("switch on") << QByteArray("WholeWord = Yes\n") << "WholeWord" << "Yes" << 0;
        QTest::newRow("known word") << QByteArray("LineFormat = Unix\n") << "LineFormat" << "Unix" << 0;
        // An empty value is not reported; it simply reads as the default Nothing.
        QTest::newRow("empty value") << QByteArray("SkipIf =\n") << "SkipIf" << "Nothing" << 0;
        QTest::newRow("free folder text") << QByteArray("CustomizeFolder = anything\n") << "CustomizeFolder"
                                          << "anything" << 0;
        // Keys without a list of choices keep any text as it stands.
        QTest::newRow("key the program does not use") << QByteArray("Colour = Red\n") << "Colour" << "Red" << 0;
    }
    void unknown_values_take_the_default() {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(int, unknown_line);
        write_settings(content);
        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(QString::fromStdString(settings.value(key.toStdString())), expected);
        const auto& unknown = settings.unknown_values();
        QCOMPARE(int(unknown.size()), unknown_line > 0 ? 1 : 0);
        if (unknown_line > 0) {
            QCOMPARE(QString::fromStdString(unknown[0].key), key);
            QCOMPARE(unknown[0].line, unknown_line);
            // The reported value is text taken from the file, so it must occur in the bytes
            // written.
            QVERIFY(content.contains(QByteArray::fromStdString(unknown[0].value)));
        }
        // Listing unknown values must not rewrite the file.
        QCOMPARE(settings_bytes(), content);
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
        QTest::newRow("later value wins")
            << QByteArray("Operates = Insert\r\nOperates = Delete\r\n") << "Operates" << "Delete";
        // "#" starts a comment only at the beginning of a line, as the next row shows with leading
        // blanks; after "=" it is part of the value.
        QTest::newRow("hash after equals is value")
            << QByteArray("CustomizeFolder = More # or less\r\n") << "CustomizeFolder" << "More # or less";
        QTest::newRow("comment line holding a key is a comment")
            << QByteArray("SkipIf = Less\r\n   # SkipIf = More\r\n") << "SkipIf" << "Less";
        // "\rjunk" begins with a carriage return, so the whole line, junk included, is skipped
        // rather than breaking the file.
        QTest::newRow("lines beginning with a line end are skipped")
            << QByteArray("\r\n\n\rjunk\nFileFormat = Text\r\n") << "FileFormat" << "Text";
        QTest::newRow("empty value") << QByteArray("Note =\r\n") << "Note" << "";
        // Only the first "=" splits key from value, so the second stays inside the value.
        QTest::newRow("first equals splits")
            << QByteArray("CustomizeFolder = \"a=b\"\r\n") << "CustomizeFolder" << "\"a=b\"";
        // "K = " is 4 characters and 251 more make 255 before the line end: the longest line
        // accepted; the 256 row in broken_files is one over.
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
        // A line with a key but no "=" stops reading and is named by its number.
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
        // A broken file is left exactly as it was found.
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
        // The fifo has no writer, so the reading must not wait on it.
        if (kind == "fifo") QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        // "#\r\n" is 3 bytes; 65536 / 3 + 1 = 21846 copies make 65538 bytes, two over 64 KiB.
        if (kind == "large") write_settings(QByteArray("#\r\n").repeated(64 * 1024 / 3 + 1));
        Configuration settings;
        QVERIFY(settings.broken());
        // Saving a broken configuration must not replace the link or the fifo, which lstat checks
        // next.
        settings.save();
        // lstat examines the link itself rather than /dev/zero behind it.
        struct stat status {};
        QCOMPARE(::lstat(path.constData(), &status), 0);
        if (kind == "dev-zero") QVERIFY(S_ISLNK(status.st_mode));
        if (kind == "fifo") QVERIFY(S_ISFIFO(status.st_mode));
    }

    void file_of_exactly_64_kib_is_read() {
        QByteArray content = QByteArray("TextType = Type\r\n");
        while (content.size() < 64 * 1024 - 100) content += QByteArray(98, '#') + "\r\n";
        // 65536 - 65517 - 2 = 17 more "#" and a CRLF fill the file to exactly 65536 bytes, the
        // largest size read.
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
        // "CustomizeFolder = " is 18 characters, so a saved length of 255 means a value of 237,
        // and the file line written below is 16 + 237 = 253.
        QTest::addColumn<int>("saved_line_length");  // "CustomizeFolder = " and the value
        QTest::addColumn<bool>("kept");
        QTest::newRow("254") << 254 << true;
        QTest::newRow("255") << 255 << true;
        QTest::newRow("256") << 256 << false;
    }
    void saved_values_read_back_at_the_line_limit() {
        QFETCH(int, saved_line_length);
        QFETCH(bool, kept);
        const std::string value(saved_line_length - std::string("CustomizeFolder = ").size(), 'v');
        // Written without blanks around "=", so the line read is two characters shorter than the
        // line save produces.
        write_settings(QByteArray("CustomizeFolder=") + value.c_str() + "\r\n");
        {
            Configuration settings;
            QVERIFY(!settings.broken());
            QCOMPARE(settings.value("CustomizeFolder"), value);
            // The first Configuration is gone before the second one reads the saved file.
            settings.save();
        }
        Configuration again;
        QVERIFY(!again.broken());
        // At 256 the saved line would exceed 255 characters, so the value falls back to the
        // default "\".\"".
        QCOMPARE(again.value("CustomizeFolder"), kept ? value : std::string("\".\""));
    }

    void reading_stops_at_the_broken_line() {
        write_settings("TextType = Type\r\nnonsense\r\nPosition = Line\r\n");
        Configuration settings;
        QVERIFY(settings.broken());
        QCOMPARE(settings.value("TextType"), std::string("Type"));
        // A key after the broken line is never read at all and gives the empty string, not the
        // default Entire.
        QCOMPARE(settings.value("Position"), std::string());
    }

    // Written by an earlier version, a file may lack a key or hold it empty: it reads as
    // the default and is saved as the default.
    void missing_or_empty_key_reads_and_writes_the_default_data() {
        QTest::addColumn<QByteArray>("replacement");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty") << QByteArray("LineFormat = \r\n");
    }
    void missing_or_empty_key_reads_and_writes_the_default() {
        QFETCH(QByteArray, replacement);
        QByteArray without_line_format = default_bytes;
        // An empty replacement removes the LineFormat line entirely.
        without_line_format.replace("LineFormat = Windows\r\n", replacement);
        write_settings(without_line_format);
        Configuration settings;
        QCOMPARE(settings.value("LineFormat"), std::string("Windows"));
        // A missing or empty key is not listed among unknown values.
        QVERIFY(settings.unknown_values().empty());
        // Reading alone leaves the file without the key.
        QCOMPARE(settings_bytes(), without_line_format);
        settings.save();
        QCOMPARE(settings_bytes(), default_bytes);
    }

    // The save-folder choice writes its keys over the file as it was read: values changed
    // in the table but not saved stay out; Reset empties the switches from the table too.
    void save_keys_writes_only_those_keys() {
        // Line ends are LF only; the saved file below is written with CRLF throughout.
        write_settings("TextType = Type\nWholeWord = Yes\n");
        Configuration settings;
        // value returns a reference, so these assignments change the table; only SaveFolder is
        // among the keys saved below.
        settings.value("IgnoreCase") = "Yes";
        settings.value("Position") = "Line";
        settings.value("SaveFolder") = "Overwrite";
        settings.save_keys({"SaveFolder", "CustomizeFolder"});
        QByteArray expected = default_bytes;
        // The read keys appear in the default layout, with WholeWord placed right after TextType.
        expected.replace("TextType = Ordinary\r\n", "TextType = Type\r\nWholeWord = Yes\r\n");
        expected.replace("SaveFolder = Default", "SaveFolder = Overwrite");
        QCOMPARE(settings_bytes(), expected);

        settings.restore_defaults();
        // Reset empties the switches, whether set in the table (IgnoreCase) or read from the file
        // (WholeWord).
        QCOMPARE(settings.value("IgnoreCase"), std::string());
        QCOMPARE(settings.value("WholeWord"), std::string());
        settings.value("SaveFolder") = "Customize";
        settings.save_keys({"SaveFolder"});
        // After restore_defaults the text save_keys writes over is the default text, so TextType =
        // Type and WholeWord no longer appear.
        QCOMPARE(settings_bytes(), QByteArray(default_bytes).replace("SaveFolder = Default", "SaveFolder = Customize"));
    }

    void save_writes_the_table_and_drops_unknown_keys() {
        write_settings("Unused = 1\nTextType = Type\nCustomizeFolder = \"/tmp/out dir\"\n");
        Configuration settings;
        // A key the program does not use stays in the table after reading, but save leaves it out.
        QCOMPARE(settings.value("Unused"), std::string("1"));
        settings.value("SaveFolder") = "Customize";
        settings.save();
        const QByteArray written = settings_bytes();
        QVERIFY(!written.contains("Unused"));
        QVERIFY(written.contains("\r\nTextType = Type\r\n"));
        QVERIFY(written.contains("\r\nSaveFolder = Customize\r\nCustomizeFolder = \"/tmp/out dir\"\r\n"));
        QVERIFY(written.contains("\r\nPosition = Entire\r\n"));
        // Every line end is CRLF: equal counts of CRLF and of LF mean no bare LF is written.
        QCOMPARE(written.count("\r\n"), 39);
        QCOMPARE(written.count('\n'), 39);
    }

    void write_defaults_leaves_the_table_alone() {
        write_settings("TextType = Type\n");
        Configuration settings;
        // The defaults go to the file, but the table keeps the value read from it.
        settings.write_defaults();
        QCOMPARE(settings_bytes(), default_bytes);
        QCOMPARE(settings.value("TextType"), std::string("Type"));
    }

    void file_stays_in_the_start_up_folder() {
        // Built while the temporary folder is current; the later change of folder does not move
        // where it saves.
        Configuration settings;
        QTemporaryDir elsewhere;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        settings.value("TextType") = "Type";
        settings.save();
        QVERIFY(!QFile::exists(elsewhere.filePath("default.gks")));
        QVERIFY(settings_bytes().contains("TextType = Type\r\n"));
        // folder() reports the folder that was current when the Configuration was built.
        QCOMPARE(QString::fromStdString(settings.folder()), folder->path());
    }

    void unwritable_folder_goes_on_with_defaults() {
        // Nobody, not even root, can create a file in /proc.
        QVERIFY(QDir::setCurrent("/proc"));
        // Reading in a folder where no default.gks exists gives the defaults and not a broken
        // state.
        Configuration settings;
        QVERIFY(!settings.broken());
        QCOMPARE(settings.value("SaveFolder"), std::string("Default"));
        QCOMPARE(settings.value("LineFormat"), std::string("Windows"));
        settings.save();  // silently does nothing
        QVERIFY(!QFile::exists("/proc/default.gks"));
    }
};

// Runs under a QCoreApplication, since no widget is made.
QTEST_GUILESS_MAIN(TestConfigTemplate)
#include "test_config_template.moc"
