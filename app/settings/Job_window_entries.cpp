// The settings dialog's control states: from the settings file, from a settings entry,
// and which controls are enabled.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "Job_window.h"
#include "Job_window_binding.h"
#include "option_choices.h"

namespace {

// Applies one enabled state to every listed control; callers pass whole groups so that each mode
// switches its controls together.
void set_enabled(std::initializer_list<QWidget*> controls, bool enabled) {
    for (QWidget* control : controls) control->setEnabled(enabled);
}

// Chooses the item of the choice the settings file names; any other word changes nothing.
template <class Choice>
void choose_by_word(QComboBox* list, const std::string& word) {
    // An unknown or empty word gives no choice, so the list keeps its current row; a known word
    // selects the row that row_of gives for it.
    if (const std::optional<Choice> choice = choice_from_word<Choice>(word))
        list->setCurrentIndex(row_of(*choice));
}

// Selects the button of the choice the settings file names; any other word changes nothing.
template <class Choice>
void select_by_word(const std::string& word,
                    std::initializer_list<std::pair<Choice, QRadioButton*>> buttons) {
    // The word is parsed once; an empty optional equals no value, so an unknown word checks no
    // button and the current one stays.
    const std::optional<Choice> choice = choice_from_word<Choice>(word);
    for (const auto& [value, button] : buttons)
        if (choice == value) button->setChecked(true);
}

}  // namespace

void TJobWindow::ApplyConfiguration() {
    // Only sets controls from the table; enabling is left to RefreshEnabling, which LoadClick
    // calls after this.
    select_by_word<text_type_choice>(Configuration.value("TextType"),
                                     {{text_type_choice::ordinary, RadioOrdinaryText},
                                      {text_type_choice::particular, RadioTextType},
                                      {text_type_choice::pattern, RadioPatternText}});
    ApplyPatternConfiguration();
    const std::string& logic = Configuration.value("DefaultLogic");
    // The one DefaultLogic word goes to all four And/Or lists, though SaveClick takes it from the
    // first chain in use.
    for (QComboBox* list : {Logic1, Logic2, Logic3, Logic4}) choose_by_word<logic_choice>(list, logic);
    choose_by_word<skip_choice>(SkipAt, Configuration.value("SkipIf"));
    select_by_word<position_choice>(Configuration.value("Position"),
                                    {{position_choice::entire, RadioEntire},
                                     {position_choice::line, RadioLine},
                                     {position_choice::block, RadioBlock}});
    select_by_word<operation_choice>(Configuration.value("Operates"),
                                     {{operation_choice::replace, RadioReplace},
                                      {operation_choice::insert, RadioInsert},
                                      {operation_choice::remove, RadioDelete}});
    choose_by_word<insert_choice>(InsertLogic, Configuration.value("InsertOption"));
    choose_by_word<delete_choice>(DeleteLogic, Configuration.value("DeleteOption"));
    choose_by_word<file_format_choice>(FormatLogic, Configuration.value("FileFormat"));
    choose_by_word<line_format_choice>(LineFormatLogic, Configuration.value("LineFormat"));
    ApplyEncodingConfiguration();

    // Last, because a stored Customize without a folder checks its button, whose handler asks for
    // a folder while every other control already shows the file.
    ApplySaveFolderConfiguration();
}

// Leaves the term texts alone; LoadClick clears them itself.
void TJobWindow::ClearEntryFields() {
    CheckBox1->setChecked(false);
    set_enabled({String_B, CheckBox2, Logic2, String_C}, false);
    CheckBox3->setChecked(false);
    set_enabled({TextType_B, CheckBox4, Logic4, TextType_C}, false);

    for (TLabeledEdit* edit :
         {BeginPosition, EndPosition, BlockStart, BlockFinish, ReplacedText, InsertText})
        edit->clear();
    set_enabled({BeginPosition, EndPosition, Label1, Label2, EachLineBegin, EachLineEnd, SkipAt,
                 SkipBytes, BlockStart, BlockFinish, ReplacedText, InsertText, InsertLogic,
                 DeleteLogic},
                false);
}

