// A fixture for the undo journal's tests: a private state folder, a folder of inputs, and
// results that replace each "a" in them, finished over their inputs with a journal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Asearch.h"
#include "base/sha256.h"
#include "Undo_journal.h"
#include "Undo_manifest.h"
#include "test_dispose_support.h"

namespace dispose_test {

// An undo folder of its own: "undo" in a private temporary folder, as the user's state
// folder holds it.
class undo_store {
public:
    undo_store() { std::filesystem::create_directory(path_); }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    temp_folder state_;
    std::string path_ = state_ / "undo";
};

class UndoJournalTest : public ::testing::Test {
protected:
    temp_folder home, data;
    scoped_env state_env{"XDG_STATE_HOME", home / "state"};
    std::string root = undo_root();
    result_map_type results;

    void TearDown() override { default_job().set_undo_journal({}); }

    // A matched file "<name>" holding `content`, each "a" in it replaced by "XY".
    std::string add_entry(const std::string& name, const std::string& content) {
        return add_entry_in(data.path(), name, content);
    }
    std::string add_entry_in(const std::string& folder, const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        write_file(path, content);
        std::vector<found_range> places;
        for (size_t at = content.find('a'); at != std::string::npos; at = content.find('a', at + 1))
            places.push_back({0, int32_t(at), int32_t(at + 1)});
        results[path] = make_pack(make_buffer(path, content), replace_with("XY"), places);
        return path;
    }

    // Finishes the results over their inputs with a journal, closed after; its id, or "".
    std::string overwrite_with_journal() {
        auto journal = start_journal();
        if (!journal) return "";
        default_job().set_undo_journal(journal);
        finishing(results, "Overwrite", "");
        default_job().set_undo_journal({});
        return journal->id();
    }

    // A journal made by hand listing the file `path`, made to hold `old_bytes`, as
    // replaced by "new bytes" (its copy is left to the caller); its id.
    std::string job_made_by_hand(const std::string& path, const std::string& old_bytes) {
        write_file(path, old_bytes);
        const std::string id = "20260101-000000-000000";
        write_file(root + "/" + id + "/" + manifest_name,
                   std::string(manifest_header) + "\nfile 1 " + std::to_string(old_bytes.size()) + " 0 " +
                       sha256_hex(old_bytes) + " 9 0 " + sha256_hex("new bytes") + " " + path + "\n");
        return id;
    }

    std::shared_ptr<undo_journal> start_journal() {
        std::string error;
        auto journal = undo_journal::start(root, "test job", error);
        EXPECT_TRUE(journal) << error;
        return journal;
    }
};

}  // namespace dispose_test
