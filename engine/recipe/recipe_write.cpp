// Writing a recipe as TOML, every field in a fixed order.
#include <cstdio>
#include <string>

#include "Recipe.h"
#include "recipe/recipe_fields.h"

namespace {

// A TOML basic string: quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
    // Escapes only what a TOML basic string cannot hold raw; bytes at 0x80 and above pass through
    // unchanged, so the result is valid TOML only for UTF-8 text.
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    // Items are comma-separated, and an empty vector gives [], which the reader accepts as an
    // empty list.
    for (size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + quoted(items[k]);
    return out + "]";
}

class toml_out {
public:
    // Every writer appends one "key = value" line to `text`, with the value already formatted as
    // TOML.
    void line(std::string_view key, const std::string& value) { text += std::string(key) + " = " + value + "\n"; }
    void word(std::string_view key, std::string_view value) { line(key, quoted(value)); }
    void flag(std::string_view key, bool value) { line(key, value ? "true" : "false"); }
    void number(std::string_view key, int64_t value) { line(key, std::to_string(value)); }
    template <class Choice>
    void choice(std::string_view key, Choice value) { word(key, word_of(value)); }

    std::string text;
};

// The slots a rule uses: up to the last one that holds a text or is linked to.
int slots_used(const options& rule) {
    // Slot 0 is always written, because the reader needs at least one term.
    int used = 1;
    for (int k = 1; k < 3; ++k)
        if (!rule.terms[k].text.empty() || rule.terms[k - 1].next_logic != logic_choice::none) used = k + 1;
    return used;
}

void write_rule(toml_out& out, const options& rule) {
    const int used = slots_used(rule);
    std::vector<std::string> find, join;
    for (int k = 0; k < used; ++k) {
        find.push_back(rule.terms[k].text);
        // Writes one join per term after the first, which is the count read_terms demands.
        if (k + 1 < used) join.emplace_back(word_of(rule.terms[k].next_logic));
    }
    out.line("find", list(find));
    // join is written even when empty, because every field is written.
    out.line("join", list(join));
    out.choice("text", rule.text_type);
    out.flag("ignore_case", rule.ignore_case);
    out.flag("whole_word", rule.whole_word);
    out.choice("scope", rule.position);
    out.number("line_begin", rule.begin_position);
    out.number("line_end", rule.end_position);
    out.choice("skip", rule.skip_if);
    out.number("skip_bytes", rule.skip_bytes);
    out.number("block_start", rule.block_start);
    out.number("block_end", rule.block_finish);
    out.choice("operation", rule.operates);
    out.word("replace_with", rule.replace_text);
    out.word("insert_text", rule.insert_text);
    out.choice("insert", rule.insert_option);
    out.choice("delete", rule.delete_option);
    out.choice("file_format", rule.file_format);
    out.choice("line_format", rule.line_format);
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_utf8(std::string_view text) {
    size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        // The lead byte's high bits give the number of continuation bytes; leads 0x80–0xBF and
        // 0xF8–0xFF give -1 and fail.
        int more = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // A sequence cut off by the end of the text fails; for example, lead 0xE2 as the last but
        // one byte still needs two more.
        if (more < 0 || (more > 0 && k + static_cast<size_t>(more) >= text.size())) return false;
        // 0x3F >> more keeps the lead's payload bits: 5 for a two-byte lead, 4 for a three-byte
        // lead and 3 for a four-byte lead.
        uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
        for (int m = 1; m <= more; ++m) {
            const auto next = static_cast<unsigned char>(text[k + m]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms are caught by the least value each length may carry; for example, C0 80
        // decodes to 0, which is below 0x80, so it fails.
        if (code < smallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        k += static_cast<size_t>(more) + 1;
    }
    return true;
}

bool rule_is_utf8(const options& rule) {
    for (const _string& term : rule.terms)
        if (!is_utf8(term.text)) return false;
    // Only the free-text fields of a rule are checked; the choice fields are written from fixed
    // words.
    return is_utf8(rule.replace_text) && is_utf8(rule.insert_text);
}

}  // namespace

std::string recipe_text(const recipe& book) {
    toml_out out;
    out.text = "# Gravelkin recipe: rules applied together in one pass, in this order.\n\n[files]\n";
    out.line("paths", list(book.paths));
    out.line("globs", list(book.globs));
    out.line("types", list(book.types));
    out.flag("hidden", book.hidden);
    out.text += "\n[output]\n";
    // The enum's value indexes output_words, the same table the reader searches, so the two stay
    // in step.
    out.word("write", recipe_fields::output_words[static_cast<size_t>(book.output)]);
    out.word("folder", book.folder);
    for (const options& rule : book.rules) {
        out.text += "\n[[rule]]\n";
        write_rule(out, rule);
    }
    // [[file]] tables are written after all [[rule]] tables, each with its path first, as the
    // reader expects.
    for (const recipe::own_file& own : book.own) {
        out.text += "\n[[file]]\n";
        out.word("path", own.path);
        write_rule(out, own.rule);
    }
    return out.text;
}

// Checks every free string that recipe_text writes, because quoted copies non-ASCII bytes as they
// are.
bool recipe_texts_are_utf8(const recipe& book) {
    for (const options& rule : book.rules)
        if (!rule_is_utf8(rule)) return false;
    for (const recipe::own_file& own : book.own)
        if (!rule_is_utf8(own.rule) || !is_utf8(own.path)) return false;
    for (const auto* strings : {&book.paths, &book.globs, &book.types})
        for (const std::string& text : *strings)
            if (!is_utf8(text)) return false;
    return is_utf8(book.folder);
}
