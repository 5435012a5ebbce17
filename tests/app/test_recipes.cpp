// Recipes in the window: Save Recipe then Open Recipe gives back every setting, and Copy
// as Command gives the command that writes what the window's Finish writes.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <string>
#include <vector>

#include "Forms.h"
#include "Job_command.h"
#include "Job_phase.h"
#include "Job_window.h"
#include "Rp.h"
#include "support/working_folder.h"

// Registering both types lets QTest data columns and QFETCH carry `options` and `SaveFolder`
// values.
Q_DECLARE_METATYPE(options)
Q_DECLARE_METATYPE(SaveFolder)

namespace {

// This is the starting rule that every data row changes: the term "foo" replaced by "bar", text
// file format and Unix line ends. A row that differs from it in one field shows that this field
// survives the round trip.
options base_options() {
    options opts;
    opts.terms[0].text = "foo";
    opts.replace_text = "bar";
    opts.file_format = file_format_choice::text;
    opts.line_format = line_format_choice::unix_lf;
    return opts;
}

// Parent folders are made first, so nested paths such as "sub/own.txt" can be written. The path
// comes back as `std::string`, the form that `Open` and the `FileSettings` keys take.
std::string write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path.toStdString();
}

// An absent file reads as "<missing>", so it never compares equal to an empty file or to a
// snapshot taken while the file existed.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Every test drives the shared `ReplacerForm` and `JobWindow`, which are created once for the
// whole run. Dialogs are replaced by the `AskFor...` hooks, and `cleanup` empties the file list
// after each test.
class TestRecipes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void saveThenOpenGivesBackEverySetting_data();
    void saveThenOpenGivesBackEverySetting();
    void copiedCommandWritesWhatFinishWrites_data();
    void copiedCommandWritesWhatFinishWrites();
    void recipesTheWindowCannotRunAreRefused();

private:
    void Open(const std::vector<std::string>& paths);
    void SetGlobal(const options& opts);
    void WaitForJob(const std::function<void()>& start);

    WorkingFolder work_;
};

// The working folder is entered before the forms are created, and the form is shown so that its
// clicks act on a visible window.
void TestRecipes::initTestCase() {
    QVERIFY(work_.enter());
    QVERIFY(CreateForms());
    ReplacerForm->show();
}

void TestRecipes::cleanupTestCase() {
    DestroyForms();
    work_.leave();
}

// Opening an empty list after each test means the next one does not start with this test's rows.
void TestRecipes::cleanup() { Open({}); }

// The file dialog is replaced by a lambda that returns `paths`. It captures by value because it is
// called from inside `OpenFileBtnClick`, after this frame's arguments could be gone.
void TestRecipes::Open(const std::vector<std::string>& paths) {
    ReplacerForm->AskForFiles = [paths] { return paths; };
    ReplacerForm->OpenFileBtnClick();
}

// What a confirmed global settings dialog leaves: the same settings in every entry.
void TestRecipes::SetGlobal(const options& opts) {
    for (auto& [path, entry] : JobWindow->FileSettings) entry = opts;
    JobWindow->GlobalConfirmed = true;
}

// The spy is attached before `start` runs, so a `StepEnded` emitted during the job is recorded.
// The wait gives up after 60 seconds.
void TestRecipes::WaitForJob(const std::function<void()>& start) {
    QSignalSpy ended(&ReplacerForm->Session, &TJobSession::StepEnded);
    start();
    QVERIFY(ended.wait(60000));
}

