// A recipe's TOML text: what is written reads back as the same recipe, byte-for-byte
// stable, whatever bytes its texts hold; comments and missing fields are read.
#include <gtest/gtest.h>

#include <string>

#include "Recipe.h"

namespace {

recipe every_part() {
    recipe book;
    options first;
    // The term packs a quote, a backslash, tab, CR, LF and DEL, and then a NUL byte. The NUL is
    // added with std::string(1, '\0') because a NUL inside a string literal would end the literal
    // there.
    first.terms[0] = {"quote \" backslash \\ tab \t cr \r nl \n del \x7f zero " + std::string(1, '\0'), logic_choice::and_next};
    first.terms[1] = {"ünïcödé", logic_choice::or_next};
    first.terms[2] = {"'single'", logic_choice::none};
    first.position = position_choice::line;
    first.begin_position = 3;
    first.end_position = 0;
    first.skip_if = skip_choice::less;
    // 9000000000 is larger than any 32-bit integer, so the round trip also checks that a wide skip
    // count survives writing and reading.
    first.skip_bytes = 9000000000;
    first.operates = operation_choice::insert;
    first.insert_option = insert_choice::after;
    first.insert_text = "\x01";
    first.replace_text = "kept while unused";
    options second;
    second.text_type = text_type_choice::particular;
    second.terms[0].text = "Ip Address";
    second.terms[1].text = "WWW Address";  // in a slot no link reaches
    second.operates = operation_choice::remove;
    second.delete_option = delete_choice::decrease;
    second.file_format = file_format_choice::automatic;
    second.line_format = line_format_choice::windows;
    book.rules = {first, second};
    book.paths = {"/a b/c", "rel"};
    book.globs = {"*.{c,h}", "!build/**"};
    book.types = {"c"};
    book.hidden = true;
    options own;
    own.terms[0].text = "x";
    own.text_type = text_type_choice::pattern;
    own.position = position_choice::block;
    own.block_start = 2;
    own.block_finish = 5;
    book.own = {{"/a b/c", own}};
    book.output = recipe_output::folder;
    book.folder = "/out";
    return book;
}

TEST(RecipeFile, WrittenTextReadsBackAsTheSameRecipeAndWritesTheSameBytes) {
    const recipe book = every_part();
    const std::string text = recipe_text(book);
    std::string error;
    // read_recipe takes the options that fill any field the text leaves out, and it reports a
    // failure through `error` with an empty optional.
    const std::optional<recipe> read = read_recipe(text, options{}, error);
    ASSERT_TRUE(read) << error << "\n" << text;
    // Two checks follow: the recipe read back must equal the original, and writing it again must
    // give exactly the same text. Together they show that writing is stable and loses nothing.
    EXPECT_TRUE(*read == book);
    EXPECT_EQ(recipe_text(*read), text);
    // Each remaining output kind is set on a copy of the full recipe, so every value of
    // recipe_output is shown to round-trip.
    for (const recipe_output output : {recipe_output::diff, recipe_output::in_place, recipe_output::documents}) {
        recipe other = book;
        other.output = output;
        const std::optional<recipe> again = read_recipe(recipe_text(other), options{}, error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(again->output, output);
    }
}

TEST(RecipeFile, CommentsAndLeftOutFieldsAreReadWithTheGivenDefaults) {
    options base;
    base.line_format = line_format_choice::automatic;
    std::string error;
    // The text has a comment on its own line and comments after a table header and after a value.
    // It also uses a single-quoted TOML string inside the array.
    const std::optional<recipe> read =
        read_recipe("# rename\n[[rule]] # first\nfind = ['a'] # literal\nreplace_with = \"b\"\n", base, error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->rules.size(), 1u);
    // Starting from `base` means every field the text omits must come back as base's value,
    // including the automatic line format.
    options expected = base;
    expected.terms[0].text = "a";
    expected.replace_text = "b";
    EXPECT_TRUE(read->rules[0] == expected);
    // With no output line in the text, the output reads as diff.
    EXPECT_EQ(read->output, recipe_output::diff);
}

TEST(RecipeFile, TextsThatAreNotUtf8AreTold) {
    recipe book = every_part();
    EXPECT_TRUE(recipe_texts_are_utf8(book));
    // Five kinds of bytes that are not valid UTF-8: a byte that can never appear, a lead byte with
    // nothing after it, an overlong form, a surrogate half, and a code point above the Unicode
    // range.
    for (const std::string bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        recipe broken = book;
        // The bad bytes go into the second rule's replace text, even though that rule removes.
        // This shows that texts the chosen operation does not use are checked too.
        broken.rules[1].replace_text = "ok " + bad;
        EXPECT_FALSE(recipe_texts_are_utf8(broken)) << bad;
    }
}

}  // namespace
