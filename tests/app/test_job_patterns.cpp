// Pattern terms from the settings dialog to the written file, the message for an invalid
// pattern, and how the pattern choices are kept in default.gks.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <string>
#include <vector>

#include "Customize_folder.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "test_job_window_fixture.h"

namespace {

// Writes the bytes to a file of that name inside the folder and returns its full path as a
// std::string, the form the file prompt below hands back.
std::string write_file(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path.toStdString();
}

// Returns "<missing>" when the file cannot be opened, so a comparison with expected contents fails
// with a readable value rather than an empty array.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestJobPatterns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void patternTermFromDialogThroughGoAndFinish();
    void invalidPatternRefusedAtOk();
    void switchesStoredOnlyWhenOn();

private:
    // Sets the "Find Text" page to a pattern with the switches, the rest to defaults.
    void EnterPattern(const QString& pattern, bool ignore_case, bool whole_word);

    QTemporaryDir work_;
    QString start_folder_;
};

void TestJobPatterns::initTestCase() {
    QVERIFY(work_.isValid());
    start_folder_ = QDir::currentPath();
    // The current folder is changed before the forms are made, so files they write by relative
    // path land in the temporary folder; cleanupTestCase restores the starting folder after the
    // forms are gone.
    QVERIFY(QDir::setCurrent(work_.path()));
    QVERIFY(CreateForms());
    ReplacerForm->show();
}

void TestJobPatterns::cleanupTestCase() {
    DestroyForms();
    QDir::setCurrent(start_folder_);
}

// RefreshEnabling runs last so the enabled state of the controls follows the radio choices set
// here from code before OK checks them.
void TestJobPatterns::EnterPattern(const QString& pattern, bool ignore_case, bool whole_word) {
    JobWindow->RadioPatternText->setChecked(true);
    JobWindow->String_A->setText(pattern);
    JobWindow->CheckIgnoreCase->setChecked(ignore_case);
    JobWindow->CheckWholeWord->setChecked(whole_word);
    JobWindow->RadioEntire->setChecked(true);
    JobWindow->RadioReplace->setChecked(true);
    JobWindow->RefreshEnabling();
}

void TestJobPatterns::patternTermFromDialogThroughGoAndFinish() {
    QTemporaryDir files;
    // Each of the three words ends in "_t". With ignore_case on, the pattern's "_t" also matches
    // the "_T" of "INT8_T". The "\b" ends each match at a word boundary.
    const std::string input = write_file(files, "types.h", "uint32_t a; INT8_T b; xsize_t c;\n");
    // Replaces the file prompt, so the open button lists just this one file.
    ReplacerForm->AskForFiles = [input] { return std::vector<std::string>{input}; };
    ReplacerForm->OpenFileBtnClick();

    ModalAnswerer answerer;
    EnterPattern("(\\w+)_t\\b", true, true);
    JobWindow->ReplacedText->setText("<$1>");
    JobWindow->RunClick();
    QVERIFY(answerer.messages.isEmpty());
    const options& entry = JobWindow->FileSettings[input];
    QCOMPARE(entry.text_type, int8_t(2));
    QVERIFY(entry.ignore_case);
    QVERIFY(entry.whole_word);

    ReplacerForm->DoBtnClick();
    QCOMPARE(ReplacerForm->RowStatus(ReplacerForm->FindRow(input)), QString("OK"));
    // The viewer marks the ranges of the entry, whatever found them.
    const _pack& pack = ReplacerForm->SearchResults.at(input);
    // Traced on "uint32_t a; INT8_T b; xsize_t c;": "uint32_t" spans 0 to 8, "INT8_T" spans 12 to
    // 18 and "xsize_t" spans 22 to 29. Each end is one past the last byte.
    QCOMPARE(pack.begins[0], (std::vector<int32_t>{0, 12, 22}));
    QCOMPARE(pack.ends[0], (std::vector<int32_t>{8, 18, 29}));

    QTemporaryDir out;
    JobWindow->Configuration.value("SaveFolder") = "Customize";
    // The folder value is wrapped in double quotes. The output is written at that folder plus the
    // input's full path, which is where the read below looks for it.
    JobWindow->Configuration.value("CustomizeFolder") = '"' + out.path().toStdString() + '"';
    ReplacerForm->TodoImageBtnClick();
    QCOMPARE(ReplacerForm->RowStatus(ReplacerForm->FindRow(input)), QString("Done"));
    // "$1" is the first capture group, so each match loses its "_t" and is put in angle brackets:
    // "uint32_t" becomes "<uint32>".
    QCOMPARE(read_file(out.path() + QString::fromStdString(input)),
             QByteArray("<uint32> a; <INT8> b; <xsize> c;\n"));
}

void TestJobPatterns::invalidPatternRefusedAtOk() {
    // Copy of the global entry taken first, to show that a refused OK leaves it unchanged.
    const options before = JobWindow->FileSettings[global_settings_key];
    ModalAnswerer answerer;
    EnterPattern("(ab", false, false);
    // The Operate page is made current so the check below shows the refusal moving the dialog to
    // the Find page, where String A sits.
    JobWindow->SetActivePage(JobWindow->OperateSheet);
    JobWindow->RunClick();
    QCOMPARE(answerer.messages,
             QStringList{"Invalid pattern in String A: missing closing parenthesis at offset 3"});
    QCOMPARE(answerer.pages_at_message, QList<QWidget*>{JobWindow->FindSheet});
    QVERIFY(JobWindow->FileSettings[global_settings_key] == before);

    // The same text as ordinary text is fine.
    JobWindow->RadioOrdinaryText->setChecked(true);
    // Read as ordinary text, the same string passes: the count stays at the one earlier message.
    JobWindow->RunClick();
    QCOMPARE(answerer.messages.size(), 1);
}

void TestJobPatterns::switchesStoredOnlyWhenOn() {
    const QString path = QString::fromStdString(JobWindow->Configuration.file_path());
    // Starts from the stored file's choices, so the first save can be compared with the default
    // text.
    JobWindow->LoadClick();
    EnterPattern("x", false, false);
    JobWindow->RadioOrdinaryText->setChecked(true);
    JobWindow->SaveClick();
    // With ordinary text and both switches off, the saved file equals the default text byte for
    // byte, so switches that are off add no lines.
    QCOMPARE(read_file(path), default_settings_text());

    EnterPattern("x", true, true);
    JobWindow->SaveClick();
    QByteArray expected = default_settings_text();
    // Pattern text with both switches on changes the TextType line and adds one line per switch
    // right after it, each ended by CRLF.
    expected.replace("TextType = Ordinary\r\n",
                     "TextType = Pattern\r\nIgnoreCase = Yes\r\nWholeWord = Yes\r\n");
    QCOMPARE(read_file(path), expected);

    // Read back: the dialog starts from the stored choices.
    Configuration stored;
    // A newly made Configuration reads the saved file, so TextType comes back as Pattern.
    QCOMPARE(stored.value("TextType"), std::string("Pattern"));
    // An empty IgnoreCase value is applied as off, while WholeWord and the pattern kind still come
    // from their stored values.
    JobWindow->Configuration.value("IgnoreCase") = "";
    JobWindow->ApplyConfiguration();
    QVERIFY(!JobWindow->CheckIgnoreCase->isChecked());
    QVERIFY(JobWindow->CheckWholeWord->isChecked());
    QVERIFY(JobWindow->RadioPatternText->isChecked());
    // Reloading from the file drops the in-memory change to IgnoreCase.
    JobWindow->LoadClick();
}

QTEST_MAIN(TestJobPatterns)
#include "test_job_patterns.moc"
