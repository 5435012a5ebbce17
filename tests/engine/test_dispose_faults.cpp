// Faults while writing output: each ends with a clear reason, no partial file and the
// input intact.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "File_aux.h"
#include "write/dispose.h"
#include "test_dispose_support.h"

using namespace dispose_test;
namespace fs = std::filesystem;

namespace {

class DisposeFaults : public ::testing::Test {
protected:
    // Members are built in declaration order, so `home` exists before HOME is pointed at it and
    // before the config path is derived from it.
    temp_folder home, data;
    // Pointing HOME and XDG_CONFIG_HOME into the temporary home keeps every test away from the
    // real user's Documents and settings.
    scoped_env home_env{"HOME", home.path()};
    scoped_env config_env{"XDG_CONFIG_HOME", home / ".config"};
    std::string input = data / "in/a.txt";
    std::string content = "0123456789";

    void SetUp() override {
        // Documents must exist for the "Default" save folder; the first test blocks the tree below
        // it by putting a file where a subfolder belongs.
        fs::create_directories(home / "Documents");
        write_file(input, content);
    }

    // A writer loaded as finishing loads it, replacing "2" by "#".
    dispose writer_for(const std::string& path, const std::string& save_folder,
                       const std::string& customize_folder = "") {
        dispose writer;
        // The buffer is built from the file's bytes at this moment, so any later change to the
        // input makes an Overwrite refuse.
        writer.pack = make_pack(make_buffer(path, *read_file(path)), replace_with("#"), {{0, 2, 3}});
        writer.file_name = path;
        writer.save_folder = save_folder;
        writer.customize_folder = customize_folder;
        return writer;
    }

    // Every file below `folder`, so that stray temporary files are seen.
    static std::vector<std::string> files_below(const std::string& folder) {
        std::vector<std::string> files;
        // Directories are skipped, so an empty result proves that no temporary or partial output
        // remains.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory()) files.push_back(entry.path().string());
        return files;
    }

    // A refusal means all four checks hold: -1, the exact reason, no written path, and the input's
    // bytes unchanged.
    void expect_refused(dispose& writer, const std::string& reason) {
        EXPECT_EQ(writer.apply(), -1);
        EXPECT_EQ(writer.failure, reason);
        EXPECT_EQ(writer.written_path, "");
        EXPECT_EQ(read_file(input), content);
    }
};

TEST_F(DisposeFaults, output_tree_blocked_by_a_file) {
    write_file(home / "Documents/Gravelkin", "not a folder");
    dispose writer = writer_for(input, "Default");
    expect_refused(writer, "cannot create folder");
}

TEST_F(DisposeFaults, output_folder_not_writable) {
    // Permission bits do not stop root, so the refusal would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop a privileged process";
    temp_folder out;
    // Read and search but no write: nothing can be created inside the folder.
    fs::permissions(out.path(), fs::perms::owner_read | fs::perms::owner_exec);
    dispose writer = writer_for(input, "Customize", out.path());
    expect_refused(writer, "cannot create folder");
    // EXPECT failures do not stop the test, so write permission is always restored and the folder
    // can be removed afterwards.
    fs::permissions(out.path(), fs::perms::owner_all);
}

TEST_F(DisposeFaults, customize_folder_missing) {
    dispose writer = writer_for(input, "Customize", data / "nowhere");
    // A missing customised folder is refused, not created; an empty name gives the same reason.
    expect_refused(writer, "output folder missing");
    EXPECT_FALSE(fs::exists(data / "nowhere"));
    dispose unset = writer_for(input, "Customize", "");
    expect_refused(unset, "output folder missing");
}

TEST_F(DisposeFaults, released_buffer) {
    dispose writer = writer_for(input, "Overwrite");
    // After f_destroy the pack still holds the pointer; after reset it holds none. Both must give
    // the same reason.
    f_destroy(writer.pack.buffer.get());
    expect_refused(writer, "buffer released");
    writer.pack.buffer.reset();
    expect_refused(writer, "buffer released");
}

TEST_F(DisposeFaults, output_that_is_the_input) {
    // The output path is the folder followed by the input's absolute path, so "/" plus
    // "/…/in/a.txt" names the input itself.
    dispose root = writer_for(input, "Customize", "/");
    expect_refused(root, "output would overwrite input");

    // A customised folder that leads back to the root through a link.
    fs::create_directory_symlink("/", data / "root-link");
    // The link leads to the input only once it is resolved, so a purely textual comparison would
    // miss it.
    dispose linked = writer_for(input, "Customize", data / "root-link");
    expect_refused(linked, "output would overwrite input");
}

TEST_F(DisposeFaults, failing_write_leaves_nothing_behind) {
    // A file larger than the size limit: the write fails once the limit is reached.
    content.assign(3u << 20, 'x');
    write_file(input, content);
    temp_folder out;
    dispose to_copy = writer_for(input, "Customize", out.path());
    dispose over_input = writer_for(input, "Overwrite");

    rlimit old_limit {};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // The hard maximum is kept, so an unprivileged process can raise the limit back afterwards.
    const rlimit small_limit{1u << 20, old_limit.rlim_max};
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with EFBIG instead.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small_limit);
    const int32_t copy_result = to_copy.apply();
    const int32_t over_result = over_input.apply();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(copy_result, -1);
    EXPECT_EQ(to_copy.failure, "cannot write");
    EXPECT_EQ(files_below(out.path()), std::vector<std::string>{});
    EXPECT_EQ(over_result, -1);
    EXPECT_EQ(over_input.failure, "cannot write");
    // Only the input remains, so the failed overwrite also removed its temporary file.
    EXPECT_EQ(files_below(data.path()), std::vector<std::string>{input});
    EXPECT_EQ(read_file(input), content);
}