// One row per choice and field of the settings dialog.
void TestRecipes::saveThenOpenGivesBackEverySetting_data() {
    QTest::addColumn<options>("rule");
    QTest::addColumn<SaveFolder>("folder");
    // Rows that do not test the save folder share this default-constructed `SaveFolder`.
    const SaveFolder documents;
    // `with` copies `base_options` and applies one lambda to it, so each row differs from the base
    // only in the fields that lambda sets.
    const auto with = [](auto change) {
        options opts = base_options();
        change(opts);
        return opts;
    };
    QTest::newRow("ordinary") << base_options() << documents;
    QTest::newRow("three terms, And then Or") << with([](options& o) {
        // Quotes, a backslash, a tab, non-ASCII letters and a trailing CR LF in the terms test the
        // recipe's string escaping in both directions.
        o.terms[0] = {"a \"quoted\" \\ term", logic_choice::and_next};
        o.terms[1] = {"tab\there", logic_choice::or_next};
        o.terms[2] = {"ünï cödé\r\n", logic_choice::none};
    }) << documents;
    QTest::newRow("kinds, Or") << with([](options& o) {
        o.text_type = text_type_choice::particular;
        o.terms[0] = {"Ip Address", logic_choice::or_next};
        o.terms[1] = {"WWW Address", logic_choice::none};
    }) << documents;
    QTest::newRow("pattern, both switches") << with([](options& o) {
        o.text_type = text_type_choice::pattern;
        o.terms[0].text = "(\\w+)_t\\b";
        o.replace_text = "$1";
        o.ignore_case = true;
        o.whole_word = true;
    }) << documents;
    QTest::newRow("each line, skip more") << with([](options& o) {
        o.position = position_choice::line;
        o.begin_position = 2;
        o.end_position = 9;
        o.skip_if = skip_choice::more;
        o.skip_bytes = 17;
    }) << documents;
    QTest::newRow("each line, skip less") << with([](options& o) {
        o.position = position_choice::line;
        o.begin_position = 0;
        o.end_position = 0;
        o.skip_if = skip_choice::less;
        o.skip_bytes = 5;
    }) << documents;
    QTest::newRow("block") << with([](options& o) {
        o.position = position_choice::block;
        o.block_start = 3;
        o.block_finish = 40;
    }) << documents;
    QTest::newRow("insert before") << with([](options& o) {
        o.operates = operation_choice::insert;
        o.insert_text = "<<";
    }) << documents;
    QTest::newRow("insert after") << with([](options& o) {
        o.operates = operation_choice::insert;
        o.insert_option = insert_choice::after;
        o.insert_text = ">>";
    }) << documents;
    QTest::newRow("delete, fill") << with([](options& o) { o.operates = operation_choice::remove; }) << documents;
    QTest::newRow("delete, decrease") << with([](options& o) {
        o.operates = operation_choice::remove;
        o.delete_option = delete_choice::decrease;
    }) << documents;
    QTest::newRow("binary, Mac lines") << with([](options& o) {
        o.file_format = file_format_choice::binary;
        o.line_format = line_format_choice::mac;
    }) << SaveFolder{save_folder_choice::overwrite, "."};
    QTest::newRow("auto, Windows lines") << with([](options& o) {
        o.file_format = file_format_choice::automatic;
        o.line_format = line_format_choice::windows;
    }) << SaveFolder{save_folder_choice::customize, "/tmp/out with 'quote'"};
    QTest::newRow("auto lines") << with([](options& o) { o.line_format = line_format_choice::automatic; }) << documents;
}

void TestRecipes::saveThenOpenGivesBackEverySetting() {
    QFETCH(options, rule);
    QFETCH(SaveFolder, folder);
    QTemporaryDir files;
    const std::string plain = write_file(files.filePath("plain.txt"), "foo\n");
    // The second file lies in a subfolder and later gets its own rule, so the recipe has to keep
    // both a global rule and a per-file rule.
    const std::string own = write_file(files.filePath("sub/own.txt"), "foo\n");
    const std::string recipe_path = files.filePath("job.toml").toStdString();
    // This snapshot of the settings file is the evidence that neither saving nor opening a recipe
    // writes to it.
    const QByteArray settings_before = read_file(JobWindow->Configuration.file_path().c_str());
    Open({plain, own});
    SetGlobal(rule);
    // A replace text of "own" makes the per-file rule distinguishable from every row's global
    // rule.
    options own_rule = base_options();
    own_rule.replace_text = "own";
    JobWindow->FileSettings[own] = own_rule;
    JobWindow->ChosenFolder = folder;
    ReplacerForm->AskForRecipeToSave = [&] { return recipe_path; };
    ReplacerForm->SaveRecipeClick();
    const QByteArray saved = read_file(QString::fromStdString(recipe_path));

    // Before the recipe is opened, the window is put in a different state (one file, base options,
    // another folder). Every later match can therefore only come from the recipe.
    Open({own});
    SetGlobal(base_options());
    JobWindow->ChosenFolder = SaveFolder{save_folder_choice::customize, "/elsewhere"};
    ReplacerForm->AskForRecipeToOpen = [&] { return recipe_path; };
    ReplacerForm->OpenRecipeClick();
    // Opening the recipe replaces the one-row list with its two files, in the order they were
    // saved.
    QCOMPARE(ReplacerForm->RowCount(), 2);
    QCOMPARE(ReplacerForm->RowPath(0), plain);
    QCOMPARE(ReplacerForm->RowPath(1), own);
    QVERIFY(JobWindow->FileSettings[global_settings_key] == rule);
    QVERIFY(JobWindow->FileSettings[plain] == rule);
    QVERIFY(JobWindow->FileSettings[own] == own_rule);
    QCOMPARE(JobWindow->ChosenFolder.choice, folder.choice);
    // Only a customized folder's path is checked; for the other choices just the choice is
    // compared.
    if (folder.choice == save_folder_choice::customize) QCOMPARE(JobWindow->ChosenFolder.path, folder.path);
    QVERIFY(ReplacerForm->DoBtn->isEnabled());

    // Saving again gives the same bytes; the settings file is never written.
    ReplacerForm->SaveRecipeClick();
    // Saving the same state again must give the same bytes, so the recipe's output cannot depend
    // on anything that varies between saves.
    QCOMPARE(read_file(QString::fromStdString(recipe_path)), saved);
    QCOMPARE(read_file(JobWindow->Configuration.file_path().c_str()), settings_before);
    // The recipe just saved heads the recent-recipes list.
    QCOMPARE(ReplacerForm->RecentRecipes().value(0), QString::fromStdString(recipe_path));

    // The dialog shows what the recipe holds: its OK (for all files) gives the same
    // settings back, and the recipe's save folder stays in force.
    JobWindow->show();
    JobWindow->RunClick();
    QVERIFY(JobWindow->FileSettings[plain] == rule);
    QCOMPARE(JobWindow->ChosenFolder.choice, folder.choice);
    QCOMPARE(read_file(JobWindow->Configuration.file_path().c_str()), settings_before);
}

