// The wizard driven by the main window: open requests carried out by the window's own
// Open Files and Open Folder, and the answer applied to the settings dialog as global
// settings.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <fstream>
#include <functional>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Run_wizard.h"
#include "Wizard_form.h"
#include "support/working_folder.h"

namespace {

// Which wizard page the user sees: the topmost panel lying in the page area.
int ShownPage() {
    for (int page = 3; page >= 0; --page)
        if (WizardForm->PagePanel(page)->geometry() == TWizardForm::PageArea) return page;
    return -1;
}

// The page is in view and the dialog waits for the user.
std::function<bool()> OnPage(int page) {
    return [page] { return ShownPage() == page && !WizardForm->MoveUnderway(); };
}

// Drives the modal wizard from inside its own event loop: each step waits until it is
// ready, then acts. A run that stalls is closed after a time limit, so a test never hangs.
class WizardScript : public QObject {
public:
    WizardScript() {
        connect(&timer, &QTimer::timeout, this, &WizardScript::Tick);
    }
    WizardScript& Then(std::function<bool()> ready, std::function<void()> act) {
        steps.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    void Start() {
        clock.start();
        timer.start(2);
    }
    bool Finished() const { return steps.empty() && !stalled; }
    bool stalled = false;

private:
    void Tick() {
        if (steps.empty()) return timer.stop();
        if (clock.elapsed() > 10000) {
            stalled = true;
            timer.stop();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
            return;
        }
        if (!steps.front().first()) return;
        // Acting from a timer of its own lets this one keep ticking while the action waits
        // in a nested event loop (a message box).
        QTimer::singleShot(0, this, steps.front().second);
        steps.pop_front();
    }

    std::deque<std::pair<std::function<bool()>, std::function<void()>>> steps;
    QTimer timer;
    QElapsedTimer clock;
};

void ClickNext() { WizardForm->nextbtn->click(); }

}  // namespace

class WizardFlowTest : public QObject {
    Q_OBJECT
    WorkingFolder work;   // working folder (default.gks)
    QTemporaryDir input;  // the files the user picks
    std::vector<std::string> files;

    TReplacerForm& window() { return *ReplacerForm; }
    TJobWindow& settings() { return *JobWindow; }

    // Runs the wizard through `script`; returns once the poller has wound the run up.
    void RunWizard(WizardScript& script) {
        script.Start();
        window().WizardBtnClick();
        QVERIFY2(script.Finished(), "the wizard did not follow the script");
        QTRY_VERIFY(!window().WizardWatching);
    }

    // A run that opens the files, fills pages 1 and 2 through `fill_find` and
    // `fill_operation`, and finishes.
    void FinishedRun(std::function<void()> fill_find, std::function<void()> fill_operation) {
        WizardScript script;
        script.Then([] { return WizardForm->isVisible(); }, [] {
                  WizardForm->wzd_openfile->setChecked(true);
                  ClickNext();
              })
            .Then(OnPage(1), [&] { fill_find(); ClickNext(); })
            .Then(OnPage(2), [&] { fill_operation(); ClickNext(); })
            .Then(OnPage(3), ClickNext);
        RunWizard(script);
        QCOMPARE(WizardForm->isVisible(), false);
    }

    void CheckEveryRowReadyAndGoEnabled() {
        QCOMPARE(window().RowCount(), int(files.size()));
        for (int row = 0; row < window().RowCount(); ++row) QCOMPARE(window().RowStatus(row), "Ready");
        QVERIFY(window().DoBtn->isEnabled());
    }

private slots:
    void initTestCase() {
        QVERIFY(input.isValid());
        QVERIFY(work.enter());
        for (const char* name : {"a.txt", "b.txt"}) {
            const std::string path = input.filePath(name).toStdString();
            std::ofstream(path) << "see http://example.com and 10.0.0.1\n";
            files.push_back(path);
        }
        QVERIFY(CreateForms());
        QVERIFY(WizardForm);
        window().AskForFiles = [this] { return files; };
    }
    void cleanupTestCase() {
        DestroyForms();
        work.leave();
    }
    // Every callback a test may replace is reset: a test's own callback may capture its
    // locals by reference, which are gone once it has ended.
    void init() {
        window().AskForFiles = [this] { return files; };
        window().AskForFolderFilters = [](FolderFilters&) { return true; };
        window().AskForFolder = [this] { return input.path().toStdString(); };
        settings().BrowseForFolder = [] { return QString(); };
        settings().CheckBox1->setChecked(false);
        settings().CheckBox3->setChecked(false);
    }

