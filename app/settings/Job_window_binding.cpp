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

// A choice made with three radio buttons, stored as the chosen button's index.
struct RadioRow {
    int8_t options::*field;
    QRadioButton* buttons[3];
};

// How a field is shown in its control.
enum class control_kind {
    number,  // a decimal number in an edit; `to_the_end` (if any) stands for 0
    text,    // the text itself in an edit
    index,   // the chosen item of a list
    check,   // a ticked or unticked box
};

using field_pointer = std::variant<file_offset options::*, int32_t options::*,
                                   std::string options::*, bool options::*>;

struct FieldRow {
    field_pointer field;
    QWidget* control;
    control_kind kind;
    // Shown only while this radio choice holds that value; null: always shown.
    int8_t options::*shown_with = nullptr;
    int8_t shown_value = 0;
    // A negative value means "unset" and leaves the control as it is.
    bool negative_is_unset = false;
    const QString* to_the_end = nullptr;
};

std::array<RadioRow, 2> radio_rows(TJobWindow& w) {
    return {{{&options::position, {w.RadioEntire, w.RadioLine, w.RadioBlock}},
             {&options::operates, {w.RadioReplace, w.RadioInsert, w.RadioDelete}}}};
}

std::array<FieldRow, 14> field_rows(TJobWindow& w) {
    using k = control_kind;
    constexpr auto position = &options::position;
    constexpr auto operates = &options::operates;
    return {{
        {&options::begin_position, w.BeginPosition, k::number, position, 1, true},
        {&options::end_position, w.EndPosition, k::number, position, 1, true, &end_of_line},
        {&options::skip_bytes, w.SkipBytes, k::number, position, 1, true},
        {&options::skip_if, w.SkipAt, k::index, position, 1, true},
        {&options::block_start, w.BlockStart, k::number, position, 2},
        {&options::block_finish, w.BlockFinish, k::number, position, 2, false, &end_of_file},
        {&options::replace_text, w.ReplacedText, k::text, operates, 0},
        {&options::insert_text, w.InsertText, k::text, operates, 1},
        {&options::insert_option, w.InsertLogic, k::index, operates, 1},
        {&options::delete_option, w.DeleteLogic, k::index, operates, 2},
        {&options::ignore_case, w.CheckIgnoreCase, k::check},
        {&options::whole_word, w.CheckWholeWord, k::check},
        {&options::file_format, w.FormatLogic, k::index},
        {&options::line_format, w.LineFormatLogic, k::index},
    }};
}

// The field's value as a number (texts have none).
int64_t number_of(const FieldRow& row, const options& entry) {
    return std::visit(
        [&](auto field) -> int64_t {
            using value_type = std::decay_t<decltype(entry.*field)>;
            if constexpr (std::is_same_v<value_type, std::string>) return 0;
            else return static_cast<int64_t>(entry.*field);
        },
        row.field);
}

void show_field(const FieldRow& row, const options& entry) {
    const int64_t number = number_of(row, entry);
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
            static_cast<QComboBox*>(row.control)->setCurrentIndex(static_cast<int>(number));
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
            entry.*std::get<int32_t options::*>(row.field) =
                static_cast<QComboBox*>(row.control)->currentIndex();
            break;
        case control_kind::check:
            entry.*std::get<bool options::*>(row.field) =
                static_cast<QCheckBox*>(row.control)->isChecked();
            break;
    }
}

}  // namespace

void load_bound_fields(TJobWindow& w, const options& entry) {
    for (const RadioRow& row : radio_rows(w)) {
        const int8_t chosen = entry.*row.field;
        if (chosen >= 0 && chosen < 3) row.buttons[chosen]->setChecked(true);
    }
    for (const FieldRow& row : field_rows(w))
        if (!row.shown_with || entry.*row.shown_with == row.shown_value) show_field(row, entry);
}

void store_bound_fields(TJobWindow& w, options& entry) {
    for (const RadioRow& row : radio_rows(w))
        for (int8_t index = 0; index < 3; ++index)
            if (row.buttons[index]->isChecked()) entry.*row.field = index;
    for (const FieldRow& row : field_rows(w))
        if (row.control->isEnabled()) store_field(row, entry);
}
