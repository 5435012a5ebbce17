// Where output files go: the path rules of Default, Overwrite and Customize, the creation
// of the output tree, and the outputs they lead to.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "write/dispose.h"
#include "write/output_paths.h"
#include "test_dispose_support.h"

using namespace dispose_test;

namespace {

// A private home folder with a documents folder, as the desktop would have it.
class OutputPaths : public ::testing::Test {
protected:
    // The members are built in the order they are declared, so home exists before the two
    // scoped_env members point HOME and the config folder into it. Default paths therefore resolve
    // inside a folder this test owns.
    temp_folder home;
    scoped_env home_env{"HOME", home.path()};
    scoped_env config_env{"XDG_CONFIG_HOME", home / ".config"};

    // Every test starts with a Documents folder. The tests about a missing one remove it first.
    void SetUp() override { std::filesystem::create_directories(home / "Documents"); }

    // Writes `path` (which must exist) with one replaced range; returns the writer.
    dispose finish(const std::string& path, const std::string& save_folder,
                   const std::string& customize_folder = "") {
        dispose writer;
        // read_file yields an optional, and it is dereferenced without a check, which is why
        // `path` must already exist.
        const std::string content = *read_file(path);
        // The single range covers only the first byte. Content "abc" is expected to come out as
        // "#bc" in the tests below.
        writer.pack = make_pack(make_buffer(path, content), replace_with("#"), {{0, 0, 1}});
        writer.file_name = path;
        writer.save_folder = save_folder;
        writer.customize_folder = customize_folder;
        // apply does the whole write. Callers read its outcome from the writer's failure and
        // written_path fields.
        writer.apply();
        return writer;
    }
};

TEST_F(OutputPaths, default_mirrors_the_whole_folder_below_documents) {
    dispose writer;
    // The input's folder, without its leading slash, becomes rel_folder under Documents. "a.txt"
    // splits into base_name "a" and extension "txt".
    default_paths(writer, "/home/me/data/a.txt");
    EXPECT_EQ(writer.base_folder, home / "Documents");
    EXPECT_EQ(writer.rel_folder, "home/me/data");
    EXPECT_EQ(writer.base_name, "a");
    EXPECT_EQ(writer.extension, "txt");
}

TEST_F(OutputPaths, default_without_documents_creates_it) {
    // Documents is empty here, so remove succeeds, and default_paths is expected to create the
    // folder again.
    std::filesystem::remove(home / "Documents");
    dispose writer;
    default_paths(writer, "/home/me/data/a.txt");
    EXPECT_EQ(writer.base_folder, home / "Documents");
    EXPECT_TRUE(std::filesystem::is_directory(home / "Documents"));
    EXPECT_EQ(writer.rel_folder, "home/me/data");
}

TEST_F(OutputPaths, overwrite_and_customize_rules) {
    dispose writer;
    // Overwrite keeps the absolute folder, leading slash included. A file at the root gives "/".
    overwrite_paths(writer, "/home/me/data/a.b.txt");
    EXPECT_EQ(writer.rel_folder, "/home/me/data");
    EXPECT_EQ(writer.base_name, "a.b");
    EXPECT_EQ(writer.extension, "txt");
    overwrite_paths(writer, "/a.txt");
    EXPECT_EQ(writer.rel_folder, "/");

    writer.customize_folder = "/srv/out";
    // Customize, unlike Overwrite, drops the leading slash: "/home/me/data" becomes "home/me/data"
    // under the custom folder, and a root file gives an empty rel_folder.
    customize_paths(writer, "/home/me/data/a.txt");
    EXPECT_EQ(writer.base_folder, "/srv/out");
    EXPECT_EQ(writer.rel_folder, "home/me/data");
    customize_paths(writer, "/a.txt");
    EXPECT_EQ(writer.rel_folder, "");
}

TEST_F(OutputPaths, names_split_at_the_last_dot) {
    const struct {
        const char* name;
        const char* base_name;
        const char* extension;
    } cases[] = {
        {"a.b.txt", "a.b", "txt"}, {"README", "README", ""}, {".bashrc", "", "bashrc"},
        {"odd.", "odd.", ""},      {"x.tar.gz", "x.tar", "gz"},
    };
    // Only the last dot splits a name. ".bashrc" has an empty base name, while "odd." keeps its
    // trailing dot in the base name and gets an empty extension.
    for (const auto& test : cases) {
        dispose writer;
        default_paths(writer, std::string("/d/") + test.name);
        EXPECT_EQ(writer.base_name, test.base_name) << test.name;
        EXPECT_EQ(writer.extension, test.extension) << test.name;
    }
}

TEST_F(OutputPaths, dot_dot_cannot_lead_out_of_the_tree) {
    dispose writer;
    // Normalizing "/x/../../etc/./passwd": the first ".." leaves /x, the second stays at the root,
    // and "." is dropped. That leaves "etc", so the output cannot climb above the base folder.
    default_paths(writer, "/x/../../etc/./passwd");
    EXPECT_EQ(writer.rel_folder, "etc");
    EXPECT_EQ(writer.base_name, "passwd");
}

TEST_F(OutputPaths, make_folders_creates_every_level) {
    temp_folder out;
    dispose writer;
    writer.out_folder = out.path();
    writer.rel_folder = "p/q/r";
    // make_folders returns a descriptor, 0 or more on success, which the test must close. It also
    // extends out_folder with rel_folder.
    const int made = make_folders(writer);
    EXPECT_GE(made, 0);
    ::close(made);
    EXPECT_EQ(writer.out_folder, out / "p/q/r");
    EXPECT_TRUE(std::filesystem::is_directory(out / "p/q/r"));

    writer.out_folder = out.path();
    writer.rel_folder = "";
    // An empty rel_folder creates nothing below out_folder and leaves it unchanged.
    const int root = make_folders(writer);
    EXPECT_GE(root, 0);
    ::close(root);
    EXPECT_EQ(writer.out_folder, out.path());
}

TEST_F(OutputPaths, default_writes_below_documents_gravelkin) {
    temp_folder data;
    const std::string input = data / "in/a.txt";
    write_file(input, "abc");
    const dispose writer = finish(input, "Default");
    // The input path is absolute, so plain concatenation puts its whole folder chain below
    // Documents/Gravelkin.
    const std::string expected = home.path() + "/Documents/Gravelkin" + input;
    EXPECT_EQ(writer.failure, "");
    EXPECT_EQ(writer.written_path, expected);
    EXPECT_EQ(read_file(expected), "#bc");
    // The input itself is left as it was.
    EXPECT_EQ(read_file(input), "abc");
}

TEST_F(OutputPaths, default_without_documents_writes_below_the_made_documents_folder) {
    std::filesystem::remove(home / "Documents");
    temp_folder data;
    const std::string input = data / "in/a.txt";
    write_file(input, "abc");
    const dispose writer = finish(input, "Default");
    EXPECT_EQ(writer.written_path, home.path() + "/Documents/Gravelkin" + input);
    EXPECT_EQ(read_file(writer.written_path), "#bc");
    // Even without Documents at the start, nothing is written beside the input.
    EXPECT_FALSE(std::filesystem::exists(data / "in/Gravelkin"));
}

TEST_F(OutputPaths, default_refuses_when_no_documents_folder_can_be_had) {
    std::filesystem::remove(home / "Documents");
    write_file(home / "not-a-folder", "");
    // This overrides the fixture's HOME for the rest of the test, pointing it at a regular file so
    // that no Documents folder can be made below it.
    const scoped_env no_home{"HOME", home / "not-a-folder"};
    temp_folder data;
    const std::string input = data / "a.txt";
    write_file(input, "abc");
    const dispose writer = finish(input, "Default");
    EXPECT_EQ(writer.failure, "no documents folder");
    EXPECT_EQ(writer.written_path, "");
    // Nothing beside the input either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path()),
                            std::filesystem::directory_iterator()), 1);
}

