// The rules at a range: what each operation writes around the found ranges.
#include <gtest/gtest.h>

#include <filesystem>

#include "write/dispose.h"
#include "test_dispose_support.h"

using namespace dispose_test;

namespace {

// One row of the table: the input file's bytes, the options, the found ranges and what the writer
// should leave in the output file. Each range is a term number, a begin offset and an end offset
// with the end not included, so {0, 2, 3} on "abc" covers only the "c".
struct rule_case {
    const char* title;
    std::string content;
    options opts;
    std::vector<found_range> ranges;
    // When this is empty, the test also expects apply to return -1 and the failure "unknown
    // operation".
    std::optional<std::string> expected;  // nullopt: no output file
};

options insert(const std::string& text, insert_choice where) {
    options opts;
    opts.operates = operation_choice::insert;
    opts.insert_text = text;
    opts.insert_option = where;
    return opts;
}

options erase(delete_choice how) {
    options opts;
    opts.operates = operation_choice::remove;
    opts.delete_option = how;
    return opts;
}

// Starts from a replace so that a replace text is set, then puts in the given operation. The table
// passes the numbers 3 and -1 through choice_from_number to reach values outside the named
// operations.
options operation(operation_choice value) {
    options opts = replace_with("X");
    opts.operates = value;
    return opts;
}

// Some worked rows. Nested ranges {0,0,4} and {1,1,2} on "abcd" with insert before put an X at
// offsets 0 and 1, giving "XaXbcd". Insert after writes only after the outer end 3, giving
// "abcXd". The out-of-file row expects "aZ", so the range 1 to 9 is replaced as far as the end of
// the file, while the empty range and the negative one are dropped. The fill row uses an s literal
// so that its two zero bytes stay in the string.
std::vector<rule_case> rule_cases() {
    using namespace std::string_literals;
    return {
        {"replace at the very end", "abc", replace_with("X"), {{0, 2, 3}}, "abX"},
        {"replace ranges one after another", "abab", replace_with("Z"), {{0, 0, 2}, {0, 2, 4}}, "ZZ"},
        {"replace with empty text removes", "abc", replace_with(""), {{0, 1, 2}}, "ac"},
        {"replace longer than the range", "abc", replace_with("123"), {{0, 1, 2}}, "a123c"},
        {"insert before", "abc", insert("X", insert_choice::before), {{0, 1, 2}}, "aXbc"},
        {"insert after", "abc", insert("X", insert_choice::after), {{0, 1, 2}}, "abXc"},
        {"insert after at the end of the file", "abc", insert("X", insert_choice::after), {{0, 2, 3}}, "abcX"},
        {"insert before gives a nested range its own insertion", "abcd", insert("X", insert_choice::before),
         {{0, 0, 4}, {1, 1, 2}}, "XaXbcd"},
        {"insert after skips a nested range", "abcd", insert("X", insert_choice::after), {{0, 0, 3}, {1, 1, 2}},
         "abcXd"},
        {"insert with an unknown option copies the bytes", "abc", insert("X", choice_from_number<insert_choice>(5)), {{0, 1, 2}}, "abc"},
        {"insert of empty text changes nothing", "abc", insert("", insert_choice::before), {{0, 1, 2}}, "abc"},
        {"delete fill keeps the length", "abcd", erase(delete_choice::fill), {{0, 1, 3}}, "a\0\0d"s},
        {"delete decrease removes", "abcd", erase(delete_choice::decrease), {{0, 1, 3}}, "ad"},
        {"delete with an unknown option decreases", "abcd", erase(choice_from_number<delete_choice>(7)), {{0, 1, 3}}, "ad"},
        {"same begin: the later term's end wins", "abcd", replace_with("Z"), {{0, 0, 1}, {1, 0, 3}},
         "Zd"},
        {"same begin: a later term's shorter end wins", "abcd", replace_with("Z"),
         {{0, 0, 3}, {2, 0, 1}}, "Zbcd"},
        {"same begin within one term: the later element wins", "abcd", replace_with("Z"),
         {{0, 0, 1}, {0, 0, 3}}, "Zd"},
        {"a range inside a replaced range is not visited", "abcd", replace_with("Z"),
         {{0, 0, 3}, {1, 1, 2}}, "Zd"},
        {"ranges out of order are walked in file order", "abcd", replace_with("Z"),
         {{0, 2, 3}, {0, 0, 1}}, "ZbZd"},
        {"empty and out-of-file ranges are ignored", "abc", replace_with("Z"),
         {{0, 1, 9}, {1, 0, 0}, {2, -4, -1}}, "aZ"},
        {"no ranges copies the file", "a\r\nb\n", replace_with("Z"), {}, "a\r\nb\n"},
        {"operation 3 writes no file", "abc", operation(choice_from_number<operation_choice>(3)), {{0, 1, 2}}, std::nullopt},
        {"operation -1 writes no file", "abc", operation(choice_from_number<operation_choice>(-1)), {{0, 1, 2}}, std::nullopt},
    };
}

class DisposeRules : public ::testing::TestWithParam<rule_case> {};

// Each row runs the writer once on a real file, with the Customize save folder pointed at a fresh
// output folder.
TEST_P(DisposeRules, writes_expected_output) {
    const rule_case& rule = GetParam();
    temp_folder inputs, outputs;
    const std::string input = inputs / "data/in.bin";
    write_file(input, rule.content);

    dispose writer;
    writer.pack = make_pack(make_buffer(input, rule.content), rule.opts, rule.ranges);
    writer.file_name = input;
    writer.save_folder = "Customize";
    writer.customize_folder = outputs.path();
    const int32_t result = writer.apply();

    // The output path is the customize folder followed by the whole input path, so the input's own
    // folders are made again under it.
    const std::string output = outputs.path() + input;
    EXPECT_EQ(read_file(output), rule.expected);
    EXPECT_EQ(result, rule.expected ? 1 : -1) << writer.failure;
    if (rule.expected) {
        EXPECT_EQ(writer.written_path, output);
        EXPECT_EQ(writer.failure, "");
    } else {
        EXPECT_EQ(writer.failure, "unknown operation");
        // The folders are made before the operation is looked at.
        EXPECT_TRUE(std::filesystem::is_directory(outputs.path() + inputs.path() + "/data"));
    }
    // Whatever the operation, the input file keeps its bytes.
    EXPECT_EQ(read_file(input), rule.content);
}

INSTANTIATE_TEST_SUITE_P(table, DisposeRules, ::testing::ValuesIn(rule_cases()),
                         [](const ::testing::TestParamInfo<rule_case>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "operation -1 writes no file" becomes
                             // "operation__1_writes_no_file". The cast to unsigned char keeps
                             // isalnum defined for bytes above 127.
                             std::string name = info.param.title;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
