// Helpers for driving the wizard dialog in tests: a host window, a message dialog that
// records instead of showing, and the host's side of the status exchange.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "Err_box_port.h"
#include "Run_wizard.h"
#include "Wizard_form.h"

class RecordedMessages : public ExceptDialogPort {
public:
    void ShowMessage(const std::string& message) override { shown.push_back(message); }
    std::vector<std::string> shown;
};

// The page the user sees: the topmost panel lying in the page area.
inline int ShownPage() {
    for (int page = 3; page >= 0; --page)
        if (WizardForm->PagePanel(page)->geometry() == TWizardForm::PageArea) return page;
    return -1;
}

inline int StatusValue(const std::string& key) {
    WizardStatusTable status;
    WF_getstatus(status);
    return status.count(key) ? status.at(key) : -1;
}

// Answers an open request as the host does: the result, then the request keys cleared.
inline void AnswerOpenRequest(int result) {
    WF_SetResult(result);
    WizardStatusTable status;
    WF_getstatus(status);
    status["OpenFile"] = 0;
    status["OpenFolder"] = 0;
    WF_setstatus(status);
}

inline void ShowWizard() {
    WizardForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(WizardForm));
}

// "Next" and wait until the worker has acted on the move's outcome.
inline void NextSettled() {
    WizardForm->nextbtn->click();
    QTRY_VERIFY(!WizardForm->MoveUnderway());
}

inline void PrevSettled() {
    WizardForm->prevbtn->click();
    QTRY_VERIFY(!WizardForm->MoveUnderway());
}

// From page 0 of a fresh showing, with valid input, on to `page`.
inline void AdvanceTo(int page) {
    TWizardForm& form = *WizardForm;
    QCOMPARE(ShownPage(), 0);
    if (page == 0) return;
    form.nextbtn->click();
    QTRY_VERIFY(StatusValue("OpenFile") == 1 || StatusValue("OpenFolder") == 1);
    AnswerOpenRequest(1);
    QTRY_COMPARE(ShownPage(), 1);
    QTRY_VERIFY(!form.MoveUnderway());
    if (page == 1) return;
    if (form.wzd_textfind->text().isEmpty()) form.wzd_textfind->setText("needle");
    NextSettled();
    QTRY_COMPARE(ShownPage(), 2);
    if (page == 2) return;
    if (form.wzd_newtext->text().isEmpty()) form.wzd_newtext->setText("pin");
    if (form.wzd_inserttext->text().isEmpty()) form.wzd_inserttext->setText("pin");
    NextSettled();
    QTRY_COMPARE(ShownPage(), 3);
}

inline void CloseWizard() {
    if (WizardForm->isVisible()) WizardForm->close();
    QTRY_VERIFY(!WizardForm->isVisible());
}
