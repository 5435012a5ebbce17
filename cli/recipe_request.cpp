/*
 * Loads a recipe file against base options and rejects it if any pattern term fails to compile,
 * naming the rule or own file. rules_of then shares the rules and keys each own-file rule by its
 * resolved path.
 */
#include "recipe_request.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Pattern_check.h"

namespace {

// "" when every pattern term of `rule` compiles; else the first one's fault.
std::string pattern_fault(const options& rule) {
    if (rule.text_type != text_type_choice::pattern) return "";
    for (const _string& term : rule.terms)
        if (!term.text.empty())
            if (std::string error = pattern_error(term.text); !error.empty()) return error;
    return "";
}

std::string resolved(const std::string& path) {
    char full[PATH_MAX];
    // When realpath fails, for instance on a missing file, the path is kept as written.
    return realpath(path.c_str(), full) ? std::string(full) : path;
}

}  // namespace

// Returns "" on success; on any error `book` is left untouched.
std::string load_recipe_file(const std::string& file, const options& base, recipe& book) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return file + ": cannot be read";
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<recipe> read = read_recipe(text.str(), base, error);
    if (!read) return file + ": " + error;
    // Rules are numbered from 1 in the message.
    for (size_t k = 0; k < read->rules.size(); ++k)
        if (std::string fault = pattern_fault(read->rules[k]); !fault.empty())
            return file + ": rule " + std::to_string(k + 1) + ": " + fault;
    for (const recipe::own_file& own : read->own)
        if (std::string fault = pattern_fault(own.rule); !fault.empty())
            return file + ": file " + own.path + ": " + fault;
    book = std::move(*read);
    return "";
}

rule_book rules_of(const recipe& book) {
    rule_book rules;
    rules.rules = std::make_shared<const std::vector<options>>(book.rules);
    for (const recipe::own_file& own : book.own)
        rules.own[resolved(own.path)] = std::make_shared<const std::vector<options>>(1, own.rule);
    return rules;
}
