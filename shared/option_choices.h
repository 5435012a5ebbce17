// The choices a settings entry (`options`) holds, named: for each choice its number in
// `options`, its word in the settings file and its text in the settings dialog, in one
// table per choice. The settings file, the settings dialog, the command line and the
// wizard bridge all read these tables, so a name is written once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

// What the terms are (`options::text_type`).
enum class text_type_choice : int8_t { ordinary = 0, particular = 1, pattern = 2 };
// Where the search looks (`options::position`).
enum class position_choice : int8_t { entire = 0, line = 1, block = 2 };
// When a line is skipped in the Each Line mode (`options::skip_if`).
enum class skip_choice : int32_t { nothing = 0, more = 1, less = 2 };
// What happens to what is found (`options::operates`).
enum class operation_choice : int8_t { replace = 0, insert = 1, remove = 2 };
// Where inserted text goes (`options::insert_option`).
enum class insert_choice : int32_t { before = 0, after = 1 };
// What deleting leaves (`options::delete_option`).
enum class delete_choice : int32_t { fill = 0, decrease = 1 };
// How a file's bytes are read (`options::file_format`).
enum class file_format_choice : int32_t { text = 0, binary = 1, automatic = 2 };
// Which line ending splits lines (`options::line_format`).
enum class line_format_choice : int32_t { mac = 0, unix_lf = 1, windows = 2, automatic = 3 };
// How the next term joins a term (`_string::next_logic`; -1 when no term follows).
enum class logic_choice : int32_t { none = -1, and_next = 1, or_next = 2 };

template <class Choice>
struct choice_name {
    Choice value;
    std::string_view word;     // in the settings file
    std::string_view display;  // in the settings dialog
};

inline constexpr choice_name<text_type_choice> text_type_choices[] = {
    {text_type_choice::ordinary, "Ordinary", "Ordinary Text"},
    {text_type_choice::particular, "Type", "Particular Text"},
    {text_type_choice::pattern, "Pattern", "Pattern"},
};
inline constexpr choice_name<position_choice> position_choices[] = {
    {position_choice::entire, "Entire", "Entire File"},
    {position_choice::line, "Line", "Each Line"},
    {position_choice::block, "Block", "Search In Block"},
};
inline constexpr choice_name<skip_choice> skip_choices[] = {
    {skip_choice::nothing, "Nothing", "Do Nothing"},
    {skip_choice::more, "More", "More Than"},
    {skip_choice::less, "Less", "Less Than"},
};
inline constexpr choice_name<operation_choice> operation_choices[] = {
    {operation_choice::replace, "Replace", "Replace"},
    {operation_choice::insert, "Insert", "Insert"},
    {operation_choice::remove, "Delete", "Delete Found Text"},
};
inline constexpr choice_name<insert_choice> insert_choices[] = {
    {insert_choice::before, "Before", "Before Found"},
    {insert_choice::after, "After", "After Found"},
};
inline constexpr choice_name<delete_choice> delete_choices[] = {
    {delete_choice::fill, "Fill", "Fill in nil(Keep Length)"},
    {delete_choice::decrease, "Decrease", "Decrease Length"},
};
inline constexpr choice_name<file_format_choice> file_format_choices[] = {
    {file_format_choice::text, "Text", "Text"},
    {file_format_choice::binary, "Binary", "Binary"},
    {file_format_choice::automatic, "Auto", "Auto Check"},
};
inline constexpr choice_name<line_format_choice> line_format_choices[] = {
    {line_format_choice::mac, "Mac", "Mac"},
    {line_format_choice::unix_lf, "Unix", "Unix"},
    {line_format_choice::windows, "Windows", "Windows"},
    {line_format_choice::automatic, "Auto", "AutoCheck"},
};
// The And/Or lists between terms; no term following has no name.
inline constexpr choice_name<logic_choice> logic_choices[] = {
    {logic_choice::and_next, "And", "And"},
    {logic_choice::or_next, "Or", "Or"},
};

