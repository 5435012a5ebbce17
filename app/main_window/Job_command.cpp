/*
 * Turns a window rule into gravelkin arguments, and those arguments into one shell line.
 * RuleArguments appends the terms, then the scope, then the operation, then the two format words.
 * It gives up with nothing as soon as any helper reports something the options cannot express.
 * OutputArguments supplies the destination options, and CommandLine quotes each word.
 */
#include "Job_command.h"

#include <cctype>

namespace {

// Any character outside this set makes ShellQuoted quote the whole word.
bool plain_word_character(unsigned char c) {
    return std::isalnum(c) || std::string_view("_-./:=+,@%^").find(char(c)) != std::string_view::npos;
}

// A choice's command-line word: its settings-file word in lower case.
template <class Choice>
std::optional<std::string> lower_word(Choice value) {
    // A choice without a settings-file word has no option, so the whole rule yields nothing.
    if (!is_named(value)) return std::nullopt;
    std::string word(word_of(value));
    // The cast comes first because std::tolower is undefined for negative char values.
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

// "A:B" of --lines and --block: an unset (negative) end is 0, the start or the end of
// the line or file. Nothing when the span ends before it begins (it matches nothing).
std::optional<std::string> span(file_offset first, file_offset last) {
    first = std::max<file_offset>(first, 0);
    last = std::max<file_offset>(last, 0);
    // For example, (-1, -1) gives "0:0", the whole line or file. (9, 0) gives "9:0", from 9 to the
    // end. (5, 3) gives nothing.
    if (last != 0 && last <= first) return std::nullopt;
    return std::to_string(first) + ":" + std::to_string(last);
}

bool holds_zero(const std::string& text) { return text.find('\0') != std::string::npos; }

// The used terms as -f/-e/-k and --and/--or, as the engine chains them: B when A links
// on, C when B does.
bool add_terms(const options& rule, std::vector<std::string>& args) {
    // With particular kinds, -k is written once and each term is replaced by its kind's short
    // word.
    const bool kinds = rule.text_type == text_type_choice::particular;
    if (kinds) args.push_back("-k");
    for (int k = 0; k < 3; ++k) {
        std::string text = rule.terms[k].text;
        if (text.empty() || holds_zero(text)) return false;
        if (kinds) {
            const auto kind = text_kind_from_display(text);
            if (!kind) return false;
            // When no row matches, the display text stays as it is.
            for (const auto& row : text_kinds)
                if (row.kind == *kind) text = row.short_word;
        }
        // The connector before term k comes from term k-1's link. Example: A linked and_next, then
        // B linked or_next, then C gives "-f A --and B --or C".
        if (k == 0) args.push_back(rule.text_type == text_type_choice::pattern ? "-e" : "-f");
        else args.push_back(rule.terms[k - 1].next_logic == logic_choice::and_next ? "--and" : "--or");
        args.push_back(text);
        const logic_choice next = rule.terms[k].next_logic;
        // Any other link ends the chain, so later terms are neither checked for emptiness nor
        // written.
        if (next != logic_choice::and_next && next != logic_choice::or_next) break;
        if (k == 2) break;
    }
    // The case and whole-word flags are written only for text and patterns, not for kinds.
    if (!kinds && rule.ignore_case) args.push_back("--ignore-case");
    if (!kinds && rule.whole_word) args.push_back("-w");
    return true;
}

bool add_scope(const options& rule, std::vector<std::string>& args) {
    switch (rule.position) {
    case position_choice::entire: return true;
    case position_choice::block: {
        const auto block = span(rule.block_start, rule.block_finish);
        if (!block) return false;
        args.insert(args.end(), {"--block", *block});
        return true;
    }
    case position_choice::line: {
        const auto window = span(rule.begin_position, rule.end_position);
        if (!window) return false;
        args.insert(args.end(), {"--lines", *window});
        // A negative skip count is written as 0.
        const std::string bytes = std::to_string(std::max<file_offset>(rule.skip_bytes, 0));
        if (rule.skip_if == skip_choice::more) args.insert(args.end(), {"--skip-more", bytes});
        else if (rule.skip_if == skip_choice::less) args.insert(args.end(), {"--skip-less", bytes});
        else if (rule.skip_if != skip_choice::nothing || rule.skip_bytes > 0) return false;
        return true;
    }
    }
    // Reached only for a position value outside the three cases.
    return false;
}

bool add_operation(const options& rule, std::vector<std::string>& args) {
    switch (rule.operates) {
    case operation_choice::replace:
        args.insert(args.end(), {"-r", rule.replace_text});
        // The words are appended before the zero-byte check; on failure the caller throws the
        // whole list away.
        return !holds_zero(rule.replace_text);
    case operation_choice::insert:
        if (!is_named(rule.insert_option)) return false;
        args.insert(args.end(), {rule.insert_option == insert_choice::after ? "--insert-after" : "--insert-before",
                                 rule.insert_text});
        return !holds_zero(rule.insert_text);
    case operation_choice::remove:
        if (!is_named(rule.delete_option)) return false;
        args.push_back(rule.delete_option == delete_choice::fill ? "--fill" : "--delete");
        return true;
    }
    return false;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
    // An empty string counts as not plain, so it comes out as '' and stays one shell word.
    bool plain = !text.empty();
    for (const char c : text) plain = plain && plain_word_character(static_cast<unsigned char>(c));
    if (plain) return text;
    std::string quoted = "'";
    // Example: it's becomes 'it'\''s'. The quote is closed, an escaped quote is added, and the
    // quote is reopened.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::optional<std::vector<std::string>> RuleArguments(const options& rule) {
    std::vector<std::string> args;
    // The || short-circuits, so a helper runs only when the ones before it succeeded.
    if (!add_terms(rule, args) || !add_scope(rule, args) || !add_operation(rule, args)) return std::nullopt;
    const auto file_format = lower_word(rule.file_format);
    const auto line_format = lower_word(rule.line_format);
    if (!file_format || !line_format) return std::nullopt;
    args.insert(args.end(), {"--file-format", *file_format, "--line-format", *line_format});
    return args;
}

std::vector<std::string> OutputArguments(const SaveFolder& folder) {
    switch (folder.choice) {
    case save_folder_choice::overwrite: return {"-i"};
    case save_folder_choice::customize: return {"-o", folder.path};
    // Every other choice writes into the documents folder.
    default: return {"--documents"};
    }
}

std::string CommandLine(const std::vector<std::string>& args, const SaveFolder& folder) {
    std::string line = folder.choice == save_folder_choice::customize ? "cd / && gravelkin" : "gravelkin";
    for (const std::string& arg : args) line += " " + ShellQuoted(arg);
    return line;
}
