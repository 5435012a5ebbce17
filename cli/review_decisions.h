// What the user decided about each change of a review, and which change comes next.
// Changes are reviewed one by one, or, when grouping, each set of identical changes (the
// same old and new text) once. Every decision can be taken back, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "review_file.h"

class review_decisions {
public:
    explicit review_decisions(bool group) : group_(group) {}

    // The changes of files[file] join the review (the caller's files, numbered as they
    // came). A change identical to one accepted with `g` (or, when grouping, decided) is
    // decided alike at once. With `show_now`, the file's first change is asked about next.
    void add_file(uint32_t file, const review_file& data, bool show_now = false);
    // The file's changes leave the review (it was edited; its new changes come again).
    void retire_file(uint32_t file);

    // The change to ask about next.
    struct shown {
        uint32_t file = 0;
        size_t change = 0;     // in the file
        size_t number = 0;     // the question's position, from 1
        size_t questions = 0;  // how many questions in all
        size_t identical = 1;  // the changes this answer decides (grouping)
    };
    std::optional<shown> current() const;

    // The keys that decide: y n a d g. Returns false when nothing is shown.
    bool decide(char key);
    // Takes the newest decision back and shows its change again; false when there is none.
    bool undo();

    size_t accepted() const { return accepted_; }
    size_t skipped() const { return skipped_; }
    size_t files_accepted() const { return files_accepted_; }
    // The changes accepted in files[file], by their position in the file.
    std::vector<size_t> accepted_in(uint32_t file) const;

private:
    enum class verdict : uint8_t { open, accepted, skipped };
    struct change_state {
        uint32_t file;
        uint32_t index;  // in the file
        size_t key;      // the same for identical changes
        verdict state = verdict::open;
        bool gone = false;
    };
    struct decision {
        size_t item;                  // the question it answered
        std::vector<size_t> changes;  // what it decided
        std::optional<size_t> rule;   // a key it decides for changes still to come
    };

    size_t key_of(std::string text);
    void set(size_t id, verdict state);
    bool open(size_t item) const;
    size_t first_open_change(size_t item) const;
    // The cursor on the first open question at or after it, else the first one at all.
    void settle_cursor();
    void record(std::vector<size_t> ids, verdict state, std::optional<size_t> rule);

    const bool group_;
    std::vector<change_state> changes_;
    std::vector<std::vector<size_t>> items_;  // the changes each question shows
    std::vector<std::vector<size_t>> file_changes_;
    std::unordered_map<std::string, size_t> keys_;
    std::unordered_map<size_t, size_t> group_item_;  // key -> item, when grouping
    std::unordered_map<size_t, std::pair<verdict, size_t>> rules_;  // key -> verdict, decision
    std::vector<decision> history_;
    size_t cursor_ = 0;
    size_t accepted_ = 0, skipped_ = 0, files_accepted_ = 0;
    std::vector<size_t> accepted_per_file_;
};
