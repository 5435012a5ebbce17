// The rules of a job of several rules (a recipe): every file's, and those of files that
// have rules of their own.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "options.h"

using rule_list = std::shared_ptr<const std::vector<options>>;

struct rule_book {
    rule_list rules;                                 // every file's, in order
    std::unordered_map<std::string, rule_list> own;  // by absolute path: instead of `rules`

    const rule_list& rules_for(const std::string& path) const {
        const auto found = own.find(path);
        return found == own.end() ? rules : found->second;
    }
};