// The table of a choice, found by its type: choices_of(skip_choice{}).
constexpr std::span<const choice_name<text_type_choice>> choices_of(text_type_choice) { return text_type_choices; }
constexpr std::span<const choice_name<position_choice>> choices_of(position_choice) { return position_choices; }
constexpr std::span<const choice_name<skip_choice>> choices_of(skip_choice) { return skip_choices; }
constexpr std::span<const choice_name<operation_choice>> choices_of(operation_choice) { return operation_choices; }
constexpr std::span<const choice_name<insert_choice>> choices_of(insert_choice) { return insert_choices; }
constexpr std::span<const choice_name<delete_choice>> choices_of(delete_choice) { return delete_choices; }
constexpr std::span<const choice_name<file_format_choice>> choices_of(file_format_choice) { return file_format_choices; }
constexpr std::span<const choice_name<line_format_choice>> choices_of(line_format_choice) { return line_format_choices; }
constexpr std::span<const choice_name<logic_choice>> choices_of(logic_choice) { return logic_choices; }

// The number a choice is stored as in `options`.
template <class Choice>
constexpr std::underlying_type_t<Choice> number_of(Choice value) {
    return static_cast<std::underlying_type_t<Choice>>(value);
}

// The choice stored as the number `number`, kept even when no row names it: a number read
// from outside is handed on as it is, and whoever uses it refuses or ignores it.
template <class Choice>
constexpr Choice choice_from_number(int64_t number) {
    return static_cast<Choice>(number);
}

// The choice stored as `number`, or nothing when no row has that number.
template <class Choice>
constexpr std::optional<Choice> choice_numbered(int64_t number) {
    for (const auto& row : choices_of(Choice{}))
        if (number_of(row.value) == number) return row.value;
    return std::nullopt;
}

// The choice whose settings-file word is `word`, or nothing.
template <class Choice>
constexpr std::optional<Choice> choice_from_word(std::string_view word) {
    for (const auto& row : choices_of(Choice{}))
        if (row.word == word) return row.value;
    return std::nullopt;
}

// Where `value` stands in its table (the item of the dialog's list), or -1.
template <class Choice>
constexpr int row_of(Choice value) {
    int row = 0;
    for (const auto& entry : choices_of(Choice{})) {
        if (entry.value == value) return row;
        ++row;
    }
    return -1;
}

// Whether `value` is one of its table's choices (a number from outside may be none).
template <class Choice>
constexpr bool is_named(Choice value) {
    return row_of(value) >= 0;
}

// The choice in `row` of its table (the dialog's list item); no row (-1, nothing chosen)
// gives the number -1, which no choice names, so an entry keeps "nothing chosen".
template <class Choice>
constexpr Choice choice_in_row(int row) {
    const auto rows = choices_of(Choice{});
    if (row >= 0 && row < static_cast<int>(rows.size())) return rows[row].value;
    return choice_from_number<Choice>(-1);
}

// The settings-file word of `value` ("" for a value no row names).
template <class Choice>
constexpr std::string_view word_of(Choice value) {
    for (const auto& row : choices_of(Choice{}))
        if (row.value == value) return row.word;
    return {};
}

// The dialog's text of `value` ("" for a value no row names).
template <class Choice>
constexpr std::string_view display_of(Choice value) {
    for (const auto& row : choices_of(Choice{}))
        if (row.value == value) return row.display;
    return {};
}

// The kinds of particular text a term can name. A particular term's `_string::text` holds
// the kind's display text, which is what the settings dialog lists and the wizard hands over.
enum class text_kind : int8_t { numerical = 0, www_address = 1, ip_address = 2 };

struct text_kind_name {
    text_kind kind;
    std::string_view display;  // in the settings dialog, the wizard and a term's text
    std::string_view short_word;  // on the command line
};

inline constexpr text_kind_name text_kinds[] = {
    {text_kind::numerical, "Numerical", "number"},
    {text_kind::www_address, "WWW Address", "www"},
    {text_kind::ip_address, "Ip Address", "ip"},
};

// The kind whose display text is `display`, or nothing.
constexpr std::optional<text_kind> text_kind_from_display(std::string_view display) {
    for (const auto& row : text_kinds)
        if (row.display == display) return row.kind;
    return std::nullopt;
}

// The display text of `kind`.
constexpr std::string_view display_of(text_kind kind) {
    for (const auto& row : text_kinds)
        if (row.kind == kind) return row.display;
    return {};
}
