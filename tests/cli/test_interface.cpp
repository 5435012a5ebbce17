// gravelkin's interface: report lines, JSON, exit statuses, usage errors, help.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_harness.h"

// Ranges are byte offsets, begin included and end excluded: "one" sits at 0 to 3 and 8 to 11 in
// "one two one". The Documents folder exists so that any write there by a dry run would show, and
// nothing may appear below home.
TEST_F(CliTest, DryRunPrintsRangesAndWritesNothingNoMatchRowsOnlyWithVerbose) {
    std::filesystem::create_directories(home + "/Documents");
    write_file("a.txt", "one two one");
    write_file("b.txt", "nothing");
    write_file("empty.txt", "");
    const run_result result = run({"-n", "-f", "one", "-r", "1", "a.txt", "b.txt", "empty.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "OK\ta.txt\n\tA\t0\t3\n\tA\t8\t11\n");
    EXPECT_EQ(read_file("a.txt"), "one two one");
    EXPECT_TRUE(files_below(home).empty());

    // Only -v adds the FAIL row for b.txt.
    EXPECT_EQ(run({"-nv", "-f", "one", "a.txt", "b.txt"}).out,
              "OK\ta.txt\n\tA\t0\t3\n\tA\t8\t11\nFAIL\tb.txt\tno match\n");
}

TEST_F(CliTest, JsonGivesOneObjectPerFile) {
    std::filesystem::create_directories(home + "/Documents");
    write_file("a.txt", "one two");
    write_file("b.txt", "nothing");
    write_file("say \"hi\"\xff.txt", "one");

    // The first term is A and the one after --or is B. Ranges come in order of position, so B's
    // "one" at 0 to 3 comes before A's "two" at 4 to 7. bytes 14 is the 7 bytes of each of the two
    // searched files.
    const std::string listed = run({"--json", "-v", "-n", "-f", "two", "--or", "one", "a.txt", "b.txt"}).out;
    EXPECT_TRUE(listed.starts_with(
        "{\"status\":\"OK\",\"path\":{\"text\":\"a.txt\"},\"ranges\":[{\"term\":\"B\",\"begin\":0,\"end\":3,"
        "\"line\":1},{\"term\":\"A\",\"begin\":4,\"end\":7,\"line\":1}]}\n"
        "{\"status\":\"FAIL\",\"path\":{\"text\":\"b.txt\"},\"reason\":\"no match\"}\n"
        "{\"summary\":{\"searched\":2,\"matched\":1,\"written\":0,\"failed\":0,\"bytes\":14,\"seconds\":"))
        << listed;
    // A name holding byte 0xff is not valid UTF-8, so the path is given encoded under "bytes"
    // instead of "text".
    EXPECT_TRUE(run({"--json", "-n", "-f", "one", "say \"hi\"\xff.txt"})
                    .out.starts_with("{\"status\":\"OK\",\"path\":{\"bytes\":\"c2F5ICJoaSL/LnR4dA==\"},\"ranges\":"
                                     "[{\"term\":\"A\",\"begin\":0,\"end\":3,\"line\":1}]}\n"));

    // --documents with an operation writes below home/Documents/Gravelkin and reports that path as
    // "output".
    const std::string written = home + "/Documents/Gravelkin" + at("a.txt");
    EXPECT_TRUE(run({"--json", "--documents", "-f", "one", "-r", "1", "a.txt"})
                    .out.starts_with("{\"status\":\"Done\",\"path\":{\"text\":\"a.txt\"},\"output\":{\"text\":\"" +
                                     written + "\"}}\n"));
    EXPECT_EQ(read_file(written), "1 two");
}

TEST_F(CliTest, ExitStatusTellsMatchNoMatchAndTrouble) {
    write_file("a.txt", "one");
    write_file("empty.txt", "");

    // One match is enough for status 0, even though empty.txt fails with no match.
    const run_result matched = run({"-v", "-f", "one", "-r", "1", "-o", "out", "a.txt", "empty.txt"});
    EXPECT_EQ(matched.status, 0) << matched.err;
    EXPECT_EQ(matched.out, "Done\ta.txt\t" + at("out/a.txt") + "\nFAIL\tempty.txt\tno match\n");

    const run_result none = run({"-f", "zzz", "-r", "1", "-o", "out", "a.txt"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");

    // A missing PATH: the rest is done, the message goes to standard error, the status is 2.
    const run_result missing = run({"-v", "-f", "one", "-r", "1", "-i", "missing.txt", "a.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "Done\ta.txt\t" + at("a.txt") + "\n");
    EXPECT_TRUE(missing.err.starts_with("gravelkin: missing.txt: No such file or directory\n")) << missing.err;
    // a.txt is written even though the other PATH is missing; it is then reset for the next case.
    EXPECT_EQ(read_file("a.txt"), "1");
    write_file("a.txt", "one");

    // A file standing where the mirror tree needs a folder: the output cannot be written.
    write_file("blocked/sub", "in the way");
    write_file("sub/a.txt", "one");
    // blocked/sub is a file, so the folder the mirror path needs cannot be made. The FAIL row must
    // carry a reason after its tab, and the input is not touched.
    const run_result failed = run({"-f", "one", "-r", "1", "-o", "blocked", "sub/a.txt"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(failed.out.starts_with("FAIL\tsub/a.txt\t")) << failed.out;
    EXPECT_GT(failed.out.size(), std::string("FAIL\tsub/a.txt\t\n").size());
    EXPECT_EQ(read_file("sub/a.txt"), "one");

    // An -o that is a file, not a folder.
    write_file("plain", "x");
    // An -o that names a file fails the whole run with that name on standard error, and a.txt is
    // left unchanged.
    const run_result not_a_folder = run({"-f", "one", "-r", "1", "-o", "plain", "a.txt"});
    EXPECT_EQ(not_a_folder.status, 2);
    EXPECT_NE(not_a_folder.err.find("plain"), std::string::npos) << not_a_folder.err;
    EXPECT_EQ(read_file("a.txt"), "one");
}

// Every file that failed for a reason other than "no match" makes the status 2, even
// beside a file that matched.
TEST_F(CliTest, ExitStatusIsTwoForEveryFailureButNoMatch) {
    namespace fs = std::filesystem;
    // Each case's make() prepares the trouble, and its troubled file is the last argument. Its
    // reason must end a report row, while a.txt, holding "aa", is still reported OK first.
    const struct {
        const char* reason;
        std::function<void()> make;
        std::vector<std::string> args;
        bool as_nobody;  // run as an unprivileged user (root reads every file)
    } cases[] = {
        {"could not be opened", [&] { ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0); },
         {"-n", "-f", "a", "a.txt", "pipe"}, false},
        {"could not be opened", [] {}, {"-n", "-f", "a", "a.txt", "/dev/null"}, false},
        {"could not be opened",
         [&] {
             write_file("tree/locked.txt", "a");
             fs::permissions(at("tree/locked.txt"), fs::perms::none);
         },
         {"-n", "-f", "a", "a.txt", "tree"}, true},
        // Two terms keep their places (one term's are listed as they are found).
        {"too many places", [&] { write_file("many.txt", std::string(17'000'000, 'a')); },
         {"-n", "-f", "a", "--or", "z", "a.txt", "many.txt"}, false},
        {"pattern match limit reached", [&] { write_file("runaway.txt", std::string(40, 'a') + "!"); },
         {"-n", "-e", "(a|aa)+$", "a.txt", "runaway.txt"}, false},
        {"invalid pattern", [&] { write_file("wide.txt", std::string("\xFF\xFE" "a\0", 4)); },
         {"-n", "-e", "(?<=\\C)a", "a.txt", "wide.txt"}, false},
    };
    // In the runaway row, (a|aa)+$ fails at the '!', and the engine tries each way of splitting
    // the 40 a's into a and aa, which reaches the match limit. In the invalid-pattern row the
    // pattern is accepted at start, since a.txt is still reported, and fails only against
    // wide.txt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back() + ": " + c.reason);
        // work is rebuilt on each pass, so one case's files never enter another case's run.
        fs::remove_all(work);
        fs::create_directories(work);
        write_file("a.txt", "aa");
        c.make();
        run_through.clear();
        // Root would still open the locked file, so as root the case runs under another user id
        // and group through setpriv. The case is skipped where setpriv is missing.
        if (c.as_nobody && ::geteuid() == 0) {
            if (!fs::exists("/usr/bin/setpriv")) continue;
            run_through = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            // The folders and a.txt are opened to everyone so the other user can reach them;
            // locked.txt keeps no permissions.
            for (const std::string& folder : {root, work, at("tree"), at("a.txt")})
                fs::permissions(folder, fs::perms::all);
        }
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.out.find(std::string("\t") + c.reason + "\n"), std::string::npos) << result.out;
        EXPECT_TRUE(result.out.starts_with("OK\ta.txt\n")) << result.out;
    }
}

TEST_F(CliTest, UsageErrorsNameTheBadOption) {
    write_file("a.txt", "one");
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"--bogus", "-f", "one", "-n", "a.txt"}, "'--bogus'"},
        {{"-z", "-f", "one", "-n", "a.txt"}, "'-z'"},
        {{"-n", "a.txt", "-f"}, "-f: needs a value"},
        {{"--and", "two", "-f", "one", "-n", "a.txt"}, "--and: needs a first term"},
        {{"-f", "1", "--or", "2", "--and", "3", "--or", "4", "-n", "a.txt"}, "--or: at most three terms"},
        {{"-f", "one", "-f", "two", "-n", "a.txt"}, "-f: given twice"},
        {{"-f", "", "-n", "a.txt"}, "-f: the term is empty"},
        {{"-f", "one", "-r", "1", "--delete", "a.txt"}, "--delete: conflicts with -r"},
        {{"-f", "one", "--fill", "--insert-after", "x", "a.txt"}, "--insert-after: conflicts with --fill"},
        {{"-f", "one", "-n", "--block", "x", "a.txt"}, "--block"},
        {{"-f", "one", "-n", "--lines", "3:1", "a.txt"}, "--lines"},
        {{"-f", "one", "-n", "--block", "0:9223372036854775808", "a.txt"}, "--block"},
        {{"-f", "one", "-n", "--lines", "1:2", "--block", "1:2", "a.txt"}, "--block: conflicts with --lines"},
        {{"-f", "one", "-n", "--skip-more", "3", "a.txt"}, "--skip-more: needs --lines"},
        {{"-f", "one", "-n", "--lines", "0:", "--skip-less", "-3", "a.txt"}, "--skip-less"},
        {{"-k", "-f", "word", "-n", "a.txt"}, "-f: 'word' is not a kind"},
        {{"-E", "-f", "a\\q", "-n", "a.txt"}, "-f: unknown escape '\\q'"},
        {{"-E", "-f", "a", "-r", "\\x4", "a.txt"}, "-r: unknown escape"},
        {{"-f", "one", "--diff", "a.txt"}, "no operation"},
        {{"-f", "one", "-r", "1"}, "no PATH"},
        {{"-n", "a.txt"}, "no term"},
        {{"-f", "one", "-r", "1", "-o", "out", "-i", "a.txt"}, "-i: conflicts with -o"},
        {{"-f", "one", "-n", "--file-format", "text2", "a.txt"}, "--file-format"},
        {{"-f", "one", "-n", "--line-format", "dos", "a.txt"}, "--line-format"},
        {{"-f", "one", "-n", "--entire=yes", "a.txt"}, "--entire: takes no value"},
        {{"-f", "one", "-n", "--color", "sometimes", "a.txt"}, "--color: expected auto, always or never"},
        {{"-f", "one", "-n", "-0", "a.txt"}, "-0: needs -l"},
        {{"-f", "one", "-n", "-l", "--json", "a.txt"}, "-l: conflicts with --json"},
        {{"-f", "one", "-n", "-g", "!", "a.txt"}, "-g: the glob is empty"},
        {{"-f", "one", "-n", "-g", "a[", "a.txt"}, "-g: invalid glob 'a[': '[' is not closed"},
        {{"-f", "one", "-n", "--glob", "!*.{c,h", "a.txt"}, "--glob: invalid glob '!*.{c,h': '{' is not closed"},
        {{"-f", "one", "-n", "--iglob", "x}", "a.txt"}, "--iglob: invalid glob 'x}': '}' has no '{'"},
        {{"-f", "one", "-n", "-g", "*.c\\", "a.txt"}, "-g: invalid glob '*.c\\': it ends with a lone '\\'"},
        {{"-e", "(ab", "-n", "a.txt"}, "-e: missing closing parenthesis at offset 3"},
        {{"--regex", "a", "--and", "x[", "-n", "a.txt"}, "--and: missing terminating ] for character class at offset 2"},
        {{"-e", "a", "-f", "b", "-n", "a.txt"}, "-f: given twice"},
        {{"-k", "-e", "number", "-n", "a.txt"}, "-k: conflicts with -e"},
        {{"-k", "-w", "-f", "number", "-n", "a.txt"}, "-w: not for kinds of text"},
        {{"-f", "one", "--review", "a.txt"}, "--review: no operation"},
        {{"-f", "one", "-r", "1", "--review", "--diff", "a.txt"}, "--review: conflicts with --diff"},
        {{"-f", "one", "-r", "1", "--review", "--json", "a.txt"}, "--review: conflicts with --json"},
        {{"-f", "one", "-r", "1", "--group", "-i", "a.txt"}, "--group: needs --review"},
        {{"-f", "one", "-r", "1", "--yes", "-i", "a.txt"}, "--yes: needs --review"},
        {{"--undo", "--review"}, "--undo: conflicts with --review"},
    };
    // Each row must fail as a usage error: status 2, the named text on standard error, and nothing
    // on standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const run_result result = run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    // After all rows, a.txt is unchanged, nothing was written below home, and no out folder
    // exists.
    EXPECT_EQ(read_file("a.txt"), "one");
    EXPECT_TRUE(files_below(home).empty());
    EXPECT_FALSE(exists("out"));
}

TEST_F(CliTest, HelpAndVersion) {
    // --help must mention each listed long option and each section heading. -V and --version print
    // only the name and version.
    const run_result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--find", "--and", "--or", "--kinds", "--escapes", "--regex", "--ignore-case", "--word", "--entire", "--block",
                               "--lines", "--skip-more", "--skip-less", "--replace", "--insert-before",
                               "--insert-after", "--delete", "--fill", "--file-format", "--line-format",
                               "--out", "--in-place", "--dry-run", "--diff", "--json", "--quiet", "--glob",
                               "--iglob", "--no-ignore", "--binary", "--hidden", "--no-hidden", "--documents", "--follow", "--no-backup", "--undo",
                               "--list-undo", "--review", "--group", "--yes"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    for (const char* heading : {"Search:", "Scope", "Operation", "Formats:", "Output", "Reporting:",
                                "Walking folders:", "Examples:", "Exit status:", "Undo", "Backups:"})
        EXPECT_NE(help.out.find(heading), std::string::npos) << heading;
    for (const char* option : {"--version", "-V"}) {
        const run_result version = run({option});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "gravelkin " GRAVELKIN_VERSION "\n");
    }
}

// -h is short, --help whole; both fit a terminal 80 columns wide.
TEST_F(CliTest, HelpTextsFitEightyColumns) {
    const run_result brief = run({"-h"});
    const run_result full = run({"--help"});
    EXPECT_EQ(brief.status, 0);
    EXPECT_EQ(full.status, 0);
    // Counts the lines and checks that each is at most 80 bytes. The short text may have at most
    // 40 lines and must point to --help, and the full text must be more than three times its size.
    // -q does not change what -h prints.
    for (const run_result* text : {&brief, &full}) {
        size_t count = 0;
        for (size_t at = 0; at < text->out.size(); ++count) {
            const size_t end = text->out.find('\n', at);
            EXPECT_LE(end - at, 80u) << text->out.substr(at, end - at);
            at = end + 1;
        }
        if (text == &brief) {
            EXPECT_LE(count, 40u);
        }
    }
    EXPECT_LT(brief.out.size() * 3, full.out.size());
    EXPECT_NE(brief.out.find("--help"), std::string::npos);
    EXPECT_EQ(run({"-qh"}).out, brief.out);
}

// An unknown long option names the nearest one, when one is near enough to be a slip.
TEST_F(CliTest, UnknownOptionSuggestsTheNearest) {
    // A misspelling near a known long option gets a suggestion in the message. Names far from
    // every option, such as --frobnicate and --x, get none.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--ignorecase", "unknown option '--ignorecase' (did you mean --ignore-case?)"},
        {"--colr", "(did you mean --color?)"},
        {"--in-plcae", "(did you mean --in-place?)"},
        {"--smartcase", "(did you mean --smart-case?)"},
        {"--max-dept", "(did you mean --max-depth?)"},
    };
    for (const auto& [typed, message] : cases) {
        SCOPED_TRACE(typed);
        const run_result result = run({typed, "-f", "x", "-n", "a.txt"});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
    for (const char* far : {"--frobnicate", "--x"}) {
        const run_result result = run({far, "-f", "x", "-n", "a.txt"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.find("did you mean"), std::string::npos) << result.err;
    }
}

TEST_F(CliTest, OptionsAfterPathsAndDoubleDash) {
    write_file("-odd.txt", "one");
    const run_result result = run({"-n", "--", "-odd.txt"});
    EXPECT_EQ(result.status, 2);  // no term: everything after -- is a path
    // After --, a name starting with '-' is a file, so -odd.txt is searched.
    const run_result found = run({"-n", "-f", "one", "--", "-odd.txt"});
    EXPECT_EQ(found.out, "OK\t-odd.txt\n\tA\t0\t3\n");
    write_file("a.txt", "one");
    // Options may follow the paths, and -fone gives -f the value "one" attached to it.
    EXPECT_EQ(run({"a.txt", "-fone", "-n"}).out, "OK\ta.txt\n\tA\t0\t3\n");
}

TEST_F(CliTest, NoProgressDisplayWhenStandardErrorIsNotATerminal) {
    // Each of the 200 files holds 20000 'a's and "one", 20003 bytes, so the summary counts 4000600
    // bytes.
    for (int k = 0; k < 200; ++k) write_file("many/f" + std::to_string(k) + ".txt", std::string(20000, 'a') + "one");
    const run_result result = run({"-f", "one", "-r", "1", "-i", "many"});
    EXPECT_EQ(result.status, 0);
    // Only the summary line.
    EXPECT_TRUE(result.err.starts_with("gravelkin: 200 files searched, 200 matched, 200 written, 0 failed, 4000600 "
                                       "bytes in "))
        << result.err;
    // The only newline is the last byte, so no progress line came before the summary.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
    // -q drops the summary too.
    EXPECT_EQ(run({"-q", "-n", "-f", "one", "many"}).err, "");
}
