/*
 * Keeps each change ever added in changes_ under an id. Ids are gathered into questions (items_):
 * one id each, or, when grouping, every id sharing a key. decide turns a key press into a list of
 * open ids, and record sets them and logs the decision for undo. Every state change goes through
 * set, which keeps the counters. Retired changes stay in their questions, marked gone, so item
 * positions in history_ stay valid.
 */
#include "review_decisions.h"

#include <algorithm>
#include <cstddef>

size_t review_decisions::key_of(std::string text) {
    // A new text gets the count of texts stored before it (0 for the first), and a repeated text
    // gets its earlier number.
    return keys_.try_emplace(std::move(text), keys_.size()).first->second;
}

void review_decisions::add_file(uint32_t file, const review_file& data, bool show_now) {
    const bool again = file < file_changes_.size();
    if (!again) {
        file_changes_.resize(file + 1);
        accepted_per_file_.resize(file + 1);
    }
    // A file searched again asks its questions where its earlier ones stood.
    size_t at = items_.size();
    // Without grouping, a file added again has its new questions inserted before its first old
    // question, whose changes are all gone by now.
    if (again && !group_) {
        for (size_t item = 0; item < items_.size(); ++item)
            if (changes_[items_[item].front()].file == file) {
                at = item;
                break;
            }
    }
    size_t inserted = 0;
    std::optional<size_t> first_item;
    for (size_t k = 0; k < data.changes.size(); ++k) {
        const review_change& change = data.changes[k];
        // Example: old "ab" with new "c" gives "2:abc", while old "a" with new "bc" gives "1:abc",
        // so the two keys differ.
        const std::string_view old_text = data.old_text(change);
        // Old and new text, told apart by the old text's length.
        const size_t key = key_of(std::to_string(old_text.size()) + ":" + std::string(old_text) + change.new_text);
        const size_t id = changes_.size();
        changes_.push_back({file, static_cast<uint32_t>(k), key});
        file_changes_[file].push_back(id);
        size_t item = at + inserted;
        if (!group_) {
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(item), std::vector<size_t>{id});
            ++inserted;
        } else if (const auto [group, added] = group_item_.try_emplace(key, items_.size()); added) {
            item = items_.size();
            items_.push_back({id});
        } else {
            item = group->second;
            items_[item].push_back(id);
        }
        if (!first_item) first_item = item;
        // A key with a rule is decided at once. The change also joins that decision's list, so
        // undoing the decision reopens it too.
        if (const auto rule = rules_.find(key); rule != rules_.end()) {
            set(id, rule->second.first);
            history_[rule->second.second].changes.push_back(id);
        }
    }
    // Questions after the inserted ones moved on.
    if (at < items_.size() - inserted) {
        // Only insertion in the middle moves later questions; with grouping, inserted stays 0, so
        // the shift changes nothing.
        for (decision& made : history_)
            if (made.item >= at) made.item += inserted;
        if (cursor_ >= at) cursor_ += inserted;
    }
    if (show_now && first_item) cursor_ = *first_item;
    settle_cursor();
}

void review_decisions::retire_file(uint32_t file) {
    if (file >= file_changes_.size()) return;
    for (size_t id : file_changes_[file]) {
        set(id, verdict::open);
        // The change is marked gone only after set has reopened it. set ignores gone changes, so
        // the other order would leave its verdict counted.
        changes_[id].gone = true;
    }
    file_changes_[file].clear();
    settle_cursor();
}

void review_decisions::set(size_t id, verdict state) {
    change_state& change = changes_[id];
    if (change.gone) return;
    const bool was_accepted = change.state == verdict::accepted;
    if (change.state == verdict::skipped) --skipped_;
    change.state = state;
    if (state == verdict::skipped) ++skipped_;
    const bool now_accepted = state == verdict::accepted;
    if (was_accepted == now_accepted) return;
    size_t& in_file = accepted_per_file_[change.file];
    if (now_accepted) {
        ++accepted_;
        // files_accepted_ moves only when a file's count passes between 0 and 1. Its first
        // acceptance adds one, and its last withdrawal takes one away.
        files_accepted_ += in_file++ == 0;
    } else {
        --accepted_;
        files_accepted_ -= --in_file == 0;
    }
}

