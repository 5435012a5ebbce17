// The review on the full screen, through ncurses: the file and line on top, the counters,
// the lines around the change with the old bytes on red and the new on green, and the keys
// at the bottom. The screen is drawn again only when it changes.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <curses.h>

#include "review_terminal.h"

namespace {

enum colour_pair : short { old_mark = 1, new_mark, old_line, new_line, heading };

// The columns a shown text takes: one per character (UTF-8 sequences count once).
size_t columns_of(std::string_view text) {
    size_t columns = 0;
    for (unsigned char byte : text) columns += (byte & 0xC0) != 0x80;
    return columns;
}

class full_screen : public review_terminal {
public:
    full_screen(SCREEN* screen, std::FILE* out) : screen_(screen), out_(out) {
        raw();  // Ctrl-C comes as a key, so that the review can end without writing
        noecho();
        keypad(stdscr, TRUE);
        curs_set(0);
        if (has_colors()) {
            start_color();
            use_default_colors();
            init_pair(old_mark, COLOR_WHITE, COLOR_RED);
            init_pair(new_mark, COLOR_BLACK, COLOR_GREEN);
            init_pair(old_line, COLOR_RED, -1);
            init_pair(new_line, COLOR_GREEN, -1);
            init_pair(heading, COLOR_CYAN, -1);
        }
    }
    ~full_screen() override {
        endwin();
        delscreen(screen_);
        if (out_ != stdout) std::fclose(out_);
    }

    void show(const review_screen& screen) override {
        erase();
        const int width = COLS, height = LINES;
        int row = 0;
        attron(A_BOLD);
        put_clipped(row++, 0, screen.title, width);
        attroff(A_BOLD);
        attron(COLOR_PAIR(heading));
        put_clipped(row++, 0, screen.counters, width);
        attroff(COLOR_PAIR(heading));
        ++row;
        const int last_body_row = height - 3;
        for (const page_line& line : screen.lines) {
            if (row > last_body_row) break;
            put_line(row++, line, width);
        }
        for (const std::string& note : screen.notes) {
            if (row > last_body_row) break;
            put_clipped(row++, 0, note, width);
        }
        put_clipped(height - 2, 0, screen.status, width);
        attron(A_BOLD);
        put_clipped(height - 1, 0, screen.question, width);
        attroff(A_BOLD);
        refresh();
    }

    int read_key(int timeout_ms) override {
        timeout(timeout_ms);
        const int key = getch();
        if (key == ERR || key == KEY_RESIZE) return no_key;
        if (key == 3) return interrupt_key;  // Ctrl-C
        return key;
    }

    void suspend() override {
        def_prog_mode();
        endwin();
    }
    void resume() override {
        reset_prog_mode();
        refresh();
    }

private:
    static void put_clipped(int row, int column, std::string_view text, int width) {
        size_t columns = 0;
        size_t end = 0;
        while (end < text.size()) {
            size_t next = end + 1;
            while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
            if (column + static_cast<int>(++columns) > width) break;
            end = next;
        }
        mvaddnstr(row, column, text.data(), static_cast<int>(end));
    }

    // A line of the change: its mark and number, then its pieces, shifted left when the
    // change would lie beyond two thirds of the width.
    static void put_line(int row, const page_line& line, int width) {
        const bool old_side = line.kind == page_line::old_side, new_side = line.kind == page_line::new_side;
        char number[24];
        std::snprintf(number, sizeof number, "%c%6llu  ", old_side ? '-' : new_side ? '+' : ' ',
                      static_cast<unsigned long long>(line.number));
        const int line_pair = old_side ? old_line : new_side ? new_line : 0;
        if (line_pair) attron(COLOR_PAIR(line_pair));
        mvaddstr(row, 0, number);
        if (line_pair) attroff(COLOR_PAIR(line_pair));
        const int start = static_cast<int>(std::string_view(number).size());
        const int room = width - start;
        size_t before_change = 0;
        for (const page_piece& piece : line.pieces) {
            if (piece.changed) break;
            before_change += columns_of(piece.text);
        }
        size_t skip = room > 0 && before_change > static_cast<size_t>(room) * 2 / 3 ? before_change - room / 3 : 0;
        int column = start;
        for (const page_piece& piece : line.pieces) {
            std::string_view text = piece.text;
            while (skip > 0 && !text.empty()) {  // drop whole characters
                size_t next = 1;
                while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
                text.remove_prefix(next);
                --skip;
            }
            const attr_t mark = !piece.changed ? A_NORMAL
                                : !has_colors()  ? A_REVERSE
                                : COLOR_PAIR(old_side ? old_mark : new_mark) | A_BOLD;
            if (piece.changed && text.empty() && column < width) {
                attron(mark);
                mvaddstr(row, column++, " ");  // where a deletion took bytes away
                attroff(mark);
                continue;
            }
            attron(mark);
            put_clipped(row, column, text, width);
            attroff(mark);
            column += static_cast<int>(columns_of(text));
            if (column >= width) break;
        }
    }

    SCREEN* screen_;
    std::FILE* out_;
};

}  // namespace

std::unique_ptr<review_terminal> open_full_screen() {
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::string_view(term) == "dumb") return nullptr;
    std::setlocale(LC_CTYPE, "");
    // The screen goes to the terminal even when standard output is redirected.
    std::FILE* out = ::isatty(STDOUT_FILENO) ? stdout : std::fopen("/dev/tty", "w");
    if (!out) return nullptr;
    SCREEN* screen = newterm(nullptr, out, stdin);
    if (!screen) {
        if (out != stdout) std::fclose(out);
        return nullptr;
    }
    set_term(screen);
    return std::make_unique<full_screen>(screen, out);
}

std::unique_ptr<review_terminal> open_review_terminal() {
    if (auto screen = open_full_screen()) return screen;
    return open_line_prompts();
}
