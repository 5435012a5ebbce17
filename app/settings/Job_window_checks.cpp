// The settings dialog's input checks (when a page is left and at OK) and the storing of
// the checked input into the settings entries.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include "Job_window.h"
#include "Job_window_binding.h"
#include "Job_window_host.h"

namespace {

const char* const input_is_empty = "Input is empty";
const char* const nothing_selected = "Nothing selected";
const char* const input_number_error = "Input number error";
const char* const input_is_error = "Input is error";

// A refusal: one of the fixed messages followed by the field it is about, so the user
// knows where to look ("Input is empty: String A to find"). Empty when nothing is wrong.
QString refusal(const char* message, const QString& field) {
    return QString::fromLatin1(message) + QStringLiteral(": ") + field;
}

// A labelled edit's caption as a field name, without the "(optional)" some captions carry.
QString field_name(const TLabeledEdit* edit) {
    return edit->EditLabel->text().remove(QStringLiteral(" (optional)"));
}

const QString skip_bytes_field = QStringLiteral("Skip If Bytes");

// Only enabled controls take part in the checks.
bool empty_and_enabled(const QLineEdit* edit) { return edit->isEnabled() && edit->text().isEmpty(); }
bool unchosen_and_enabled(const QComboBox* list) {
    return list->isEnabled() && list->currentIndex() < 0;
}

// True when every character is a decimal digit (an empty text passes).
bool digits_only(const QString& text) {
    for (QChar c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Puts `text` into an enabled, empty edit; true when it did.
bool fill_in(QLineEdit* edit, const QString& text) {
    if (!empty_and_enabled(edit)) return false;
    edit->setText(text);
    return true;
}

// The first input error of the terms, or an empty text.
QString terms_error(TJobWindow& w) {
    if (!w.RadioOrdinaryText->isChecked() && !w.RadioTextType->isChecked() && !w.RadioPatternText->isChecked())
        return refusal(nothing_selected, QStringLiteral("Ordinary Text, Particular Text or Pattern"));
    for (const TLabeledEdit* edit : {w.String_A, w.String_B, w.String_C})
        if (empty_and_enabled(edit)) return refusal(input_is_empty, field_name(edit));
    const char* const kinds[] = {"Particular Text A", "Particular Text B", "Particular Text C"};
    int slot = 0;
    for (const QComboBox* list : {w.TextType_A, w.TextType_B, w.TextType_C}) {
        if (unchosen_and_enabled(list)) return refusal(nothing_selected, kinds[slot]);
        ++slot;
    }
    if (const char* pattern_error = w.PatternError()) return QString::fromUtf8(pattern_error);
    return {};
}

QString operates_error(TJobWindow& w) {
    if (empty_and_enabled(w.ReplacedText)) return refusal(input_is_empty, field_name(w.ReplacedText));
    if (empty_and_enabled(w.InsertText)) return refusal(input_is_empty, field_name(w.InsertText));
    if (unchosen_and_enabled(w.InsertLogic))
        return refusal(nothing_selected, QStringLiteral("Before Found or After Found"));
    if (unchosen_and_enabled(w.DeleteLogic)) return refusal(nothing_selected, QStringLiteral("Delete Found Text"));
    return {};
}

// A range whose start lies after its end, where an end of 0 (or its fill-in text) means
// "to the end": nothing could ever be found in it.
bool impossible_range(const QLineEdit* start, const QLineEdit* end, const QString& to_the_end) {
    if (!start->isEnabled() || end->text() == to_the_end) return false;
    const file_offset last = leading_number(end->text());
    return last != 0 && leading_number(start->text()) > last;
}

// The checks of "Positions And Symbols". Empty optional fields get their defaults filled
// in; `filled_in` tells whether that happened.
QString positions_error(TJobWindow& w, bool leaving_page, bool& filled_in) {
    filled_in = fill_in(w.BeginPosition, "0");
    filled_in = fill_in(w.EndPosition, end_of_line) || filled_in;
    if (unchosen_and_enabled(w.SkipAt)) return refusal(nothing_selected, w.Label1->text());
    if (leaving_page) w.SkipAtChange();
    if (empty_and_enabled(w.SkipBytes)) return refusal(input_is_empty, skip_bytes_field);
    // An empty block start means the file's first byte.
    filled_in = fill_in(w.BlockStart, "0") || filled_in;
    filled_in = fill_in(w.BlockFinish, end_of_file) || filled_in;
    if (w.BeginPosition->isEnabled() && !digits_only(w.BeginPosition->text()))
        return refusal(input_number_error, field_name(w.BeginPosition));
    if (w.EndPosition->isEnabled() && !digits_only(w.EndPosition->text()) &&
        w.EndPosition->text() != end_of_line)
        return refusal(input_is_error, field_name(w.EndPosition));
    if (w.SkipBytes->isEnabled() && !digits_only(w.SkipBytes->text()))
        return refusal(input_number_error, skip_bytes_field);
    if (impossible_range(w.BeginPosition, w.EndPosition, end_of_line))
        return refusal(input_is_error, QStringLiteral("Begin Position is above End Position"));
    if (impossible_range(w.BlockStart, w.BlockFinish, end_of_file))
        return refusal(input_is_error, QStringLiteral("Block Start is above Block Finish"));
    return {};
}

// Reads one term chain into `terms`: the text of each enabled term and, where its "Next"
// box is ticked, how the next term joins it.
template <typename TermText>
void store_terms(_string (&terms)[3], QWidget* const (&fields)[3], QCheckBox* const (&next)[2],
                 QComboBox* const (&logic)[2], TermText term_text) {
    for (_string& term : terms) term = _string{};
    for (int slot = 0; slot < 3; ++slot) {
        if (!fields[slot]->isEnabled()) continue;
        terms[slot].text = term_text(fields[slot]);
        if (slot < 2 && next[slot]->isChecked())
            terms[slot].next_logic = choice_in_row<logic_choice>(logic[slot]->currentIndex());
    }
}

std::string edit_text(QWidget* edit) { return static_cast<QLineEdit*>(edit)->text().toStdString(); }
std::string chosen_text(QWidget* list) {
    return static_cast<QComboBox*>(list)->currentText().toStdString();
}

// Writes the dialog's input into one settings entry; disabled controls leave their
// fields as they were.
void store_entry(TJobWindow& w, options& entry) {
    if (w.RadioOrdinaryText->isChecked() || w.RadioPatternText->isChecked()) {
        entry.text_type = w.RadioPatternText->isChecked() ? text_type_choice::pattern
                                                          : text_type_choice::ordinary;
        store_terms(entry.terms, {w.String_A, w.String_B, w.String_C}, {w.CheckBox1, w.CheckBox2},
                    {w.Logic1, w.Logic2}, edit_text);
    }
    if (w.RadioTextType->isChecked()) {
        entry.text_type = text_type_choice::particular;
        store_terms(entry.terms, {w.TextType_A, w.TextType_B, w.TextType_C},
                    {w.CheckBox3, w.CheckBox4}, {w.Logic3, w.Logic4}, chosen_text);
    }

    store_bound_fields(w, entry);
}

}  // namespace

bool TJobWindow::PageControlChanging() {
    // Every page can be visited at any time, also before String A is filled in: OK checks
    // them all. Leaving "Positions And Symbols" still fills in its empty defaults, so the
    // page shows what OK will take when the user comes back.
    if (PageControl->widget(ActivePageIndex) == PositionSheet) {
        bool filled_in = false;
        positions_error(*this, true, filled_in);
    }
    return true;
}

void TJobWindow::RunClick() {
    GlobalConfirmed = true;

    // Checked page by page, stopping at the first error; filled-in defaults do not stop OK.
    bool filled_in = false;
    QString error = terms_error(*this);
    QWidget* failed_page = FindSheet;
    if (error.isEmpty()) {
        error = positions_error(*this, false, filled_in);
        failed_page = PositionSheet;
    }
    if (error.isEmpty()) {
        error = operates_error(*this);
        failed_page = OperateSheet;
    }
    if (!error.isEmpty()) {
        SetActivePage(failed_page);
        job_window_host::ShowMessage(error.toStdString());
        return;
    }

    const std::optional<std::string> edited = job_window_host::EditedPath();
    if (edited) {
        store_entry(*this, FileSettings[*edited]);
    } else {
        FileSettings.try_emplace(global_settings_key);
        for (auto& [path, entry] : FileSettings) store_entry(*this, entry);
    }
    job_window_host::SettingsConfirmed();
    accept();
}