size_t review_decisions::first_open_change(size_t item) const {
    for (size_t id : items_[item])
        if (!changes_[id].gone && changes_[id].state == verdict::open) return id;
    return changes_.size();
}

bool review_decisions::open(size_t item) const { return first_open_change(item) < changes_.size(); }

void review_decisions::settle_cursor() {
    if (cursor_ < items_.size() && open(cursor_)) return;
    // Tries each later question, wrapping round, with the cursor's own question last. If none is
    // open, the cursor stays put. With no questions the loop never runs, so the modulo never
    // divides by zero.
    for (size_t step = 1; step <= items_.size(); ++step) {
        const size_t item = (cursor_ + step) % items_.size();
        if (open(item)) {
            cursor_ = item;
            return;
        }
    }
}

std::optional<review_decisions::shown> review_decisions::current() const {
    if (cursor_ >= items_.size() || !open(cursor_)) return std::nullopt;
    const change_state& change = changes_[first_open_change(cursor_)];
    shown now{change.file, change.index};
    const auto live = [this](const std::vector<size_t>& item) {
        return std::any_of(item.begin(), item.end(), [this](size_t id) { return !changes_[id].gone; });
    };
    for (size_t item = 0; item < items_.size(); ++item) {
        if (!live(items_[item])) continue;
        // A question is live while any of its changes is not gone, whether answered or not.
        // Example: questions live, all-gone, live, with the cursor on the third, give number 2 of
        // 2 questions.
        ++now.questions;
        if (item <= cursor_) ++now.number;
    }
    now.identical = static_cast<size_t>(std::count_if(items_[cursor_].begin(), items_[cursor_].end(),
                                                      [this](size_t id) { return !changes_[id].gone; }));
    return now;
}

void review_decisions::record(std::vector<size_t> ids, verdict state, std::optional<size_t> rule) {
    for (size_t id : ids) set(id, state);
    // The rule stores the index this decision is about to take in history_.
    if (rule) rules_[*rule] = {state, history_.size()};
    history_.push_back({cursor_, std::move(ids), rule});
    settle_cursor();
}

bool review_decisions::decide(char key) {
    if (!current()) return false;
    const size_t shown_id = first_open_change(cursor_);
    const change_state& shown_change = changes_[shown_id];
    const verdict yes_or_no = key == 'y' || key == 'a' || key == 'g' ? verdict::accepted : verdict::skipped;
    std::vector<size_t> ids;
    std::optional<size_t> rule;
    const auto take_open = [&](size_t id) {
        if (!changes_[id].gone && changes_[id].state == verdict::open) ids.push_back(id);
    };
    switch (key) {
    case 'y':
    case 'n':
        // Grouping: the answer is for the text, wherever it comes.
        for (size_t id : items_[cursor_]) take_open(id);
        if (group_) rule = shown_change.key;
        break;
    case 'a':
    case 'd':
        // a and d decide the shown change and every later open change of its file, whichever
        // question holds them.
        for (size_t id : file_changes_[shown_change.file])
            if (changes_[id].index >= shown_change.index) take_open(id);
        break;
    case 'g':
        // g accepts every open change with the same text in any file and keeps a rule for files
        // still to come.
        for (size_t id = 0; id < changes_.size(); ++id)
            if (changes_[id].key == shown_change.key) take_open(id);
        rule = shown_change.key;
        break;
    default: return false;
    }
    record(std::move(ids), yes_or_no, rule);
    return true;
}

bool review_decisions::undo() {
    if (history_.empty()) return false;
    decision last = std::move(history_.back());
    history_.pop_back();
    for (size_t id : last.changes) set(id, verdict::open);
    if (last.rule) rules_.erase(*last.rule);
    // The cursor goes back to the question that was answered; settle_cursor moves it on only if
    // that question has since gone.
    cursor_ = last.item;
    settle_cursor();
    return true;
}

std::vector<size_t> review_decisions::accepted_in(uint32_t file) const {
    std::vector<size_t> accepted;
    if (file >= file_changes_.size()) return accepted;
    // Indices come out in ascending order, because a file's ids were added in change order; a
    // retired file gives none.
    for (size_t id : file_changes_[file])
        if (changes_[id].state == verdict::accepted) accepted.push_back(changes_[id].index);
    return accepted;
}
