// The wizard dialog on its own: captions, page moves and their checks, the close box and
// "Finish", and what carries over from one showing to the next.
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "Wizard_driver.h"

// QTEST_MAIN runs the private slots in order of declaration. initTestCase runs once, and init and
// cleanup run around every other slot. A slot with a "_data" partner runs once per row.
class WizardDialogTest : public QObject {
    Q_OBJECT
    QWidget host;
    // Installed as the wizard's log window in initTestCase, so each message the form raises lands
    // in `shown` instead of a dialog.
    RecordedMessages messages;

    // WizardForm is the single form made by WF_init, and every test drives that same instance.
    TWizardForm& form() { return *WizardForm; }

private slots:
    void initTestCase() {
        // A plain 16x16 pixmap set on the host before WF_init. belongsToHostAndShowsItsIcon
        // expects the form to carry this same icon.
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        host.setWindowIcon(QIcon(icon));
        WF_init(&host);
        WF_SetDir("/home/someone");
        WF_SetLogWindow(&messages);
        QVERIFY(WizardForm);
    }
    // The form keeps its choices between showings (nextShowingStartsOverWithChoicesKept relies on
    // this). So each test first resets them to open files, ordinary text, replace and empty edits,
    // then shows the form on page 0.
    void init() {
        messages.shown.clear();
        form().wzd_openfile->setChecked(true);
        form().wzd_ordinarytext->setChecked(true);
        form().wzd_replace->setChecked(true);
        form().wzd_textfind->clear();
        form().wzd_newtext->clear();
        form().wzd_inserttext->clear();
        ShowWizard();
    }
    // Closes the form if open and waits until it is hidden, so the next init shows a fresh
    // showing.
    void cleanup() { CloseWizard(); }

    void belongsToHostAndShowsItsIcon() {
        QCOMPARE(form().parentWidget(), &host);
        QVERIFY(form().isWindow());
        // Comparing cache keys checks that the form shows the host's own icon, not merely a pixmap
        // with the same pixels.
        QCOMPARE(form().windowIcon().cacheKey(), host.windowIcon().cacheKey());
    }

    void captionsAndItems() {
        const QList<std::pair<QString, QString>> expected = {
            {form().windowTitle(), "Wizard"},
            {form().Label1->text(), "Gravelkin Wizard"},
            {form().Label2->text(), "I Wish..."},
            {form().wzd_openfile->text(), "Open Files"},
            {form().wzd_openfolder->text(), "Open Folder"},
            {form().Label3->text(), "To Finding...."},
            {form().wzd_ordinarytext->text(), "A Text String"},
            {form().wzd_texttype->text(), "Some Particularly"},
            {form().Label4->text(), "Then..."},
            {form().wzd_replace->text(), "New Text To Replace"},
            {form().wzd_insert->text(), "New Text Insert "},
            {form().wzd_delete->text(), "Delete What I Found"},
            {form().Label5->text(), "Finally..."},
            {form().StaticText1->text(), "You may click this button to start"},
            {form().StaticText2->text(), "Then doing something"},
            {form().prevbtn->text(), "Prev"},
            {form().nextbtn->text(), "Next"},
        };
        // QCOMPARE returns from the slot on the first mismatch, so only the first wrong caption is
        // reported.
        for (const auto& [actual, wanted] : expected) QCOMPARE(actual, wanted);

        QComboBox* kinds = form().wzd_typefind;
        QCOMPARE(kinds->count(), 3);
        QCOMPARE(kinds->itemText(0), "Numerical");
        QCOMPARE(kinds->itemText(1), "WWW Address");
        QCOMPARE(kinds->itemText(2), "Ip Address");
        QVERIFY(!kinds->isEditable());

        for (QLabel* picture : {form().Image1, form().Image2, form().Image3}) {
            // The object name identifies which of the three pictures has no pixmap.
            QVERIFY2(!picture->pixmap().isNull(), qPrintable(picture->objectName()));
        }
    }

