// In-place runs refuse files they cannot replace faithfully, unless the option that
// allows it is given.
#include <sys/stat.h>
#include <unistd.h>

#include "cli_harness.h"

namespace {

// name labels the test, reason is the text expected after FAIL, and allowing_option is the flag
// that lets the write go ahead.
struct refusal_case {
    const char* name;
    const char* reason;
    const char* allowing_option;
};
// Lets googletest show the case by its name in failure messages.
void PrintTo(const refusal_case& given, std::ostream* out) { *out << given.name; }

class InPlaceRefusal : public CliTest, public ::testing::WithParamInterface<refusal_case> {
protected:
    // Makes a.txt a file the writer must refuse.
    void make_refused_file() {
        write_file("a.txt", "one two");
        // The file is made read-only by mode 0444; in the other case a.txt gets a second hard
        // link, b.txt.
        if (GetParam().reason == std::string("read-only")) {
            ASSERT_EQ(::chmod(at("a.txt").c_str(), 0444), 0);
        } else {
            ASSERT_EQ(::link(at("a.txt").c_str(), at("b.txt").c_str()), 0);
        }
    }
};

TEST_P(InPlaceRefusal, FailsWithTheReasonUntilAllowed) {
    make_refused_file();
    const run_result refused = run({"-f", "two", "-r", "2", "-i", "a.txt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, std::string("FAIL\ta.txt\t") + GetParam().reason + "\n");
    EXPECT_EQ(read_file("a.txt"), "one two");

    const run_result allowed = run({"-f", "two", "-r", "2", "-i", GetParam().allowing_option, "a.txt"});
    EXPECT_EQ(allowed.status, 0) << allowed.err;
    EXPECT_EQ(read_file("a.txt"), "one 2");
    // In the hard-linked case b.txt keeps the old text, so the write left the other link's content
    // alone.
    if (exists("b.txt")) {
        EXPECT_EQ(read_file("b.txt"), "one two");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InPlaceRefusal,
    ::testing::Values(refusal_case{"ReadOnly", "read-only", "--force"},
                      refusal_case{"HardLinked", "has other hard links", "--break-links"}),
    [](const ::testing::TestParamInfo<refusal_case>& info) { return info.param.name; });

}  // namespace
