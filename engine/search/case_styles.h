// A literal term as the words of an identifier, found in any of the shapes a name takes
// (oldName, OldName, old_name, OLD_NAME, old-name, old name; foo, Foo, FOO), and the
// replacement written in the shape it was found in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of `text`, in lower case: split at spaces, '_' and '-', and before an upper-case
// letter that follows a lower-case one ("oldName", "old_name" and "old name" all give
// "old", "name").
std::vector<std::string> identifier_words(std::string_view text);

// A PCRE2 pattern (for caseless matching) that finds `words` joined in any shape: group
// 2k+1 is word k, group 2k+2 the separator after it (' ', '_', '-' or none).
std::string any_shape_pattern(const std::vector<std::string>& words);

// `replacement` in the shape of the found text, given as its words and the separators
// between them (one fewer); nothing when the found text has a shape of no style (mixed
// case, mixed separators).
std::optional<std::string> in_found_shape(const std::vector<std::string_view>& found_words,
                                          const std::vector<std::string_view>& separators,
                                          const std::string& replacement);