TEST_F(DisposeFaults, overwrite_refuses_a_file_changed_since_search) {
    dispose grown = writer_for(input, "Overwrite");
    content += "more";
    write_file(input, content);
    expect_refused(grown, "changed since search");

    // Same size, other modification time.
    dispose touched = writer_for(input, "Overwrite");
    // UTIME_OMIT keeps the access time; the modification time moves to 1,000,000 seconds after the
    // epoch while the size stays 10.
    const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
    ::utimensat(AT_FDCWD, input.c_str(), times, 0);
    expect_refused(touched, "changed since search");

    dispose gone = writer_for(input, "Overwrite");
    fs::remove(input);
    EXPECT_EQ(gone.apply(), -1);
    EXPECT_EQ(gone.failure, "deleted since search");
    // A deleted input gets its own reason and is not recreated.
    EXPECT_FALSE(fs::exists(input));
}

TEST_F(DisposeFaults, overwrite_again_after_own_finishing) {
    dispose writer = writer_for(input, "Overwrite");
    // After this write the file no longer matches what was searched, yet the next apply must still
    // succeed.
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_EQ(read_file(input), "01#3456789");
    // The same results finished again: still built from the content the search loaded.
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    // Still a single "#": the output is rebuilt from the loaded content, not from the file written
    // just before.
    EXPECT_EQ(read_file(input), "01#3456789");
    EXPECT_EQ(writer.written_path, fs::canonical(input).string());
}

// Whatever the output's length, the file it left is this program's own: finishing again
// writes the output from the loaded content once more, while a file changed by others
// after that is still refused.
TEST_F(DisposeFaults, overwrite_again_after_own_finishing_of_any_length) {
    const struct {
        std::string text;
        std::string output;
    } cases[] = {{"#", "01#3456789"}, {"###", "01###3456789"}, {"", "013456789"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("replaced by \"" + c.text + "\"");
        // Each case restarts from the original content, because the case before it rewrote the
        // file.
        write_file(input, content);
        dispose writer = writer_for(input, "Overwrite");
        writer.pack.opts = replace_with(c.text);
        ASSERT_EQ(writer.apply(), 1) << writer.failure;
        EXPECT_EQ(read_file(input), c.output);
        ASSERT_EQ(writer.apply(), 1) << writer.failure;
        EXPECT_EQ(read_file(input), c.output);

        // The output is changed by another writer after the writer's own write, and that change
        // must still be refused.
        write_file(input, "someone else's " + c.output);
        EXPECT_EQ(writer.apply(), -1);
        EXPECT_EQ(writer.failure, "changed since search");
        EXPECT_EQ(read_file(input), "someone else's " + c.output);
    }
}

TEST_F(DisposeFaults, overwrite_through_a_link_keeps_the_link) {
    const std::string link = data / "link.txt";
    fs::create_symlink(input, link);
    dispose writer = writer_for(link, "Overwrite");
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    // The new content goes to the link's target; the link itself stays a link that points to the
    // same path.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), input);
    EXPECT_EQ(read_file(input), "01#3456789");
    EXPECT_EQ(writer.written_path, fs::canonical(input).string());
}

TEST_F(DisposeFaults, overwrite_keeps_permission_bits_and_owner) {
    ::chmod(input.c_str(), 0741);
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        // Only root may give a file to other ids; without root, only the mode is checked.
        ASSERT_EQ(::chown(input.c_str(), 1234, 4321), 0);
    }
    dispose writer = writer_for(input, "Overwrite");
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    struct stat status {};
    ASSERT_EQ(::stat(input.c_str(), &status), 0);
    // The mask 07777 keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0741u);
    if (privileged) {
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 4321u);
    }
}

TEST_F(DisposeFaults, earlier_output_is_replaced_whole) {
    temp_folder out;
    // The Customize output mirrors the input's absolute path below the chosen folder.
    const std::string output = out.path() + input;
    // 100 bytes against a 10-byte output: any write that did not replace the whole file would
    // leave "z"s behind.
    write_file(output, std::string(100, 'z'));
    dispose writer = writer_for(input, "Customize", out.path());
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_EQ(read_file(output), "01#3456789");
    // Only the output itself remains; no temporary file is left beside it.
    EXPECT_EQ(files_below(out.path()), std::vector<std::string>{output});
}

}  // namespace