// The lowercase "default" is not the exact text "Default", yet it is expected to land in the same
// place.
TEST_F(OutputPaths, unknown_save_folder_text_follows_default) {
    temp_folder data;
    const std::string input = data / "a.txt";
    write_file(input, "abc");
    EXPECT_EQ(finish(input, "default").written_path,
              home.path() + "/Documents/Gravelkin" + input);
}

// Both inputs are named a.txt. The mirrored folders "one" and "two" keep their outputs apart, and
// neither input changes.
TEST_F(OutputPaths, same_name_in_different_folders_gets_two_outputs) {
    temp_folder data, out;
    write_file(data / "one/a.txt", "1bc");
    write_file(data / "two/a.txt", "2bc");
    const dispose first = finish(data / "one/a.txt", "Customize", out.path());
    const dispose second = finish(data / "two/a.txt", "Customize", out.path());
    EXPECT_NE(first.written_path, second.written_path);
    EXPECT_EQ(read_file(first.written_path), "#bc");
    EXPECT_EQ(read_file(second.written_path), "#bc");
    EXPECT_EQ(read_file(data / "one/a.txt"), "1bc");
}

TEST_F(OutputPaths, name_without_dot_keeps_its_name) {
    temp_folder data, out;
    write_file(data / "README", "abc");
    const dispose writer = finish(data / "README", "Customize", out.path());
    // With no dot there is no extension, so the output ends in "/README" with no trailing dot.
    EXPECT_EQ(writer.written_path, out.path() + data.path() + "/README");
    EXPECT_EQ(read_file(writer.written_path), "#bc");
}

TEST_F(OutputPaths, file_without_folder_part_is_taken_from_the_current_folder) {
    temp_folder data, out;
    write_file(data / "plain.txt", "abc");
    const std::string previous = std::filesystem::current_path();
    // The current folder is process-wide, so it is restored right after finish, before any
    // expectation runs.
    std::filesystem::current_path(data.path());
    const dispose writer = finish("plain.txt", "Customize", out.path());
    std::filesystem::current_path(previous);
    // The expected path uses the canonical form of the data folder, so a bare file name is
    // expected to resolve through any links in the current folder.
    const std::string real_data = std::filesystem::canonical(data.path());
    EXPECT_EQ(writer.written_path, out.path() + real_data + "/plain.txt") << writer.failure;
    EXPECT_EQ(read_file(writer.written_path), "#bc");
}

}  // namespace
