// What gravelkin prints about the files: -l and -0, escaped names, JSON paths as bytes,
// colour, and a dry run with millions of places under a tight address-space limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

// Each digit adds 6 bits to `group`; once 8 or more bits are pending, the top 8 of them become a
// byte. Only the low bits are read, so bits shifted past 32 are never needed. For "QQ==", the two
// 16s give group 1040 with 12 bits, so the byte is 1040 >> 4 = 65. The first '=' ends decoding.
std::string base64_decoded(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t group = 0;
    int bits = 0;
    for (char digit : text) {
        if (digit == '=') break;
        group = (group << 6) | static_cast<uint32_t>(digits.find(digit));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

// The value of "key":{"bytes":"..."} in a JSON line.
std::string bytes_field(const std::string& json, const std::string& key) {
    // Returns "" when the key is missing. The value ends at the next quote, which base64 digits
    // never contain.
    const std::string opening = "\"" + key + "\":{\"bytes\":\"";
    const size_t from = json.find(opening);
    if (from == std::string::npos) return "";
    const size_t begin = from + opening.size();
    return json.substr(begin, json.find('"', begin) - begin);
}

}  // namespace

TEST_F(CliTest, FilesWithMatchesListsPathsAndNulTerminatedOnesFeedXargs) {
    write_file("tree/a b.txt", "x1");
    write_file("tree/new\nline.txt", "x2");
    write_file("tree/none.txt", "nothing");

    // Only the two files with a match are listed. The newline in the second name is printed as \n,
    // so each path stays on one line.
    const run_result lines = run({"-l", "-n", "-f", "x", "tree/a b.txt", "tree/new\nline.txt", "tree/none.txt"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out, "tree/a b.txt\ntree/new\\nline.txt\n");

    // -0 ends each path with NUL, so xargs gets the names with a space and a newline intact. The
    // two files may come in either order, so both joined results are accepted.
    const run_result listed = run({"-l", "-0", "-n", "-f", "x", "tree"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    write_file("list", listed.out);
    const std::string command = "cd '" + work + "' && xargs -0 -a list cat > joined";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string joined = read_file("joined");
    EXPECT_TRUE(joined == "x1x2" || joined == "x2x1") << joined;

    // -l is a search: an operation with it is refused, and nothing is written.
    EXPECT_EQ(run({"-l", "-f", "x", "-r", "y", "-i", "tree/a b.txt", "tree/none.txt"}).status, 2);
    EXPECT_EQ(read_file("tree/a b.txt"), "x1");
}

TEST_F(CliTest, ControlCharactersInNamesAreEscapedOnOneLine) {
    // Control bytes, a backslash, an escape sequence and bytes that are not valid UTF-8 all sit in
    // one name, followed by one multi-byte sequence.
    const std::string name = "new\nline\ttab\\back\x1b[31m\xc2\x9b\xff\xc3\xbf.txt";
    write_file(name, "one");
    const run_result result = run({"-n", "-f", "one", name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "OK\tnew\\nline\\ttab\\\\back\\x1B[31m\\xC2\\x9B\\xFF\xc3\xbf.txt\n\tA\t0\t3\n");
}

TEST_F(CliTest, JsonPathsThatAreNotUtf8RoundTripThroughBase64) {
    std::filesystem::create_directories(home + "/Documents");
    // `raw` is not valid UTF-8, so its path can only travel as base64 bytes; `accented` is valid
    // UTF-8.
    const std::string raw = "caf\xe9\xff\n.txt", accented = "caf\xc3\xa9\xc3\xbf.txt";
    write_file(raw, "one");
    write_file(accented, "one");

    const run_result raw_run = run({"--json", "--documents", "-f", "one", "-r", "1", raw});
    EXPECT_EQ(raw_run.status, 0) << raw_run.err;
    EXPECT_EQ(base64_decoded(bytes_field(raw_run.out, "path")), raw) << raw_run.out;
    // --documents writes the output below home/Documents/Gravelkin, followed by the input's full
    // path.
    EXPECT_EQ(base64_decoded(bytes_field(raw_run.out, "output")), home + "/Documents/Gravelkin" + at(raw));

    // A valid UTF-8 path is reported as text, with no base64.
    const run_result accented_run = run({"--json", "-n", "-f", "one", accented});
    EXPECT_NE(accented_run.out.find("\"path\":{\"text\":\"" + accented + "\"}"), std::string::npos)
        << accented_run.out;
}

TEST_F(CliTest, ColourOnlyOnATerminalUnlessNoColorOrNever) {
    write_file("a.txt", "one");
    const struct {
        const char* name;
        bool terminal;
        std::vector<std::string> extra;
        const char* no_color;  // the value of NO_COLOR, or nullptr for unset
        bool coloured;
    } cases[] = {
        {"terminal", true, {}, nullptr, true},
        {"terminal with NO_COLOR", true, {}, "1", false},
        {"terminal with an empty NO_COLOR", true, {}, "", true},
        {"terminal, never", true, {"--color", "never"}, nullptr, false},
        {"file", false, {}, nullptr, false},
        {"file, always", false, {"--color=always"}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The environment is reset on each pass, so NO_COLOR from one case cannot carry into the
        // next.
        environment = {{"TERM", "xterm"}};
        if (c.no_color) environment.emplace_back("NO_COLOR", c.no_color);
        std::vector<std::string> args = {"-n", "-f", "one", "a.txt"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        run_setup setup;
        setup.output_terminal = c.terminal;
        const run_result result = run(args, setup);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find("a.txt"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.coloured) << result.out;
        // Whatever the settings, the error stream never carries colour.
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    }
}

TEST_F(CliTest, DryRunOverMillionsOfPlacesStreamsUnderAnAddressLimit) {
#ifdef GK_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
    // 4 << 20 is 4194304 places. Each "ab\n " chunk is 4 bytes with one "b" and one newline.
    constexpr size_t places = 4 << 20;  // 16 MiB, a place every 4 bytes
    std::string content = repeated("ab\n ", places);
    write_file("big.txt", content);
    // Frees the test's own 16 MiB copy once the file is written.
    content.clear();
    content.shrink_to_fit();

    run_setup setup;
    // About 2.5 GiB of address space for the child run.
    setup.address_limit_kib = 2600000;
    for (const char* form : {"--dry-run", "--json"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> args = {"-n", "-f", "b", "big.txt"};
        if (std::string(form) == "--json") args.push_back(form);
        const run_result result = run(args, setup);
        EXPECT_EQ(result.status, 0) << result.err;
        if (args.back() == "--json") {
            // JSON numbers each place's line too: the last place lies on the last line.
            EXPECT_NE(result.out.find(",\"end\":" + std::to_string(places * 4 - 2) + ",\"line\":" +
                                      std::to_string(places) + "}]}\n{\"summary\""),
                      std::string::npos);
        } else {
            // One line per place plus the header line naming the file gives places + 1 newlines.
            // The last place spans 4n-3 to 4n-2.
            EXPECT_EQ(static_cast<size_t>(std::count(result.out.begin(), result.out.end(), '\n')), places + 1);
            EXPECT_TRUE(result.out.ends_with("\tA\t" + std::to_string(places * 4 - 3) + "\t" +
                                             std::to_string(places * 4 - 2) + "\n"));
        }
        // The file, the engine's places (two 32-bit offsets each) and little else.
        EXPECT_LT(result.peak_kib, 400 * 1024) << "peak " << result.peak_kib << " KiB";
    }
}
