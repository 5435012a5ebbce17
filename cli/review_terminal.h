// Where a review asks its questions: the full screen (ncurses) when the terminal can do
// it, else plain lines and prompts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "review_page.h"

// What the terminal shows at one moment.
struct review_screen {
    std::string title;     // "src/a.c:12"
    std::string counters;  // "change 12 of 340, file 3 of 41"
    std::vector<page_line> lines;
    std::vector<std::string> notes;  // text instead of a change: the help, or why nothing shows
    std::string status;    // "accepted 5, skipped 3"
    std::string question;  // the prompt under it all
    // Changes whenever something else is asked about: the line prompts print a screen once.
    uint64_t identity = 0;
};

class review_terminal {
public:
    static constexpr int no_key = -1;         // none came in the time given
    static constexpr int interrupt_key = -2;  // Ctrl-C, or the answers ended

    virtual ~review_terminal() = default;
    virtual void show(const review_screen& screen) = 0;
    // The next key, waiting at most `timeout_ms`.
    virtual int read_key(int timeout_ms) = 0;
    // Around another program that takes the terminal (the editor).
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

// The full screen when TERM names a terminal that can do it, else the line prompts.
std::unique_ptr<review_terminal> open_review_terminal();
// The two kinds, for open_review_terminal.
std::unique_ptr<review_terminal> open_full_screen();  // nullptr when the terminal cannot
std::unique_ptr<review_terminal> open_line_prompts();