    void finishingAppliesAnswerAsGlobalSettings_data() {
        QTest::addColumn<bool>("particular");
        QTest::addColumn<int>("operation");  // 0 replace, 1 insert, 2 delete
        QTest::newRow("WWW Address, replace") << true << 0;
        QTest::newRow("text, insert") << false << 1;
        QTest::newRow("text, delete") << false << 2;
    }
    void finishingAppliesAnswerAsGlobalSettings() {
        QFETCH(bool, particular);
        QFETCH(int, operation);
        settings().RadioLine->setChecked(true);  // the wizard's answer is Entire File
        settings().RadioPatternText->setChecked(true);  // and neither a pattern nor a switch
        settings().CheckIgnoreCase->setChecked(true);
        settings().CheckWholeWord->setChecked(true);
        settings().FormatLogic->setCurrentIndex(0);
        settings().LineFormatLogic->setCurrentIndex(0);

        FinishedRun(
            [&] {
                TWizardForm& wizard = *WizardForm;
                (particular ? wizard.wzd_texttype : wizard.wzd_ordinarytext)->setChecked(true);
                wizard.wzd_typefind->setCurrentIndex(1);
                wizard.wzd_textfind->setText("needle");
            },
            [&] {
                TWizardForm& wizard = *WizardForm;
                QRadioButton* choice[] = {wizard.wzd_replace, wizard.wzd_insert, wizard.wzd_delete};
                choice[operation]->setChecked(true);
                wizard.wzd_newtext->setText("new");
                wizard.wzd_inserttext->setText("added");
            });

        if (particular) {
            QVERIFY(settings().RadioTextType->isChecked());
            QCOMPARE(settings().TextType_A->currentIndex(), 1);
        } else {
            QVERIFY(settings().RadioOrdinaryText->isChecked());
            QCOMPARE(settings().String_A->text(), "needle");
        }
        QVERIFY(settings().RadioEntire->isChecked());
        QCOMPARE(settings().FormatLogic->currentIndex(), 2);
        QCOMPARE(settings().LineFormatLogic->currentIndex(), 3);
        if (operation == 0) QCOMPARE(settings().ReplacedText->text(), "new");
        if (operation == 1) {
            QVERIFY(settings().RadioInsert->isChecked());
            QCOMPARE(settings().InsertText->text(), "added");
            QCOMPARE(settings().InsertLogic->currentIndex(), 0);
        }
        if (operation == 2) {
            QVERIFY(settings().RadioDelete->isChecked());
            QCOMPARE(settings().DeleteLogic->currentIndex(), 1);
        }
        CheckEveryRowReadyAndGoEnabled();

        // Every entry, the global one included, holds the answer.
        QCOMPARE(settings().FileSettings.size(), files.size() + 1);
        for (const auto& [path, entry] : settings().FileSettings) {
            QCOMPARE(entry.text_type, particular ? text_type_choice::particular : text_type_choice::ordinary);
            QVERIFY(!entry.ignore_case && !entry.whole_word);
            QCOMPARE(entry.terms[0].text, particular ? "WWW Address" : "needle");
            QCOMPARE(entry.position, position_choice::entire);
            QCOMPARE(entry.operates, choice_from_number<operation_choice>(operation));
            QCOMPARE(entry.file_format, file_format_choice::automatic);
            QCOMPARE(entry.line_format, line_format_choice::automatic);
            if (operation == 1) QCOMPARE(entry.insert_option, insert_choice::before);
            if (operation == 2) QCOMPARE(entry.delete_option, delete_choice::decrease);
        }
    }

