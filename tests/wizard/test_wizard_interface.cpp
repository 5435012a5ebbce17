// The plug-in's exported interface: the status exchange with the host, the answer handed
// over at the end, and the page worker's lifetime.
#include <QtTest>
#include <fstream>

#include "Wizard_driver.h"

namespace {

// Threads of this process, from /proc.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// One whole run of the dialog: open files, term A, the operation, "Finish".
void FinishedRun(const QString& text_to_find, QRadioButton* operation, const QString& new_text) {
    TWizardForm& form = *WizardForm;
    form.wzd_ordinarytext->setChecked(true);
    form.wzd_textfind->setText(text_to_find);
    operation->setChecked(true);
    form.wzd_newtext->setText(operation == form.wzd_replace ? new_text : "");
    form.wzd_inserttext->setText(operation == form.wzd_insert ? new_text : "");
    ShowWizard();
    AdvanceTo(3);
    form.nextbtn->click();
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(StatusValue("CloseMe"), 2);
}

}  // namespace

class WizardInterfaceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    RecordedMessages messages;

private slots:
    void initTestCase() {
        WF_init(host.get());
        WF_SetLogWindow(&messages);
    }
    void cleanup() {
        if (WizardForm) CloseWizard();
    }

    void statusTablesAreCopiedWhole() {
        ShowWizard();
        WizardStatusTable status{{"stale", 7}, {"CloseMe", 5}};
        WF_getstatus(status);
        const WizardStatusTable fresh{{"OpenFile", 0}, {"OpenFolder", 0}, {"CloseMe", 0}};
        QVERIFY(status == fresh);

        WizardStatusTable with_extra = fresh;
        with_extra["Extra"] = 42;
        WF_setstatus(with_extra);
        with_extra["Extra"] = 43;  // the plug-in holds its own copy
        WizardStatusTable copy;
        WF_getstatus(copy);
        QCOMPARE(copy.size(), size_t(4));
        QCOMPARE(copy.at("Extra"), 42);

        // The host's reset of the three keys leaves any other key as it came.
        copy["CloseMe"] = copy["OpenFile"] = copy["OpenFolder"] = 0;
        WF_setstatus(copy);
        QCOMPARE(StatusValue("Extra"), 42);
    }

    void requestRaisedAfterHostReadSurvivesHostWrite() {
        ShowWizard();
        WizardStatusTable host_table;
        WF_getstatus(host_table);  // the host reads: nothing pending
        WizardForm->nextbtn->click();  // the user asks for files before the host writes back
        host_table["OpenFile"] = host_table["OpenFolder"] = host_table["CloseMe"] = 0;
        WF_setstatus(host_table);
        QCOMPARE(StatusValue("OpenFile"), 1);

        // Once the host has seen the request, its write clears it.
        AnswerOpenRequest(1);
        QCOMPARE(StatusValue("OpenFile"), 0);
        QTRY_COMPARE(ShownPage(), 1);
    }

    void closingRaisedAfterHostReadSurvivesHostWrite() {
        ShowWizard();
        WizardStatusTable host_table;
        WF_getstatus(host_table);
        WizardForm->close();
        WF_setstatus(host_table);
        QCOMPARE(StatusValue("CloseMe"), 1);
    }

    void answerOfDeletingRun() {
        FinishedRun("needle", WizardForm->wzd_delete, "");
        options answer;
        answer.position = position_choice::block;
        answer.terms[1].next_logic = logic_choice::and_next;
        WF_final_option(&answer);
        QCOMPARE(answer.text_type, text_type_choice::ordinary);
        QCOMPARE(answer.terms[0].text, "needle");
        QCOMPARE(answer.operates, operation_choice::remove);
        QCOMPARE(answer.position, position_choice::entire);
        QCOMPARE(answer.begin_position, -1);
        QCOMPARE(answer.end_position, -1);
        for (const _string& term : answer.terms) QCOMPARE(term.next_logic, logic_choice::none);
    }

    void secondRunKeepsFieldsItDidNotSet() {
        FinishedRun("first", WizardForm->wzd_replace, "replacement");
        FinishedRun("second", WizardForm->wzd_insert, "insertion");
        options answer;
        WF_final_option(&answer);
        QCOMPARE(answer.terms[0].text, "second");
        QCOMPARE(answer.operates, operation_choice::insert);
        QCOMPARE(answer.insert_text, "insertion");
        QCOMPARE(answer.replace_text, "replacement");
    }

    void freezeReturnsToPageBeingLeft() {
        ShowWizard();
        WizardForm->nextbtn->click();  // page 0 left: the request is pending
        QCOMPARE(WizardForm->CurrentPage(), 1);
        QCOMPARE(WF_Freeze(), 0);
        QCOMPARE(WizardForm->CurrentPage(), 0);
    }

    void setPanelPlacesAndUpdatesButtons() {
        ShowWizard();
        QFrame* panel = WizardForm->Panel3;
        WF_SetPanel(panel, 1);
        QCOMPARE(panel->geometry(), TWizardForm::PageArea);
        WF_SetPanel(panel, 7);
        QCOMPARE(panel->geometry(), TWizardForm::PageArea);
        WF_SetPanel(panel, 0);
        QCOMPARE(panel->x(), WizardForm->width() + 1);
        QVERIFY(!WizardForm->prevbtn->isEnabled());  // still page 0
    }

    void workerEndsWithEachShowing() {
        const int before = ThreadCount();
        for (int showing = 0; showing < 3; ++showing) {
            ShowWizard();
            QCOMPARE(ThreadCount(), before + 1);
            CloseWizard();
            QCOMPARE(ThreadCount(), before);
        }
    }

    // Runs last: destroys the host window, and with it the dialog.
    void destroyingOpenDialogLeavesNoThread() {
        const int before = ThreadCount();
        ShowWizard();
        QCOMPARE(ThreadCount(), before + 1);
        host.reset();
        QCOMPARE(WizardForm, nullptr);
        QCOMPARE(ThreadCount(), before);
        QCOMPARE(StatusValue("CloseMe"), 1);
    }
};

QTEST_MAIN(WizardInterfaceTest)
#include "test_wizard_interface.moc"
