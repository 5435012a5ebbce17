// Preserving case: a literal term found in every identifier style and the replacement
// written in the style of each place; shapes of no style left and counted.
#include <gtest/gtest.h>

#include <optional>

#include "search/case_styles.h"
#include "search_test_support.h"
#include "test_dispose_support.h"

namespace {

using namespace search_test;

struct written_file {
    std::optional<std::string> output;
    int64_t mixed_case_left = 0;
};

written_file preserving_case(const std::string& content, const std::string& term, const std::string& replacement) {
    options opts;
    opts.terms[0].text = term;
    opts.replace_text = replacement;
    opts.preserve_case = true;
    written_file done;
    search_bytes(content, opts, [&](const _pack& pack) {
        done.output = dispose_test::written_output(pack);
        done.mixed_case_left = pack.mixed_case_left;
    });
    return done;
}

// The six styles of the words "old name" and "new name".
const char* const old_styles[] = {"oldName", "OldName", "old_name", "OLD_NAME", "old-name", "old name"};
const char* const new_styles[] = {"newName", "NewName", "new_name", "NEW_NAME", "new-name", "new name"};

TEST(PreserveCase, EveryStyleOfTheTermFindsEveryStyleInTheText) {
    for (size_t t = 0; t < 6; ++t) {
        for (size_t s = 0; s < 6; ++s) {
            // The replacement is typed in the term's own style; the place's style wins.
            const char* const term = old_styles[t];
            const std::string typed = new_styles[t];
            const written_file done =
                preserving_case(std::string("x(") + old_styles[s] + ");\n", term, typed);
            EXPECT_EQ(done.output, std::string("x(") + new_styles[s] + ");\n")
                << "term " << term << ", text " << old_styles[s];
        }
    }
}

TEST(PreserveCase, OneLineOfAllStylesAndSingleWords) {
    EXPECT_EQ(preserving_case("oldName OldName old_name OLD_NAME old-name", "old name", "new name").output,
              "newName NewName new_name NEW_NAME new-name");
    EXPECT_EQ(preserving_case("foo Foo FOO getFoo foo_bar", "foo", "bar").output, "bar Bar BAR getBar bar_bar");
    // A single word found takes its case into a replacement of several words.
    EXPECT_EQ(preserving_case("foo Foo FOO", "foo", "barBaz").output, "barBaz BarBaz BARBAZ");
    // Letters beyond ASCII change case with the place.
    EXPECT_EQ(preserving_case("foo FOO", "foo", "\xC3\xA9t\xC3\xA9").output, "\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89");
}

TEST(PreserveCase, MixedShapesAreLeftAndCounted) {
    const written_file done = preserving_case("Old_name oldname OLD-name oldName old_Name", "old name", "new name");
    EXPECT_EQ(done.output, "Old_name oldname OLD-name newName old_Name");
    EXPECT_EQ(done.mixed_case_left, 4);
    // Only mixed places: the file does not match.
    EXPECT_FALSE(preserving_case("fOo", "foo", "bar").output.has_value());
}

TEST(PreserveCase, WordsOfATerm) {
    using words = std::vector<std::string>;
    EXPECT_EQ(identifier_words("oldName"), (words{"old", "name"}));
    EXPECT_EQ(identifier_words("OLD_NAME"), (words{"old", "name"}));
    EXPECT_EQ(identifier_words(" old-name  x"), (words{"old", "name", "x"}));
    EXPECT_EQ(identifier_words("a.b"), (words{"a.b"}));
    // Pattern characters in a word are matched as themselves.
    EXPECT_EQ(preserving_case("a.b a+b", "a.b", "c").output, "c a+b");
}

}  // namespace