    void answerReplacesTermsBAndC() {
        // Terms B and C of an earlier confirmation, in both term chains.
        settings().RadioOrdinaryText->setChecked(true);
        settings().CheckBox1->setChecked(true);
        settings().Logic1->setCurrentIndex(1);  // "Or"
        settings().String_B->setText("second");
        settings().CheckBox2->setChecked(true);
        settings().String_C->setText("third");
        settings().CheckBox3->setChecked(true);
        FinishedRun([] { WizardForm->wzd_ordinarytext->setChecked(true); WizardForm->wzd_textfind->setText("first"); },
                    [] { WizardForm->wzd_delete->setChecked(true); });
        const options& global = settings().FileSettings.at(global_settings_key);
        QCOMPARE(global.terms[0].text, "first");
        QCOMPARE(global.terms[0].next_logic, logic_choice::none);
        QCOMPARE(global.terms[1].text, "");
        QCOMPARE(global.terms[2].text, "");
        for (QCheckBox* next : {settings().CheckBox1, settings().CheckBox2, settings().CheckBox3,
                                settings().CheckBox4})
            QVERIFY(!next->isChecked());
        QVERIFY(settings().String_B->text().isEmpty() && !settings().String_B->isEnabled());
        QVERIFY(settings().String_C->text().isEmpty() && !settings().String_C->isEnabled());
        CheckEveryRowReadyAndGoEnabled();
    }

    void openRequestAnsweredTwoThenOne() {
        std::vector<std::vector<std::string>> answers = {{}, files};
        window().AskForFiles = [&] {
            auto chosen = answers.front();
            answers.erase(answers.begin());
            return chosen;
        };
        int page_after_refusal = -1;
        WizardScript script;
        script.Then([] { return WizardForm->isVisible(); }, ClickNext)
            .Then(OnPage(0), [&] {
                page_after_refusal = WizardForm->CurrentPage();
                ClickNext();
            })
            .Then(OnPage(1), [] { WizardForm->close(); });
        RunWizard(script);
        QCOMPARE(page_after_refusal, 0);
        QVERIFY(answers.empty());
        // Closed without finishing: the files stay listed, nothing is confirmed.
        QCOMPARE(window().FileCount, int(files.size()));
        QVERIFY(!window().DoBtn->isEnabled());
        QCOMPARE(settings().FileSettings.at(global_settings_key), options());
    }

    void openFolderRequestUsesWizardAsBrowserOwner() {
        QWidget* owner_while_asked = nullptr;
        window().AskForFolder = [&] {
            owner_while_asked = window().BrowserOwner;
            return input.path().toStdString();
        };
        WizardScript script;
        script.Then([] { return WizardForm->isVisible(); }, [] {
                  WizardForm->wzd_openfolder->setChecked(true);
                  ClickNext();
              })
            .Then(OnPage(1), [] { WizardForm->close(); });
        RunWizard(script);
        QCOMPARE(owner_while_asked, static_cast<QWidget*>(WizardForm));
        QCOMPARE(window().BrowserOwner, static_cast<QWidget*>(&window()));
        QCOMPARE(window().FileCount, int(files.size()));
    }

    void emptyInputIsReportedInHostMessageDialog() {
        QString message;
        QPoint message_place;
        WizardScript script;
        script.Then([] { return WizardForm->isVisible(); }, ClickNext)
            .Then(OnPage(1), [] {
                WizardForm->wzd_ordinarytext->setChecked(true);
                WizardForm->wzd_textfind->clear();
                ClickNext();  // returns once the message has been closed
            })
            .Then([] { return ExceptDialog->isVisible(); }, [&] {
                message = ExceptDialog->ExceptionStr->text();
                message_place = ExceptDialog->pos();
                ExceptDialog->CloseExceptionBtn->click();
            })
            .Then(OnPage(1), [] { WizardForm->close(); });
        RunWizard(script);
        QCOMPARE(message, "Input is empty");
        QWidget probe;  // where the main window places its message dialog
        window().PlaceAtOffset(&probe, 200, 200);
        QCOMPARE(message_place, probe.pos());
    }

    void closingOnFirstPageChangesNothing() {
        FinishedRun([] { WizardForm->wzd_textfind->setText("kept"); }, [] { WizardForm->wzd_delete->setChecked(true); });
        const auto entries_before = settings().FileSettings;
        const QString find_before = settings().String_A->text();
        WizardScript script;
        script.Then([] { return WizardForm->isVisible(); }, [] { WizardForm->close(); });
        RunWizard(script);
        QCOMPARE(window().WizardStatus.at("CloseMe"), 1);
        QVERIFY(settings().FileSettings == entries_before);
        QCOMPARE(settings().String_A->text(), find_before);
        CheckEveryRowReadyAndGoEnabled();
    }
};

QTEST_MAIN(WizardFlowTest)
#include "test_wizard_flow.moc"
