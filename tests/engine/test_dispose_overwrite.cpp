// Replacing an input file: changes made by others while the output is written, other runs
// of the program, temporary files left by a kill, hard links, owners, read-only files and
// extended attributes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/fault_hooks.h"
#include "write/dispose.h"
#include "replace/file_replacement.h"
#include "test_dispose_support.h"

using namespace dispose_test;
namespace fs = std::filesystem;

namespace {

// What the test hook does at each stage; reset after every test.
std::function<void(replace_stage)> on_stage;
void run_on_stage(replace_stage stage, const std::string&) {
    if (on_stage) on_stage(stage);
}

class DisposeOverwrite : public ::testing::Test {
protected:
    temp_folder data;
    scoped_fault_hooks hooks;
    std::string input = data / "in/a.txt";
    std::string content = "0123456789";
    const std::string output = "01#3456789";

    void SetUp() override {
        write_file(input, content);
        hooks->replace_stage_reached = run_on_stage;
    }
    void TearDown() override {
        on_stage = nullptr;
        set_write_allowances({});
    }

    // A writer loaded as finishing loads it for an overwrite, replacing "2" by "#".
    dispose overwriter() const {
        dispose writer;
        writer.pack = make_pack(make_buffer(input, *read_file(input)), replace_with("#"), {{0, 2, 3}});
        writer.file_name = input;
        writer.save_folder = "Overwrite";
        return writer;
    }

