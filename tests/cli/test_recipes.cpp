// --recipe: many rules in one pass over each file, one job.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_harness.h"

namespace {

// A [[rule]] of the recipe; `fields` are further TOML lines ("operation = \"Insert\"").
std::string rule(const std::string& find, const std::string& replace_with, const std::string& fields = "") {
    // Pastes `find` between the brackets as it stands, so callers quote each term themselves and
    // several terms become one array: rule("\"india\", \"juliet\"", "ij9") gives find = ["india",
    // "juliet"]. `replace_with` goes into a TOML basic string, so a "\\n" inside it stays a TOML
    // escape. The final newline keeps the next [[rule]] header on a line of its own.
    return "[[rule]]\nfind = [" + find + "]\nreplace_with = \"" + replace_with + "\"\n" + fields + "\n";
}

// One rule written twice: as command-line options, run alone against the "hand" copy, and as
// recipe text, run together with the others against "tree".
struct hand_rule {
    std::vector<std::string> args;  // the same rule as options
    // Appended to job.toml in list order, so a rule's place in the vector is the rule number that
    // --stats and the JSON "rules" array report.
    std::string toml;
};

// Twenty-five rules, none of which finds what another writes: the recipe must do what
// applying them one after the other does.
std::vector<hand_rule> independent_rules() {
    // Shared by both insert kinds. Only the --insert-after rule adds insert = "After"; the
    // --insert-before rules leave `insert` out.
    const std::string insert = "operation = \"Insert\"\n";
    // The papa rule gives a real newline on the command line and the TOML escape "\\n" in the
    // recipe, so both name the same two-line replacement.
    return {
        {{"-f", "alpha", "-r", "A1"}, rule("\"alpha\"", "A1")},
        {{"-f", "bravo", "--insert-before", "<"}, rule("\"bravo\"", "", insert + "insert_text = \"<\"")},
        {{"-f", "charlie", "--insert-after", ">"},
         rule("\"charlie\"", "", insert + "insert_text = \">\"\ninsert = \"After\"")},
        {{"-f", "delta", "--delete"}, rule("\"delta\"", "", "operation = \"Delete\"\ndelete = \"Decrease\"")},
        {{"-e", "echo(\\d+)", "-r", "E$1x"}, rule("'echo(\\d+)'", "E$1x", "text = \"Pattern\"")},
        {{"--ignore-case", "-f", "FOXTROT", "-r", "f6"}, rule("\"FOXTROT\"", "f6", "ignore_case = true")},
        {{"-w", "-f", "golf", "-r", "g7"}, rule("\"golf\"", "g7", "whole_word = true")},
        {{"--lines", "0:5", "-f", "hotel", "-r", "h8"},
         rule("\"hotel\"", "h8", "scope = \"Line\"\nline_begin = 0\nline_end = 5\nline_format = \"Auto\"")},
        {{"-f", "india", "--or", "juliet", "-r", "ij9"}, rule("\"india\", \"juliet\"", "ij9", "join = [\"Or\"]")},
        {{"-f", "kilo", "--and", "lima", "-r", "kl10"}, rule("\"kilo\", \"lima\"", "kl10", "join = [\"And\"]")},
        {{"--block", "0:40", "-f", "mike", "-r", "m11"},
         rule("\"mike\"", "m11", "scope = \"Block\"\nblock_start = 0\nblock_end = 40")},
        {{"-f", "november", "-r", ""}, rule("\"november\"", "")},
        {{"-e", "^oscar", "-r", "o13"}, rule("'^oscar'", "o13", "text = \"Pattern\"")},
        {{"-f", "papa", "-r", "p\n14"}, rule("\"papa\"", "p\\n14")},
        {{"-f", "quebec", "-r", "q15"}, rule("\"quebec\"", "q15")},
        {{"-f", "romeo", "-r", "r16"}, rule("\"romeo\"", "r16")},
        {{"-f", "sierra", "--insert-before", "s17:"}, rule("\"sierra\"", "", insert + "insert_text = \"s17:\"")},
        {{"-f", "tango", "-r", "t18"}, rule("\"tango\"", "t18")},
        {{"-f", "uniform", "--delete"}, rule("\"uniform\"", "", "operation = \"Delete\"\ndelete = \"Decrease\"")},
        {{"-f", "victor", "-r", "v20"}, rule("\"victor\"", "v20")},
        {{"-f", "whiskey", "-r", "w21"}, rule("\"whiskey\"", "w21")},
        {{"-f", "xray", "-r", "x22"}, rule("\"xray\"", "x22")},
        {{"-f", "yankee", "-r", "y23"}, rule("\"yankee\"", "y23")},
        {{"-f", "zulu", "-r", "z24"}, rule("\"zulu\"", "z24")},
        {{"-k", "-f", "ip", "-r", "IP"}, rule("\"Ip Address\"", "IP", "text = \"Type\"")},
    };
}

// Writes the same four files through `write`, so every copy starts identical. plain.txt holds no
// term of any rule.
void write_tree(const std::function<void(const std::string&, const std::string&)>& write) {
    write("a.txt", "alpha bravo charlie delta echo12 Foxtrot golf golfer\nhotel at start, not hotel later\n");
    write("sub/b.txt", "india kilo lima mike november\noscar first\n  oscar second papa quebec\n");
    write("sub/c.txt", "romeo sierra tango uniform victor whiskey xray yankee zulu 10.0.0.1\nmike far beyond forty "
                       "bytes of the block: mike\njuliet only, kilo without its pair\n");
    write("plain.txt", "nothing to see\n");
}

TEST_F(CliTest, RecipeOfIndependentRulesGivesTheDiffOfTheRulesAppliedOneByOne) {
    const auto rules = independent_rules();
    // The expected "rules" array below holds 25 counts by position, so a rule added or lost here
    // must fail now rather than shift those counts.
    ASSERT_EQ(rules.size(), 25u);
    std::string recipe;
    for (const hand_rule& each : rules) recipe += each.toml;
    write_file("job.toml", recipe);
    // "tree" gets the recipe's diff and stays unchanged, "hand" gets each rule in turn, and
    // "patched" gets the diff applied with patch.
    for (const char* copy : {"tree", "hand", "patched"})
        write_tree([&](const std::string& path, const std::string& content) { write_file(std::string(copy) + "/" + path, content); });

    for (const hand_rule& each : rules) {
        std::vector<std::string> args = each.args;
        // The options go in front so that the folder operand "hand" comes last.
        args.insert(args.begin(), {"-i", "-q", "--no-backup"});
        args.push_back("hand");
        const run_result applied = run(args);
        // Status 1 is accepted because a run may end with 1 when it finds nothing, as a search
        // with no match does.
        ASSERT_LE(applied.status, 1) << applied.err;
    }
    const run_result diffed = run({"--recipe", "job.toml", "--diff", "tree"});
    ASSERT_EQ(diffed.status, 0) << diffed.err;
    write_file("p.patch", diffed.out);
    // -p2 strips both the diff's prefix and the "tree/" folder from each path, so the paths
    // resolve inside "patched".
    const std::string apply = "cd '" + at("patched") + "' && patch -s -p2 < ../p.patch";
    ASSERT_EQ(std::system(apply.c_str()), 0) << diffed.out;
    // Comparing the file lists first makes a file that exists in only one copy fail here, before
    // the contents are compared.
    ASSERT_EQ(files_below("hand"), files_below("patched"));
    for (const std::string& file : files_below("hand"))
        EXPECT_EQ(read_file("patched/" + file), read_file("hand/" + file)) << file;
    // The recipe ran with --diff, so the tree it read must still hold its original bytes.
    EXPECT_EQ(read_file("tree/sub/b.txt"), "india kilo lima mike november\noscar first\n  oscar second papa quebec\n");

    // One job: one summary, with the places of every rule.
    const run_result json = run({"--recipe", "job.toml", "--json", "--dry-run", "tree"});
    // Rules 9 and 10 count 2 places each. The Or rule finds india in b.txt and juliet in c.txt.
    // The And rule finds kilo and lima together only in b.txt; the lone kilo in c.txt does not
    // count. Rule 7 counts 1 because -w skips "golfer". Rule 11 counts 1 because only b.txt has a
    // mike within bytes 0 to 40.
    EXPECT_NE(json.out.find(",\"rules\":[1,1,1,1,1,1,1,1,2,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}}"), std::string::npos)
        << json.out;
    const run_result stats = run({"--recipe", "job.toml", "--stats", "--diff", "tree"});
    // The text form gives the same counts, with "place" in the singular for one.
    EXPECT_NE(stats.out.find("rule 9: 2 places\nrule 10: 2 places\nrule 11: 1 place\n"), std::string::npos) << stats.out;
}

// Where places of several rules overlap: taken from the start of the file on; at one byte
// the earlier rule wins; a place beginning inside a taken one is left out; nothing a rule
// writes is searched again.
TEST_F(CliTest, RecipeOverlapsAreSettledLeftToRightAndByRuleOrder) {
    // The TOML fields of an insert-before of "[", completed by rule() with an empty replace_with.
    const std::string before = "operation = \"Insert\"\ninsert_text = \"[\"";
    const struct {
        std::string name;
        std::string recipe;
        std::string input;
        std::string output;
    } cases[] = {
        {"same byte, first rule wins", rule("\"ab\"", "1") + rule("\"abc\"", "2"), "abcd", "1cd"},
        {"same byte, order swapped", rule("\"abc\"", "2") + rule("\"ab\"", "1"), "abcd", "2d"},
        {"earlier begin wins over rule order", rule("\"bc\"", "X") + rule("\"abc\"", "Y"), "abcd", "Yd"},
        {"no re-matching", rule("\"a\"", "b") + rule("\"b\"", "c"), "ab", "bc"},
        {"swap", rule("\"x\"", "y") + rule("\"y\"", "x"), "xy yx", "yx xy"},
        {"insert before holds the first byte", rule("\"foo\"", "", before) + rule("\"foo\"", "bar"), "foo", "[foo"},
        {"replace first", rule("\"foo\"", "bar") + rule("\"foo\"", "", before), "foo", "bar"},
        {"after an insert before", rule("\"foo\"", "", before) + rule("\"oo\"", "00"), "foo", "[f00"},
    };
    // Each case overwrites in.txt and r.toml. "earlier begin wins": abc begins at byte 0 and bc at
    // byte 1, so Y takes bytes 0 to 3 and bc, which begins inside them, is dropped, giving "Yd".
    // "after an insert before": the insert holds only byte 0, so oo, which begins at byte 1, is
    // still free, giving "[f00".
    for (const auto& each : cases) {
        write_file("in.txt", each.input);
        write_file("r.toml", each.recipe);
        // -o writes the result to out/in.txt and leaves in.txt as the case wrote it.
        const run_result result = run({"--recipe", "r.toml", "-o", "out", "in.txt"});
        EXPECT_EQ(result.status, 0) << each.name << ": " << result.err;
        EXPECT_EQ(read_file("out/in.txt"), each.output) << each.name;
    }
}

TEST_F(CliTest, RecipeFilesAndOutputPartsRunTheJobAndFaultsNameTheirLine) {
    write_file("src/a.c", "old\n");
    write_file("src/b.h", "old\n");
    write_file("src/skip.c", "old\n");
    // The recipe brings its own paths, filters and write mode, so the run below names no folder
    // and no -i.
    write_file("job.toml", "# a comment\n[files]\npaths = [\"src\"]\nglobs = [\"!skip.c\"]\ntypes = [\"c\"]\n\n"
                           "[output]\nwrite = \"in-place\"\n\n" + rule("\"old\"", "new"));
    const run_result result = run({"-q", "--stats", "--recipe", "job.toml"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "rule 1: 2 places\n");  // counted also where the files are written
    EXPECT_EQ(read_file("src/a.c"), "new\n");
    EXPECT_EQ(read_file("src/b.h"), "new\n");  // -t c takes headers too
    EXPECT_EQ(read_file("src/skip.c"), "old\n");
    // A recipe job that wrote in place is taken back by a single --undo.
    ASSERT_EQ(run({"--undo"}).status, 0);
    EXPECT_EQ(read_file("src/a.c"), "old\n");

    // Each fault names the offending TOML line, or the rule number when the fault lies in the
    // pattern's syntax. The expected text is searched for as a substring, so a message may go on
    // past it.
    const struct {
        std::string recipe;
        std::string error;
    } faults[] = {
        {"[[rule]]\nfind = [\"x\"]\nfnd = 1\n", "--recipe: bad.toml: line 3: unknown field 'fnd'"},
        {"[files]\npaths = []\n\n[[rule]]\nfind = [\"x\"]\nscope = \"Everywhere\"\n",
         "--recipe: bad.toml: line 6: 'scope' must be Entire, Line or Block, not 'Everywhere'"},
        {"[[rule]]\nfind = [\"(\"]\ntext = \"Pattern\"\n", "--recipe: bad.toml: rule 1: missing closing parenthesis"},
        {"[[rule]]\nfind = [\"a\", \"b\"]\n", "--recipe: bad.toml: line 2: 'join' must hold one And or Or"},
        {"[output]\nwrite = \"folder\"\n[[rule]]\nfind = [\"a\"]\n", "--recipe: bad.toml: line 1: write = \"folder\" needs"},
        {"[[rule]\n", "--recipe: bad.toml: line 1: "},
        {"[[rule]]\ntext = \"Type\"\nfind = [\"Ip Address\", \"ipv6\"]\njoin = [\"Or\"]\n",
         "--recipe: bad.toml: line 3: 'ipv6' is no kind of text"},
        {"", "--recipe: bad.toml: line 1: the recipe has no [[rule]]"},
    };
    // Every faulty recipe is refused with status 2, even though src is a valid operand.
    for (const auto& each : faults) {
        write_file("bad.toml", each.recipe);
        const run_result refused = run({"--recipe", "bad.toml", "src"});
        EXPECT_EQ(refused.status, 2) << each.recipe;
        EXPECT_NE(refused.err.find(each.error), std::string::npos) << refused.err;
    }
    // A recipe cannot be combined with terms from the command line.
    const run_result mixed = run({"--recipe", "job.toml", "-f", "x"});
    EXPECT_EQ(mixed.status, 2);
    EXPECT_NE(mixed.err.find("--recipe: conflicts with -f"), std::string::npos) << mixed.err;
}

}  // namespace
