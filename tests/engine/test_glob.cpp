// Globs as the walk's -g globs, the window's folder filters and ignore files write them:
// what matches, what is refused, and that no glob takes long on any path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>

#include "walk/glob.h"
#include "walk/ignore_rules.h"

namespace {

// How a glob is read: as a walk glob (braces), as an ignore-file line (braces are plain
// bytes), as a walk glob whose letters match either case, or both of the first two.
enum class dialect { both, walk, ignore_file, any_case };

// One row: a pattern, a path and whether the pattern matches that path, checked under each syntax
// that read_as names.
struct glob_case {
    const char* title;
    const char* pattern;
    const char* path;
    bool matches;
    dialect read_as = dialect::both;
};

// Shown by ctest in the test names.
void PrintTo(const glob_case& row, std::ostream* out) { *out << row.title; }

// Turns a dialect into the syntaxes a row is checked under. walk uses the default syntax,
// ignore_file turns braces off and any_case turns ignore_case on. both gives the default syntax
// and the brace-less one, so the row must hold in either reading.
std::vector<glob_syntax> syntaxes(dialect read_as) {
    switch (read_as) {
    case dialect::walk: return {glob_syntax{}};
    case dialect::ignore_file: return {glob_syntax{.braces = false}};
    case dialect::any_case: return {glob_syntax{.ignore_case = true}};
    // both breaks out to the return after the switch, which also answers any value outside the
    // four.
    case dialect::both: break;
    }
    return {glob_syntax{}, glob_syntax{.braces = false}};
}

class GlobTable : public ::testing::TestWithParam<glob_case> {};

// Each syntax builds its own glob. A row whose pattern is refused fails at once with the glob's
// error, and a wrong match reports whether braces were on.
TEST_P(GlobTable, matches_as_expected) {
    const glob_case& test = GetParam();
    for (const glob_syntax& syntax : syntaxes(test.read_as)) {
        const glob_pattern glob(test.pattern, syntax);
        ASSERT_TRUE(glob.valid()) << glob.error();
        EXPECT_EQ(glob.matches(test.path), test.matches) << "braces " << syntax.braces;
    }
}

// Short names so the table's rows can give their dialect.
constexpr auto walk = dialect::walk;
constexpr auto ignore_file = dialect::ignore_file;
constexpr auto any_case = dialect::any_case;

INSTANTIATE_TEST_SUITE_P(
    cases, GlobTable,
    ::testing::Values(
        // Stars, question marks and levels.
        glob_case{"star_within_a_level", "*.c", "a.c", true}, glob_case{"star_not_across_levels", "*.c", "d/a.c", false},
        glob_case{"star_matches_nothing", "a*", "a", true}, glob_case{"stars_in_a_row", "*a*b", "xaYb", true},
        glob_case{"stars_need_their_bytes", "*a*b", "xaY", false},
        glob_case{"question_mark", "a?c", "abc", true}, glob_case{"question_mark_not_slash", "a?c", "a/c", false},
        glob_case{"question_mark_one_byte", "a?c", "ac", false},
        glob_case{"leading_double_star_zero_levels", "**/x", "x", true},
        glob_case{"leading_double_star_many_levels", "**/x", "a/b/x", true},
        glob_case{"leading_double_star_whole_name", "**/x", "a/bx", false},
        glob_case{"trailing_double_star", "a/**", "a/b/c", true},
        glob_case{"trailing_double_star_not_the_folder", "a/**", "a", false},
        glob_case{"lone_double_star_everything", "**", "a/b/c", true},
        glob_case{"middle_double_star_zero_levels", "a/**/b", "a/b", true},
        glob_case{"middle_double_star_levels", "a/**/b", "a/x/y/b", true},
        glob_case{"middle_double_star_whole_levels", "a/**/b", "a/xb", false},
        glob_case{"double_stars_in_a_row", "a/**/**/b", "a/b", true},
        glob_case{"double_stars_in_a_row_levels", "**/**/b", "x/y/b", true},
        glob_case{"double_star_levels_then_more", "**/a/**/b", "x/a/y/z/b", true},
        glob_case{"double_star_levels_then_more_missing", "**/a/**/b", "x/y/z/b", false},
        glob_case{"double_star_inside_a_name_is_a_star", "a**b", "a/b", false},
        glob_case{"triple_star_is_a_star", "***/x", "a/b/x", false},
        // Sets and ranges.
        glob_case{"set_and_range", "[a-c]x[!y]", "bxz", true}, glob_case{"negated_set", "[!a]", "a", false},
        glob_case{"set_of_bytes", "[abc]", "b", true}, glob_case{"set_of_bytes_misses", "[abc]", "d", false},
        glob_case{"caret_negates", "[^x]", "y", true}, glob_case{"caret_negates_its_byte", "[^x]", "x", false},
        glob_case{"range_upper_end", "[a-c]", "c", true}, glob_case{"range_outside", "[a-c]", "d", false},
        glob_case{"closing_bracket_first_is_a_byte", "[]a]", "]", true},
        glob_case{"closing_bracket_after_negation", "[!]a]", "]", false},
        glob_case{"dash_at_the_end_is_a_byte", "[a-]", "-", true},
        glob_case{"escaped_bracket_in_a_set", "[\\]]", "]", true},
        glob_case{"escaped_range_end", "[A-\\]]", "Z", true},
        glob_case{"named_class", "[[:digit:]]x", "7x", true},
        glob_case{"named_class_misses", "[[:upper:]]", "a", false},
        glob_case{"named_classes_together", "[[:alpha:][:digit:]_]", "_", true},
        glob_case{"set_never_a_slash", "a[/]b", "a/b", false},
        glob_case{"negated_set_never_a_slash", "a[!x]b", "a/b", false},
        glob_case{"braces_in_a_set_are_bytes", "[{,}]", ",", true},
        // Backslash escapes.
        glob_case{"escaped_star", "\\*", "*", true}, glob_case{"escaped_star_is_literal", "\\*", "a", false},
        glob_case{"escaped_question_mark", "\\?", "a", false},
        glob_case{"escaped_open_bracket", "\\[a", "[a", true},
        glob_case{"escaped_braces", "\\{a,b\\}", "{a,b}", true},
        glob_case{"escaped_hash", "\\#x", "#x", true},
        // Brace alternatives: in walk globs only; ignore files keep them as bytes.
        glob_case{"braces_first", "*.{c,h}", "a.c", true, walk},
        glob_case{"braces_second", "*.{c,h}", "a.h", true, walk},
        glob_case{"braces_neither", "*.{c,h}", "a.o", false, walk},
        glob_case{"braces_not_the_text", "*.{c,h}", "a.{c,h}", false, walk},
        glob_case{"braces_nested", "{a,b{c,d}}x", "bdx", true, walk},
        glob_case{"braces_nested_outer", "{a,b{c,d}}x", "ax", true, walk},
        glob_case{"braces_nested_incomplete", "{a,b{c,d}}x", "bx", false, walk},
        glob_case{"braces_over_levels", "{src,lib}/*.c", "lib/a.c", true, walk},
        glob_case{"braces_over_levels_miss", "{src,lib}/*.c", "doc/a.c", false, walk},
        glob_case{"braces_empty_alternative", "a{,b}c", "ac", true, walk},
        glob_case{"braces_one_alternative", "a{b}c", "abc", true, walk},
        glob_case{"braces_escaped_comma", "{a\\,b,c}", "a,b", true, walk},
        glob_case{"braces_escaped_comma_not_a_split", "{a\\,b,c}", "b", false, walk},
        glob_case{"braces_around_double_star", "{**/,}x", "a/b/x", true, walk},
        glob_case{"braces_then_double_star", "**/{a,b}/**", "x/b/y", true, walk},
        glob_case{"comma_outside_braces", "a,b", "a,b", true},
        glob_case{"braces_kept_in_ignore_files", "*.{c,h}", "a.{c,h}", true, ignore_file},
        glob_case{"braces_kept_in_ignore_files_no_choice", "*.{c,h}", "a.c", false, ignore_file},
        glob_case{"lone_braces_in_ignore_files", "a}{", "a}{", true, ignore_file},
        // Either case.
        glob_case{"any_case_byte", "*.C", "x.c", true, any_case},
        glob_case{"any_case_range", "[a-c]x", "BX", true, any_case},
        glob_case{"any_case_negated_set", "[!a]", "A", false, any_case},
        glob_case{"any_case_braces", "*.{JPG,png}", "a.jpg", true, any_case},
        glob_case{"any_case_only_letters", "x@", "X`", false, any_case},
        glob_case{"case_kept_otherwise", "*.c", "x.C", false, walk}),
    [](const auto& info) { return std::string(info.param.title); });

// One refused pattern and a piece of text its error must contain. read_as limits the brace errors
// to walk globs, the only reading where braces have a meaning.
struct invalid_case {
    const char* title;
    const char* pattern;
    const char* why;  // part of the error
    dialect read_as = dialect::both;
};

void PrintTo(const invalid_case& row, std::ostream* out) { *out << row.title; }

class InvalidGlobTable : public ::testing::TestWithParam<invalid_case> {};

// An invalid glob says why, and matches nothing, not even its own text.
TEST_P(InvalidGlobTable, is_refused_and_matches_nothing) {
    const invalid_case& test = GetParam();
    for (const glob_syntax& syntax : syntaxes(test.read_as)) {
        const glob_pattern glob(test.pattern, syntax);
        EXPECT_FALSE(glob.valid());
        EXPECT_NE(glob.error().find(test.why), std::string::npos) << glob.error();
        // The pattern itself is used as the path: "a[" read as plain bytes would match "a[", so a
        // false result shows the refused glob matches nothing.
        EXPECT_FALSE(glob.matches(test.pattern));
    }
}

// "[]" and "[!]" count as unclosed because a ']' right after '[' or after the negation is a byte,
// not the end of the set. The trailing backslash in "[a\\" is reported as an open set, not as a
// lone backslash.
INSTANTIATE_TEST_SUITE_P(cases, InvalidGlobTable,
                         ::testing::Values(invalid_case{"unclosed_set", "a[", "'[' is not closed"},
                                           invalid_case{"unclosed_set_with_bytes", "[a", "'[' is not closed"},
                                           invalid_case{"set_of_only_a_bracket", "[]", "'[' is not closed"},
                                           invalid_case{"negated_set_unclosed", "[!]", "'[' is not closed"},
                                           invalid_case{"escape_ends_a_set", "[a\\", "'[' is not closed"},
                                           invalid_case{"lone_backslash_at_the_end", "a\\", "lone '\\'"},
                                           invalid_case{"unknown_class", "[[:nope:]]", "no class [:nope:]"},
                                           invalid_case{"unclosed_brace", "*.{c,h", "'{' is not closed", walk},
                                           invalid_case{"unclosed_nested_brace", "{a,{b}", "'{' is not closed", walk},
                                           invalid_case{"closing_brace_alone", "a}", "'}' has no '{'", walk},
                                           invalid_case{"closing_brace_first", "}{", "'}' has no '{'", walk}),
                         [](const auto& info) { return std::string(info.param.title); });

// The fastest of a few runs of `work`, in milliseconds: a loaded machine may hold up one.
template <class Work>
double fastest_ms(Work work) {
    // Starts at 1e9 ms so that the first of the five runs always replaces it.
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// For example, repeated("*a", 3) gives "*a*a*a". The cost rows build their long patterns and paths
// from it.
std::string repeated(const std::string& part, int times) {
    std::string whole;
    for (int k = 0; k < times; ++k) whole += part;
    return whole;
}

// A pattern and a path it must not match, chosen to be costly for a matcher that backtracks.
struct slow_case {
    const char* title;
    std::string pattern;
    std::string path;
};

void PrintTo(const slow_case& row, std::ostream* out) { *out << row.title; }

class GlobCost : public ::testing::TestWithParam<slow_case> {};

#ifdef GK_SANITIZED
constexpr double allowed_ms = 100;  // the sanitizers' cost in a debug build, not the matcher's
#else
constexpr double allowed_ms = 10;
#endif

// Globs that make a backtracking matcher try every way of sharing the path out among
// their stars, on paths that almost match: each is answered in well under 10 ms, as a glob
// and as an ignore-file line.
TEST_P(GlobCost, is_answered_at_once) {
    const slow_case& test = GetParam();
    // Built with the default syntax, so braces count as they do in a walk glob.
    const glob_pattern glob(test.pattern);
    // matched starts true and said starts as ignored, the opposite of the expected answers, so the
    // final checks pass only if the timed calls ran and found no match.
    bool matched = true;
    EXPECT_LT(fastest_ms([&] { matched = glob.matches(test.path); }), allowed_ms);
    EXPECT_FALSE(matched);

    ignore_rules rules;
    // The same pattern as one ignore-file line, ended by a newline.
    rules.add_text(test.pattern + "\n");
    // The last level of the path is passed as the name. With no '/', rfind gives npos, and npos
    // plus one wraps to 0, so the whole path becomes the name.
    const std::string name = test.path.substr(test.path.rfind('/') + 1);
    ignore_rules::verdict said = ignore_rules::verdict::ignored;
    EXPECT_LT(fastest_ms([&] { said = rules.judge(test.path, name, false); }), allowed_ms);
    // The expected verdict is none, not kept: the line ignores nothing, and no line keeps
    // anything.
    EXPECT_EQ(said, ignore_rules::verdict::none);
}

// For example, "stars_and_a_missing_last_byte" is "*a" fourteen times and then "*b", 30 bytes,
// against 40 'a's. With no 'b' in the path it cannot match, but a backtracking matcher would try
// many ways of placing fourteen 'a's among 40 before giving up.
INSTANTIATE_TEST_SUITE_P(
    cases, GlobCost,
    ::testing::Values(slow_case{"stars_and_a_missing_last_byte", repeated("*a", 14) + "*b", std::string(40, 'a')},
                      slow_case{"stars_on_the_longest_name", repeated("*a", 40) + "*b", std::string(255, 'a')},
                      slow_case{"stars_below_any_levels", "**/" + repeated("*a", 14) + "*b", repeated("a/", 100) + std::string(40, 'a')},
                      slow_case{"double_stars", repeated("**/", 30) + "b", repeated("a/", 200) + "a"},
                      slow_case{"double_stars_between_levels", repeated("**/a/", 14) + "b", repeated("a/", 200) + "a"},
                      slow_case{"sets_and_stars", repeated("*[a-z]", 14) + "*[0-9]", std::string(200, 'q')},
                      // Ending in a set: no quick look at the last bytes refuses these.
                      slow_case{"stars_then_a_set", repeated("*a", 14) + "*[bc]", std::string(40, 'a')},
                      slow_case{"many_stars_then_a_set", repeated("*a", 40) + "*[bc]", std::string(255, 'a')},
                      slow_case{"double_stars_then_a_set", repeated("**/a/", 20) + "[bc]", repeated("a/", 200) + "a"}),
    [](const auto& info) { return std::string(info.param.title); });

// Ignore files follow git: a line that is no valid glob is left out and the others still
// count; braces are bytes there.
TEST(IgnoreRules, invalid_lines_are_left_out_and_braces_kept) {
    // Lines are read in order. "bad[" and "[[:nope:]]" are invalid and dropped, so "bad[" gets no
    // verdict, and "!keep.log" after "*.log" turns keep.log back to kept.
    ignore_rules rules;
    rules.add_text("*.log\nbad[\n!keep.log\n*.{c,h}\n[[:nope:]]\n");
    EXPECT_EQ(rules.judge("a.log", "a.log", false), ignore_rules::verdict::ignored);
    EXPECT_EQ(rules.judge("keep.log", "keep.log", false), ignore_rules::verdict::kept);
    EXPECT_EQ(rules.judge("bad[", "bad[", false), ignore_rules::verdict::none);
    // With braces as bytes, "*.{c,h}" does not match "a.c". It does match the name "a.{c,h}" one
    // level down, which is judged here with a name that differs from the path.
    EXPECT_EQ(rules.judge("a.c", "a.c", false), ignore_rules::verdict::none);
    EXPECT_EQ(rules.judge("x/a.{c,h}", "a.{c,h}", false), ignore_rules::verdict::ignored);
}

}  // namespace
