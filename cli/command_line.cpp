/*
 * Turns gravelkin's argument list into a parsed_command. parse_command_line splits each argument
 * into a long option (with an optional "=value") or a cluster of short ones, looks each up in
 * option_table, and passes it with its value to request_builder::apply. apply records the setting
 * and reports only the conflicts it can see at once. Plain arguments, and every argument after
 * "--", become paths. After the loop, --type-list returns early; otherwise finish checks how the
 * options combine (undo, then recipe, walk, mode, then pairwise rules) and copies everything into
 * the cli_request.
 */
#include "command_line.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "Pattern_check.h"
#include "Text_encoding.h"
#include "escapes.h"
#include "file_types.h"
#include "option_choices.h"
#include "option_suggestion.h"
#include "recipe_request.h"

namespace {

// One identifier per option, switched on in apply; an id with no case there falls through to the
// final return and is accepted without effect.
enum class opt_id {
    find, and_term, or_term, kinds, escapes, regex, ignore_case, word, preserve_case, rename,
    entire, block, lines, skip_more, skip_less,
    replace, insert_before, insert_after, remove, fill,
    file_format, line_format, encoding, out, in_place, force, break_links,
    glob, iglob, no_ignore, binary, hidden, no_hidden, follow, documents,
    dry_run, diff, json, quiet, help, version,
    verbose, files_with_matches, null, color,
    undo, list_undo, no_backup, review, group, yes,
    files, max_depth, type, type_not, type_list, type_add, smart_case, case_sensitive, threads,
    context, after_context, before_context, count, stats, column, max_count, max_columns,
    recipe,
};

// One row of option_table. takes_value means the option consumes a value: from after "=", from the
// rest of a short cluster, or from the next argument.
struct option_info {
    char short_name;  // 0 when there is none
    std::string_view long_name;
    bool takes_value;
    opt_id id;
};

// Searched linearly by long name and by short letter, and the first matching row wins, so each
// long name and each short letter should appear only once. The long names are also the candidates
// for the did-you-mean suggestion.
constexpr option_info option_table[] = {
    {'f', "find", true, opt_id::find},
    {0, "and", true, opt_id::and_term},
    {0, "or", true, opt_id::or_term},
    {'k', "kinds", false, opt_id::kinds},
    {'E', "escapes", false, opt_id::escapes},
    {'e', "regex", true, opt_id::regex},
    {0, "ignore-case", false, opt_id::ignore_case},
    {'w', "word", false, opt_id::word},
    {0, "preserve-case", false, opt_id::preserve_case},
    {0, "rename", false, opt_id::rename},
    {0, "entire", false, opt_id::entire},
    {0, "block", true, opt_id::block},
    {0, "lines", true, opt_id::lines},
    {0, "skip-more", true, opt_id::skip_more},
    {0, "skip-less", true, opt_id::skip_less},
    {'r', "replace", true, opt_id::replace},
    {0, "insert-before", true, opt_id::insert_before},
    {0, "insert-after", true, opt_id::insert_after},
    {0, "delete", false, opt_id::remove},
    {0, "fill", false, opt_id::fill},
    {0, "file-format", true, opt_id::file_format},
    {0, "line-format", true, opt_id::line_format},
    {0, "encoding", true, opt_id::encoding},
    {'o', "out", true, opt_id::out},
    {'i', "in-place", false, opt_id::in_place},
    {'g', "glob", true, opt_id::glob},
    {0, "iglob", true, opt_id::iglob},
    {0, "no-ignore", false, opt_id::no_ignore},
    {0, "binary", false, opt_id::binary},
    {0, "hidden", false, opt_id::hidden},
    {0, "no-hidden", false, opt_id::no_hidden},
    {0, "documents", false, opt_id::documents},
    {'L', "follow", false, opt_id::follow},
    {0, "force", false, opt_id::force},
    {0, "break-links", false, opt_id::break_links},
    {'n', "dry-run", false, opt_id::dry_run},
    {0, "diff", false, opt_id::diff},
    {0, "json", false, opt_id::json},
    {'q', "quiet", false, opt_id::quiet},
    {'h', "help", false, opt_id::help},
    {'V', "version", false, opt_id::version},
    {'v', "verbose", false, opt_id::verbose},
    {'l', "files-with-matches", false, opt_id::files_with_matches},
    {'0', "null", false, opt_id::null},
    {0, "color", true, opt_id::color},
    {0, "undo", false, opt_id::undo},
    {0, "list-undo", false, opt_id::list_undo},
    {0, "no-backup", false, opt_id::no_backup},
    {0, "review", false, opt_id::review},
    {0, "group", false, opt_id::group},
    {0, "yes", false, opt_id::yes},
    {0, "files", false, opt_id::files},
    {0, "max-depth", true, opt_id::max_depth},
    {'t', "type", true, opt_id::type},
    {'T', "type-not", true, opt_id::type_not},
    {0, "type-list", false, opt_id::type_list},
    {0, "type-add", true, opt_id::type_add},
    {'S', "smart-case", false, opt_id::smart_case},
    {'s', "case-sensitive", false, opt_id::case_sensitive},
    {'j', "threads", true, opt_id::threads},
    {'C', "context", true, opt_id::context},
    {'A', "after-context", true, opt_id::after_context},
    {'B', "before-context", true, opt_id::before_context},
    {'c', "count", false, opt_id::count},
    {0, "stats", false, opt_id::stats},
    {0, "column", false, opt_id::column},
    {0, "max-count", true, opt_id::max_count},
    {0, "max-columns", true, opt_id::max_columns},
    {0, "recipe", true, opt_id::recipe},
};

// Exact match on the name without its leading dashes; nullptr when no row has it.
const option_info* find_long(std::string_view name) {
    for (const auto& option : option_table)
        if (option.long_name == name) return &option;
    return nullptr;
}

// "unknown option '--ignor-case' (did you mean --ignore-case?)".
std::string unknown_long_option(const std::string& name) {
    // Every long name in the table is a candidate; when nearest_option offers none, the message
    // carries no suggestion.
    std::vector<std::string_view> names;
    for (const auto& option : option_table) names.push_back(option.long_name);
    std::string message = "unknown option '--" + name + "'";
    if (const std::string nearest = nearest_option(name, names); !nearest.empty())
        message += " (did you mean --" + nearest + "?)";
    return message;
}

// Exact match on one letter of a short cluster; nullptr when no option has that letter.
const option_info* find_short(char name) {
    for (const auto& option : option_table)
        if (option.short_name == name) return &option;
    return nullptr;
}

// A term as typed, with the option that gave it (for messages).
struct typed_text {
    // The term's text as typed; finish later rewrites it with the -E decoding or with a kind's
    // display name.
    std::string text;
    // The option's spelling as typed, such as "-f" or "--and", used to name the culprit in error
    // messages.
    std::string option;
};

// Collects the options in the order given and checks how they combine.
class request_builder {
public:
    // File and line formats start as automatic, so they stay automatic unless --file-format or
    // --line-format is given.
    request_builder() {
        opts_.file_format = file_format_choice::automatic;
        opts_.line_format = line_format_choice::automatic;
        walk_.skip_hidden = true;  // like rg and fd: dot files and folders only with --hidden
    }

