// TWizardForm: the four-page guided dialog. Its pages ask what to open, what to find and
// what to do, and leave the answer in the plug-in's shared state (Wizard_state.h).
//
// A move between pages only updates the page numbers; a worker started by each showing
// acts on the outcome (the page's own check or the host's answer to an open request) and
// hands every window change back to the dialog's thread.
#pragma once

#include <QDialog>
#include <QRect>
#include <functional>
#include <thread>

#include "Wizard_export.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class WIZARD_API TWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget* host_window = nullptr);
    ~TWizardForm() override;

    // Where a shown page's panel lies in the client area.
    static constexpr QRect PageArea{104, 48, 345, 217};

    QLabel* Label1 = nullptr;  // title
    QLabel* Image1 = nullptr;  // picture beside the pages

    QFrame* Panel1 = nullptr;  // page 0 "I Wish..."
    QLabel* Label2 = nullptr;
    QRadioButton* wzd_openfile = nullptr;
    QRadioButton* wzd_openfolder = nullptr;

    QFrame* Panel2 = nullptr;  // page 1 "To Finding...."
    QLabel* Label3 = nullptr;
    QRadioButton* wzd_ordinarytext = nullptr;
    QLineEdit* wzd_textfind = nullptr;
    QRadioButton* wzd_texttype = nullptr;
    QComboBox* wzd_typefind = nullptr;

    QFrame* Panel3 = nullptr;  // page 2 "Then..."
    QLabel* Label4 = nullptr;
    QRadioButton* wzd_replace = nullptr;
    QLineEdit* wzd_newtext = nullptr;
    QRadioButton* wzd_insert = nullptr;
    QLineEdit* wzd_inserttext = nullptr;
    QRadioButton* wzd_delete = nullptr;

    QFrame* Panel4 = nullptr;  // page 3 "Finally..."
    QLabel* Label5 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image3 = nullptr;

    QPushButton* prevbtn = nullptr;
    QPushButton* nextbtn = nullptr;

    // The panel of page 0..3; nullptr for any other number.
    QFrame* PagePanel(int page) const;
    // The panel placement behind WF_SetPanel.
    void SetPanel(QWidget* panel, int mode);

    // The page the dialog is on (4 after "Finish"); while an open request or a check is
    // outstanding it is already the next page although the old one is still shown.
    int CurrentPage() const;
    // True from a click on "Prev" or "Next" until the worker has acted on its outcome.
    bool MoveUnderway() const;

signals:
    // The dialog has written a key of the status table ("OpenFile", "OpenFolder",
    // "CloseMe") for the host to read.
    void StatusRaised();

public:

    void FormShow();
    void FormClose();
    void prevbtnClick();
    void nextbtnClick();
    void wzd_ordinarytextClick();
    void wzd_texttypeClick();
    void wzd_replaceClick();
    void wzd_insertClick();
    void wzd_deleteClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildPages();
    // The check of the page being left by a forward move: the PageResult it decides, or 0
    // when the host decides (page 0 raises an open request).
    int CheckLeftPage(int page);
    // Shows "Input is empty" in the host's message dialog and refuses the move.
    int RefuseEmptyInput();
    void RunWorker(int showing);
    void StopWorker();
    // Runs `action` on the dialog's thread, unless the dialog has been shown again since.
    void Post(int showing, std::function<void()> action);

    std::thread Worker;
    int ShowingNumber = 0;  // counts showings; touched on the dialog's thread only
};