    void firstPageShownOthersOutOfView() {
        QCOMPARE(form().size(), QSize(470, 355));
        // Only the first page panel sits in the page area; ShownPage finds the visible page by
        // comparing panel geometry with that area.
        QCOMPARE(form().Panel1->geometry(), QRect(104, 48, 345, 217));
        for (QFrame* panel : {form().Panel2, form().Panel3, form().Panel4}) {
            // Hidden panels are parked one pixel past the right edge, so none overlaps the form.
            QCOMPARE(panel->x(), form().width() + 1);
            QVERIFY(!form().rect().intersects(panel->geometry()));
        }
        QVERIFY(!form().prevbtn->isEnabled());
        QCOMPARE(form().nextbtn->text(), "Next");
        QCOMPARE(form().CurrentPage(), 0);
    }

    void radioChoicesEnableTheirEdits() {
        struct Case {
            QRadioButton* chosen;
            QWidget* enabled;
            QList<QWidget*> disabled;
        };
        // Rows run in order, and each click changes state left by the previous one. Delete enables
        // nothing (nullptr) and disables both edits; replace, clicked last, brings its own edit
        // back.
        const QList<Case> cases = {
            {form().wzd_texttype, form().wzd_typefind, {form().wzd_textfind}},
            {form().wzd_ordinarytext, form().wzd_textfind, {form().wzd_typefind}},
            {form().wzd_insert, form().wzd_inserttext, {form().wzd_newtext}},
            {form().wzd_delete, nullptr, {form().wzd_newtext, form().wzd_inserttext}},
            {form().wzd_replace, form().wzd_newtext, {form().wzd_inserttext}},
        };
        for (const Case& c : cases) {
            // A real mouse click, 5 pixels in and halfway down, goes through the button's user
            // path rather than setChecked.
            QTest::mouseClick(c.chosen, Qt::LeftButton, {}, QPoint(5, c.chosen->height() / 2));
            QVERIFY(c.chosen->isChecked());
            if (c.enabled) QVERIFY2(c.enabled->isEnabled(), qPrintable(c.chosen->text()));
            for (QWidget* off : c.disabled) QVERIFY2(!off->isEnabled(), qPrintable(c.chosen->text()));
        }
    }