    // Applies one option; returns an error text, or "" when it was accepted.
    std::string apply(const option_info& option, const std::string& spelled, const std::string& value);
    // Checks the whole and fills `request`; returns an error text or "".
    std::string finish(cli_request& request);

    bool type_list = false;  // --type-list: print the types (with --type-add's) and stop
    // Called only after every argument has been applied, so each --type-add counts, whether it
    // came before or after --type-list.
    std::string type_listing() const { return type_table_.listing(); }

private:
    std::string claim(std::string& slot, const std::string& spelled, const char* what);
    std::string add_term(const std::string& spelled, const std::string& value, logic_choice link);
    std::string finish_undo(cli_request& request);
    std::string finish_walk(cli_request& request);
    std::string finish_mode(cli_request& request);
    std::string check_review() const;
    std::string check_rename() const;
    std::string take_recipe(cli_request& request);
    std::string set_display(opt_id id, const std::string& spelled, const std::string& value);
    bool any_upper_case() const;

    // Up to three terms, in the order given; only the first term_count_ entries are filled.
    typed_text terms_[3];
    int term_count_ = 0;
    // links_[k] joins term k to term k+1. It is set when --and or --or adds term k+1.
    logic_choice links_[2] = {logic_choice::none, logic_choice::none};
    // -k: the terms name kinds of text (number, www or ip) instead of text to match.
    bool kinds_ = false;
    // -E: backslash escapes in literal terms and in the new text are decoded in finish.
    bool escapes_ = false;
    std::string pattern_option_;  // the -e that made every term a pattern
    std::string switch_option_;   // the first --ignore-case or -w given
    bool preserve_case_ = false;
    bool rename_ = false;
    // Each slot holds the spelling of the option that claimed it, or stays empty; claim allows one
    // option per slot.
    std::string mode_option_, operation_option_, destination_option_, skip_option_;
    std::string undo_option_;  // --undo or --list-undo
    bool no_backup_ = false;
    std::optional<typed_text> new_text_;  // the text of -r or --insert-*
    // Engine options built up as options arrive; finish copies them into the request and then
    // adjusts the copy.
    options opts_;
    bool dry_run_ = false, diff_ = false, json_ = false, quiet_ = false;
    bool review_ = false, group_ = false, yes_ = false;
    bool verbose_ = false, files_with_matches_ = false, null_ = false;
    colour_choice colour_ = colour_choice::automatic;
    // Filled by --force and --break-links, then passed through unchanged by both finish and
    // finish_undo.
    write_allowances allowances_;
    // The folder of -o, or the recipe's folder when the recipe decides the output.
    std::string out_folder_;
    // Skip rules, link following and the -g/--iglob globs; finish_walk puts the type globs ahead
    // of these globs.
    walk_options walk_;
    // The last of --ignore-case, -S and -s decides; "given" leaves --ignore-case's setting.
    enum class case_rule { given, smart, sensitive };
    case_rule case_rule_ = case_rule::given;
    std::vector<std::pair<std::string, bool>> types_;  // -t NAME (false) and -T NAME (true)
    file_type_table type_table_;
    // Stays -1 unless --max-depth is given.
    int max_depth_ = -1;
    // Stays 0 unless -j is given.
    unsigned threads_ = 0;
    bool files_ = false;
    // Context, count, stats, column and limit settings, which finish_mode accepts only for a plain
    // search.
    search_display display_;
    std::string display_option_;  // the first option that only search mode shows
    bool only_stats_ = true;      // --stats is the only such option given
    std::string recipe_file_;     // --recipe FILE
    // Filled by load_recipe_file in take_recipe.
    recipe recipe_;
};

// A decimal count of bytes or a position, up to the largest file offset; no sign, no blanks.
std::optional<file_offset> parse_count(std::string_view text) {
    // An empty string is not a count.
    if (text.empty()) return std::nullopt;
    constexpr file_offset largest = std::numeric_limits<file_offset>::max();
    file_offset value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') return std::nullopt;
        // Checks before multiplying that value * 10 + digit stays at or below the largest offset,
        // which holds exactly when value ≤ (largest − digit) / 10. For example, if the largest
        // were 127, "127" passes (12 ≤ 12), but "128" fails at its last digit (12 > 11).
        if (value > (largest - (digit - '0')) / 10) return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return value;
}

// "A:B" with each side a count or empty (= 0). B, when not 0, must lie above A.
std::optional<std::pair<file_offset, file_offset>> parse_span(std::string_view text) {
    // The split is at the first colon only, so "1:2:3" fails: its second side "2:3" is not a
    // count.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view first = text.substr(0, colon), second = text.substr(colon + 1);
    // An empty side stands for 0, so ":" gives (0, 0) and "5:" gives (5, 0).
    const auto from = first.empty() ? std::optional<file_offset>(0) : parse_count(first);
    const auto to = second.empty() ? std::optional<file_offset>(0) : parse_count(second);
    if (!from || !to) return std::nullopt;
    // An end of 0 skips the order check. Otherwise "5:5" and "6:5" fail, while "5:6" passes.
    if (*to != 0 && *to <= *from) return std::nullopt;
    return std::make_pair(*from, *to);
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The engine's name of a kind of text, from the short word or the full name.
std::optional<std::string> kind_name(std::string_view word) {
    // Either spelling is accepted and the display name is returned, so the short word and the full
    // name give the same engine term.
    for (const auto& row : text_kinds)
        if (word == row.short_word || word == row.display) return std::string(row.display);
    return std::nullopt;
}

// A choice's command-line word: its settings-file word in lower case.
std::string lower_word(std::string_view word) {
    std::string lower(word);
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Sets `field` to the choice whose command-line word is `value`; otherwise the error names
// every word ("expected text, binary or auto, got 'x'").
template <class Choice>
std::string set_choice(Choice& field, const std::string& spelled, const std::string& value) {
    // The rows come from choices_of for this Choice type. The value is compared with the
    // lower-cased word, so an upper-case value never matches.
    const auto rows = choices_of(Choice{});
    std::string expected;
    for (size_t k = 0; k < rows.size(); ++k) {
        const std::string word = lower_word(rows[k].word);
        if (value == word) {
            field = rows[k].value;
            return "";
        }
        // The list is built while searching. The first word gets no separator, the last gets " or
        // ", and the others get ", ". So rows a, b, c give "a, b or c", and two rows give "a or
        // b".
        expected += (k == 0 ? "" : k + 1 == rows.size() ? " or " : ", ") + word;
    }
    return spelled + ": expected " + expected + ", got " + quoted(value);
}

// Spellings are compared as typed, so "-i" then "--in-place" counts as a conflict, while "-i"
// twice counts as given twice. An empty slot takes the spelling.
std::string request_builder::claim(std::string& slot, const std::string& spelled, const char* what) {
    if (!slot.empty() && slot != spelled)
        return spelled + ": conflicts with " + slot + " (only one " + what + ")";
    if (!slot.empty()) return spelled + ": given twice";
    slot = spelled;
    return "";
}

// The checks run in this order: an unlinked term (-f or -e) only as the first term, --and or --or
// only after one, at most three terms, and no empty term.
std::string request_builder::add_term(const std::string& spelled, const std::string& value, logic_choice link) {
    const bool linked = link != logic_choice::none;
    if (!linked && term_count_ > 0) return spelled + ": given twice (use --and or --or for more terms)";
    if (linked && term_count_ == 0) return spelled + ": needs a first term (-f or -e) before it";
    if (term_count_ == 3) return spelled + ": at most three terms in all";
    if (value.empty()) return spelled + ": the term is empty";
    // The link index is one less than the new term's index: the second term sets links_[0], and
    // the third sets links_[1].
    if (linked) links_[term_count_ - 1] = link;
    terms_[term_count_++] = {value, spelled};
    return "";
}

// Most cases only record a flag or a value. Checks across options wait for finish, except where a
// slot is claimed or a value is parsed.
std::string request_builder::apply(const option_info& option, const std::string& spelled,
                                   const std::string& value) {
    switch (option.id) {
    case opt_id::find: return add_term(spelled, value, logic_choice::none);
    case opt_id::and_term: return add_term(spelled, value, logic_choice::and_next);
    case opt_id::or_term: return add_term(spelled, value, logic_choice::or_next);
    case opt_id::regex:
        // The first term is a pattern, and so is every term joined to it.
        if (auto error = add_term(spelled, value, logic_choice::none); !error.empty()) return error;
        // Recording the spelling makes finish treat every term as a pattern, including the --and
        // and --or terms that follow the -e.
        pattern_option_ = spelled;
        return "";
    case opt_id::ignore_case:
    case opt_id::word:
        (option.id == opt_id::ignore_case ? opts_.ignore_case : opts_.whole_word) = true;
        if (option.id == opt_id::ignore_case) case_rule_ = case_rule::given;
        // Only the first of these is kept, for the messages that reject it with -k or --recipe.
        if (switch_option_.empty()) switch_option_ = spelled;
        return "";
    case opt_id::preserve_case: preserve_case_ = true; return "";
    case opt_id::rename: rename_ = true; return "";
    case opt_id::smart_case: case_rule_ = case_rule::smart; return "";
    case opt_id::case_sensitive: case_rule_ = case_rule::sensitive; return "";
    case opt_id::files: files_ = true; return "";
    case opt_id::type:
    case opt_id::type_not:
        // Kept as (name, is -T) in order. Names are looked up only in finish_walk, so every
        // --type-add is known by then.
        types_.emplace_back(value, option.id == opt_id::type_not);
        return "";
    case opt_id::type_add: return type_table_.add(value);
    case opt_id::type_list: type_list = true; return "";
    case opt_id::max_depth:
    case opt_id::threads: {
        const auto count = parse_count(value);
        // Both options share this parse and the cap of 1 << 20 (1048576), which keeps the value
        // inside int and unsigned for the casts below.
        if (!count || *count > 1 << 20) return spelled + ": expected a count, got " + quoted(value);
        if (option.id == opt_id::max_depth) max_depth_ = static_cast<int>(*count);
        else threads_ = static_cast<unsigned>(*count);
        return "";
    }
    case opt_id::context:
    case opt_id::after_context:
    case opt_id::before_context:
    case opt_id::count:
    case opt_id::stats:
    case opt_id::column:
    case opt_id::max_count:
    case opt_id::max_columns:
        // The first display option given is kept for the message that rejects display options
        // outside a search. only_stats_ stays true while --stats is the only one, which
        // finish_mode allows with --recipe.
        if (display_option_.empty()) display_option_ = spelled;
        if (option.id != opt_id::stats) only_stats_ = false;
        return set_display(option.id, spelled, value);
    case opt_id::kinds: kinds_ = true; return "";
    case opt_id::escapes: escapes_ = true; return "";
    case opt_id::entire: return claim(mode_option_, spelled, "search mode");
    case opt_id::block:
    case opt_id::lines: {
        // Claiming first means a second mode option is reported before its value is parsed.
        // --entire, --block and --lines share the search-mode slot.
        if (auto error = claim(mode_option_, spelled, "search mode"); !error.empty()) return error;
        const auto span = parse_span(value);
        const bool lines = option.id == opt_id::lines;
        if (!span)
            return spelled + ": expected " + (lines ? "BEGIN:END" : "START:FINISH") +
                   " (counts, the second 0, empty or above the first), got " + quoted(value);
        if (lines) {
            opts_.position = position_choice::line;
            opts_.begin_position = span->first;
            opts_.end_position = span->second;
        } else {
            opts_.position = position_choice::block;
            opts_.block_start = span->first;
            opts_.block_finish = span->second;
        }
        return "";
    }
    case opt_id::skip_more:
    case opt_id::skip_less: {
        // --skip-more and --skip-less share one slot. finish later refuses either one unless
        // --lines set the position to lines.
        if (auto error = claim(skip_option_, spelled, "byte limit"); !error.empty()) return error;
        const auto count = parse_count(value);
        if (!count) return spelled + ": expected a byte count, got " + quoted(value);
        opts_.skip_if = option.id == opt_id::skip_more ? skip_choice::more : skip_choice::less;
        opts_.skip_bytes = *count;
        return "";
    }
    case opt_id::replace:
    case opt_id::insert_before:
    case opt_id::insert_after:
    case opt_id::remove:
    case opt_id::fill: {
        // All five operations share one slot, so -r with --delete, or --delete with --fill, is a
        // conflict.
        if (auto error = claim(operation_option_, spelled, "operation"); !error.empty()) return error;
        if (option.id == opt_id::replace) {
            opts_.operates = operation_choice::replace;
        } else if (option.id == opt_id::insert_before || option.id == opt_id::insert_after) {
            opts_.operates = operation_choice::insert;
            opts_.insert_option =
                option.id == opt_id::insert_after ? insert_choice::after : insert_choice::before;
        } else {
            opts_.operates = operation_choice::remove;
            // --delete and --fill are both remove operations, told apart only by delete_option.
            opts_.delete_option = option.id == opt_id::remove ? delete_choice::decrease : delete_choice::fill;
        }
        // Only -r and the two --insert options take a value, so new_text_ stays unset for --delete
        // and --fill. finish decodes the text with -E and stores it.
        if (option.takes_value) new_text_ = typed_text{value, spelled};
        return "";
    }
    case opt_id::file_format: return set_choice<file_format_choice>(opts_.file_format, spelled, value);
    case opt_id::line_format: return set_choice<line_format_choice>(opts_.line_format, spelled, value);
    case opt_id::encoding:
        if (!text_encoding_known(value))
            return spelled + ": unknown encoding " + quoted(value) + " (a name iconv knows, or auto)";
        // "auto" passes the known-encoding check but is stored as an empty name rather than as a
        // name.
        opts_.encoding = value == "auto" ? "" : value;
        return "";
    case opt_id::out:
        // -o, -i and --documents share the output-place slot. -o also needs a non-empty folder.
        if (auto error = claim(destination_option_, spelled, "output place"); !error.empty()) return error;
        if (value.empty()) return spelled + ": the folder is empty";
        out_folder_ = value;
        return "";
    case opt_id::in_place:
    case opt_id::documents: return claim(destination_option_, spelled, "output place");
    case opt_id::glob:
    case opt_id::iglob: {
        // A lone "!" is refused too: it would be a leave-out marker with no glob after it.
        if (value.empty() || value == "!") return spelled + ": the glob is empty";
        // The second argument marks --iglob. walk_glob_error returns the reason text when the glob
        // is invalid, and empty otherwise.
        walk_glob glob(value, option.id == opt_id::iglob);
        if (const std::string why = walk_glob_error(glob); !why.empty())
            return spelled + ": invalid glob " + quoted(value) + ": " + why;
        walk_.globs.push_back(std::move(glob));
        return "";
    }
    case opt_id::no_ignore: walk_.skip_ignored = false; return "";
    case opt_id::binary: walk_.skip_binary = false; return "";
    case opt_id::hidden:
    // --hidden and --no-hidden set the same field, so the last one given wins.
    case opt_id::no_hidden: walk_.skip_hidden = option.id == opt_id::no_hidden; return "";
    case opt_id::follow: walk_.follow_links_out = true; return "";
    case opt_id::force: allowances_.force = true; return "";
    case opt_id::break_links: allowances_.break_links = true; return "";
    case opt_id::dry_run: dry_run_ = true; return "";
    case opt_id::diff: diff_ = true; return "";
    case opt_id::json: json_ = true; return "";
    case opt_id::quiet: quiet_ = true; return "";
    case opt_id::verbose: verbose_ = true; return "";
    case opt_id::files_with_matches: files_with_matches_ = true; return "";
    case opt_id::null: null_ = true; return "";
    case opt_id::color: {
        // Only these exact lower-case words are accepted.
        static constexpr std::pair<std::string_view, colour_choice> names[] = {
            {"auto", colour_choice::automatic}, {"always", colour_choice::always}, {"never", colour_choice::never}};
        for (const auto& [name, choice] : names)
            if (value == name) { colour_ = choice; return ""; }
        return spelled + ": expected auto, always or never, got " + quoted(value);
    }
    case opt_id::undo:
    // --undo and --list-undo share one slot, so giving both is a conflict.
    case opt_id::list_undo: return claim(undo_option_, spelled, "undo request");
    case opt_id::no_backup: no_backup_ = true; return "";
    case opt_id::review: review_ = true; return "";
    case opt_id::group: group_ = true; return "";
    case opt_id::yes: yes_ = true; return "";
    case opt_id::recipe:
        // --recipe does not use claim, so a second --recipe is refused even when it names the same
        // file.
        if (!recipe_file_.empty()) return spelled + ": given twice";
        if (value.empty()) return spelled + ": the file name is empty";
        recipe_file_ = value;
        return "";
    case opt_id::help:
    case opt_id::version: return "";  // handled by the caller
    }
    return "";
}

std::string request_builder::set_display(opt_id id, const std::string& spelled, const std::string& value) {
    std::optional<file_offset> count;
    // --count, --stats and --column take no value. Every other display option must parse as a
    // count no larger than the uint32_t maximum, so count is set wherever it is read below.
    if (id != opt_id::count && id != opt_id::stats && id != opt_id::column) {
        count = parse_count(value);
        if (!count || *count > std::numeric_limits<uint32_t>::max())
            return spelled + ": expected a count, got " + quoted(value);
    }
    switch (id) {
    // -C sets both sides. A later -A or -B overrides one side, and a later -C overrides both
    // again.
    case opt_id::context: display_.before = display_.after = static_cast<size_t>(*count); break;
    case opt_id::after_context: display_.after = static_cast<size_t>(*count); break;
    case opt_id::before_context: display_.before = static_cast<size_t>(*count); break;
    case opt_id::count: display_.count = true; break;
    case opt_id::stats: display_.stats = true; break;
    case opt_id::column: display_.column = true; break;
    case opt_id::max_count: display_.max_count = static_cast<uint64_t>(*count); break;
    // Only --max-columns reaches the default case.
    default: display_.max_columns = static_cast<size_t>(*count); break;
    }
    return "";
}

// Whether a term holds an upper-case letter (for -S). In a pattern, the letter after a
// backslash is an escape (\S, \W), not a letter to match.
bool request_builder::any_upper_case() const {
    // In patterns a backslash skips the next character, so "\Sfoo" has no upper-case letter while
    // "Foo" has one. In literal terms a backslash is an ordinary byte.
    const bool patterns = !pattern_option_.empty();
    for (int k = 0; k < term_count_; ++k) {
        const std::string& text = terms_[k].text;
        for (size_t at = 0; at < text.size(); ++at) {
            if (patterns && text[at] == '\\') ++at;
            else if (std::isupper(static_cast<unsigned char>(text[at]))) return true;
        }
    }
    return false;
}

// Which files a walk gives: -t/-T as globs ahead of -g's, so that -g has the last word.
std::string request_builder::finish_walk(cli_request& request) {
    // The types are handled in two passes: first the globs of every -t type, then those of every
    // -T type with "!" in front, and then the -g and --iglob globs. If type c had the glob "*.c",
    // then "-T c -g x.c" would give "!*.c" and then "x.c".
    std::vector<walk_glob> globs;
    for (bool leave_out : {false, true}) {
        for (const auto& [name, type_not] : types_) {
            if (type_not != leave_out) continue;
            const file_type* type = type_table_.find(name);
            // An unknown name is reported with the short spelling -t or -T, whichever form was
            // typed.
            if (!type)
                return std::string(leave_out ? "-T" : "-t") + ": unknown type " + quoted(name) +
                       " (--type-list lists them)";
            for (const std::string& glob : type->globs) globs.push_back((leave_out ? "!" : "") + glob);
        }
    }
    globs.insert(globs.end(), walk_.globs.begin(), walk_.globs.end());
    // The request gets a copy of walk_ whose glob list is then replaced by the combined list.
    request.walk = walk_;
    request.walk.globs = std::move(globs);
    request.max_depth = max_depth_;
    request.threads = threads_;
    return "";
}

// With no operation, gravelkin searches: it prints the matching lines, or the report of
// -n when --json, -l or -v ask for a report.
std::string request_builder::finish_mode(cli_request& request) {
    // --files returns here with list_files set, and finish returns as soon as it sees list_files,
    // so none of its later checks apply to a listing.
    if (files_) {
        if (term_count_ > 0) return "--files: lists the files to search; it takes no term (" + terms_[0].option + ")";
        if (!operation_option_.empty()) return "--files: conflicts with " + operation_option_;
        request.list_files = true;
        request.null_after_path = null_;
        request.colour = colour_;
        return "";
    }
    if (term_count_ == 0) return "no term to find: give one with -f TEXT or -e PATTERN";
    // --diff and an output place both need an operation to act on.
    if (operation_option_.empty() && (diff_ || !destination_option_.empty()))
        return "no operation: give one of -r, --insert-before, --insert-after, --delete or --fill";
    if (!operation_option_.empty() && files_with_matches_ && !dry_run_)
        return "-l: lists the matching files only; it takes no operation (" + operation_option_ + ")";
    // For example, "-f x -l" ends with dry_run_ true and search false, while "-f x" alone ends
    // with search true.
    if (operation_option_.empty() && !dry_run_) {
        dry_run_ = json_ || files_with_matches_ || verbose_;
        request.search = !dry_run_;
    }
    // An operation writes only where asked to (-i, -o, --documents); without a place it
    // shows what it would change.
    request.preview = !operation_option_.empty() && destination_option_.empty() && !dry_run_ && !diff_ && !review_;
    // --stats alone, with --recipe, is allowed outside a search: it moves from the display
    // settings to rule_stats.
    const bool rule_stats = !recipe_file_.empty() && !display_option_.empty() && only_stats_;
    if (!display_option_.empty() && !request.search && !rule_stats)
        return display_option_ + ": only for searching (no operation, no -n, -l, -v or --json)";
    request.display = display_;
    if (rule_stats) {
        request.display.stats = false;
        request.rule_stats = true;
    }
    return "";
}

// --recipe: the recipe's rules stand for the terms and the operation; its files part
// comes before the command line's (-g and -t have the last word, PATHs replace its paths)
// and its output part counts unless the command line says where, or that nothing is
// written.
std::string request_builder::take_recipe(cli_request& request) {
    // The conflicts are checked before the recipe file is read, so a wrong command line is
    // reported without touching the file.
    if (term_count_ > 0) return "--recipe: conflicts with " + terms_[0].option + " (the recipe's rules say what to find)";
    // Reviewing, renaming and case-preserving take one rule's terms and text.
    for (const auto& [given, name] : {std::pair{review_, "--review"}, {rename_, "--rename"},
                                      {preserve_case_, "--preserve-case"}})
        if (given) return std::string("--recipe: conflicts with ") + name;
    if (!operation_option_.empty()) return "--recipe: conflicts with " + operation_option_;
    if (kinds_ || escapes_ || !switch_option_.empty() || !mode_option_.empty())
        return "--recipe: its rules say how to find; " +
               (kinds_ ? std::string("-k") : escapes_ ? std::string("-E")
                         : !switch_option_.empty() ? switch_option_ : mode_option_) + " does not apply";
    // load_recipe_file fills recipe_ and may change opts_; its error text is prefixed with
    // "--recipe: ".
    if (auto error = load_recipe_file(recipe_file_, opts_, recipe_); !error.empty()) return "--recipe: " + error;
    std::vector<walk_glob> globs;
    for (const std::string& text : recipe_.globs) {
        walk_glob glob(text, false);
        if (const std::string why = walk_glob_error(glob); !why.empty())
            return "--recipe: " + recipe_file_ + ": invalid glob " + quoted(text) + ": " + why;
        globs.push_back(std::move(glob));
    }
    // The recipe's globs go in front of the command line's, so -g and --iglob still have the last
    // word.
    walk_.globs.insert(walk_.globs.begin(), globs.begin(), globs.end());
    // Inserting in reverse at the front keeps the recipe's order: recipe types a, b with "-t c"
    // give a, b, c.
    for (auto type = recipe_.types.rbegin(); type != recipe_.types.rend(); ++type)
        types_.insert(types_.begin(), {*type, false});
    // A recipe can only turn hidden files on, never off again.
    if (recipe_.hidden) walk_.skip_hidden = false;
    // The recipe's output applies only when the command line names no place and asks for no
    // --diff, -n, --json or -l. A diff output leaves the place empty.
    if (destination_option_.empty() && !diff_ && !dry_run_ && !json_ && !files_with_matches_) {
        switch (recipe_.output) {
        case recipe_output::in_place: destination_option_ = "--in-place"; break;
        case recipe_output::documents: destination_option_ = "--documents"; break;
        case recipe_output::folder:
            destination_option_ = "-o";
            out_folder_ = recipe_.folder;
            break;
        case recipe_output::diff: break;
        }
    }
    // Paths on the command line replace the recipe's paths; the recipe's paths are used only when
    // none were given.
    if (request.paths.empty()) request.paths = recipe_.paths;
    // The first rule supplies term 0, and operation_option_ names --recipe, so finish_mode's need
    // for a term and an operation is met and later messages name --recipe.
    const options& first = recipe_.rules.empty() ? recipe_.own.front().rule : recipe_.rules.front();
    terms_[0] = {first.terms[0].text, "--recipe"};
    term_count_ = 1;
    operation_option_ = "--recipe";
    request.rules = rules_of(recipe_);
    return "";
}

// --review asks about the changes an operation makes, before they are written.
std::string request_builder::check_review() const {
    if (!review_) {
        if (group_) return "--group: needs --review";
        if (yes_) return "--yes: needs --review";
        return "";
    }
    if (operation_option_.empty())
        return "--review: no operation: give one of -r, --insert-before, --insert-after, --delete or --fill";
    for (const auto& [given, name] : {std::pair{dry_run_, "--dry-run"}, {diff_, "--diff"}, {json_, "--json"},
                                      {files_with_matches_, "-l"}})
        if (given) return std::string("--review: conflicts with ") + name;
    return "";
}

// Names are changed where they stand, by the replacement: only with -r, and only in place
// (or shown as a diff).
std::string request_builder::check_rename() const {
    // Without --rename nothing here is checked.
    if (!rename_) return "";
    if (opts_.operates != operation_choice::replace || operation_option_.empty())
        return "--rename: needs -r (the new text for the names)";
    // -o and --documents are refused; only an empty place, -i or --in-place passes.
    if (!destination_option_.empty() && destination_option_ != "-i" && destination_option_ != "--in-place")
        return "--rename: renames in place, so " + destination_option_ + " does not apply";
    if (dry_run_) return "--rename: conflicts with --dry-run (--diff shows the renames)";
    if (review_) return "--rename: conflicts with --review";
    return "";
}

std::string request_builder::finish(cli_request& request) {
    // --undo and --list-undo bypass every other check and setting below.
    if (!undo_option_.empty()) return finish_undo(request);
    if (!recipe_file_.empty())
        if (auto error = take_recipe(request); !error.empty()) return error;
    if (auto error = finish_walk(request); !error.empty()) return error;
    // Returns on an error, and also when --files asked for a listing, since the checks below
    // concern a search or an operation.
    if (auto error = finish_mode(request); !error.empty() || request.list_files) return error;
    // The skip limit counts only with --lines, which is the only option that sets position to
    // line.
    if (!skip_option_.empty() && opts_.position != position_choice::line) return skip_option_ + ": needs --lines";
    if (null_ && !files_with_matches_) return "-0: needs -l (--files-with-matches)";
    if (files_with_matches_ && json_) return "-l: conflicts with --json";
    if (diff_ && dry_run_) return "--diff: conflicts with --dry-run";
    if (diff_ && files_with_matches_) return "--diff: conflicts with -l";
    if (diff_ && !destination_option_.empty()) return "--diff: writes nothing, so " + destination_option_ + " does not apply";
    if (auto error = check_review(); !error.empty()) return error;

    // Without -E it does nothing. On success it replaces the text in place, so each text is
    // decoded once.
    const auto decode = [&](typed_text& typed) -> std::string {
        if (!escapes_) return "";
        std::string decoded, bad;
        if (!decode_escapes(typed.text, decoded, bad))
            return typed.option + ": unknown escape " + quoted(bad) + " (with -E)";
        typed.text = decoded;
        return "";
    };

    const bool patterns = !pattern_option_.empty();
    // -k and -e make different terms, so they cannot be combined. --preserve-case and the case
    // switches are then checked against the term type.
    if (patterns && kinds_) return "-k: conflicts with " + pattern_option_ + " (terms are patterns)";
    if (preserve_case_ && (patterns || kinds_))
        return "--preserve-case: only for literal terms (not with " + (kinds_ ? std::string("-k") : pattern_option_) + ")";
    if (auto error = check_rename(); !error.empty()) return error;
    if (kinds_ && !switch_option_.empty()) return switch_option_ + ": not for kinds of text (-k)";

    options& opts = request.opts;
    opts = opts_;
    opts.preserve_case = preserve_case_;
    request.rename = rename_;
    if (case_rule_ == case_rule::sensitive) opts.ignore_case = false;
    // This runs before the term loop decodes -E escapes, so it sees the terms as typed. With -k
    // the case setting from --ignore-case stays.
    if (case_rule_ == case_rule::smart && !kinds_) opts.ignore_case = !any_upper_case();
    opts.text_type = kinds_      ? text_type_choice::particular
                     : patterns ? text_type_choice::pattern
                                : text_type_choice::ordinary;
    for (int k = 0; k < term_count_; ++k) {
        // Patterns are only checked here, never decoded, and kinds are replaced by their display
        // names after any decoding.
        if (patterns) {
            // Patterns keep their backslashes for PCRE2, with or without -E.
            if (const std::string error = pattern_error(terms_[k].text); !error.empty())
                return terms_[k].option + ": " + error;
        } else if (auto error = decode(terms_[k]); !error.empty()) {
            return error;
        }
        if (kinds_) {
            const auto name = kind_name(terms_[k].text);
            if (!name) return terms_[k].option + ": " + quoted(terms_[k].text) + " is not a kind of text "
                              "(number, www or ip)";
            terms_[k].text = *name;
        }
        opts.terms[k].text = terms_[k].text;
        // Term k carries the link to term k+1, so the third term never links onward.
        opts.terms[k].next_logic = k < 2 ? links_[k] : logic_choice::none;
    }
    // When the recipe's rules are set, the first rule's options replace what the loop above built
    // from the command line.
    if (request.rules.rules) opts = recipe_.rules.empty() ? recipe_.own.front().rule : recipe_.rules.front();
    if (new_text_) {
        if (auto error = decode(*new_text_); !error.empty()) return error;
        (opts.operates == operation_choice::replace ? opts.replace_text : opts.insert_text) = new_text_->text;
    }

    // A review writes in place unless told where else.
    if (destination_option_ == "-i" || destination_option_ == "--in-place" || (review_ && destination_option_.empty())) {
        request.save_folder = save_folder_choice::overwrite;
    } else if (!out_folder_.empty()) {
        // -o writes to its folder. --documents, and no place at all, leave save_folder as it was.
        request.save_folder = save_folder_choice::customize;
        request.customize_folder = out_folder_;
    }
    request.allowances = allowances_;
    // Backups are on unless --no-backup was given.
    request.backup = !no_backup_;
    request.dry_run = dry_run_;
    request.diff = diff_;
    request.review = review_;
    request.group = group_;
    request.yes = yes_;
    request.json = json_;
    request.quiet = quiet_;
    request.verbose = verbose_;
    request.files_with_matches = files_with_matches_;
    request.null_after_path = null_;
    request.colour = colour_;
    return "";
}

// --undo [JOB] and --list-undo: no job is run, so only the options that govern writing
// and showing go with them.
std::string request_builder::finish_undo(cli_request& request) {
    // The first set option in this order is named in the conflict message. For example, "-f x
    // --undo" reports -f even when an operation was also given.
    const std::string job_option = term_count_ > 0      ? terms_[0].option
                                   : !operation_option_.empty() ? operation_option_
                                   : !destination_option_.empty() ? destination_option_
                                   : !mode_option_.empty() ? mode_option_
                                   : dry_run_ ? "--dry-run"
                                   : diff_ ? "--diff"
                                   : json_ ? "--json"
                                   : review_ ? "--review"
                                   : no_backup_ ? "--no-backup"
                                   : !recipe_file_.empty() ? "--recipe" : "";
    if (!job_option.empty()) return undo_option_ + ": conflicts with " + job_option;
    const bool list = undo_option_ == "--list-undo";
    // --list-undo takes no path, and --undo takes at most one, which is the JOB.
    if (request.paths.size() > (list ? 0u : 1u))
        return undo_option_ + (list ? ": takes no argument" : ": takes at most one JOB");
    request.undo = list ? cli_request::undo_action::list : cli_request::undo_action::undo;
    if (!list && !request.paths.empty()) request.undo_job = request.paths.front();
    // The paths are cleared so that the job argument is not also walked as a folder.
    request.paths.clear();
    request.allowances = allowances_;
    request.quiet = quiet_;
    request.colour = colour_;
    return "";
}

}  // namespace

parsed_command parse_command_line(const std::vector<std::string>& args) {
    parsed_command parsed;
    request_builder builder;
    // Every usage error returns the parsed_command at once, with what set to usage_error and the
    // message stored in it.
    const auto fail = [&](std::string error) {
        parsed.what = parsed_command::action::usage_error;
        parsed.error = std::move(error);
        return parsed;
    };

    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-", an argument not starting with "-", and everything after "--" are kept as
        // paths.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            parsed.request.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }

        // One argument may hold several options: a long one, or a cluster of short ones
        // ("-kn"), where a short option that takes a value takes the rest ("-fTEXT").
        std::vector<std::pair<const option_info*, std::string>> given;  // option, spelling
        std::string value;
        bool has_value = false;
        if (arg.starts_with("--")) {
            const size_t equals = arg.find('=');
            // The name ends at the first "=": "--out=dir" gives the name "out" and the value
            // "dir". "--find=" gives an empty value that still counts as given.
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const option_info* option = find_long(name);
            if (!option) return fail(unknown_long_option(name));
            if (equals != std::string::npos) {
                if (!option->takes_value) return fail("--" + name + ": takes no value");
                value = arg.substr(equals + 1);
                has_value = true;
            }
            given.emplace_back(option, "--" + name);
        } else {
            // In a cluster each letter is one option. The first letter that takes a value and is
            // not last takes the rest, so "-kfTEXT" gives -k and then -f with the value TEXT.
            for (size_t k = 1; k < arg.size(); ++k) {
                const option_info* option = find_short(arg[k]);
                if (!option) return fail("unknown option " + quoted(std::string("-") + arg[k]));
                given.emplace_back(option, std::string("-") + arg[k]);
                if (option->takes_value && k + 1 < arg.size()) {
                    value = arg.substr(k + 1);
                    has_value = true;
                    break;
                }
            }
        }

        // value and has_value belong to the whole argument. At most one option in a cluster takes
        // a value, and a value-taking letter at the end of a cluster takes the next argument
        // instead.
        for (const auto& [option, spelled] : given) {
            // Help and version stop parsing at once, so the arguments after them are never
            // checked. Errors in earlier arguments have already returned.
            if (option->id == opt_id::help) {
                parsed.what = spelled == "-h" ? parsed_command::action::short_help
                                              : parsed_command::action::help;
                return parsed;
            }
            if (option->id == opt_id::version) {
                parsed.what = parsed_command::action::version;
                return parsed;
            }
            if (option->takes_value && !has_value) {
                if (i + 1 == args.size()) return fail(spelled + ": needs a value");
                // The next argument is taken as it is, even when it starts with "-": "-f -x"
                // searches for "-x".
                value = args[++i];
            }
            if (auto error = builder.apply(*option, spelled, value); !error.empty()) return fail(error);
        }
    }
    // --type-list is checked before finish, so it needs no term and ignores the checks that finish
    // makes.
    if (builder.type_list) {
        parsed.what = parsed_command::action::type_list;
        parsed.type_list = builder.type_listing();
        return parsed;
    }
    if (auto error = builder.finish(parsed.request); !error.empty()) return fail(error);
    return parsed;
}
