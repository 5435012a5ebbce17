// The hunks of a file against its output: which lines each run holds, with their numbers
// on both sides, for changes at the start, the end, close together and far apart.
#include <gtest/gtest.h>

#include <string>

#include "Text_hunks.h"

namespace {

// A hunk as "@old_first,old_count +new_first,new_count" and its runs as KIND old/new xCOUNT
// with their text, so that a row of the table reads like the diff it stands for.
std::string described(const std::vector<text_hunk>& hunks, std::string_view before,
                      std::string_view after) {
    std::string text;
    for (const text_hunk& hunk : hunks) {
        text += "@" + std::to_string(hunk.old_first) + "," + std::to_string(hunk.old_count) + " +" +
                std::to_string(hunk.new_first) + "," + std::to_string(hunk.new_count);
        for (const hunk_lines& run : hunk.runs) {
            const std::string_view side = run.kind == hunk_lines::added ? after : before;
            text += std::string(" ") + " -+"[run.kind] + std::to_string(run.old_line) + "/" +
                    std::to_string(run.new_line) + "x" + std::to_string(run.count) + "[" +
                    std::string(side.substr(run.begin, run.end - run.begin)) + "]";
        }
        text += ";";
    }
    return text;
}

struct hunk_row {
    const char* name;
    const char* before;
    const char* after;
    size_t context;
    const char* expected;
};

class TextHunksTable : public ::testing::TestWithParam<hunk_row> {};

TEST_P(TextHunksTable, hold_the_changed_lines_with_their_numbers) {
    const hunk_row& row = GetParam();
    EXPECT_EQ(described(text_hunks(row.before, row.after, row.context), row.before, row.after),
              row.expected);
}

const hunk_row hunk_rows[] = {
    {"equal", "a\nb\n", "a\nb\n", 3, ""},
    {"middle_line", "a\nb\nc\nd\ne\n", "a\nb\nX\nd\ne\n", 1,
     "@1,3 +1,3  1/1x1[b\n] -2/2x1[c\n] +3/2x1[X\n]  3/3x1[d\n];"},
    {"first_line_no_lead", "a\nb\n", "A\nb\n", 3, "@0,2 +0,2 -0/0x1[a\n] +1/0x1[A\n]  1/1x1[b\n];"},
    {"last_line_without_feed", "a\nb", "a\nB", 3, "@0,2 +0,2  0/0x1[a\n] -1/1x1[b] +2/1x1[B];"},
    {"feed_added_at_end", "a\nb", "a\nb\n", 0, "@1,1 +1,1 -1/1x1[b] +2/1x1[b\n];"},
    {"line_split_in_two", "a\nbc\nd\n", "a\nb\nc\nd\n", 0, "@1,1 +1,2 -1/1x1[bc\n] +2/1x2[b\nc\n];"},
    {"lines_removed", "a\nb\nc\nd\n", "a\nd\n", 0, "@1,2 +1,0 -1/1x2[b\nc\n];"},
    {"close_changes_share_a_hunk", "1\n2\n3\n4\n5\n", "X\n2\n3\n4\nY\n", 2,
     "@0,5 +0,5 -0/0x1[1\n] +1/0x1[X\n]  1/1x3[2\n3\n4\n] -4/4x1[5\n] +5/4x1[Y\n];"},
    {"far_changes_two_hunks", "1\n2\n3\n4\n5\n6\n", "X\n2\n3\n4\n5\nY\n", 1,
     "@0,2 +0,2 -0/0x1[1\n] +1/0x1[X\n]  1/1x1[2\n];@4,2 +4,2  4/4x1[5\n] -5/5x1[6\n] +6/5x1[Y\n];"},
    {"all_from_empty", "", "n\n", 3, "@0,0 +0,1 +0/0x1[n\n];"},
};

INSTANTIATE_TEST_SUITE_P(rows, TextHunksTable, ::testing::ValuesIn(hunk_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A long file with a change every thousand lines: one hunk per change, and the line
// numbers counted through the equal stretches between them.
TEST(TextHunks, count_lines_through_long_equal_stretches) {
    std::string before, after;
    for (int k = 0; k < 100000; ++k) {
        const std::string line = "line " + std::to_string(k) + "\n";
        before += line;
        after += k % 1000 == 500 ? "changed\n" : line;
    }
    const std::vector<text_hunk> hunks = text_hunks(before, after, 3);
    ASSERT_EQ(hunks.size(), 100u);
    for (size_t h = 0; h < hunks.size(); ++h) {
        EXPECT_EQ(hunks[h].old_first, h * 1000 + 497);
        EXPECT_EQ(hunks[h].old_count, 7u);
        EXPECT_EQ(hunks[h].runs[1].kind, hunk_lines::removed);
        EXPECT_EQ(before.substr(hunks[h].runs[1].begin, hunks[h].runs[1].end - hunks[h].runs[1].begin),
                  "line " + std::to_string(h * 1000 + 500) + "\n");
    }
}

// Changes given as spans of a file of distinct lines: the hunks made around the changes
// alone are those of the whole file against the whole output.
struct span_row {
    const char* name;
    std::vector<std::pair<size_t, std::string>> places;  // (line number, new text of "line")
    size_t context;
};

class HunksOfChanges : public ::testing::TestWithParam<span_row> {};

TEST_P(HunksOfChanges, equal_those_of_the_whole_output) {
    const span_row& row = GetParam();
    std::string before;
    for (int k = 0; k < 60; ++k) before += "line " + std::to_string(k) + "\n";
    before += "last line, no line end";
    output_changes changes;
    std::string after;
    size_t at = 0;
    for (const auto& [line, text] : row.places) {
        const size_t begin = line == 60 ? before.rfind("last") : before.find("line " + std::to_string(line) + "\n");
        after += before.substr(at, begin - at);
        changes.spans.push_back({int64_t(begin), int64_t(begin + 4), int64_t(after.size()),
                                 int64_t(after.size() + text.size())});
        changes.written += text;
        after += text;
        at = begin + 4;
    }
    after += before.substr(at);
    const change_hunks made = text_hunks_of_changes(before, changes, row.context);
    EXPECT_EQ(described(made.hunks, before, made.added),
              described(text_hunks(before, after, row.context), before, after));
    EXPECT_FALSE(made.hunks.empty());
}

const span_row span_rows[] = {
    {"one_line", {{10, "LINE"}}, 3},
    {"first_and_last_line", {{0, "A"}, {60, "Z"}}, 3},
    {"line_ends_added_and_removed", {{5, "a\nb\nc"}, {20, ""}, {21, "x\n"}}, 2},
    {"close_changes_share_a_hunk", {{10, "A"}, {16, "B"}, {30, "C"}}, 3},
    {"no_context", {{1, "A"}, {2, "B"}, {40, "C\n\n"}}, 0},
};

INSTANTIATE_TEST_SUITE_P(rows, HunksOfChanges, ::testing::ValuesIn(span_rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextHunks, stop_ends_the_build_early) {
    const std::atomic<bool> stop{true};
    EXPECT_TRUE(text_hunks("a\n", "b\n", 3, &stop).empty());
}

}  // namespace