void TestRecipes::copiedCommandWritesWhatFinishWrites_data() {
    QTest::addColumn<options>("rule");
    // When `own_settings` is true, the second input gets its own replace text, and the copied
    // command is expected to carry `--recipe` exactly then.
    QTest::addColumn<bool>("own_settings");
    const auto with = [](auto change) {
        options opts = base_options();
        change(opts);
        return opts;
    };
    QTest::newRow("literal") << base_options() << false;
    QTest::newRow("pattern with groups, any case, in lines") << with([](options& o) {
        o.text_type = text_type_choice::pattern;
        o.terms[0].text = "(f)(o+)";
        o.replace_text = "$2'$1";
        o.ignore_case = true;
        o.position = position_choice::line;
        o.begin_position = 0;
        o.end_position = 12;
    }) << false;
    QTest::newRow("insert after, in a block") << with([](options& o) {
        o.operates = operation_choice::insert;
        o.insert_option = insert_choice::after;
        // Double quotes and `$HOME` in the insert text pass through `sh` only if the command
        // quotes them, so the written text stays literal.
        o.insert_text = " -- \"x\" $HOME";
        o.position = position_choice::block;
        o.block_start = 0;
        o.block_finish = 30;
    }) << false;
    QTest::newRow("kinds, Or, delete") << with([](options& o) {
        o.text_type = text_type_choice::particular;
        o.terms[0] = {"Ip Address", logic_choice::or_next};
        o.terms[1] = {"Numerical", logic_choice::none};
        o.operates = operation_choice::remove;
        o.delete_option = delete_choice::decrease;
    }) << false;
    QTest::newRow("a file with its own settings: a recipe") << base_options() << true;
}

