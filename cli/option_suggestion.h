// The option a mistyped long option most likely meant, for "did you mean --ignore-case?".
#pragma once

#include <span>
#include <string>
#include <string_view>

// The name among `names` nearest to `typed` by edit distance (letters inserted, removed
// or changed), or "" when none is near enough to be a likely slip: at most a third of the
// longer name's letters may differ, and never more than three.
std::string nearest_option(std::string_view typed, std::span<const std::string_view> names);