    std::vector<std::string> names_in(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// ---- Changes made while the output is written ---------------------------------------

struct outside_edit {
    const char* name;
    std::function<void(const std::string& path)> edit;
    std::string after;  // the file's content after the edit
};
void PrintTo(const outside_edit& edit, std::ostream* out) { *out << edit.name; }

class EditBeforeFinalCheck : public DisposeOverwrite,
                                public ::testing::WithParamInterface<outside_edit> {};

TEST_P(EditBeforeFinalCheck, is_kept_and_the_file_fails) {
    dispose writer = overwriter();
    on_stage = [&](replace_stage stage) {
        if (stage == replace_stage::content_written) GetParam().edit(input);
    };
    EXPECT_EQ(writer.apply(), -1);
    EXPECT_EQ(writer.failure, "changed since search");
    EXPECT_EQ(read_file(input), GetParam().after);
    EXPECT_EQ(names_in(data / "in"), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    edits, EditBeforeFinalCheck,
    ::testing::Values(
        outside_edit{"appended_line", [](const std::string& path) { append(path, "log\n"); },
                     "0123456789log\n"},
        // Same size, and the modification time put back: only the change time tells.
        outside_edit{"same_size_with_time_restored",
                     [](const std::string& path) {
                         struct stat before {};
                         ::stat(path.c_str(), &before);
                         // The change time advances in clock ticks of a few milliseconds.
                         std::this_thread::sleep_for(std::chrono::milliseconds(30));
                         write_file(path, "abcdefghij");
                         const timespec times[2] = {before.st_atim, before.st_mtim};
                         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
                     },
                     "abcdefghij"},
        // Same size, a moment later: within the same second, yet the clock tick has moved.
        outside_edit{"same_size_same_second",
                     [](const std::string& path) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(30));
                         write_file(path, "abcdefghij");
                     },
                     "abcdefghij"},
        // The name now leads, through a link, to the very file that was loaded: the name
        // no longer names that file itself.
        outside_edit{"name_made_a_link_to_it",
                     [](const std::string& path) {
                         const std::string moved = fs::path(path).parent_path().parent_path() / "moved.txt";
                         fs::rename(path, moved);
                         fs::create_symlink(moved, path);
                     },
                     "0123456789"},
        // An editor that saves by renaming a new file over the old one.
        outside_edit{"replaced_by_rename",
                     [](const std::string& path) {
                         write_file(path + ".new", "9876543210");
                         fs::rename(path + ".new", path);
                     },
                     "9876543210"}),
    [](const ::testing::TestParamInfo<outside_edit>& info) { return info.param.name; });

// A file deleted after the search is reported as deleted, whenever the writer finds it
// gone; one whose name leads somewhere else is changed; nothing is left behind either way.
TEST_F(DisposeOverwrite, input_gone_since_search_is_reported_deleted) {
    const struct {
        const char* name;
        bool at_final_check;  // gone while the output is written, else before the writer starts
        bool renamed;         // the name now leads to another file, not to none
        const char* reason;
    } cases[] = {
        {"deleted before writing", false, false, "deleted since search"},
        {"deleted while writing", true, false, "deleted since search"},
        {"replaced while writing", true, true, "changed since search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(input, content);
        dispose writer = overwriter();
        const auto take_away = [&] {
            if (c.renamed) write_file(data / "in/other", "another");
            if (c.renamed) fs::rename(data / "in/other", input);
            else fs::remove(input);
        };
        on_stage = [&](replace_stage stage) {
            if (c.at_final_check && stage == replace_stage::content_written) take_away();
        };
        if (!c.at_final_check) take_away();
        EXPECT_EQ(writer.apply(), -1);
        EXPECT_EQ(writer.failure, c.reason);
        EXPECT_EQ(names_in(data / "in"), c.renamed ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{});
    }
}

TEST_F(DisposeOverwrite, content_loaded_from_part_of_the_file_is_refused) {
    // The file grew between being measured and being loaded: the state recorded at the
    // load is the whole file's, the content only the measured part.
    append(input, "grown\n");
    dispose writer = overwriter();
    writer.pack = make_pack(make_buffer(input, content), replace_with("#"), {{0, 2, 3}});
    EXPECT_EQ(writer.apply(), -1);
    EXPECT_EQ(writer.failure, "changed since search");
    EXPECT_EQ(read_file(input), content + "grown\n");
}

TEST_F(DisposeOverwrite, other_runs_wait_from_final_check_to_rename_and_then_refuse) {
    dispose first = overwriter();
    dispose second = overwriter();  // loaded the same old file
    bool lock_held = false;
    std::thread second_run;
    on_stage = [&](replace_stage stage) {
        if (stage != replace_stage::checked || second_run.joinable()) return;
        const int probe = ::open(input.c_str(), O_RDONLY);
        lock_held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(probe);
        second.pack.opts.replace_text = "%";
        second_run = std::thread([&] { second.apply(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    EXPECT_EQ(first.apply(), 1) << first.failure;
    second_run.join();
    EXPECT_TRUE(lock_held);
    EXPECT_EQ(second.failure, "changed since search");
    EXPECT_EQ(read_file(input), output);
}

TEST_F(DisposeOverwrite, edit_between_final_check_and_rename_is_not_reported_done) {
    // A program that does not lock can still write in this moment; its change is lost
    // with the old file, and the writer says so instead of "written".
    dispose writer = overwriter();
    on_stage = [&](replace_stage stage) {
        if (stage == replace_stage::checked) append(input, "late\n");
    };
    EXPECT_EQ(writer.apply(), -1);
    EXPECT_EQ(writer.failure, "changed while replacing");
    EXPECT_EQ(read_file(input), output);
}

// Another user swaps the input's folder for a link to a victim's folder that holds a file
// of the same name, just before the final check or just before the rename: the new file
// still goes to the folder that held the searched file, and the victim's file is untouched.
TEST_F(DisposeOverwrite, folder_swapped_for_a_link_leads_nothing_elsewhere) {
    for (const replace_stage swap_at : {replace_stage::content_written, replace_stage::checked}) {
        temp_folder victim;
        const std::string victims = victim.write("a.txt", "the victim's own\n");
        write_file(input, content);
        const std::string folder = data / "in", moved = data / "in.moved";
        dispose writer = overwriter();
        on_stage = [&](replace_stage stage) {
            if (stage != swap_at) return;
            fs::rename(folder, moved);
            fs::create_directory_symlink(victim.path(), folder);
        };
        EXPECT_EQ(writer.apply(), 1) << writer.failure;
        EXPECT_EQ(read_file(victims), "the victim's own\n");
        EXPECT_EQ(read_file(moved + "/a.txt"), output);
        EXPECT_EQ(names_in(victim.path()), std::vector<std::string>{"a.txt"});
        fs::remove(folder);
        fs::rename(moved, folder);
    }
}

// ---- Temporary files left behind -----------------------------------------------------

TEST_F(DisposeOverwrite, stale_temporary_files_are_removed_by_the_next_write_there) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string stale = ".gravelkin-" + std::to_string(ended) + "-3.tmp";
    const std::string live = ".gravelkin-" + std::to_string(::getppid()) + "-1.tmp";
    for (const std::string& name : {stale, live, std::string(".gravelkin-x-1.tmp"), std::string("b.tmp")})
        write_file(data / "in/" + name, "partial");

    dispose writer = overwriter();
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_EQ(names_in(data / "in"),
              (std::vector<std::string>{live, ".gravelkin-x-1.tmp", "a.txt", "b.tmp"}));
}

// ---- What the user may allow to be given up ------------------------------------------

TEST_F(DisposeOverwrite, file_with_other_hard_links_is_refused_unless_breaking_is_allowed) {
    const std::string other = data / "other-name.txt";
    fs::create_hard_link(input, other);
    dispose writer = overwriter();
    EXPECT_EQ(writer.apply(), -1);
    EXPECT_EQ(writer.failure, "has other hard links");
    EXPECT_EQ(read_file(input), content);

    set_write_allowances({.force = false, .break_links = true});
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_EQ(read_file(input), output);
    EXPECT_EQ(read_file(other), content);
}

TEST_F(DisposeOverwrite, read_only_file_is_refused_unless_forced) {
    ::chmod(input.c_str(), 0444);
    dispose writer = overwriter();
    EXPECT_EQ(writer.apply(), -1);
    EXPECT_EQ(writer.failure, "read-only");
    EXPECT_EQ(read_file(input), content);

    set_write_allowances({.force = true, .break_links = false});
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    EXPECT_EQ(read_file(input), output);
    struct stat status {};
    ::stat(input.c_str(), &status);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

// As an unprivileged user, in the user's own folder, over a file root owns: without force
// the file stays root's; forced, it is replaced and becomes the user's.
TEST_F(DisposeOverwrite, file_of_another_owner_is_refused_unless_forced) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a file of another owner needs root";
    constexpr uid_t nobody = 65534;
    fs::permissions(data.path(), fs::perms::all, fs::perm_options::add);
    ASSERT_EQ(::chown((data / "in").c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(input.c_str(), 0644), 0);
    dispose writer = overwriter();

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(10);
        if (writer.apply() != -1 || writer.failure != "cannot keep owner") ::_exit(1);
        if (read_file(input) != content) ::_exit(2);
        set_write_allowances({.force = true, .break_links = false});
        if (writer.apply() != 1) ::_exit(3);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "cannot become another user here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, 2: changed anyway, 3: force failed";
    struct stat after {};
    ::stat(input.c_str(), &after);
    EXPECT_EQ(after.st_uid, nobody);
    EXPECT_EQ(read_file(input), output);
}

// The new file's owner, group and permission bits, set only where a new file would differ:
// by the umask, set-id bits, another owner, or a folder that passes its group on.
struct kept_traits {
    const char* name;
    mode_t mode;
    bool other_owner;   // owned by 1234:4321 (needs root)
    bool group_folder;  // the folder is set-group-id, of group 4321 (needs root)
};
void PrintTo(const kept_traits& traits, std::ostream* out) { *out << traits.name; }

class KeptTraits : public DisposeOverwrite, public ::testing::WithParamInterface<kept_traits> {};

TEST_P(KeptTraits, are_those_of_the_old_file) {
    const kept_traits& traits = GetParam();
    if ((traits.other_owner || traits.group_folder) && ::geteuid() != 0)
        GTEST_SKIP() << "giving files and folders away needs root";
    const uid_t uid = traits.other_owner ? 1234 : ::geteuid();
    const gid_t gid = traits.other_owner ? 4321 : ::getegid();
    if (traits.group_folder) {
        ASSERT_EQ(::chown((data / "in").c_str(), ::geteuid(), 4321), 0);
        ASSERT_EQ(::chmod((data / "in").c_str(), 02755), 0);
    }
    ASSERT_EQ(::chown(input.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(input.c_str(), traits.mode), 0);
    const mode_t old_umask = ::umask(022);
    dispose writer = overwriter();
    const int32_t result = writer.apply();
    ::umask(old_umask);
    ASSERT_EQ(result, 1) << writer.failure;

    struct stat status {};
    ASSERT_EQ(::stat(input.c_str(), &status), 0);
    EXPECT_EQ(read_file(input), output);
    EXPECT_EQ(status.st_mode & 07777, traits.mode);
    EXPECT_EQ(status.st_uid, uid);
    EXPECT_EQ(status.st_gid, gid);
}

INSTANTIATE_TEST_SUITE_P(
    cases, KeptTraits,
    ::testing::Values(kept_traits{"plain", 0644, false, false},
                      kept_traits{"private", 0600, false, false},
                      kept_traits{"group_writable_beyond_umask", 0666, false, false},
                      kept_traits{"executable_of_another_owner", 0741, true, false},
                      kept_traits{"set_id_of_another_owner", 06755, true, false},
                      kept_traits{"own_file_in_a_group_folder", 0640, false, true}),
    [](const ::testing::TestParamInfo<kept_traits>& info) { return info.param.name; });

TEST_F(DisposeOverwrite, user_attributes_and_access_acl_are_kept) {
    const std::string note = "kept";
    if (::setxattr(input.c_str(), "user.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here";
    // An access ACL granting user 1234 read: owner rw-, user 1234 r--, group r--, mask r--,
    // others r--, in the kernel's format (version 2, then tag, permissions, id per entry).
    struct acl_entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    struct {
        uint32_t version = 2;
        acl_entry entries[5] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 4, ~0u}, {0x10, 4, ~0u},
                                {0x20, 4, ~0u}};
    } acl;
    const bool with_acl =
        ::setxattr(input.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;

    dispose writer = overwriter();
    ASSERT_EQ(writer.apply(), 1) << writer.failure;
    char value[64] = {};
    EXPECT_EQ(::getxattr(input.c_str(), "user.note", value, sizeof value), ssize_t(note.size()));
    EXPECT_EQ(std::string(value), note);
    if (with_acl) {
        char copied[sizeof acl] = {};
        EXPECT_EQ(::getxattr(input.c_str(), "system.posix_acl_access", copied, sizeof copied),
                  ssize_t(sizeof acl));
        EXPECT_EQ(std::memcmp(copied, &acl, sizeof acl), 0);
    }
}

}  // namespace
