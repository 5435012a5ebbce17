// Files in other encodings than UTF-8: found in characters, written back in their own
// bytes. The corpus is made here with iconv from UTF-8 text.
#include <cstdio>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

// `text` (UTF-8) converted by iconv to `encoding`.
std::string iconv_to(const std::string& encoding, const std::string& text, const std::string& scratch) {
    {
        std::FILE* in = std::fopen(scratch.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), in);
        std::fclose(in);
    }
    const std::string command = "iconv -f UTF-8 -t " + encoding + " '" + scratch + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string bytes;
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) bytes.append(block, got);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return bytes;
}

struct corpus_file {
    const char* encoding;   // as iconv names it
    const char* reported;   // as gravelkin reports it
    const char* mark;       // a byte-order mark put before the text (as a character), or ""
    const char* text;       // UTF-8, mixed CR LF and LF, no line end at the end
    const char* word;       // found ...
    const char* new_word;   // ... and replaced by this
};

const char* const french = "Le chef-d'œuvre est là, près du café.\r\nÀ bientôt, garçon!\nNaïve façade";
const char* const japanese = "東京の天気は晴れです。\r\n明日は雨でしょう。\n日本語のテキスト";

const corpus_file corpus[] = {
    {"UTF-8", "UTF-8", "", french, "café", "thé"},
    {"UTF-8", "UTF-8", "\xEF\xBB\xBF", french, "café", "thé"},
    {"UTF-16LE", "UTF-16LE", "\xEF\xBB\xBF", french, "café", "thé"},
    {"UTF-16BE", "UTF-16BE", "\xEF\xBB\xBF", french, "café", "thé"},
    {"UTF-32LE", "UTF-32LE", "\xEF\xBB\xBF", french, "café", "thé"},
    {"LATIN1", "ISO-8859-1", "", "Près du café, à bientôt.\r\nNaïve façade\nÇa va", "café", "thé"},
    {"CP1252", "WINDOWS-1252", "", french, "œuvre", "cœur"},
    {"SHIFT_JIS", "CP932", "", japanese, "天気", "気温"},
    {"EUC-JP", "EUC-JP", "", japanese, "天気", "気温"},
    {"GBK", "GB18030", "", "北京的天气很好。\r\n明天会下雨。\n中文文本测试", "天气", "空气"},
    {"BIG5", "BIG5", "", "台北的天氣很好。\r\n明天會下雨。\n中文文本測試", "天氣", "空氣"},
    {"KOI8-R", "KOI8-R", "", "Привет, мир!\r\nМосква - столица.\nРусский текст", "Москва", "Казань"},
};

}  // namespace

TEST_F(CliTest, EveryEncodingIsSearchedInCharactersAndWrittenInItsOwnBytes) {
    const std::string scratch = root + "/iconv-input";
    for (const corpus_file& file : corpus) {
        SCOPED_TRACE(std::string(file.encoding) + (*file.mark ? " with mark" : ""));
        const std::string text = std::string(file.mark) + file.text;
        std::string expected = text;
        expected.replace(expected.find(file.word), std::string(file.word).size(), file.new_word);
        const std::string before = iconv_to(file.encoding, text, scratch);
        const std::string word = iconv_to(file.encoding, file.word, scratch);
        const std::string new_word = iconv_to(file.encoding, file.new_word, scratch);
        write_file("f.txt", before);

        const run_result result = run({"-i", "-v", "-f", file.word, "-r", file.new_word, "f.txt"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(std::string("Done\tf.txt\t") + at("f.txt")), std::string::npos) << result.out;
        if (std::string(file.reported) != "UTF-8") {
            EXPECT_NE(result.out.find(std::string("\t") + file.reported + "\n"), std::string::npos) << result.out;
        }

        // Only the word's own bytes changed: the mark, the line ends and the unended last
        // line are the file's as they were.
        const std::string after = read_file("f.txt");
        const size_t at_word = before.find(word);
        ASSERT_NE(at_word, std::string::npos);
        EXPECT_EQ(after, before.substr(0, at_word) + new_word + before.substr(at_word + word.size()));
        EXPECT_EQ(after, iconv_to(file.encoding, expected, scratch));
    }
}

TEST_F(CliTest, ACharacterTheEncodingLacksFailsOnlyThatFile) {
    const std::string scratch = root + "/iconv-input";
    const std::string latin = iconv_to("LATIN1", "Un café, s'il vous plaît.\r\nMerci", scratch);
    write_file("latin.txt", latin);
    write_file("utf8.txt", "Un café noir");

    const run_result result = run({"-i", "-f", "café", "-r", "日本茶", "latin.txt", "utf8.txt"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.out.find("FAIL\tlatin.txt\tcannot encode \"日\" (U+65E5) in ISO-8859-1\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(read_file("latin.txt"), latin);
    EXPECT_EQ(read_file("utf8.txt"), "Un 日本茶 noir");
}

TEST_F(CliTest, AForcedEncodingKeepsWhatDoesNotDecodeAsBytes) {
    // 0x80 and 0xA0 begin no Shift-JIS character: they stay as they are, and no pattern
    // or text finds them or a character across them.
    const std::string content = "a\x80" "b \x93\xFA\xA0\x96\x7B x";  // a?b 日?本 x
    write_file("f.txt", content);
    EXPECT_EQ(run({"-n", "--encoding", "cp932", "-e", "a.b", "f.txt"}).status, 1);
    EXPECT_EQ(run({"-n", "--encoding", "cp932", "-e", "日.本", "f.txt"}).status, 1);

    const run_result result = run({"-i", "--encoding", "cp932", "-e", "[日本x]", "-r", "語", "f.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file("f.txt"), "a\x80" "b \x8C\xEA\xA0\x8C\xEA \x8C\xEA");

    EXPECT_EQ(run({"--encoding", "no-such-encoding", "-f", "a", "f.txt"}).status, 2);
}

TEST_F(CliTest, PatternsSeeDecodedCharactersAndTheReportNamesTheEncoding) {
    const std::string scratch = root + "/iconv-input";
    const std::string latin = iconv_to("LATIN1", "Près du café.\nÀ bientôt, garçon!", scratch);
    write_file("latin.txt", latin);

    // One dot is one character (é is one byte here, two in UTF-8); the place is in the
    // file's byte offsets.
    const run_result places = run({"--json", "-n", "-e", "caf.\\.", "latin.txt"});
    EXPECT_EQ(places.status, 0) << places.err;
    EXPECT_NE(places.out.find("\"encoding\":\"ISO-8859-1\""), std::string::npos) << places.out;
    EXPECT_NE(places.out.find("\"begin\":8,\"end\":13"), std::string::npos) << places.out;

    // Each line's window is taken in characters too, and the groups are written back in Latin-1.
    EXPECT_EQ(run({"-i", "--lines", "0:0", "-e", "(\\w+)ç(\\w+)", "-r", "$2ç$1", "latin.txt"}).status, 0);
    EXPECT_EQ(read_file("latin.txt"), iconv_to("LATIN1", "Près du café.\nÀ bientôt, onçgar!", scratch));

    // The diff shows the decoded text and names the encoding.
    const run_result diff = run({"--diff", "-f", "café", "-r", "thé", "latin.txt"});
    EXPECT_NE(diff.out.find("--- a/latin.txt\tencoding ISO-8859-1\n"), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("-Près du café.\n+Près du thé.\n"), std::string::npos) << diff.out;
}
