// The log export for hosts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "search_test_support.h"

namespace {

// Binary mode keeps the line feeds exactly as Log wrote them, so the expected strings compare byte
// for byte.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Log, AppendsEachTextAndOneLineFeed) {
    search_test::temp_folder folder;
    const std::string name = folder / "run";
    Log(name, "a");
    EXPECT_EQ(read_all(name + ".log"), "a\n");
    // Each call appends to name + ".log": the empty text still adds its line feed, and "c\nd" gets
    // only one at its end.
    Log(name, "b");
    Log(name, "");
    Log(name, "c\nd");
    EXPECT_EQ(read_all(name + ".log"), "a\nb\n\nc\nd\n");
}

TEST(Log, MissingFolderWritesNothing) {
    search_test::temp_folder folder;
    // Log does not create the missing folder.
    Log(folder / "none/run", "a");
    EXPECT_FALSE(std::filesystem::exists(folder / "none"));
}

}  // namespace
