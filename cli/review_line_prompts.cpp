// The review on a terminal that cannot do full screen (TERM=dumb): each change printed as
// lines, the old and new bytes marked [-like this-] and {+like this+}, and a prompt whose
// answer is read as a line.
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "review_terminal.h"

namespace {

class line_prompts : public review_terminal {
public:
    void show(const review_screen& screen) override {
        if (printed_ && screen.identity == printed_identity_) return;
        printed_ = true;
        printed_identity_ = screen.identity;
        std::string out = "\n";
        if (!screen.title.empty()) out += screen.title + "\n";
        if (!screen.counters.empty()) out += screen.counters + "\n";
        for (const page_line& line : screen.lines) out += line_text(line);
        for (const std::string& note : screen.notes) out += note + "\n";
        if (!screen.status.empty()) out += screen.status + "\n";
        out += screen.question + " ";
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
    }

    int read_key(int timeout_ms) override {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, timeout_ms) <= 0) return no_key;
        std::string answer;
        char byte;
        for (;;) {
            const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
            if (got <= 0) return answer.empty() ? interrupt_key : answer.front();
            if (byte == '\n') break;
            if (byte != ' ' && byte != '\t') answer += byte;
        }
        printed_ = false;  // the answer ended the prompt's line: ask again if still asking
        return answer.empty() ? no_key : answer.front();
    }

    void suspend() override {}
    void resume() override { printed_ = false; }

private:
    static std::string line_text(const page_line& line) {
        const char mark = line.kind == page_line::old_side ? '-' : line.kind == page_line::new_side ? '+' : ' ';
        char number[24];
        std::snprintf(number, sizeof number, "%c%6llu  ", mark, static_cast<unsigned long long>(line.number));
        std::string text = number;
        for (const page_piece& piece : line.pieces) {
            if (!piece.changed) text += piece.text;
            else if (line.kind == page_line::old_side) text += "[-" + piece.text + "-]";
            else text += "{+" + piece.text + "+}";
        }
        return text + "\n";
    }

    bool printed_ = false;
    uint64_t printed_identity_ = 0;
};

}  // namespace

std::unique_ptr<review_terminal> open_line_prompts() { return std::make_unique<line_prompts>(); }
