// Long literal terms: found in time that grows with the file, not with the file times the
// term, and at exactly the places PCRE2 finds for the terms it can compile.
#include <gtest/gtest.h>

#include <random>

#include "search/long_literal.h"
#include "search/pattern_term.h"
#include "search_test_support.h"

namespace {

using namespace search_test;

std::string utf16le(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// A term of 130,001 bytes that a search comparing the whole term at every candidate start
// finds costly everywhere in a run of "a": it begins and ends with "a" and differs from
// the run only in its middle byte.
const std::string& long_term() {
    static const std::string term = std::string(65000, 'a') + "b" + std::string(65000, 'a');
    return term;
}

struct long_term_case {
    const char* name;
    options opts;
    std::string content;
    ranges found;
};

std::vector<long_term_case> long_term_cases() {
    constexpr size_t run = 3 << 20;
    constexpr file_offset first = 1'000'000, second = 2'500'000;
    const file_offset length = static_cast<file_offset>(long_term().size());
    // The term twice in a run of "a", set apart by spaces (for whole word).
    std::string content(run, 'a');
    for (file_offset at : {first, second}) {
        content[at - 1] = ' ';
        content.replace(at, length, long_term());
        content[at + length] = ' ';
    }
    std::string upper = long_term();
    for (char& c : upper) c = 'A';
    upper[65000] = 'B';
    const ranges both = {{first, first + length}, {second, second + length}};

    options plain = terms(long_term());
    options ignoring = terms(upper);
    ignoring.ignore_case = true;
    options whole = terms(long_term());
    whole.whole_word = true;
    options block = plain;
    block.position = position_choice::block;
    block.block_start = 1;
    block.block_finish = static_cast<file_offset>(run) - 1;
    options lines = plain;
    lines.position = position_choice::line;
    lines.line_format = line_format_choice::unix_lf;
    std::string two_lines = content;
    two_lines[first - 1] = '\n';
    // UTF-16 units: twice the bytes, after the two of the mark.
    const ranges wide = {{2 + 2 * first, 2 + 2 * (first + length)}, {2 + 2 * second, 2 + 2 * (second + length)}};
    return {
        {"plain", plain, content, both},
        {"ignore_case", ignoring, content, both},
        {"whole_word", whole, content, both},
        {"block", block, content, both},
        {"lines", lines, two_lines, both},
        {"utf16", ignoring, utf16le(content), wide},
    };
}

class LongTerm : public ::testing::TestWithParam<long_term_case> {};

// A complexity guard, not a speed target: the old search needed seconds for this.
TEST_P(LongTerm, OverMegabytesIsFoundInLinearTime) {
    const long_term_case& c = GetParam();
    search_outcome outcome;
    ASSERT_TRUE(finishes_within(std::chrono::seconds(2), [&] { outcome = search_bytes(c.content, c.opts); }));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.found[0], c.found);
}

INSTANTIATE_TEST_SUITE_P(table, LongTerm, ::testing::ValuesIn(long_term_cases()),
                         [](const ::testing::TestParamInfo<long_term_case>& info) {
                             return std::string(info.param.name);
                         });

// Long terms that PCRE2 can still compile give the same places both ways: over random
// text of a few letters, with the term planted in changed case, next to word characters,
// and overlapping itself.
TEST(LongLiteral, FindsWhatPcre2FindsForTheSameTerm) {
    std::mt19937 random(36);
    const std::string letters = "aAb_ ";
    const auto random_text = [&](size_t size) {
        std::string text(size, ' ');
        for (char& c : text) c = letters[random() % letters.size()];
        return text;
    };
    for (const text_form form : {text_form::bytes, text_form::utf16_le, text_form::utf16_be}) {
        for (const bool ignore_case : {false, true}) {
            for (const bool whole_word : {false, true}) {
                SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << " ignore_case "
                                                << ignore_case << " whole_word " << whole_word);
                // A term that overlaps itself: its first 200 letters repeat at its end.
                std::string term = random_text(300);
                term += term.substr(0, 200);
                std::string content;
                for (int k = 0; k < 40; ++k) {
                    std::string copy = k % 3 == 0 ? term.substr(0, 200) + term : term;
                    if (ignore_case && k % 2 == 0)
                        for (char& c : copy) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    // Every fourth copy stands apart, so that whole word finds some.
                    content += random_text(random() % 4) + (k % 4 == 1 ? " " + copy + " " : copy);
                }
                std::string bytes = is_utf16(form) ? encoded_for(content, form) : content;
                if (form == text_form::bytes) bytes += "\xFF" + term;  // a byte above ASCII beside it

                const auto by_pcre2 = compile_term({term, true, ignore_case, whole_word, form});
                std::vector<std::pair<file_offset, file_offset>> expected, found;
                by_pcre2->each_match(bytes.data(), static_cast<file_offset>(bytes.size()),
                                     [&](const std::vector<byte_span>& groups) {
                                         expected.emplace_back(groups[0].begin, groups[0].end);
                                     });
                const std::u16string units = literal_units(term, form);
                ASSERT_GT(units.size(), long_literal_units);
                long_literal(units, ignore_case, whole_word, form)
                    .each_place(bytes.data(), static_cast<file_offset>(bytes.size()),
                                [&](file_offset begin, file_offset end) { found.emplace_back(begin, end); });
                EXPECT_FALSE(expected.empty());
                EXPECT_EQ(found, expected);
            }
        }
    }
}

}  // namespace
