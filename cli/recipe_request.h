// A recipe file given with --recipe: read, checked, and made into the rules of a job.
#pragma once

#include <string>

#include "Recipe.h"
#include "Rule_book.h"

// Reads the recipe at `file`, missing rule fields taken from `base`, and checks its
// patterns; "" or what is wrong ("FILE: line 7: unknown field 'fnd'").
std::string load_recipe_file(const std::string& file, const options& base, recipe& book);

// The job's rules: every file's, and the files with a rule of their own by their absolute
// path with links resolved, as a walk names the files it hands over.
rule_book rules_of(const recipe& book);
