// A recipe: an ordered list of rules, the files they go over and where the output goes,
// kept as a TOML text that users may keep beside their sources.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "scanlib_export.h"

enum class recipe_output { diff, in_place, folder, documents };

struct recipe {
    std::vector<options> rules;  // in order: the first wins where places begin at one byte
    // The files part.
    std::vector<std::string> paths;  // files, or folders whose files are all taken
    std::vector<std::string> globs;  // as -g: "!" leaves out, the last match wins
    std::vector<std::string> types;  // as -t
    bool hidden = false;             // take names beginning with a dot
    // Files with a rule of their own instead of `rules` (a file's own settings in the
    // window), by path.
    struct own_file {
        std::string path;
        options rule;

        bool operator==(const own_file&) const = default;
    };
    std::vector<own_file> own;
    // The output part.
    recipe_output output = recipe_output::diff;
    std::string folder;  // with recipe_output::folder

    bool operator==(const recipe&) const = default;
};

// Reads a recipe's text. A field a rule leaves out keeps its value in `base`. On a fault
// (not TOML, an unknown field, a value of the wrong type or naming no choice, a rule
// without a term) nothing comes back and `error` says where: "line 7: unknown field
// 'fnd'".
SCANLIB_API std::optional<recipe> read_recipe(const std::string& text, const options& base, std::string& error);

// The recipe as TOML: every field of every rule, always in the same order, so that saving
// an unchanged recipe gives the same bytes. Texts must be UTF-8 (TOML holds no other).
SCANLIB_API std::string recipe_text(const recipe& book);

// Whether every text of the recipe is UTF-8, as its file must be.
SCANLIB_API bool recipe_texts_are_utf8(const recipe& book);
