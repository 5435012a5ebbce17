// A file with a place on every line, millions of them, in every mode that writes or lists
// them: the places are applied (or printed) as they are found, so the run fits in an
// address space a few times the file's size and its resident memory stays small.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_harness.h"

TEST_F(CliTest, MillionsOfPlacesAreWrittenInEveryModeUnderAnAddressLimit) {
#ifdef GK_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs far more address space than the limit leaves";
#endif
    constexpr size_t places = 4 << 20;  // 16 MiB, a place every 4 bytes
    std::filesystem::create_directories(home + "/Documents");

    struct mode_case {
        const char* name;
        std::vector<std::string> args;  // before -f b -r XY
        std::string written;            // where the output lands ("": standard output)
    };
    const mode_case cases[] = {
        {"in place", {"-q", "-i"}, "big.txt"},
        {"in place, no journal", {"-q", "-i", "--no-backup"}, "big.txt"},
        {"output folder", {"-q", "-o", "out"}, "out/big.txt"},
        {"documents", {"-q", "--documents"}, home + "/Documents/Gravelkin" + at("big.txt")},
        {"filter", {"-"}, ""},
    };
    run_setup setup;
    setup.address_limit_kib = 256 * 1024;
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_repeated("big.txt", "ab\n ", places);
        std::vector<std::string> args = c.args;
        for (const char* word : {"-f", "b", "-r", "XY"}) args.emplace_back(word);
        const bool filter = c.written.empty();
        // Standard input comes straight from the file, never through this test's memory.
        run_through = filter ? std::vector<std::string>{"/bin/sh", "-c", "exec \"$@\" <big.txt", "sh"}
                             : std::vector<std::string>{};
        if (!filter) args.emplace_back("big.txt");
        const run_result result = run(args, setup);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE((filter ? result.out : read_file(c.written)) == repeated("aXY\n ", places))
            << "output differs";
        // Not a byte per place: the file's pages behind the writer go back as it goes on.
        EXPECT_LT(result.peak_kib, 64 * 1024) << "peak " << result.peak_kib << " KiB";
    }
    run_through.clear();

    write_repeated("big.txt", "ab\n ", places);
    const run_result listed = run({"-n", "-f", "b", "-r", "XY", "big.txt"}, setup);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(static_cast<size_t>(std::count(listed.out.begin(), listed.out.end(), '\n')), places + 1);
    EXPECT_TRUE(listed.out.ends_with("\tA\t" + std::to_string(places * 4 - 3) + "\t" +
                                     std::to_string(places * 4 - 2) + "\n"));
    EXPECT_LT(listed.peak_kib, 64 * 1024) << "peak " << listed.peak_kib << " KiB";
}
