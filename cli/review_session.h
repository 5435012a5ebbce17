// The review itself: the changes shown one by one while the search still finds more, the
// user's keys turned into decisions, until the user says whether to write what was
// accepted.
#pragma once

#include <atomic>
#include <vector>

#include "command_line.h"
#include "review_decisions.h"
#include "review_inbox.h"
#include "review_terminal.h"

enum class review_ending { write, write_nothing, interrupted };

class review_session {
public:
    review_session(const cli_request& request, review_inbox& inbox, const std::atomic<int>& stop_signal)
        : request_(request), inbox_(inbox), stop_signal_(stop_signal), decisions_(request.group) {}

    // Asks until the user ends the review (or Ctrl-C does).
    review_ending run(review_terminal& terminal);
    // Takes in what the search still hands over (after the review ended: never reviewed).
    void take_rest();

    // Every file searched, in the order searched; the matched ones hold their record.
    std::vector<searched_entry>& entries() { return entries_; }
    // Every matched file with a change accepted, and those changes by their position in it.
    std::vector<std::pair<review_file*, std::vector<size_t>>> accepted_files();

private:
    enum class mode { reviewing, help, asking_to_stop };

    // Takes what the inbox holds; returns whether the search has ended.
    bool take_searched();
    review_screen screen(mode now, bool search_ended) const;
    void change_page(review_screen& screen, const review_decisions::shown& shown, bool search_ended) const;
    // Opens the editor at the change shown, then searches its file again.
    void edit(review_terminal& terminal, const review_decisions::shown& shown);

    const cli_request& request_;
    review_inbox& inbox_;
    const std::atomic<int>& stop_signal_;
    review_decisions decisions_;
    std::vector<searched_entry> entries_;
    std::vector<size_t> matched_;  // the entries that matched, numbered as decisions_ knows them
    uint64_t edits_ = 0;           // tells a file's screens before and after an edit apart
};
