// Case changes in a pattern's replacement text (\U \L \E \u \l), checked against PCRE2's
// own extended substitution over the same text, letters beyond ASCII included.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <optional>

#include "search_test_support.h"
#include "test_dispose_support.h"

namespace {

using namespace search_test;

options pattern_replace(const std::string& pattern, const std::string& replacement) {
    options opts;
    opts.text_type = text_type_choice::pattern;
    opts.terms[0].text = pattern;
    opts.replace_text = replacement;
    return opts;
}

std::optional<std::string> written(const std::string& content, const options& opts) {
    std::optional<std::string> output;
    search_bytes(content, opts, [&](const _pack& pack) { output = dispose_test::written_output(pack); });
    return output;
}

// What pcre2_substitute makes of `subject` with every match replaced (UTF mode).
std::string pcre2_result(const std::string& pattern, const std::string& subject, const std::string& replacement) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MULTILINE, &error, &offset, nullptr);
    if (!code) return "(does not compile)";
    std::string out(4 * subject.size() + 4 * replacement.size() + 64, '\0');
    PCRE2_SIZE length = out.size();
    const int done = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                      PCRE2_SUBSTITUTE_EXTENDED | PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                                      reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
                                      reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    pcre2_code_free(code);
    if (done < 0) return "(substitution failed)";
    out.resize(length);
    return out;
}

struct case_row {
    const char* replacement;
    const char* expected;  // for "straße émile σοφός ǆ1" with the pattern below
};

TEST(CaseChanges, AgreeWithPcre2OnAsciiAndOtherLetters) {
    // Each case change a text leaves on is ended by \E: PCRE2 (10.42) would carry it into
    // the next match's text, where each match's text here starts afresh.
    const std::string pattern = "(\\S+) (\\S+) (\\S+)";
    const std::string subject = "stra\xC3\x9F" "e \xC3\xA9mile \xCF\x83\xCE\xBF\xCF\x86\xCF\x8C\xCF\x82\n"
                                "aBc dEf \xC7\x86x\n";
    const case_row rows[] = {
        {"\\U$1\\E $2", "STRA\xE1\xBA\x9E" "E \xC3\xA9mile\n"},
        // PCRE2 pairs the final sigma with the other small sigma, not with the capital.
        {"\\u$2 \\U$3\\E", "\xC3\x89mile \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8C\xCF\x83\n"},
        {"\\L\\u$1 \\l\\U$2 $3\\E", nullptr},
        {"\\Uaa\\LBB\\Eaa $1", nullptr},
        {"\\U$1\\l$2x \\u\\L$3\\E", nullptr},
        {"\\L\\u$1X$2\\E", nullptr},
        {"\\u1$1 \\u\\E$2 \\\\U$3", nullptr},
    };
    for (const case_row& row : rows) {
        const std::optional<std::string> ours = written(subject, pattern_replace(pattern, row.replacement));
        ASSERT_TRUE(ours.has_value()) << row.replacement;
        EXPECT_EQ(*ours, pcre2_result(pattern, subject, row.replacement)) << row.replacement;
        if (row.expected) {
            EXPECT_EQ(ours->substr(0, ours->find('\n') + 1), row.expected) << row.replacement;
        }
    }
}

TEST(CaseChanges, OtherBackslashesAndDollarsKeepTheirMeaning) {
    // Only a case letter or a second backslash follows a backslash as an escape; "$" refers
    // to groups as before. PCRE2 would read "\n" and "\$" otherwise: these stay ours.
    EXPECT_EQ(written("ab", pattern_replace("(a)(b)", "\\n\\$1\\\\$2")), "\\n\\a\\b");
    EXPECT_EQ(written("ab", pattern_replace("(a)(b)", "x\\")), "x\\");
    // A case change left on ends with its match's text.
    EXPECT_EQ(written("aa", pattern_replace("(a)", "$1\\U")), "aa");
    // A literal term's text has no escapes.
    options literal = pattern_replace("a", "\\Ux");
    literal.text_type = text_type_choice::ordinary;
    EXPECT_EQ(written("ab", literal), "\\Uxb");
}

TEST(CaseChanges, WorkOnTheCharactersOfAUtf16File) {
    // "é=x" as UTF-16 LE; the replacement's case change reaches the group's character.
    const std::string content("\xFF\xFE\xE9\x00=\x00x\x00", 8);
    EXPECT_EQ(written(content, pattern_replace("(\\w|\xC3\xA9)=(x)", "\\U$1$2")),
              std::string("\xFF\xFE\xC9\x00X\x00", 6));
}

}  // namespace
