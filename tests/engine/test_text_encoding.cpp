// Judging a file's encoding, and the way from decoded text back to the file's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/decoded_text.h"
#include "text/text_detect.h"

namespace {

struct judged_case {
    const char* name;
    std::string bytes;
    const char* forced;
    text_form form;
    int32_t mark;
    const char* encoding;
};

}  // namespace

TEST(TextEncoding, MarksContentAndTheUsersChoiceDecideTheForm) {
    const std::string latin = "Pr\xE8s du caf\xE9, \xE0 bient\xF4t, gar\xE7on. Na\xEFve fa\xE7" "ade, \xE7" "a va tr\xE8s bien.";
    // A UTF-8 character cut by the end of the judged first MiB is no fault.
    const std::string cut_at_judged_end = std::string(judged_bytes - 1, 'a') + "\xC3\xA9";
    const judged_case cases[] = {
        {"UTF-32LE mark", std::string("\xFF\xFE\0\0a\0\0\0", 8), "", text_form::decoded, 4, "UTF-32LE"},
        {"UTF-32BE mark", std::string("\0\0\xFE\xFF\0\0\0a", 8), "", text_form::decoded, 4, "UTF-32BE"},
        {"UTF-16LE mark", std::string("\xFF\xFEz\0", 4), "", text_form::utf16_le, 2, "UTF-16LE"},
        {"UTF-16 mark, odd length", std::string("\xFF\xFEz\0a", 5), "", text_form::bytes, 0, "bytes"},
        {"UTF-8 mark", "\xEF\xBB\xBFtext", "", text_form::bytes, 3, "UTF-8"},
        {"valid UTF-8", "caf\xC3\xA9", "", text_form::bytes, 0, "UTF-8"},
        {"UTF-8 cut by the judged end", cut_at_judged_end, "", text_form::bytes, 0, "UTF-8"},
        {"zero byte", std::string("caf\xE9\0", 5), "", text_form::bytes, 0, "bytes"},
        {"Latin-1", latin, "", text_form::decoded, 0, "ISO-8859-1"},
        {"forced over valid UTF-8", "caf\xC3\xA9", "latin1", text_form::decoded, 0, "latin1"},
        {"forced bytes", latin, "bytes", text_form::bytes, 0, "bytes"},
        {"forced UTF-16LE without a mark", "a\0", "utf-16le", text_form::utf16_le, 0, "UTF-16LE"},
    };
    for (const judged_case& c : cases) {
        SCOPED_TRACE(c.name);
        const file_text_form form = detect_text_form(c.bytes.data(), static_cast<file_offset>(c.bytes.size()), c.forced);
        EXPECT_EQ(form.form, c.form);
        EXPECT_EQ(form.mark_length, c.mark);
        EXPECT_EQ(form.encoding, c.encoding);
        EXPECT_EQ(form.decoded != nullptr, c.form == text_form::decoded);
    }
    EXPECT_TRUE(known_encoding("shift_jis"));
    EXPECT_FALSE(known_encoding("ISO-2022-JP"));  // what a byte means depends on what came before
    EXPECT_FALSE(known_encoding("no-such-encoding"));
}

TEST(TextEncoding, DecodedOffsetsLeadBackToTheFilesUnits) {
    // Shift-JIS (CP932) units of one and two bytes and bytes that do not decode, in runs
    // long enough to cross the decoder's marks, some ASCII runs longer than a mark's spacing.
    std::string file, expected;
    std::vector<std::pair<file_offset, file_offset>> units;  // (file, text) where each unit begins
    const auto add = [&](const std::string& bytes, const std::string& text) {
        units.emplace_back(file.size(), expected.size());
        file += bytes;
        expected += text;
    };
    for (int round = 0; round < 300; ++round) {
        for (int k = 0; k < (round % 7 == 0 ? 300 : round % 5); ++k) add("a", "a");
        add("\x93\xFA", "\xE6\x97\xA5");  // 日
        if (round % 3 == 0) add("\x80", "\xFF");  // no character: the marker
        add("\x96\x7B", "\xE6\x9C\xAC");  // 本
    }
    const auto codec = text_codec::named("CP932");
    ASSERT_TRUE(codec);
    const decoded_text text(codec, file.data(), 0, static_cast<file_offset>(file.size()));
    ASSERT_EQ(std::string(text.data(), static_cast<size_t>(text.size())), expected);
    EXPECT_EQ(text.invalid_units(), 100);

    decoded_text::cursor rising(text);
    decoded_text::mark rising_text;
    for (size_t u = 0; u < units.size(); ++u) {
        const auto [at_file, at_text] = units[u];
        decoded_text::mark fresh;
        decoded_text::cursor alone(text);
        EXPECT_EQ(rising.file_at(at_text, false), at_file);
        EXPECT_EQ(text.text_from(at_file, rising_text), at_text);
        EXPECT_EQ(text.text_to(at_file, fresh), at_text);
        // Inside a unit: back to its start, or on to its end; a window bound there leaves it out.
        if (u + 1 < units.size() && units[u + 1].first - at_file == 2) {
            EXPECT_EQ(alone.file_at(at_text + 1, false), at_file);
            EXPECT_EQ(alone.file_at(at_text + 1, true), at_file + 2);
            EXPECT_EQ(alone.file_at(at_text, true), at_file);  // behind the last: from the marks again
            EXPECT_EQ(text.text_from(at_file + 1, fresh), units[u + 1].second);
            EXPECT_EQ(text.text_to(at_file + 1, fresh), at_text);
        }
    }
}
