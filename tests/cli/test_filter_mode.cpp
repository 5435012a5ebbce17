// Standard input as the file: "-" or no PATH with standard input not a terminal; the
// result goes to standard output, like sed.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

// Each row feeds its input on standard input and checks standard output and status. The binary row
// deletes each NUL byte: 5 bytes go in and 3 come out, with the 0xff byte left as it was. In the
// dry-run rows the path is reported as "-" and ranges count bytes of the input, so "a1b1" gives 1
// to 2 and 3 to 4.
TEST_F(CliTest, FilterModeWritesTheResultToStandardOutput) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int status;
    } cases[] = {
        {"replace, no PATH", {"-f", "1", "-r", "X"}, "a1b", "aXb", 0},
        {"replace, dash", {"-f", "1", "-r", "X", "-"}, "a1b1", "aXbX", 0},
        {"bytes of any kind", {"-E", "-f", "\\x00", "--delete", "--file-format", "binary"},
         std::string("\xff\0\n\0z", 5), "\xff\nz", 0},
        {"no match passes the input on", {"-f", "zzz", "-r", "X"}, "a1b\n", "a1b\n", 0},
        {"empty input", {"-f", "1", "-r", "X"}, "", "", 0},
        {"dry run reports the places", {"-n", "-f", "1", "-"}, "a1b1", "OK\t-\n\tA\t1\t2\n\tA\t3\t4\n", 0},
        {"dry run, no match, verbose", {"-nv", "-f", "z"}, "a1b", "FAIL\t-\tno match\n", 1},
    };
    // TMPDIR points at a fresh folder, so the checks after the loop can see any private copy the
    // filter leaves behind.
    const std::string spool_folder = root + "/tmp";
    std::filesystem::create_directories(spool_folder);
    environment = {{"TMPDIR", spool_folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_setup setup;
        setup.input = c.input;
        const run_result result = run(c.args, setup);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Standard error stays empty for the writing rows and carries text for the -n and -nv
        // rows.
        EXPECT_EQ(result.err.empty(), c.args[0] != "-n" && c.args[0] != "-nv") << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(work));           // nothing written in the working folder
    EXPECT_TRUE(std::filesystem::is_empty(spool_folder));   // the private copy is gone
}

// A filter that fails writes nothing to standard output, not its input unchanged: neither
// when its file has more places than it may keep, nor when the result cannot be written.
TEST_F(CliTest, FilterThatFailsWritesNothing) {
    // The second row runs under a file size limit of 150000 bytes with SIGXFSZ ignored, so a write
    // past the limit fails instead of killing the process. Its 100000 x's become 200000 bytes of
    // y's, which is above the limit, and only "-: " is looked for on standard error.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> args;
        std::vector<std::string> through;  // started through this command
        std::string reason;
    } cases[] = {
        // Two terms keep their places (one term's are applied as they are found).
        {"too many places", std::string(17'000'000, 'a'), {"-f", "a", "--or", "z", "-r", "b"}, {}, "too many places"},
        {"the result cannot be written",
         std::string(100'000, 'x'),
         {"-f", "x", "-r", "yy"},
         {"/bin/sh", "-c", "trap '' XFSZ; exec prlimit --fsize=150000 \"$@\"", "sh"},
         "-: "},
    };
    const std::string spool_folder = root + "/tmp";
    std::filesystem::create_directories(spool_folder);
    environment = {{"TMPDIR", spool_folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // run_through is set on every pass, so the first row, whose list is empty, runs the
        // program directly.
        run_through = c.through;
        run_setup setup;
        setup.input = c.input;
        const run_result result = run(c.args, setup);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_EQ(result.out.size(), 0u) << result.out.substr(0, 20);
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_TRUE(std::filesystem::is_empty(spool_folder));
    }
}

// Each refused combination must fail as a usage error: status 2, the message on standard error,
// nothing on standard output, and a.txt unchanged.
TEST_F(CliTest, FilterModeRefusesWhatCannotApplyToStandardInput) {
    write_file("a.txt", "a1b");
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"-f", "1", "-r", "X", "-", "a.txt"}, "'-' (standard input) must be the only PATH"},
        {{"-f", "1", "-r", "X", "-i"}, "-i and -o"},
        {{"-f", "1", "-r", "X", "--json", "-"}, "--json and -l need --dry-run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        run_setup setup;
        setup.input = "a1b";
        const run_result result = run(c.args, setup);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(read_file("a.txt"), "a1b");
}

TEST_F(CliTest, FilterModeLeavesNoTemporaryFileWhenTheReaderQuitsEarly) {
    // 4 << 20 is 4194304 bytes of 'a'. head takes three bytes and exits, which closes the pipe
    // while the program is still writing. The pipeline's status is head's, and the spool folder
    // must be empty afterwards.
    write_file("big.txt", std::string(4 << 20, 'a'));
    const std::string spool_folder = root + "/tmp";
    std::filesystem::create_directories(spool_folder);
    const std::string command = "cd '" + work + "' && TMPDIR='" + spool_folder + "' '" GRAVELKIN_PROGRAM
                                "' -q -f a -r b < big.txt | head -c 3 > first";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file("first"), "bbb");
    EXPECT_TRUE(std::filesystem::is_empty(spool_folder));
}
