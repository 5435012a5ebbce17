// The settings dialog's checks, fill-ins, storing and enabling.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <limits>

#include "support/dialog_world.h"

// Registers options with the meta-type system so it can be a QTest data column, which the
// shown_fields_reach_a_blank_entry rows require.
Q_DECLARE_METATYPE(options)

namespace {

// Setting the index from code does not refresh the byte count's enabling by itself, as
// leaving_positions_fills_block_defaults_and_refreshes_skip_bytes shows, so the change handler is
// called as a user's pick would call it.
void choose_skip(TJobWindow& w, int index) {
    w.SkipAt->setCurrentIndex(index);
    w.SkipAtChange();
}

using Widgets = std::initializer_list<QWidget*>;

// One refused-OK case: what to break after valid input, the page that must be current when the
// message shows, and the exact message expected.
struct CheckCase {
    const char* name;
    std::function<void(TJobWindow&)> setup;
    // Pointer to the TJobWindow member that holds a page. The loop reads it through the live
    // window with ->* once the window exists.
    QWidget* TJobWindow::*page;
    QString message;
};

}  // namespace

class TestJobWindow : public QObject {
    Q_OBJECT

private slots:
    void ok_refuses_bad_input_on_its_page() {
        const std::vector<CheckCase> cases = {
            {"String_A empty", [](TJobWindow& w) { w.String_A->clear(); },
             &TJobWindow::FindSheet, "Input is empty: String A to find"},
            {"String_B empty",
             [](TJobWindow& w) { w.CheckBox1->setChecked(true); w.String_B->clear(); },
             &TJobWindow::FindSheet, "Input is empty: String B to find"},
            {"String_C empty",
             [](TJobWindow& w) {
                 // The later strings are reached only by ticking their boxes. B gets text, so the
                 // first empty chained string is C.
                 w.CheckBox1->setChecked(true);
                 w.String_B->setText("b");
                 w.CheckBox2->setChecked(true);
                 w.String_C->clear();
             },
             &TJobWindow::FindSheet, "Input is empty: String C to find"},
            {"TextType_A unchosen",
             [](TJobWindow& w) { w.RadioTextType->setChecked(true); w.TextType_A->setCurrentIndex(-1); },
             &TJobWindow::FindSheet, "Nothing selected: Particular Text A"},
            {"TextType_B unchosen",
             [](TJobWindow& w) {
                 // Particular kinds count only with RadioTextType chosen. CheckBox3 opens kind B,
                 // whose list is then left with no selection.
                 w.RadioTextType->setChecked(true);
                 w.CheckBox3->setChecked(true);
                 w.TextType_B->setCurrentIndex(-1);
             },
             &TJobWindow::FindSheet, "Nothing selected: Particular Text B"},
            {"TextType_C unchosen",
             [](TJobWindow& w) {
                 w.RadioTextType->setChecked(true);
                 w.CheckBox3->setChecked(true);
                 w.CheckBox4->setChecked(true);
                 w.TextType_C->setCurrentIndex(-1);
             },
             &TJobWindow::FindSheet, "Nothing selected: Particular Text C"},
            {"SkipAt unchosen",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); w.SkipAt->setCurrentIndex(-1); },
             &TJobWindow::PositionSheet, "Nothing selected: Skip If"},
            {"SkipBytes empty",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); choose_skip(w, 1); w.SkipBytes->clear(); },
             &TJobWindow::PositionSheet, "Input is empty: Skip If Bytes"},
            {"BeginPosition with minus",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); w.BeginPosition->setText("-1"); },
             &TJobWindow::PositionSheet, "Input number error: Begin Position"},
            {"BeginPosition with leading blank",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); w.BeginPosition->setText(" 5"); },
             &TJobWindow::PositionSheet, "Input number error: Begin Position"},
            {"EndPosition digits then letter",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); w.EndPosition->setText("12a"); },
             &TJobWindow::PositionSheet, "Input is error: End Position"},
            {"EndPosition near End of Line",
             [](TJobWindow& w) { w.RadioLine->setChecked(true); w.EndPosition->setText("end of line"); },
             &TJobWindow::PositionSheet, "Input is error: End Position"},
            {"SkipBytes not digits",
             [](TJobWindow& w) {
                 w.RadioLine->setChecked(true);
                 // Index 2 is "Less Than". "1x" has a trailing letter, which the byte count
                 // refuses.
                 choose_skip(w, 2);
                 w.SkipBytes->setText("1x");
             },
             &TJobWindow::PositionSheet, "Input number error: Skip If Bytes"},
            {"ReplacedText empty", [](TJobWindow& w) { w.ReplacedText->clear(); },
             &TJobWindow::OperateSheet, "Input is empty: New Text For Replace"},
            {"InsertText empty", [](TJobWindow& w) { w.RadioInsert->setChecked(true); },
             &TJobWindow::OperateSheet, "Input is empty: Insert Text"},
            {"InsertLogic unchosen",
             [](TJobWindow& w) {
                 w.RadioInsert->setChecked(true);
                 w.InsertText->setText("i");
                 w.InsertLogic->setCurrentIndex(-1);
             },
             &TJobWindow::OperateSheet, "Nothing selected: Before Found or After Found"},
            {"DeleteLogic unchosen",
             [](TJobWindow& w) { w.RadioDelete->setChecked(true); w.DeleteLogic->setCurrentIndex(-1); },
             &TJobWindow::OperateSheet, "Nothing selected: Delete Found Text"},
            {"invalid pattern",
             [](TJobWindow& w) {
                 // Pattern text with an unbalanced parenthesis. The Operate page is made current
                 // so the case shows the dialog moving back to the Find page.
                 w.RadioPatternText->setChecked(true);
                 w.String_A->setText("(ab");
                 w.SetActivePage(w.OperateSheet);
             },
             &TJobWindow::FindSheet, "Invalid pattern in String A: missing closing parenthesis at offset 3"},
            {"first failure wins",
             [](TJobWindow& w) {
                 // String A and the replacement text are both empty, with the Misc page current.
                 // Only the Find page's message appears, so checking stops at the first failure.
                 w.String_A->clear();
                 w.ReplacedText->clear();
                 w.SetActivePage(w.MiscSheet);
             },
             &TJobWindow::FindSheet, "Input is empty: String A to find"},
            {"no text kind chosen",
             [](TJobWindow& w) {
                 for (QRadioButton* kind : {w.RadioOrdinaryText, w.RadioTextType, w.RadioPatternText}) {
                     // An auto-exclusive radio button cannot be unchecked with setChecked(false)
                     // while it is the checked one, so exclusivity is lifted around the change and
                     // then restored.
                     kind->setAutoExclusive(false);
                     kind->setChecked(false);
                     kind->setAutoExclusive(true);
                 }
             },
             &TJobWindow::FindSheet, "Nothing selected: Ordinary Text, Particular Text or Pattern"},
            {"Begin Position above End Position",
             [](TJobWindow& w) {
                 // A begin of 9 above an end of 5 is refused. An end of 0 or "End of Line" is
                 // taken as open and passes (see ranges_with_an_open_end_are_accepted).
                 w.RadioLine->setChecked(true);
                 w.BeginPosition->setText("9");
                 w.EndPosition->setText("5");
             },
             &TJobWindow::PositionSheet, "Input is error: Begin Position is above End Position"},
            {"Block Start above Block Finish",
             [](TJobWindow& w) {
                 // Block Start 100 is above Block Finish 10, so the range is refused.
                 w.RadioBlock->setChecked(true);
                 w.BlockStart->setText("100");
                 w.BlockFinish->setText("10");
             },
             &TJobWindow::PositionSheet, "Input is error: Block Start is above Block Finish"},
        };
        // Each case gets a fresh world and answerer, one global entry plus one file entry, and Go
        // turned off. The checks after the refused OK confirm that all of these are kept.
        for (const CheckCase& check : cases) {
            DialogWorld world;
            ModalAnswerer answerer;
            JobWindow->FileSettings = {{global_settings_key, options{}}, {"/data/a.txt", options{}}};
            ReplacerForm->DoBtn->setEnabled(false);
            world.shown_with_valid_input();
            check.setup(*JobWindow);
            // Copy taken after setup, which changes only widgets, so any change to the entries
            // must come from the refused OK.
            const auto before = JobWindow->FileSettings;

            JobWindow->RunClick();

            QVERIFY2(answerer.messages == QStringList{check.message}, check.name);
            // value(0) gives a null pointer when no message was shown, so a missing message fails
            // here as well.
            QVERIFY2(answerer.pages_at_message.value(0) == JobWindow->*check.page, check.name);
            QVERIFY2(JobWindow->PageControl->currentWidget() == JobWindow->*check.page, check.name);
            QVERIFY2(JobWindow->FileSettings == before, check.name);
            QVERIFY2(JobWindow->isVisible(), check.name);
            // The global-confirmed flag is still true after the refused OK.
            QVERIFY2(JobWindow->GlobalConfirmed, check.name);
            QVERIFY2(!ReplacerForm->DoBtn->isEnabled(), check.name);
        }
    }

    void disabled_controls_are_not_checked() {
        DialogWorld world;
        ModalAnswerer answerer;
        world.shown_with_valid_input();
        // Particular text: the empty ordinary strings do not count; Entire: nor do the positions.
        JobWindow->String_A->clear();
        JobWindow->RadioTextType->setChecked(true);
        JobWindow->BeginPosition->setText("x");
        // Neither the cleared String A nor the non-numeric Begin Position is refused, because both
        // controls are disabled.
        JobWindow->RunClick();
        QVERIFY(answerer.messages.isEmpty());
        QVERIFY(!JobWindow->isVisible());
        // With particular text chosen, the first term holds the first kind in the list,
        // "Numerical", not the cleared String A.
        QCOMPARE(JobWindow->FileSettings[global_settings_key].terms[0].text, std::string("Numerical"));
    }

    void ok_fills_in_empty_optional_fields() {
        DialogWorld world;
        ModalAnswerer answerer;
        world.shown_with_valid_input();
        JobWindow->RadioLine->setChecked(true);
        // Line mode with its optional positions empty: OK fills them in instead of refusing.
        JobWindow->RunClick();
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(JobWindow->BeginPosition->text(), QString("0"));
        // "End of Line" is shown in the field, but the entry stores 0 for it, as the next lines
        // check.
        QCOMPARE(JobWindow->EndPosition->text(), QString("End of Line"));
        const options& line = JobWindow->FileSettings[global_settings_key];
        QCOMPARE(line.position, position_choice::line);
        QCOMPARE(line.begin_position, 0);
        QCOMPARE(line.end_position, 0);

        // Shown again, the stored entry reads "0" and "0".
        JobWindow->show();
        QCOMPARE(JobWindow->BeginPosition->text(), QString("0"));
        // The stored end is 0, so when the entry is loaded again the field shows the digit rather
        // than the caption.
        QCOMPARE(JobWindow->EndPosition->text(), QString("0"));

        JobWindow->RadioBlock->setChecked(true);
        JobWindow->RunClick();
        QCOMPARE(JobWindow->BlockStart->text(), QString("0"));
        // Block mode works the same way: "End of File" is shown while the entry stores 0.
        QCOMPARE(JobWindow->BlockFinish->text(), QString("End of File"));
        const options& block = JobWindow->FileSettings[global_settings_key];
        QCOMPARE(block.position, position_choice::block);
        QCOMPARE(block.block_start, file_offset{0});
        QCOMPARE(block.block_finish, file_offset{0});
    }

    void numbers_are_read_from_leading_digits_data() {
        // Each row gives the text typed into both block fields and the offset the entry must store
        // for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<file_offset>("stored");
        // Largest file_offset. Rows whose digits go beyond it store this value.
        constexpr file_offset largest = std::numeric_limits<file_offset>::max();
        // Text with no leading digits reads as 0.
        QTest::newRow("letters only") << "abc" << file_offset{0};
        // Reading stops at the first non-digit, so "12ab" gives 12.
        QTest::newRow("digits then letters") << "12ab" << file_offset{12};
        // The minus sign is not a digit, so "-5" reads as 0.
        QTest::newRow("minus") << "-5" << file_offset{0};
        QTest::newRow("largest 32-bit") << "2147483647" << file_offset{2147483647};
        // One past the largest 32-bit signed value is kept exactly.
        QTest::newRow("above 32 bits") << "2147483648" << file_offset{2147483648};
        QTest::newRow("5 GiB") << "5368709120" << file_offset{5368709120};
        QTest::newRow("largest offset") << "9223372036854775807" << largest;
        // One past the largest value is capped at the largest, and so is the 23-digit row below.
        QTest::newRow("one past the largest") << "9223372036854775808" << largest;
        QTest::newRow("far too large") << "99999999999999999999999" << largest;
    }

    void numbers_are_read_from_leading_digits() {
        QFETCH(QString, text);
        QFETCH(file_offset, stored);
        DialogWorld world;
        world.shown_with_valid_input();
        JobWindow->RadioBlock->setChecked(true);
        // Start and finish get the same text, so no row can be refused for a start above its
        // finish.
        JobWindow->BlockStart->setText(text);
        JobWindow->BlockFinish->setText(text);
        JobWindow->RunClick();
        // The dialog closing shows that OK accepted the text.
        QVERIFY(!JobWindow->isVisible());
        QCOMPARE(JobWindow->FileSettings[global_settings_key].block_start, stored);
        QCOMPARE(JobWindow->FileSettings[global_settings_key].block_finish, stored);
    }

    void line_positions_above_32_bits_are_kept() {
        DialogWorld world;
        world.shown_with_valid_input();
        JobWindow->RadioLine->setChecked(true);
        // Index 1, "More Than", is stored as skip_choice::more.
        choose_skip(*JobWindow, 1);
        // 4294967296 is 2 to the 32nd, one past the largest unsigned 32-bit value; it is stored
        // exactly.
        JobWindow->BeginPosition->setText("4294967296");
        JobWindow->EndPosition->setText("99999999999");
        JobWindow->SkipBytes->setText("2147483648");
        JobWindow->RunClick();
        const options& stored = JobWindow->FileSettings[global_settings_key];
        QCOMPARE(stored.begin_position, file_offset{4294967296});
        QCOMPARE(stored.end_position, file_offset{99999999999});
        QCOMPARE(stored.skip_bytes, file_offset{2147483648});
        QCOMPARE(stored.skip_if, skip_choice::more);
    }

    // Every page can be visited before anything is filled in; OK checks every page and
    // goes to the first one in error.
    void pages_are_visited_freely_and_ok_checks_them() {
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown();
        QTabBar* tabs = w.PageControl->tabBar();
        // Clicks the centre of the page's tab with the mouse, the way a user switches pages,
        // rather than setting the page from code.
        auto click_tab = [&](QWidget* page) {
            const int index = w.PageControl->indexOf(page);
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        };

        QVERIFY(w.String_A->text().isEmpty());
        w.RadioLine->setChecked(true);
        // The Misc page comes up twice in the list, so leaving it and returning to it is covered
        // too.
        for (QWidget* page : {w.PositionSheet, w.OperateSheet, w.MiscSheet, w.FindSheet, w.MiscSheet}) {
            click_tab(page);
            QCOMPARE(w.PageControl->currentWidget(), page);
        }
        QVERIFY(answerer.messages.isEmpty());
        // Leaving the positions page filled in its empty defaults on the way.
        QCOMPARE(w.BeginPosition->text(), QString("0"));
        QCOMPARE(w.EndPosition->text(), QString("End of Line"));

        // OK checks the pages in order: the Find page fails first. After that is fixed, the
        // Operate page fails. The positions were already filled in and need nothing.
        w.Run->click();
        QCOMPARE(answerer.messages, QStringList{"Input is empty: String A to find"});
        QCOMPARE(w.PageControl->currentWidget(), w.FindSheet);
        w.String_A->setText("a");
        w.Run->click();
        QCOMPARE(answerer.messages.last(), QString("Input is empty: New Text For Replace"));
        QCOMPARE(w.PageControl->currentWidget(), w.OperateSheet);
        QVERIFY(w.isVisible());
        w.ReplacedText->setText("r");
        w.Run->click();
        QVERIFY(!w.isVisible());
        // The two refusals are the only messages; the third OK, which closes the dialog, adds
        // none.
        QCOMPARE(answerer.messages.size(), 2);
    }

    // A new listing after OK: the dialog shown again keeps the new text, and OK takes it
    // at once.
    void new_listing_keeps_the_new_text() {
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown_with_valid_input();
        w.Run->click();
        QVERIFY(!w.isVisible());
        // Listing files with the open button clears the global-confirmed flag.
        ReplacerForm->AskForFiles = [] { return std::vector<std::string>{"/listed/again.txt"}; };
        ReplacerForm->OpenFileBtnClick();
        QVERIFY(!w.GlobalConfirmed);
        world.shown();
        // The texts accepted by the first OK are still in the fields when the dialog is shown
        // again.
        QCOMPARE(w.ReplacedText->text(), QString("r"));
        QCOMPARE(w.String_A->text(), QString("a"));
        w.Run->click();
        QVERIFY(!w.isVisible());
        QVERIFY(answerer.messages.isEmpty());
    }

    void leaving_positions_fills_block_defaults_and_refreshes_skip_bytes() {
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown_with_valid_input();
        w.RadioBlock->setChecked(true);
        // The page is left through the tab widget after SetActivePage, and leaving fills the empty
        // block fields with "0" and "End of File".
        w.SetActivePage(w.PositionSheet);
        w.PageControl->setCurrentWidget(w.OperateSheet);
        QCOMPARE(w.PageControl->currentWidget(), w.OperateSheet);
        QCOMPARE(w.BlockStart->text(), QString("0"));
        QCOMPARE(w.BlockFinish->text(), QString("End of File"));

        // "Do Nothing" chosen from code leaves "Bytes" enabled until the page is left.
        w.RadioLine->setChecked(true);
        choose_skip(w, 1);
        w.SkipBytes->clear();
        // Set from code without the change handler, "Do Nothing" leaves Bytes enabled for now.
        w.SkipAt->setCurrentIndex(0);
        QVERIFY(w.SkipBytes->isEnabled());
        w.SetActivePage(w.PositionSheet);
        w.BeginPosition->setText("1");
        w.EndPosition->setText("2");
        // Leaving the page refreshes the enabling from the current choice, so Bytes and its
        // caption are turned off without any message.
        w.PageControl->setCurrentWidget(w.MiscSheet);
        QCOMPARE(w.PageControl->currentWidget(), w.MiscSheet);
        QVERIFY(!w.SkipBytes->isEnabled());
        QVERIFY(!w.Label2->isEnabled());
        QVERIFY(answerer.messages.isEmpty());
    }

    void skip_at_choice_enables_the_byte_count() {
        DialogWorld world;
        TJobWindow& w = world.shown();
        w.RadioLine->setChecked(true);
        // Index 0, "Do Nothing", disables Bytes and its caption; index 1, "More Than", enables
        // both.
        choose_skip(w, 0);
        QVERIFY(!w.SkipBytes->isEnabled());
        QVERIFY(!w.Label2->isEnabled());
        choose_skip(w, 1);
        QVERIFY(w.SkipBytes->isEnabled());
        QVERIFY(w.Label2->isEnabled());
        // Not in Line mode the list is disabled and its choice changes nothing.
        w.RadioEntire->setChecked(true);
        // Entire disables the list; a choice made there anyway leaves Bytes disabled.
        choose_skip(w, 2);
        QVERIFY(!w.SkipBytes->isEnabled());
    }

    void chains_are_stored_with_their_links() {
        DialogWorld world;
        TJobWindow& w = world.shown_with_valid_input();
        w.CheckBox1->setChecked(true);
        // Index 1 stores or_next and index 0 stores and_next, as the particular chain below also
        // shows.
        w.Logic1->setCurrentIndex(1);
        w.String_B->setText("b");
        // C's box is not ticked, so the typed text is dropped and the third term is stored empty
        // with no link.
        w.String_C->setText("left over");
        w.RunClick();
        const options& ordinary = w.FileSettings[global_settings_key];
        QCOMPARE(ordinary.text_type, text_type_choice::ordinary);
        QCOMPARE(ordinary.terms[0], (_string{"a", logic_choice::or_next}));
        // B is the last term in use, so its link is none even though Logic2 is never touched.
        QCOMPARE(ordinary.terms[1], (_string{"b", logic_choice::none}));
        QCOMPARE(ordinary.terms[2], (_string{"", logic_choice::none}));

        w.show();
        w.RadioTextType->setChecked(true);
        // The TextType lists give "Numerical" for index 0, "WWW Address" for 1 and "Ip Address"
        // for 2.
        w.TextType_A->setCurrentIndex(1);
        w.CheckBox3->setChecked(true);
        w.Logic3->setCurrentIndex(0);
        w.TextType_B->setCurrentIndex(2);
        w.CheckBox4->setChecked(true);
        w.Logic4->setCurrentIndex(1);
        w.TextType_C->setCurrentIndex(0);
        w.RunClick();
        const options& particular = w.FileSettings[global_settings_key];
        QCOMPARE(particular.text_type, text_type_choice::particular);
        QCOMPARE(particular.terms[0], (_string{"WWW Address", logic_choice::and_next}));
        QCOMPARE(particular.terms[1], (_string{"Ip Address", logic_choice::or_next}));
        QCOMPARE(particular.terms[2], (_string{"Numerical", logic_choice::none}));
    }

    void global_ok_writes_every_entry_per_file_ok_one() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        QVERIFY(ReplacerForm->ListPaths({"/data/a.txt", "/data/b.txt"}));
        ReplacerForm->SetRowStatusAt(0, "OK");
        ReplacerForm->SetRowStatusAt(1, "FAIL");
        // The preview and to-do buttons start enabled so the per-file OK can be seen turning them
        // off.
        ReplacerForm->PreviewImageBtn->setEnabled(true);
        ReplacerForm->TodoImageBtn->setEnabled(true);

        // Per-file first: only b changes.
        ReplacerForm->SelectedFiles = {"/data/a.txt", "/data/b.txt"};
        // A non-empty selection with index 1 opens the dialog for b alone, and the title names
        // that file.
        ReplacerForm->SelectedIndex = 1;
        world.shown_with_valid_input();
        QCOMPARE(w.windowTitle(), QString("Settings - /data/b.txt"));
        // Showing the dialog for a file turns Go off until OK.
        QVERIFY(!ReplacerForm->DoBtn->isEnabled());
        w.String_A->setText("only b");
        // OK in per-file mode writes only b's entry, resets every row to Ready, turns Go on, turns
        // off the preview and to-do buttons, and puts the plain title back.
        w.RunClick();
        QCOMPARE(w.windowTitle(), QString("Settings"));
        QCOMPARE(w.FileSettings["/data/b.txt"].terms[0].text, std::string("only b"));
        QCOMPARE(w.FileSettings["/data/a.txt"], options{});
        QCOMPARE(w.FileSettings[global_settings_key], options{});
        QCOMPARE(ReplacerForm->RowStatus(0), QString("Ready"));
        QCOMPARE(ReplacerForm->RowStatus(1), QString("Ready"));
        QVERIFY(ReplacerForm->DoBtn->isEnabled());
        QVERIFY(!ReplacerForm->PreviewImageBtn->isEnabled());
        QVERIFY(!ReplacerForm->TodoImageBtn->isEnabled());

        // Global: every entry, the global one included, holds the same settings.
        ReplacerForm->SelectedFiles.clear();
        ReplacerForm->SelectedIndex = 0;
        world.shown_with_valid_input();
        QCOMPARE(w.windowTitle(), QString("Settings - Global Settings"));
        w.String_A->setText("everywhere");
        w.RunClick();
        // Three entries: the global one and the two listed files.
        QCOMPARE(w.FileSettings.size(), std::size_t(3));
        const options expected = w.FileSettings[global_settings_key];
        QCOMPARE(expected.terms[0].text, std::string("everywhere"));
        for (const auto& [path, entry] : w.FileSettings) QVERIFY2(entry == expected, path.c_str());
    }

    void closing_or_cancel_changes_nothing_data() {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("go_before");
        QTest::newRow("close box, Go on") << false << true;
        QTest::newRow("Cancel, Go on") << true << true;
        QTest::newRow("Cancel, Go off") << true << false;
    }

    void closing_or_cancel_changes_nothing() {
        QFETCH(bool, cancel);
        QFETCH(bool, go_before);
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        QVERIFY(ReplacerForm->ListPaths({"/data/a.txt"}));
        // go_before sets Go's state first, so both on and off are seen to survive closing.
        ReplacerForm->DoBtn->setEnabled(go_before);
        const auto before = w.FileSettings;
        // Bytes of the settings file taken before showing, to prove that closing writes nothing.
        const QByteArray settings_file = world.settings_bytes();
        world.shown_with_valid_input();
        // Looking does not turn Go off.
        QCOMPARE(ReplacerForm->DoBtn->isEnabled(), go_before);
        w.String_A->setText("typed but not confirmed");
        w.RadioDelete->setChecked(true);
        // Cancel and the close box end the same way: no entry, no settings-file byte, no Go state
        // and no confirmed flag changes.
        if (cancel) w.Cancel->click();
        else w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.windowTitle(), QString("Settings"));
        QVERIFY(w.FileSettings == before);
        QCOMPARE(world.settings_bytes(), settings_file);
        QCOMPARE(ReplacerForm->DoBtn->isEnabled(), go_before);
        QVERIFY(!w.GlobalConfirmed);
    }

    void ranges_with_an_open_end_are_accepted_data() {
        QTest::addColumn<bool>("block");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        // A finish of "End of File" or 0 counts as open, so the start of 100 is not compared with
        // it.
        QTest::newRow("block to the end of the file") << true << "100" << "End of File";
        QTest::newRow("block finish 0") << true << "100" << "0";
        // Equal start and finish make a one-byte block, which passes.
        QTest::newRow("block of one byte") << true << "7" << "7";
        // Line mode treats "End of Line" and 0 the same way for an end below the begin.
        QTest::newRow("line to its end") << false << "9" << "End of Line";
        QTest::newRow("line end 0") << false << "9" << "0";
    }

    void ranges_with_an_open_end_are_accepted() {
        QFETCH(bool, block);
        QFETCH(QString, start);
        QFETCH(QString, finish);
        DialogWorld world;
        ModalAnswerer answerer;
        TJobWindow& w = world.shown_with_valid_input();
        (block ? w.RadioBlock : w.RadioLine)->setChecked(true);
        (block ? static_cast<QLineEdit*>(w.BlockStart) : w.BeginPosition)->setText(start);
        (block ? static_cast<QLineEdit*>(w.BlockFinish) : w.EndPosition)->setText(finish);
        w.RunClick();
        QVERIFY(answerer.messages.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void switching_position_keeps_hidden_fields() {
        DialogWorld world;
        TJobWindow& w = world.shown_with_valid_input();
        w.RadioLine->setChecked(true);
        // Index 2, "Less Than", is stored as skip_choice::less.
        choose_skip(w, 2);
        w.BeginPosition->setText("3");
        w.EndPosition->setText("9");
        w.SkipBytes->setText("40");
        w.RunClick();
        w.show();
        // Entire hides the line fields. OK still keeps their values, 3, 9, Less Than and 40, in
        // the entry.
        w.RadioEntire->setChecked(true);
        w.RunClick();
        const options& entry = w.FileSettings[global_settings_key];
        QCOMPARE(entry.position, position_choice::entire);
        QCOMPARE(entry.begin_position, 3);
        QCOMPARE(entry.end_position, 9);
        QCOMPARE(entry.skip_if, skip_choice::less);
        QCOMPARE(entry.skip_bytes, 40);
    }

    void load_entry_round_trips_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("ordinary A only, entire, replace") << 0;
        QTest::newRow("ordinary A and B or C, line, insert after") << 1;
        QTest::newRow("particular A or B, block, delete decrease") << 2;
        QTest::newRow("particular three terms, line less, delete fill") << 3;
        QTest::newRow("ordinary A and B, block to end, insert before") << 4;
        QTest::newRow("pattern with both switches, every field set") << 5;
    }

    void load_entry_round_trips() {
        QFETCH(int, which);
        options entry;
        // Each case sets only some fields; the rest keep the defaults of options.
        switch (which) {
        case 0:
            entry.terms[0] = {"needle", logic_choice::none};
            entry.replace_text = "pin";
            entry.file_format = file_format_choice::binary;
            entry.line_format = line_format_choice::unix_lf;
            break;
        case 1:
            entry.terms[0] = {"x", logic_choice::and_next};
            entry.terms[1] = {"y", logic_choice::or_next};
            entry.terms[2] = {"z", logic_choice::none};
            entry.position = position_choice::line;
            entry.begin_position = 3;
            entry.end_position = 0;
            entry.skip_if = skip_choice::more;
            entry.skip_bytes = 10;
            entry.operates = operation_choice::insert;
            entry.insert_text = "++";
            entry.insert_option = insert_choice::after;
            entry.file_format = file_format_choice::automatic;
            entry.line_format = line_format_choice::automatic;
            break;
        case 2:
            entry.text_type = text_type_choice::particular;
            entry.terms[0] = {"WWW Address", logic_choice::or_next};
            entry.terms[1] = {"Ip Address", logic_choice::none};
            entry.position = position_choice::block;
            entry.block_start = 5;
            entry.block_finish = 100;
            entry.operates = operation_choice::remove;
            entry.delete_option = delete_choice::decrease;
            entry.line_format = line_format_choice::windows;
            break;
        case 3:
            entry.text_type = text_type_choice::particular;
            entry.terms[0] = {"Numerical", logic_choice::and_next};
            entry.terms[1] = {"Numerical", logic_choice::and_next};
            entry.terms[2] = {"Ip Address", logic_choice::none};
            entry.position = position_choice::line;
            entry.begin_position = 0;
            entry.end_position = 7;
            entry.skip_if = skip_choice::less;
            entry.skip_bytes = 0;
            entry.operates = operation_choice::remove;
            entry.delete_option = delete_choice::fill;
            break;
        case 4:
            entry.terms[0] = {"a", logic_choice::and_next};
            entry.terms[1] = {"b", logic_choice::none};
            entry.position = position_choice::block;
            entry.block_start = 0;
            entry.block_finish = 0;
            entry.operates = operation_choice::insert;
            entry.insert_text = "--";
            entry.insert_option = insert_choice::before;
            break;
        case 5:
            // Fields of the modes not chosen are kept as they were.
            entry.text_type = text_type_choice::pattern;
            entry.terms[0] = {"a+b", logic_choice::or_next};
            entry.terms[1] = {"[0-9]", logic_choice::and_next};
            entry.terms[2] = {"c", logic_choice::none};
            entry.position = position_choice::line;
            entry.begin_position = 4;
            entry.end_position = 12;
            entry.skip_if = skip_choice::more;
            entry.skip_bytes = 6;
            entry.block_start = 8;
            entry.block_finish = 90;
            entry.operates = operation_choice::insert;
            entry.replace_text = "kept";
            entry.insert_text = "ins";
            entry.insert_option = insert_choice::after;
            entry.delete_option = delete_choice::decrease;
            entry.file_format = file_format_choice::automatic;
            entry.line_format = line_format_choice::unix_lf;
            entry.ignore_case = true;
            entry.whole_word = true;
            break;
        }

        DialogWorld world;
        const std::string path = "/data/round.txt";
        // Shows the dialog for this path's entry. OK without touching any control must store
        // exactly the same entry.
        TJobWindow& w = world.shown_for(path, entry);
        w.RunClick();
        QVERIFY(!w.isVisible());
        QVERIFY(w.FileSettings[path] == entry);

        // The same through the global entry.
        ReplacerForm->SelectedFiles.clear();
        w.FileSettings[global_settings_key] = entry;
        // With the flag set, the global dialog loads the stored global entry rather than the
        // settings file's defaults (see global_mode_shows_defaults_until_confirmed).
        w.GlobalConfirmed = true;
        w.show();
        w.RunClick();
        QVERIFY(w.FileSettings[global_settings_key] == entry);
    }

    // Every field the dialog shows for the entry's modes reaches a blank entry on OK;
    // the fields of the modes not chosen keep the blank entry's values.
    void shown_fields_reach_a_blank_entry_data() {
        QTest::addColumn<options>("entry");
        QTest::addColumn<options>("stored");
        options line_insert;
        line_insert.text_type = text_type_choice::pattern;
        line_insert.terms[0] = {"a+b", logic_choice::or_next};
        line_insert.terms[1] = {"[0-9]", logic_choice::and_next};
        line_insert.terms[2] = {"c", logic_choice::none};
        line_insert.position = position_choice::line;
        line_insert.begin_position = 4;
        line_insert.end_position = 12;
        line_insert.skip_if = skip_choice::more;
        line_insert.skip_bytes = 6;
        line_insert.operates = operation_choice::insert;
        line_insert.insert_text = "ins";
        line_insert.insert_option = insert_choice::after;
        line_insert.file_format = file_format_choice::automatic;
        line_insert.line_format = line_format_choice::unix_lf;
        line_insert.ignore_case = true;
        line_insert.whole_word = true;
        // The shown entry adds block, replacement and delete values, which the dialog hides in
        // line mode with insert; the expected entry lacks them.
        options with_block_fields = line_insert;
        with_block_fields.block_start = 8;
        with_block_fields.block_finish = 90;
        with_block_fields.replace_text = "kept";
        with_block_fields.delete_option = delete_choice::decrease;
        QTest::newRow("pattern, line, insert after, both switches")
            << with_block_fields << line_insert;

        options block_delete;
        block_delete.terms[0] = {"word", logic_choice::none};
        block_delete.position = position_choice::block;
        block_delete.block_start = 3;
        block_delete.block_finish = 70;
        block_delete.operates = operation_choice::remove;
        block_delete.delete_option = delete_choice::decrease;
        block_delete.file_format = file_format_choice::binary;
        block_delete.line_format = line_format_choice::automatic;
        block_delete.whole_word = true;
        // Here the hidden fields are the line positions, the skip choice and the insert text.
        options with_line_fields = block_delete;
        with_line_fields.begin_position = 2;
        with_line_fields.end_position = 5;
        with_line_fields.skip_if = skip_choice::less;
        with_line_fields.insert_text = "unused";
        QTest::newRow("ordinary, block, delete decrease, whole word")
            << with_line_fields << block_delete;
    }

    void shown_fields_reach_a_blank_entry() {
        QFETCH(options, entry);
        QFETCH(options, stored);
        DialogWorld world;
        const std::string path = "/data/blank.txt";
        TJobWindow& w = world.shown_for(path, entry);
        // The entry is blanked after the dialog has loaded it. OK then writes the shown fields
        // into a blank entry, and the hidden ones keep their blank values.
        w.FileSettings[path] = options{};
        w.RunClick();
        QVERIFY(!w.isVisible());
        QVERIFY(w.FileSettings[path] == stored);
    }

    void load_entry_adds_a_missing_entry() {
        DialogWorld world;
        // A selected file that has no entry yet.
        ReplacerForm->SelectedFiles = {"/data/new.txt"};
        JobWindow->show();
        // Showing the dialog creates the entry, with ordinary text, the entire file and replace
        // chosen.
        QVERIFY(JobWindow->FileSettings.count("/data/new.txt"));
        QVERIFY(JobWindow->RadioOrdinaryText->isChecked());
        QVERIFY(JobWindow->RadioEntire->isChecked());
        QVERIFY(JobWindow->RadioReplace->isChecked());
        JobWindow->close();
    }

    void load_entry_with_values_outside_the_lists() {
        DialogWorld world;
        ModalAnswerer answerer;
        options odd;
        odd.text_type = text_type_choice::particular;
        odd.terms[0].text = "numerical";  // kinds match exactly, case included
        // A file format number that has no item in the list.
        odd.file_format = choice_from_number<file_format_choice>(9);
        odd.replace_text = "r";
        world.shown_for("/data/odd.txt", odd);
        // Values that are not in their lists leave those lists with no selection.
        QCOMPARE(JobWindow->TextType_A->currentIndex(), -1);
        QCOMPARE(JobWindow->FormatLogic->currentIndex(), -1);
        JobWindow->RunClick();
        // Only the empty particular kind is refused; the format list with no selection is not
        // checked.
        QCOMPARE(answerer.messages, QStringList{"Nothing selected: Particular Text A"});
        JobWindow->TextType_A->setCurrentIndex(0);
        JobWindow->RunClick();
        QCOMPARE(answerer.messages.size(), 1);
        // The format list with no selection stores -1.
        QCOMPARE(number_of(JobWindow->FileSettings["/data/odd.txt"].file_format), -1);
    }

    void global_mode_shows_defaults_until_confirmed() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        options stored;
        stored.terms[0].text = "kept";
        stored.operates = operation_choice::remove;
        w.FileSettings[global_settings_key] = stored;
        w.show();
        QVERIFY(w.RadioReplace->isChecked());  // the settings file's default
        w.close();
        // Once the global settings are confirmed, showing the dialog loads the stored global
        // entry.
        w.GlobalConfirmed = true;
        w.show();
        QVERIFY(w.RadioDelete->isChecked());
        QCOMPARE(w.String_A->text(), QString("kept"));
        w.close();
    }

    void enabling_follows_the_radio_buttons() {
        DialogWorld world;
        TJobWindow& w = world.shown();
        // Pattern text is left out of the loop; only the ordinary and particular kinds are
        // combined.
        QRadioButton* kinds[] = {w.RadioOrdinaryText, w.RadioTextType};
        QRadioButton* positions[] = {w.RadioEntire, w.RadioLine, w.RadioBlock};
        QRadioButton* operations[] = {w.RadioReplace, w.RadioInsert, w.RadioDelete};
        // "Do Nothing" is chosen once beforehand, so Bytes is expected to be disabled in every
        // combination.
        choose_skip(w, 0);
        // 2 kinds by 3 positions by 3 operations make 18 combinations, each checked control by
        // control, with the combination named in any failure.
        for (int kind = 0; kind < 2; ++kind)
            for (int position = 0; position < 3; ++position)
                for (int operation = 0; operation < 3; ++operation) {
                    kinds[kind]->setChecked(true);
                    positions[position]->setChecked(true);
                    operations[operation]->setChecked(true);
                    const QString name = QString("kind %1 position %2 operation %3")
                                             .arg(kind).arg(position).arg(operation);
                    const auto expect = [&](QWidget* control, bool enabled) {
                        QVERIFY2(control->isEnabled() == enabled,
                                 qPrintable(name + " " + control->metaObject()->className() + " " +
                                            control->objectName()));
                    };
                    expect(w.String_A, kind == 0);
                    expect(w.CheckBox1, kind == 0);
                    expect(w.TextType_A, kind == 1);
                    expect(w.CheckBox3, kind == 1);
                    // No chain box is ticked, so the later links, strings and kinds stay disabled
                    // in every combination.
                    for (QWidget* unticked_chain : Widgets{w.String_B, w.String_C, w.Logic1, w.Logic2,
                                                    w.CheckBox2, w.TextType_B, w.TextType_C,
                                                    w.Logic3, w.Logic4, w.CheckBox4})
                        expect(unticked_chain, false);
                    for (QWidget* line_control : Widgets{w.BeginPosition, w.EndPosition, w.SkipAt,
                                                         w.Label1, w.EachLineBegin, w.EachLineEnd})
                        expect(line_control, position == 1);
                    expect(w.SkipBytes, false);  // "Do Nothing"
                    expect(w.Label2, false);
                    expect(w.BlockStart, position == 2);
                    expect(w.BlockFinish, position == 2);
                    expect(w.ReplacedText, operation == 0);
                    expect(w.InsertText, operation == 1);
                    expect(w.InsertLogic, operation == 1);
                    expect(w.DeleteLogic, operation == 2);
                    // Block mode leaves the captions as the mode before it set them.
                    if (position != 2) {
                        const bool line = position == 1;
                        QCOMPARE(w.BeginPosition->EditLabel->text(),
                                 QString(line ? "Begin Position (optional)" : "Begin Position"));
                        QCOMPARE(w.EndPosition->EditLabel->text(),
                                 QString(line ? "End Position (optional)" : "End Position"));
                    }
                }
        // Line then Block leaves the optional caption, and Entire then Block leaves the plain one:
        // block mode keeps whichever caption the mode before it set.
        w.RadioLine->setChecked(true);
        w.RadioBlock->setChecked(true);
        QCOMPARE(w.EndPosition->EditLabel->text(), QString("End Position (optional)"));
        w.RadioEntire->setChecked(true);
        w.RadioBlock->setChecked(true);
        QCOMPARE(w.EndPosition->EditLabel->text(), QString("End Position"));
        // The radio buttons, format lists and folder controls are never disabled.
        for (QWidget* always : Widgets{w.RadioOrdinaryText, w.RadioTextType, w.FormatLogic,
                                       w.LineFormatLogic, w.RadioCustomizeFolder})
            QVERIFY(always->isEnabled());
    }

    void next_boxes_open_the_chain() {
        DialogWorld world;
        TJobWindow& w = world.shown();
        w.CheckBox1->setChecked(true);
        // Ticking the first box opens its link, string B and the next box, but not string C.
        QVERIFY(w.Logic1->isEnabled() && w.String_B->isEnabled() && w.CheckBox2->isEnabled());
        QVERIFY(!w.String_C->isEnabled());
        w.CheckBox2->setChecked(true);
        QVERIFY(w.Logic2->isEnabled() && w.String_C->isEnabled());
        // Closing the first link closes the second as well.
        w.CheckBox1->setChecked(false);
        QVERIFY(!w.String_B->isEnabled() && !w.CheckBox2->isEnabled());
        QVERIFY(!w.Logic2->isEnabled() && !w.String_C->isEnabled());
        // The particular chain is disabled with ordinary text: its boxes change nothing.
        w.CheckBox3->setChecked(true);
        QVERIFY(!w.TextType_B->isEnabled());
        w.close();
    }

    void construction_controls_and_captions() {
        DialogWorld world;
        TJobWindow& w = *JobWindow;
        QCOMPARE(w.windowTitle(), QString("Settings"));
        // Four pages, whose tab captions are checked in order below.
        QCOMPARE(w.PageControl->count(), 4);
        const QStringList pages = {"Find Text", "Positions And Symbols", "Operates", "Miscellaneous"};
        for (int index = 0; index < 4; ++index) QCOMPARE(w.PageControl->tabText(index), pages[index]);
        QCOMPARE(w.Run->text(), QString("OK"));
        const auto items = [](QComboBox* list) {
            QStringList texts;
            for (int index = 0; index < list->count(); ++index) texts << list->itemText(index);
            return texts;
        };
        QCOMPARE(items(w.SkipAt), (QStringList{"Do Nothing", "More Than", "Less Than"}));
        QCOMPARE(items(w.DeleteLogic), (QStringList{"Fill in nil(Keep Length)", "Decrease Length"}));
        QCOMPARE(items(w.LineFormatLogic), (QStringList{"Mac", "Unix", "Windows", "AutoCheck"}));
        QCOMPARE(items(w.TextType_C), (QStringList{"Numerical", "WWW Address", "Ip Address"}));
        // No list accepts typed text, so every value is one of its items.
        for (QComboBox* list : w.findChildren<QComboBox*>()) QVERIFY(!list->isEditable());
        // The chosen folder is shown read-only.
        QVERIFY(w.CustomizeFolderShow->isReadOnly());
        QCOMPARE(w.BlockStart->EditLabel->text(), QString("Block Start (optional)"));
    }
};

QTEST_MAIN(TestJobWindow)
#include "test_job_window.moc"
