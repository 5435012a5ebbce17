// The preview of an entry's output: the same bytes finishing writes, for every operation
// and search scope, and only the places left switched on.
#include <gtest/gtest.h>

#include <filesystem>

#include "search_test_support.h"
#include "Output_preview.h"
#include "test_dispose_support.h"

namespace {

using dispose_test::written_output;
using engine_test::temp_folder;

// One index feeds both insert_option and delete_option through choice_in_row. Which of the two
// counts depends on operates.
struct operation_row {
    const char* name;
    operation_choice operates;
    int32_t option;  // the row of the insert or delete choice: before/after, fill/remove
};

struct scope_row {
    const char* name;
    position_choice position;
};

// Five operations times three scopes make fifteen instantiations of the test below.
const operation_row operations[] = {
    {"replace", operation_choice::replace, 0},
    {"insert_before", operation_choice::insert, 0},
    {"insert_after", operation_choice::insert, 1},
    {"delete_fill", operation_choice::remove, 0},
    {"delete_remove", operation_choice::remove, 1},
};
const scope_row scopes[] = {{"entire", position_choice::entire},
                            {"block", position_choice::block},
                            {"each_line", position_choice::line}};

// Every combination searches "ab". Block scope is limited to offsets 3 to 14, and line scope uses
// begin_position 1 with end_position 0.
options settings(const operation_row& operation, const scope_row& scope) {
    options opts = search_test::terms("ab");
    opts.operates = operation.operates;
    opts.replace_text = "REPLACED";
    opts.insert_text = "<>";
    opts.insert_option = choice_in_row<insert_choice>(operation.option);
    opts.delete_option = choice_in_row<delete_choice>(operation.option);
    opts.position = scope.position;
    opts.block_start = 3;
    opts.block_finish = 14;
    opts.begin_position = 1;
    opts.end_position = 0;
    opts.line_format = line_format_choice::unix_lf;
    return opts;
}

class OutputPreview
    : public ::testing::TestWithParam<std::tuple<operation_row, scope_row>> {};

TEST_P(OutputPreview, equals_the_written_bytes) {
    const auto& [operation, scope] = GetParam();
    const std::string content = "ab ab xab\nabab\n  ab\nab";
    bool matched = false;
    // The callback runs once per matching pack. matched catches the case where it never runs and
    // the test would pass without checking anything.
    search_test::search_bytes(content, settings(operation, scope), [&](const _pack& pack) {
        matched = true;
        const std::optional<std::string> preview = preview_bytes(pack);
        ASSERT_TRUE(preview.has_value());
        EXPECT_NE(*preview, content);
        // The preview must equal, byte for byte, what the writer produces for the same pack.
        EXPECT_EQ(preview, written_output(pack));
        // The content with every changed span's written bytes put in is the output.
        const output_changes changes = preview_changes(pack).value();
        // Rebuilding checks the spans. For the unchanged bytes before each span, old_begin must
        // not go backwards, and new_begin must equal the output length so far. The span's share of
        // `written` is then appended. For example, span {0,2,0,1} replaces old bytes 0 to 2 with
        // written bytes 0 to 1.
        std::string rebuilt;
        int64_t old_at = 0, written_at = 0;
        for (const changed_span& span : changes.spans) {
            ASSERT_GE(span.old_begin, old_at);
            rebuilt += content.substr(old_at, span.old_begin - old_at);
            ASSERT_EQ(int64_t(rebuilt.size()), span.new_begin);
            rebuilt += changes.written.substr(written_at, span.new_end - span.new_begin);
            written_at += span.new_end - span.new_begin;
            old_at = span.old_end;
        }
        // Every byte of `written` must be used up by the spans, and the untouched tail after the
        // last span completes the preview.
        EXPECT_EQ(written_at, int64_t(changes.written.size()));
        EXPECT_EQ(rebuilt + content.substr(old_at), *preview);
    });
    EXPECT_TRUE(matched);
}

INSTANTIATE_TEST_SUITE_P(
    table, OutputPreview, ::testing::Combine(::testing::ValuesIn(operations), ::testing::ValuesIn(scopes)),
    [](const auto& info) {
        // Case names read like "insert_after_each_line".
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(OutputPreviewStream, comes_in_pieces_and_stops_when_asked) {
    temp_folder folder;
    // The content is 3 MiB of 'x'. Replacing the first byte with "yy" makes the output exactly one
    // byte longer, hence content.size() + 1.
    const std::string content(3u << 20, 'x');
    const std::string path = folder.write("big", content);
    const _pack pack = dispose_test::make_pack(dispose_test::make_buffer(path, content),
                                               dispose_test::replace_with("yy"), {{0, 0, 1}});
    size_t pieces = 0, total = 0;
    EXPECT_TRUE(preview_output(pack, [&](const char*, size_t count) {
        ++pieces;
        total += count;
        return true;
    }));
    EXPECT_EQ(total, content.size() + 1);
    EXPECT_GT(pieces, 1u);
    pieces = 0;
    // The callback returns false on its second call. Output then stops at once, preview_output
    // reports false, and exactly two pieces arrive.
    EXPECT_FALSE(preview_output(pack, [&](const char*, size_t) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2u);
}

}  // namespace

namespace {

TEST(SwitchedOffPlaces, are_left_as_they_are_and_none_on_writes_nothing) {
    temp_folder inputs;
    const std::string content = "a1 a2 a3 a4 a5";
    const std::string path = inputs.write("five.txt", content);
    _pack pack = dispose_test::make_pack(dispose_test::make_buffer(path, content),
                                         dispose_test::replace_with("X"),
                                         {{0, 0, 2}, {0, 3, 5}, {0, 6, 8}, {0, 9, 11}, {0, 12, 14}});
    // switched_off holds range begins. Offsets 3 and 9 switch off "a2" and "a4", which the preview
    // keeps as they are.
    pack.switched_off = {3, 9};
    EXPECT_EQ(preview_bytes(pack), "X a2 X a4 X");
    const output_changes changes = preview_changes(pack).value();
    // Each replacement shortens the output by one byte. Old 6..8 therefore maps to new 5..6, and
    // old 12..14 to new 10..11, while `written` is just the three "X" bytes laid end to end.
    EXPECT_EQ(changes.spans, (std::vector<changed_span>{{0, 2, 0, 1}, {6, 8, 5, 6}, {12, 14, 10, 11}}));
    EXPECT_EQ(changes.written, "XXX");
    EXPECT_EQ(written_output(pack), "X a2 X a4 X");

    // With every place switched off, the preview is the unchanged content, but writing refuses
    // with "no place chosen".
    pack.switched_off = {0, 3, 6, 9, 12};
    EXPECT_EQ(preview_bytes(pack), content);
    std::string failure;
    EXPECT_EQ(written_output(pack, &failure), std::nullopt);
    EXPECT_EQ(failure, "no place chosen");
}

}  // namespace