void TestRecipes::copiedCommandWritesWhatFinishWrites() {
    QFETCH(options, rule);
    QFETCH(bool, own_settings);
    QTemporaryDir files;
    // The folder name "in tree" holds a space, and the second input's name starts with a dash and
    // holds quotes. The command's quoting must keep each path one argument, and not read as an
    // option.
    const QString tree = files.filePath("in tree");
    // Both lines hold "foo" in several spellings, an IP address and a number, so the rows' terms
    // have matches, while c.txt holds none of the literal's "foo".
    const QByteArray text = "foo FOO fooo at 10.0.0.1 and 42\nline two, foo again; a long line that foo\n";
    const std::vector<std::string> inputs = {write_file(tree + "/a.txt", text),
                                             write_file(tree + "/sub/-b 'q'.txt", "x\n" + text),
                                             write_file(tree + "/c.txt", "nothing\n")};
    Open(inputs);
    SetGlobal(rule);
    if (own_settings) {
        options own = rule;
        own.replace_text = "OWN";
        JobWindow->FileSettings[inputs[1]] = own;
    }
    // The search runs first, then finishing writes into `out`. Each step is awaited, so the
    // finished files exist before the command is copied.
    WaitForJob([] { ReplacerForm->DoBtnClick(); });
    const QString out = files.filePath("out");
    QVERIFY(QDir().mkpath(out));
    JobWindow->ChosenFolder = {save_folder_choice::customize, out.toStdString()};
    WaitForJob([] { ReplacerForm->TodoImageBtnClick(); });

    const std::string recipe_path = files.filePath("copied.toml").toStdString();
    ReplacerForm->AskForRecipeToSave = [&] { return recipe_path; };
    // The clipboard is cleared so that leftover text cannot satisfy the checks below.
    QGuiApplication::clipboard()->clear();
    ReplacerForm->CopyAsCommandClick();
    QString command = QGuiApplication::clipboard()->text();
    QVERIFY2(command.startsWith("cd / && gravelkin "), qPrintable(command));
    // `--recipe` appears in the command exactly when one file has settings of its own.
    QCOMPARE(command.contains("--recipe"), own_settings);
    // The same job, shown as a diff instead of written.
    if (own_settings) command += " --diff";
    else command.replace(" -o " + QString::fromStdString(ShellQuoted(out.toStdString())) + " ", " --diff ");
    // If the " -o <quoted out> " text was not found, nothing was replaced and this check fails,
    // instead of the command silently writing files.
    QVERIFY2(command.contains("--diff"), qPrintable(command));

    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folder of `GRAVELKIN_PROGRAM` goes first on `PATH`, so the command's bare program name
    // resolves to that build.
    environment.insert("PATH", QFileInfo(GRAVELKIN_PROGRAM).path() + ":" + environment.value("PATH"));
    shell.setProcessEnvironment(environment);
    // `sh -c` runs the copied text through shell quoting and `cd`, as pasting it into a terminal
    // would.
    shell.start("sh", {"-c", command});
    QVERIFY(shell.waitForFinished(60000));
    const QByteArray diff = shell.readAllStandardOutput();
    QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());

    // The diff's paths run from "/": applied to a copy of the inputs at their full paths
    // below a scratch root, it must give the files Finish wrote, byte for byte.
    QTemporaryDir scratch;
    // Each input is copied below the scratch root at its full path. For example, "/t/in
    // tree/a.txt" becomes "<scratch>/t/in tree/a.txt", which is where the diff's paths will point.
    for (const std::string& input : inputs)
        write_file(scratch.path() + QString::fromStdString(input), read_file(QString::fromStdString(input)));
    QProcess patch;
    patch.setWorkingDirectory(scratch.path());
    // `-p1` drops the leading slash-ended component of each path in the diff, leaving paths
    // relative to the scratch folder. `-s` keeps patch quiet.
    patch.start("patch", {"-s", "-p1"});
    patch.write(diff);
    // Closing the write channel gives patch the end of its input; otherwise it would keep waiting
    // for more diff.
    patch.closeWriteChannel();
    QVERIFY(patch.waitForFinished(60000));
    QVERIFY2(patch.exitCode() == 0, (diff + patch.readAllStandardError()).constData());
    int written = 0;
    // Inputs that Finish did not write are skipped. The count that follows requires exactly two
    // written files: a.txt and the sub-folder file, never c.txt.
    for (const std::string& input : inputs) {
        const QString finished = out + QString::fromStdString(input);
        if (!QFile::exists(finished)) continue;
        ++written;
        QCOMPARE(read_file(scratch.path() + QString::fromStdString(input)), read_file(finished));
    }
    QCOMPARE(written, 2);
    // The diff must leave c.txt, which had nothing to change, untouched.
    QCOMPARE(read_file(scratch.path() + QString::fromStdString(inputs[2])), QByteArray("nothing\n"));
}

// Each case is a recipe the window cannot run. Opening it must fail, and the status line must name
// why. In the second case "where = 1" is the third line, counting from 1.
void TestRecipes::recipesTheWindowCannotRunAreRefused() {
    QTemporaryDir files;
    const QString path = files.filePath("r.toml");
    const struct {
        QByteArray text;
        QString status;
    } cases[] = {
        {"[[rule]]\nfind = [\"a\"]\n[[rule]]\nfind = [\"b\"]\n", "it has 2 rules; the window runs one"},
        {"[[rule]]\nfind = [\"a\"]\nwhere = 1\n", "line 3: unknown field 'where'"},
    };
    for (const auto& each : cases) {
        // Both cases reuse one path, so each write replaces the previous recipe.
        write_file(path, each.text);
        QVERIFY(!ReplacerForm->OpenRecipe(path.toStdString()));
        QVERIFY2(ReplacerForm->PanelStatus->text().contains(each.status), qPrintable(ReplacerForm->PanelStatus->text()));
    }
}

QTEST_MAIN(TestRecipes)
#include "test_recipes.moc"