    void pageZeroRaisesRequestAndWaitsForHost_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("Open Files") << false;
        QTest::newRow("Open Folder") << true;
    }
    void pageZeroRaisesRequestAndWaitsForHost() {
        QFETCH(bool, folder);
        (folder ? form().wzd_openfolder : form().wzd_openfile)->setChecked(true);
        const std::string asked = folder ? "OpenFolder" : "OpenFile";
        const std::string other = folder ? "OpenFile" : "OpenFolder";

        // The click raises the open request and sets CurrentPage to 1 at once, but page 0 stays in
        // view until the host answers.
        form().nextbtn->click();
        QCOMPARE(StatusValue(asked), 1);
        QCOMPARE(StatusValue(other), 0);
        QCOMPARE(form().CurrentPage(), 1);
        // The 20 ms wait gives the form time to move on its own if it wrongly would.
        QTest::qWait(20);  // the request stays pending: page 0 remains in view
        QCOMPARE(ShownPage(), 0);

        // No file listed: back on page 0, and the request can be made again.
        AnswerOpenRequest(2);
        // Answering 2 means no file was listed, so the form falls back to page 0 with no message
        // shown.
        QTRY_VERIFY(!form().MoveUnderway());
        QCOMPARE(form().CurrentPage(), 0);
        QCOMPARE(ShownPage(), 0);
        QVERIFY(!form().prevbtn->isEnabled());
        QVERIFY(messages.shown.empty());

        form().nextbtn->click();
        QCOMPARE(StatusValue(asked), 1);
        // Answering 1 lets the pending move finish onto page 1.
        AnswerOpenRequest(1);
        QTRY_COMPARE(ShownPage(), 1);
        QTRY_VERIFY(form().prevbtn->isEnabled());
        QCOMPARE(form().nextbtn->text(), "Next");
    }

    void pageOneRefusesEmptyTextThenAccepts() {
        AdvanceTo(1);
        // Next with the search text still empty is refused with one message, and the form stays on
        // page 1.
        NextSettled();
        QCOMPARE(messages.shown, std::vector<std::string>{"Input is empty"});
        QCOMPARE(ShownPage(), 1);
        QCOMPARE(form().CurrentPage(), 1);

        // A single blank counts as input, so no second message is added.
        form().wzd_textfind->setText(" ");  // a blank is input
        NextSettled();
        QTRY_COMPARE(ShownPage(), 2);
        QCOMPARE(messages.shown.size(), size_t(1));
        options answer;
        WF_final_option(&answer);
        QCOMPARE(answer.text_type, text_type_choice::ordinary);
        QCOMPARE(answer.terms[0].text, " ");
    }

    void pageOneParticularKind() {
        AdvanceTo(1);
        form().wzd_texttype->setChecked(true);
        // Index 2 is "Ip Address", and the chosen item's text becomes the first search term.
        form().wzd_typefind->setCurrentIndex(2);
        NextSettled();
        QTRY_COMPARE(ShownPage(), 2);
        QVERIFY(messages.shown.empty());
        options answer;
        WF_final_option(&answer);
        QCOMPARE(answer.text_type, text_type_choice::particular);
        QCOMPARE(answer.terms[0].text, "Ip Address");
    }

    void pageTwoChecks_data() {
        QTest::addColumn<int>("operation");  // 0 replace, 1 insert, 2 delete
        QTest::addColumn<bool>("withText");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("replace, empty") << 0 << false << false;
        QTest::newRow("replace, text") << 0 << true << true;
        QTest::newRow("insert, empty") << 1 << false << false;
        QTest::newRow("insert, text") << 1 << true << true;
        QTest::newRow("delete, no text needed") << 2 << false << true;
    }
    void pageTwoChecks() {
        QFETCH(int, operation);
        QFETCH(bool, withText);
        QFETCH(bool, accepted);
        AdvanceTo(2);
        // The array index matches the `operation` column: 0 replace, 1 insert, 2 delete.
        QRadioButton* choice[] = {form().wzd_replace, form().wzd_insert, form().wzd_delete};
        choice[operation]->setChecked(true);
        const QString text = QString("text %1").arg(operation);
        // Replace fills the new-text edit and insert fills the insert edit; delete fills nothing.
        if (withText) (operation == 0 ? form().wzd_newtext : form().wzd_inserttext)->setText(text);

        NextSettled();
        if (accepted) {
            QTRY_COMPARE(ShownPage(), 3);
            QVERIFY(messages.shown.empty());
        } else {
            QCOMPARE(messages.shown, std::vector<std::string>{"Input is empty"});
            QCOMPARE(ShownPage(), 2);
            QCOMPARE(form().CurrentPage(), 2);
        }
        options answer;
        WF_final_option(&answer);
        // The chosen operation is reported even when the move was refused, so it is recorded
        // whether or not the check passes.
        QCOMPARE(answer.operates, choice_from_number<operation_choice>(operation));
        if (accepted && operation == 0) QCOMPARE(QString::fromStdString(answer.replace_text), text);
        if (accepted && operation == 1) QCOMPARE(QString::fromStdString(answer.insert_text), text);
    }

    void buttonLabelsAndBackwardMoves() {
        AdvanceTo(3);
        // QTRY, because the button's label changes only once the move has settled.
        QTRY_COMPARE(form().nextbtn->text(), "Finish");
        QVERIFY(form().prevbtn->isEnabled());

        PrevSettled();
        QTRY_COMPARE(ShownPage(), 2);
        QTRY_COMPARE(form().nextbtn->text(), "Next");
        PrevSettled();
        QTRY_COMPARE(ShownPage(), 1);
        QVERIFY(form().prevbtn->isEnabled());
        PrevSettled();
        QTRY_COMPARE(ShownPage(), 0);
        QTRY_VERIFY(!form().prevbtn->isEnabled());
        QCOMPARE(form().CurrentPage(), 0);
        QVERIFY(messages.shown.empty());  // going back checks nothing
    }

    void quickDoubleClickMovesOnePage() {
        AdvanceTo(1);
        form().wzd_textfind->setText("x");
        form().nextbtn->click();
        // The second click comes before the worker has shown page 2, and it must not carry the
        // form on to page 3.
        form().nextbtn->click();  // before the worker has shown page 2
        QTRY_VERIFY(!form().MoveUnderway());
        QTRY_COMPARE(ShownPage(), 2);
        QCOMPARE(form().CurrentPage(), 2);
        // Waits 20 ms and checks again, so a late second move would still be caught.
        QTest::qWait(20);
        QCOMPARE(ShownPage(), 2);
    }

    void closeBoxOnEveryPage_data() {
        QTest::addColumn<int>("page");
        for (int page = 0; page < 4; ++page) QTest::newRow(qPrintable(QString("page %1").arg(page))) << page;
    }
    void closeBoxOnEveryPage() {
        QFETCH(int, page);
        AdvanceTo(page);
        // close() acts as the close box: CloseMe becomes 1 and the dialog ends rejected, on
        // whatever page it was.
        form().close();
        QTRY_VERIFY(!form().isVisible());
        QCOMPARE(StatusValue("CloseMe"), 1);
        QCOMPARE(form().result(), int(QDialog::Rejected));
    }

    void finishClosesWithTwo() {
        AdvanceTo(3);
        // On page 3 the next button reads "Finish". Clicking it sets CloseMe to 2, accepts the
        // dialog and moves CurrentPage past the last page to 4.
        form().nextbtn->click();
        QTRY_VERIFY(!form().isVisible());
        QCOMPARE(StatusValue("CloseMe"), 2);
        QCOMPARE(form().result(), int(QDialog::Accepted));
        QCOMPARE(form().CurrentPage(), 4);
    }

    void nextShowingStartsOverWithChoicesKept() {
        form().wzd_openfolder->setChecked(true);
        AdvanceTo(1);
        form().wzd_texttype->setChecked(true);
        form().wzd_typefind->setCurrentIndex(1);
        form().wzd_textfind->setText("kept text");
        NextSettled();
        form().wzd_insert->setChecked(true);
        form().wzd_inserttext->setText("inserted");
        NextSettled();
        QTRY_COMPARE(ShownPage(), 3);
        form().nextbtn->click();
        QTRY_VERIFY(!form().isVisible());

        // The second showing resets the page, the buttons and CloseMe, while every choice and text
        // from the first showing stays.
        ShowWizard();
        QCOMPARE(ShownPage(), 0);
        QCOMPARE(form().CurrentPage(), 0);
        QVERIFY(!form().prevbtn->isEnabled());
        QCOMPARE(form().nextbtn->text(), "Next");
        QCOMPARE(StatusValue("CloseMe"), 0);
        QVERIFY(form().wzd_openfolder->isChecked());
        QVERIFY(form().wzd_texttype->isChecked());
        QCOMPARE(form().wzd_typefind->currentIndex(), 1);
        QCOMPARE(form().wzd_textfind->text(), "kept text");
        // The search edit stays disabled because "Some Particularly" is still checked from the
        // first showing.
        QVERIFY(!form().wzd_textfind->isEnabled());
        QVERIFY(form().wzd_insert->isChecked());
        QCOMPARE(form().wzd_inserttext->text(), "inserted");
        QVERIFY(form().wzd_inserttext->isEnabled());
        QVERIFY(!form().wzd_newtext->isEnabled());
    }
};

// QTEST_MAIN supplies main() and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WizardDialogTest)
#include "test_wizard_dialog.moc"