void TJobWindow::RefreshEnabling() {
    // A pattern is typed in the String edits too, so here it counts with ordinary text.
    const bool ordinary = RadioOrdinaryText->isChecked() || RadioPatternText->isChecked();
    // Every chain control is disabled first, and only the active chain's first term and Next box
    // come back; RefreshNextChains must follow, because it reads those enabled states.
    set_enabled({String_A, String_B, String_C, CheckBox1, CheckBox2, Logic1, Logic2, TextType_A,
                 TextType_B, TextType_C, CheckBox3, CheckBox4, Logic3, Logic4},
                false);
    if (ordinary)
        set_enabled({String_A, CheckBox1}, true);
    else
        set_enabled({TextType_A, CheckBox3}, true);
    RefreshNextChains();
    RefreshPatternControls();

    if (RadioEntire->isChecked()) {
        BeginPosition->EditLabel->setText("Begin Position");
        EndPosition->EditLabel->setText("End Position");
        set_enabled({BeginPosition, EndPosition, Label1, Label2, EachLineBegin, EachLineEnd,
                     SkipAt, SkipBytes, BlockStart, BlockFinish},
                    false);
    } else if (RadioLine->isChecked()) {
        BeginPosition->EditLabel->setText("Begin Position (optional)");
        EndPosition->EditLabel->setText("End Position (optional)");
        set_enabled({BeginPosition, EndPosition, Label1, Label2, EachLineBegin, EachLineEnd,
                     SkipAt, SkipBytes},
                    true);
        set_enabled({BlockStart, BlockFinish}, false);
        // Narrows the line above: the skip count is usable only when SkipAt is past row 0, as
        // SkipAtChange also keeps.
        set_enabled({SkipBytes, Label2}, SkipAt->currentIndex() != 0);
    } else {
        set_enabled({BeginPosition, EndPosition, Label1, Label2, EachLineBegin, EachLineEnd,
                     SkipAt, SkipBytes},
                    false);
        set_enabled({BlockStart, BlockFinish}, true);
    }

    const bool replace = RadioReplace->isChecked();
    // Delete is what remains when neither Replace nor Insert is checked, including when no
    // operation is checked at all.
    const bool insert = !replace && RadioInsert->isChecked();
    set_enabled({ReplacedText}, replace);
    CheckRename->setEnabled(replace);
    set_enabled({InsertText, InsertLogic}, insert);
    set_enabled({DeleteLogic}, !replace && !insert);
}

void TJobWindow::RefreshNextChains() {
    // A disabled first Next box belongs to the inactive chain, which stays as RefreshEnabling left
    // it. This runs before the next line, which reads the CheckBox2 enabled state set here.
    if (CheckBox1->isEnabled()) set_enabled({Logic1, String_B, CheckBox2}, CheckBox1->isChecked());
    set_enabled({Logic2, String_C}, CheckBox2->isEnabled() && CheckBox2->isChecked());
    if (CheckBox3->isEnabled())
        set_enabled({Logic3, TextType_B, CheckBox4}, CheckBox3->isChecked());
    set_enabled({Logic4, TextType_C}, CheckBox4->isEnabled() && CheckBox4->isChecked());
}

void TJobWindow::SkipAtChange() {
    // While Line mode is off SkipAt is disabled, and a change to it must not enable the skip
    // count.
    if (SkipAt->isEnabled()) set_enabled({SkipBytes, Label2}, SkipAt->currentIndex() != 0);
}

namespace {

// The term chain of one text kind: the first term's control, the "Next" boxes and the
// And/Or lists between the terms, and how a term's text is shown.
struct TermControls {
    // The text-kind button checked when an entry is loaded.
    QRadioButton* kind;
    QWidget* terms[3];
    QCheckBox* next[2];
    QComboBox* logic[2];
    // show_in_edit for the String edits, show_in_list for the TextType lists.
    void (*show)(QWidget* term, const std::string& text);
};

void show_in_edit(QWidget* term, const std::string& text) {
    static_cast<QLineEdit*>(term)->setText(QString::fromStdString(text));
}

void show_in_list(QWidget* term, const std::string& text) {
    auto* list = static_cast<QComboBox*>(term);
    // findText gives -1 for a text not in the list, which leaves the list with no item chosen.
    list->setCurrentIndex(list->findText(QString::fromStdString(text)));
}

// Example: next_logic And, then none, checks next[0], sets logic[0] to And, enables and shows the
// second term, enables the second Next box, then stops before the third term.
void load_terms(const TermControls& chain, const _string (&terms)[3]) {
    chain.kind->setChecked(true);
    chain.show(chain.terms[0], terms[0].text);
    for (int slot = 0; slot < 2; ++slot) {
        // No following term (a number below And, such as none, ends the chain).
        if (number_of(terms[slot].next_logic) < number_of(logic_choice::and_next)) return;
        chain.next[slot]->setChecked(true);
        chain.logic[slot]->setCurrentIndex(row_of(terms[slot].next_logic));
        chain.terms[slot + 1]->setEnabled(true);
        chain.show(chain.terms[slot + 1], terms[slot + 1].text);
        // The second Next box gates the third term, so it opens only once the first link exists.
        if (slot == 0) chain.next[1]->setEnabled(true);
    }
}

}  // namespace

void TJobWindow::LoadEntry(const std::string& path) {
    const options& entry = FileSettings[path];

    // Particular text fills the TextType lists; pattern and ordinary share the String edits and
    // differ only in the button checked.
    if (entry.text_type == text_type_choice::particular)
        load_terms({RadioTextType, {TextType_A, TextType_B, TextType_C}, {CheckBox3, CheckBox4},
                    {Logic3, Logic4}, show_in_list},
                   entry.terms);
    else
        load_terms({entry.text_type == text_type_choice::pattern ? RadioPatternText : RadioOrdinaryText,
                    {String_A, String_B, String_C}, {CheckBox1, CheckBox2}, {Logic1, Logic2},
                    show_in_edit},
                   entry.terms);
    load_bound_fields(*this, entry);
    // Recomputes enabling from the buttons and Next boxes just set, so it has to come after them.
    RefreshEnabling();
}
