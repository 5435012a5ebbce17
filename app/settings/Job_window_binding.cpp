// The table that binds a settings entry's fields to the settings dialog's controls.
#include "Job_window_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <array>
#include <limits>
#include <type_traits>
#include <variant>

#include "Job_window.h"

file_offset leading_number(const QString& text) {
    constexpr file_offset largest = std::numeric_limits<file_offset>::max();
    file_offset number = 0;
    for (QChar c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c.unicode() - '0';
        number = number > (largest - digit) / 10 ? largest : number * 10 + digit;
    }
    return number;
}

namespace {

// A choice made with three radio buttons, in the order of the choice's table.
template <class Choice>
struct RadioRow {
    Choice options::*field;
    QRadioButton* buttons[3];
};

// How a field is shown in its control.
enum class control_kind {
    number,  // a decimal number in an edit; `to_the_end` (if any) stands for 0
    text,    // the text itself in an edit
    index,   // the chosen item of a list, in the order of the choice's table
    check,   // a ticked or unticked box
};

using field_pointer =
    std::variant<file_offset options::*, std::string options::*, bool options::*,
                 skip_choice options::*, insert_choice options::*, delete_choice options::*,
                 file_format_choice options::*, line_format_choice options::*>;

// When a field's control belongs to the entry's position or operation.
bool in_lines(const options& entry) { return entry.position == position_choice::line; }
bool in_block(const options& entry) { return entry.position == position_choice::block; }
bool replacing(const options& entry) { return entry.operates == operation_choice::replace; }
bool inserting(const options& entry) { return entry.operates == operation_choice::insert; }
bool deleting(const options& entry) { return entry.operates == operation_choice::remove; }

struct FieldRow {
    field_pointer field;
    QWidget* control;
    control_kind kind;
    // Shown only while this holds for the entry; null: always shown.
    bool (*shown_with)(const options&) = nullptr;
    // A negative value means "unset" and leaves the control as it is.
    bool negative_is_unset = false;
    const QString* to_the_end = nullptr;
};

std::array<FieldRow, 15> field_rows(TJobWindow& w) {
    using k = control_kind;
    return {{
        {&options::begin_position, w.BeginPosition, k::number, in_lines, true},
        {&options::end_position, w.EndPosition, k::number, in_lines, true, &end_of_line},
        {&options::skip_bytes, w.SkipBytes, k::number, in_lines, true},
        {&options::skip_if, w.SkipAt, k::index, in_lines, true},
        {&options::block_start, w.BlockStart, k::number, in_block},
        {&options::block_finish, w.BlockFinish, k::number, in_block, false, &end_of_file},
        {&options::replace_text, w.ReplacedText, k::text, replacing},
        {&options::insert_text, w.InsertText, k::text, inserting},
        {&options::insert_option, w.InsertLogic, k::index, inserting},
        {&options::delete_option, w.DeleteLogic, k::index, deleting},
        {&options::ignore_case, w.CheckIgnoreCase, k::check},
        {&options::whole_word, w.CheckWholeWord, k::check},
        {&options::preserve_case, w.CheckPreserveCase, k::check},
        {&options::file_format, w.FormatLogic, k::index},
        {&options::line_format, w.LineFormatLogic, k::index},
    }};
}

template <class Value>
constexpr bool is_choice = std::is_enum_v<Value>;

// The field's value as a number (texts have none).
int64_t number_in(const FieldRow& row, const options& entry) {
    return std::visit(
        [&](auto field) -> int64_t {
            using value_type = std::decay_t<decltype(entry.*field)>;
            if constexpr (std::is_same_v<value_type, std::string>) return 0;
            else if constexpr (is_choice<value_type>) return number_of(entry.*field);
            else return static_cast<int64_t>(entry.*field);
        },
        row.field);
}

// The list item that shows the field's choice; -1 (no item) for a number no row names.
int list_row_of(const FieldRow& row, const options& entry) {
    return std::visit(
        [&](auto field) -> int {
            using value_type = std::decay_t<decltype(entry.*field)>;
            if constexpr (is_choice<value_type>) return row_of(entry.*field);
            else return -1;
        },
        row.field);
}

// Stores the choice in the list's `item` into the field.
void store_list_row(const FieldRow& row, options& entry, int item) {
    std::visit(
        [&](auto field) {
            using value_type = std::decay_t<decltype(entry.*field)>;
            if constexpr (is_choice<value_type>) entry.*field = choice_in_row<value_type>(item);
        },
        row.field);
}

void show_field(const FieldRow& row, const options& entry) {
    const int64_t number = number_in(row, entry);
    if (row.negative_is_unset && number < 0) return;
    switch (row.kind) {
        case control_kind::number:
            static_cast<QLineEdit*>(row.control)->setText(QString::number(number));
            break;
        case control_kind::text:
            static_cast<QLineEdit*>(row.control)
                ->setText(QString::fromStdString(entry.*std::get<std::string options::*>(row.field)));
            break;
        case control_kind::index:
            static_cast<QComboBox*>(row.control)->setCurrentIndex(list_row_of(row, entry));
            break;
        case control_kind::check:
            static_cast<QCheckBox*>(row.control)->setChecked(number != 0);
            break;
    }
}

void store_field(const FieldRow& row, options& entry) {
    switch (row.kind) {
        case control_kind::number: {
            const QString text = static_cast<QLineEdit*>(row.control)->text();
            const bool to_end = row.to_the_end && text == *row.to_the_end;
            entry.*std::get<file_offset options::*>(row.field) = to_end ? 0 : leading_number(text);
            break;
        }
        case control_kind::text:
            entry.*std::get<std::string options::*>(row.field) =
                static_cast<QLineEdit*>(row.control)->text().toStdString();
            break;
        case control_kind::index:
            store_list_row(row, entry, static_cast<QComboBox*>(row.control)->currentIndex());
            break;
        case control_kind::check:
            entry.*std::get<bool options::*>(row.field) =
                static_cast<QCheckBox*>(row.control)->isChecked();
            break;
    }
}

template <class Choice>
void load_radio(const RadioRow<Choice>& row, const options& entry) {
    const int chosen = row_of(entry.*row.field);
    if (chosen >= 0 && chosen < 3) row.buttons[chosen]->setChecked(true);
}

template <class Choice>
void store_radio(const RadioRow<Choice>& row, options& entry) {
    for (int index = 0; index < 3; ++index)
        if (row.buttons[index]->isChecked()) entry.*row.field = choice_in_row<Choice>(index);
}

RadioRow<position_choice> position_row(TJobWindow& w) {
    return {&options::position, {w.RadioEntire, w.RadioLine, w.RadioBlock}};
}

RadioRow<operation_choice> operation_row(TJobWindow& w) {
    return {&options::operates, {w.RadioReplace, w.RadioInsert, w.RadioDelete}};
}

}  // namespace

void load_bound_fields(TJobWindow& w, const options& entry) {
    load_radio(position_row(w), entry);
    load_radio(operation_row(w), entry);
    show_encoding(w.EncodingLogic, entry.encoding);
    for (const FieldRow& row : field_rows(w))
        if (!row.shown_with || row.shown_with(entry)) show_field(row, entry);
}

void store_bound_fields(TJobWindow& w, options& entry) {
    store_radio(position_row(w), entry);
    store_radio(operation_row(w), entry);
    entry.encoding = chosen_encoding(w.EncodingLogic);
    for (const FieldRow& row : field_rows(w))
        if (row.control->isEnabled()) store_field(row, entry);
}
