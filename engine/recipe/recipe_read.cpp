// Reading a recipe from its TOML text: known fields only, each checked, with the line of
// the first fault.
#include <algorithm>
#include <span>
#include <string>

#include <toml++/toml.h>

#include "Recipe.h"
#include "recipe/recipe_fields.h"

namespace {

// A fault in the recipe, with the line it stands on.
struct recipe_fault {
    int line;
    std::string message;
};

// Takes the line where the region begins, which the error text then reports as given.
int line_of(const toml::source_region& where) { return static_cast<int>(where.begin.line); }

// Every check below ends here: the fault is thrown past read_document and caught in read_recipe,
// so the first fault found stops all reading.
[[noreturn]] void fail(const toml::node& node, std::string message) {
    throw recipe_fault{line_of(node.source()), std::move(message)};
}

// Refuses any key of `table` that `known` does not name.
void only_known(const toml::table& table, std::span<const std::string_view> known, std::string_view also = {}) {
    for (const auto& [key, node] : table) {
        const std::string_view name = key.str();
        // `also` admits one extra key, as read_rule passes 'path' for a [[file]] table.
        if (name == also || std::find(known.begin(), known.end(), name) != known.end()) continue;
        // The fault points at the key itself rather than its value, so the line reported is the
        // offending key's.
        throw recipe_fault{line_of(key.source()), "unknown field '" + std::string(name) + "'"};
    }
}

// Each *_at helper checks the node's TOML type and either returns its value or fails at that
// node's line; `name` only shapes the message.
const toml::table& table_at(const toml::node& node, std::string_view name) {
    const toml::table* table = node.as_table();
    if (!table) fail(node, "'" + std::string(name) + "' must be a table");
    return *table;
}

std::string text_at(const toml::node& node, std::string_view name) {
    const auto* value = node.as_string();
    if (!value) fail(node, "'" + std::string(name) + "' must be a string");
    return value->get();
}

std::vector<std::string> texts_at(const toml::node& node, std::string_view name) {
    const toml::array* array = node.as_array();
    if (!array) fail(node, "'" + std::string(name) + "' must be a list of strings");
    std::vector<std::string> texts;
    // Each item is checked as a string, so a wrong item reports its own line under the list's
    // name.
    for (const toml::node& item : *array) texts.push_back(text_at(item, name));
    return texts;
}

bool flag_at(const toml::node& node, std::string_view name) {
    const auto* value = node.as_boolean();
    if (!value) fail(node, "'" + std::string(name) + "' must be true or false");
    return value->get();
}

int64_t number_at(const toml::node& node, std::string_view name) {
    const auto* value = node.as_integer();
    if (!value) fail(node, "'" + std::string(name) + "' must be a whole number");
    return value->get();
}

template <class Choice>
Choice choice_at(const toml::node& node, std::string_view name) {
    const std::string word = text_at(node, name);
    // A known word maps straight to its choice; otherwise the message lists every accepted word.
    if (const auto choice = choice_from_word<Choice>(word)) return *choice;
    std::string expected;
    const auto rows = choices_of(Choice{});
    for (size_t k = 0; k < rows.size(); ++k)
        expected += (k == 0 ? "" : k + 1 == rows.size() ? " or " : ", ") + std::string(rows[k].word);
    // fail never returns, so the template needs no return after it.
    fail(node, "'" + std::string(name) + "' must be " + expected + ", not '" + word + "'");
}

// `where` is the rule's table, so a missing 'find' is reported at the table's line.
void read_terms(const toml::table& table, options& rule, const toml::node& where) {
    const toml::node* find = table.get("find");
    if (!find) fail(where, "a rule needs 'find', its terms");
    const std::vector<std::string> terms = texts_at(*find, "find");
    // Three term slots exist; the first term must have text, while later terms may be empty.
    if (terms.empty() || terms.size() > 3 || terms.front().empty())
        fail(*find, "'find' must hold one to three terms, the first not empty");
    std::vector<std::string> join;
    if (const toml::node* node = table.get("join")) join = texts_at(*node, "join");
    // One link per term after the first: two terms need one join and one term needs none, and a
    // missing 'join' counts as an empty list.
    if (join.size() + 1 != terms.size())
        fail(*find, "'join' must hold one And or Or for each term after the first");
    // All three slots are rewritten, so terms and links taken from `base` never survive into a
    // rule with fewer terms; for example, two terms with one link fill slots 0 and 1 and leave
    // slot 2 empty with no link.
    for (size_t k = 0; k < 3; ++k) {
        rule.terms[k].text = k < terms.size() ? terms[k] : std::string();
        rule.terms[k].next_logic = logic_choice::none;
        // An empty join word leaves the link at none instead of failing.
        if (k < join.size() && !join[k].empty()) {
            const auto link = choice_from_word<logic_choice>(join[k]);
            // 'join' is present here, because `join` is non-empty only when it was read from the
            // table.
            if (!link) fail(*table.get("join"), "'join' must hold And or Or, not '" + join[k] + "'");
            rule.terms[k].next_logic = *link;
        }
    }
}

// One rule's fields over `base`; `also` is a further field the table may hold ("path").
options read_rule(const toml::table& table, const options& base, std::string_view also = {}) {
    // Unknown keys are refused before anything is read, so a misspelt field is never silently
    // dropped; every field the table omits keeps the value from `base`.
    only_known(table, recipe_fields::rule, also);
    options rule = base;
    read_terms(table, rule, table);
    // `with` runs the setter only when the key is present, passing the node and the key so each
    // reader can name the field in its fault.
    const auto with = [&](std::string_view name, auto&& take) {
        if (const toml::node* node = table.get(name)) take(*node, name);
    };
    with("text", [&](auto& n, auto k) { rule.text_type = choice_at<text_type_choice>(n, k); });
    with("ignore_case", [&](auto& n, auto k) { rule.ignore_case = flag_at(n, k); });
    with("whole_word", [&](auto& n, auto k) { rule.whole_word = flag_at(n, k); });
    with("scope", [&](auto& n, auto k) { rule.position = choice_at<position_choice>(n, k); });
    with("line_begin", [&](auto& n, auto k) { rule.begin_position = number_at(n, k); });
    with("line_end", [&](auto& n, auto k) { rule.end_position = number_at(n, k); });
    with("skip", [&](auto& n, auto k) { rule.skip_if = choice_at<skip_choice>(n, k); });
    with("skip_bytes", [&](auto& n, auto k) { rule.skip_bytes = number_at(n, k); });
    with("block_start", [&](auto& n, auto k) { rule.block_start = number_at(n, k); });
    with("block_end", [&](auto& n, auto k) { rule.block_finish = number_at(n, k); });
    with("operation", [&](auto& n, auto k) { rule.operates = choice_at<operation_choice>(n, k); });
    with("replace_with", [&](auto& n, auto k) { rule.replace_text = text_at(n, k); });
    with("insert_text", [&](auto& n, auto k) { rule.insert_text = text_at(n, k); });
    with("insert", [&](auto& n, auto k) { rule.insert_option = choice_at<insert_choice>(n, k); });
    with("delete", [&](auto& n, auto k) { rule.delete_option = choice_at<delete_choice>(n, k); });
    with("file_format", [&](auto& n, auto k) { rule.file_format = choice_at<file_format_choice>(n, k); });
    with("line_format", [&](auto& n, auto k) { rule.line_format = choice_at<line_format_choice>(n, k); });
    // This runs after all fields are read, so text_type is either the table's own value or the one
    // inherited from `base`; in both cases every non-empty term is checked.
    if (rule.text_type == text_type_choice::particular)
        for (const _string& term : rule.terms)
            if (!term.text.empty() && !text_kind_from_display(term.text))
                fail(*table.get("find"), "'" + term.text + "' is no kind of text (Numerical, WWW Address or Ip Address)");
    return rule;
}

// The tables of an array of tables ([[rule]]).
template <class Visit>
void each_table(const toml::node& node, std::string_view name, Visit visit) {
    // Only the array form is accepted, so a single [rule] table fails with a hint to write
    // [[rule]]; each element must itself be a table.
    const toml::array* array = node.as_array();
    if (!array) fail(node, "'" + std::string(name) + "' must be written [[" + std::string(name) + "]]");
    for (const toml::node& item : *array) visit(table_at(item, name));
}

recipe read_document(const toml::table& document, const options& base) {
    // Top-level keys other than files, output, rule and file are refused; each of the four
    // sections may be absent.
    only_known(document, recipe_fields::top);
    recipe book;
    if (const toml::node* node = document.get("files")) {
        const toml::table& files = table_at(*node, "files");
        only_known(files, recipe_fields::files);
        if (const toml::node* n = files.get("paths")) book.paths = texts_at(*n, "paths");
        if (const toml::node* n = files.get("globs")) book.globs = texts_at(*n, "globs");
        if (const toml::node* n = files.get("types")) book.types = texts_at(*n, "types");
        if (const toml::node* n = files.get("hidden")) book.hidden = flag_at(*n, "hidden");
    }
    if (const toml::node* node = document.get("output")) {
        const toml::table& output = table_at(*node, "output");
        only_known(output, recipe_fields::output);
        if (const toml::node* n = output.get("write")) {
            const std::string word = text_at(*n, "write");
            const auto& words = recipe_fields::output_words;
            const auto found = std::find(words.begin(), words.end(), word);
            if (found == words.end()) fail(*n, "'write' must be diff, in-place, folder or documents, not '" + word + "'");
            // The word's index in output_words is taken as the enum value, so output_words has to
            // stay in recipe_output's order.
            book.output = static_cast<recipe_output>(found - words.begin());
        }
        if (const toml::node* n = output.get("folder")) book.folder = text_at(*n, "folder");
        // Checked after both keys are read, so the order of 'write' and 'folder' in the table does
        // not matter.
        if (book.output == recipe_output::folder && book.folder.empty())
            fail(output, "write = \"folder\" needs the folder");
    }
    if (const toml::node* node = document.get("rule"))
        each_table(*node, "rule", [&](const toml::table& table) { book.rules.push_back(read_rule(table, base)); });
    if (const toml::node* node = document.get("file"))
        each_table(*node, "file", [&](const toml::table& table) {
            const toml::node* path = table.get("path");
            if (!path) fail(table, "a [[file]] needs its 'path'");
            // The path is read before the rule fields, and read_rule is told that 'path' is an
            // allowed extra key.
            book.own.push_back({text_at(*path, "path"), read_rule(table, base, "path")});
        });
    // There is no table to point at, so the fault is placed on line one; [[file]] entries alone
    // are enough to pass.
    if (book.rules.empty() && book.own.empty()) throw recipe_fault{1, "the recipe has no [[rule]]"};
    return book;
}

}  // namespace

// Returns the recipe, or none with `error` set to "line N: message"; on success `error` is left
// untouched.
std::optional<recipe> read_recipe(const std::string& text, const options& base, std::string& error) {
    try {
        // With exceptions enabled, toml::parse throws parse_error on malformed text, which the
        // first handler turns into the same "line N:" form.
        const toml::table document = toml::parse(text);
        return read_document(document, base);
    } catch (const toml::parse_error& fault) {
        error = "line " + std::to_string(fault.source().begin.line) + ": " + std::string(fault.description());
    } catch (const recipe_fault& fault) {
        error = "line " + std::to_string(fault.line) + ": " + fault.message;
    }
    return std::nullopt;
}
