/*
 * Drives the review loop: each turn takes newly searched entries from the inbox, registers every
 * matched file with the decisions under its position in matched_, builds a screen from the current
 * mode and decision, shows it, and waits briefly for one key. Keys either switch mode (help,
 * asking to stop) or go to the decisions, and e leaves the terminal for an editor and then
 * rebuilds the file's record. After run returns, take_rest drains the inbox without registering
 * anything, and accepted_files reads the decisions back as pointers into entries_.
 */
#include "review_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "path_text.h"
#include "review_job.h"

namespace {

// How often the screen looks for newly found changes while waiting for a key.
constexpr int key_wait_ms = 40;
// Unchanged lines shown above and below a change.
constexpr size_t context_lines = 3;

const char* const change_question = "Accept this change [y,n,a,d,g,u,e,q,?]?";

const std::vector<std::string> help_text = {
    "y  accept this change",
    "n  skip this change (it is not written)",
    "a  accept this change and the rest of this file",
    "d  skip this change and the rest of this file",
    "g  accept every change identical to this one (same old and new text) in all files",
    "u  go back to the previous decision and change it",
    "e  open $VISUAL or $EDITOR at this line, then search the file again",
    "q  stop reviewing; you are asked whether to write what was accepted so far",
    "?  this help",
    "",
    "Nothing is written until the review ends. Ctrl-C ends it writing nothing.",
    "",
    "Press any key to go back.",
};

// A count of 1 gives "1 file" and a count of 3 gives "3 files".
std::string count_text(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Runs `$VISUAL` (else `$EDITOR`, else vi) on `path` at `line`, through the shell so that
// the variable may hold arguments; waits for it.
void run_editor(const std::string& path, uint64_t line) {
    const char* editor = std::getenv("VISUAL");
    if (!editor || !*editor) editor = std::getenv("EDITOR");
    if (!editor || !*editor) editor = "vi";
    // The shell expands the editor text, while the line and path arrive as positional arguments
    // ($1 and $2, with "sh" as $0), so the path is never read as shell text and the editor runs as
    // "<editor> +12 path".
    const std::string command = std::string(editor) + " \"$@\"";
    const std::string at_line = "+" + std::to_string(line);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", at_line.c_str(), path.c_str(), nullptr);
        ::_exit(127);
    }
    // If fork fails, no editor runs and the review goes on.
    if (child < 0) return;
    // A Ctrl-C typed in the editor is the editor's, not the end of the review.
    struct sigaction ignore {}, interrupt {}, quit {};
    // Signals are ignored only after fork, so the child does not inherit this; the previous
    // actions are saved and restored below.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
}

}  // namespace

bool review_session::take_searched() {
    bool ended = false;
    for (searched_entry& entry : inbox_.take(ended)) {
        entries_.push_back(std::move(entry));
        // Unmatched entries are kept for the report but never enter the decisions.
        if (!entries_.back().file) continue;
        const auto number = static_cast<uint32_t>(matched_.size());
        matched_.push_back(entries_.size() - 1);
        decisions_.add_file(number, *entries_.back().file);
    }
    return ended;
}

void review_session::take_rest() {
    bool ended = false;
    while (!ended) {
        // Entries taken here never join matched_ or decisions_, so they are reported but never
        // written.
        for (searched_entry& entry : inbox_.take(ended)) entries_.push_back(std::move(entry));
        if (!ended) ::usleep(1000 * key_wait_ms);
    }
}

std::vector<std::pair<review_file*, std::vector<size_t>>> review_session::accepted_files() {
    std::vector<std::pair<review_file*, std::vector<size_t>>> files;
    for (size_t number = 0; number < matched_.size(); ++number) {
        std::vector<size_t> accepted = decisions_.accepted_in(static_cast<uint32_t>(number));
        // These pointers point into entries_ and stay valid only while entries_ does not grow.
        if (!accepted.empty()) files.emplace_back(&*entries_[matched_[number]].file, std::move(accepted));
    }
    return files;
}

void review_session::change_page(review_screen& screen, const review_decisions::shown& shown,
                                 bool search_ended) const {
    const review_file& file = *entries_[matched_[shown.file]].file;
    const review_change& change = file.changes[shown.change];
    screen.title = escaped_text(file.shown) + ":" + std::to_string(change.line);
    screen.counters = "change " + std::to_string(shown.number) + " of " + std::to_string(shown.questions) +
                      ", file " + std::to_string(shown.file + 1) + " of " + std::to_string(matched_.size());
    if (shown.identical > 1) screen.counters += " (" + std::to_string(shown.identical) + " identical)";
    if (!search_ended) screen.counters += " (searching...)";
    screen.lines = change_lines(file, change, context_lines);
    // The edit count sits in the top bits, so a change shown again after an edit gets a new
    // identity and the line prompts print it once more; file 2, change 5 and no edits give
    // 0x200000501.
    screen.identity = (uint64_t{shown.file} << 32) ^ (uint64_t{shown.change} << 8) ^ (edits_ << 56) ^ 1;
}

review_screen review_session::screen(mode now, bool search_ended) const {
    review_screen screen;
    screen.status = "accepted " + std::to_string(decisions_.accepted()) + ", skipped " +
                    std::to_string(decisions_.skipped());
    const auto shown = decisions_.current();
    // Help and the stop question take precedence over a change waiting to be shown.
    if (now == mode::help) {
        screen.title = "Keys";
        screen.notes = help_text;
        screen.identity = 2;
        return screen;
    }
    const std::string accepted = count_text(decisions_.accepted(), "accepted change", "accepted changes") +
                                 " in " + count_text(decisions_.files_accepted(), "file", "files");
    if (now == mode::asking_to_stop) {
        screen.title = "Stop reviewing";
        screen.question = "Write the " + accepted + " now? [y/n, any other key goes back]";
        screen.identity = 3;
        return screen;
    }
    if (shown) {
        change_page(screen, *shown, search_ended);
        screen.question = change_question;
        screen.status += "   (? shows the keys)";
        return screen;
    }
    if (!search_ended) {
        screen.title = matched_.empty() ? "Searching..." : "Every change found so far is decided; searching...";
        screen.question = "q quit  u undo  ? help";
        screen.identity = 4;
        return screen;
    }
    screen.title = "Every change is reviewed";
    screen.question = "Write the " + accepted + "? [y/n, u goes back]";
    screen.identity = 5;
    return screen;
}

void review_session::edit(review_terminal& terminal, const review_decisions::shown& shown) {
    review_file& file = *entries_[matched_[shown.file]].file;
    const uint64_t line = file.changes[shown.change].line;
    // The editor may rewrite the file under its mapping: the old bytes go first.
    decisions_.retire_file(shown.file);
    const review_file named{file.shown, file.path, {}, {}};
    // Until the search runs again, the record holds only its names, with no entry and no changes.
    file = named;
    terminal.suspend();
    run_editor(named.path, line);
    terminal.resume();
    // This is counted before the file is added back, so its next screens carry a new identity.
    ++edits_;
    // If the edited file no longer matches, it stays in the review as the bare record with no
    // changes.
    if (std::optional<review_file> found = search_again(request_, named)) file = std::move(*found);
    decisions_.add_file(shown.file, file, true);
}

review_ending review_session::run(review_terminal& terminal) {
    mode now = mode::reviewing;
    bool search_ended = take_searched();
    for (;;) {
        // This is checked every turn, including turns where no key came in, so a Ctrl-C signal
        // ends the review within about one wait.
        if (stop_signal_.load() != 0) return review_ending::interrupted;
        search_ended = take_searched() || search_ended;
        const auto shown = decisions_.current();
        // A job that found nothing to change has nothing to ask.
        if (search_ended && matched_.empty()) return review_ending::write_nothing;
        terminal.show(screen(now, search_ended));
        const int typed = terminal.read_key(key_wait_ms);
        // Upper case keys count as their lower case letters, so Y accepts like y.
        const int key = typed >= 'A' && typed <= 'Z' ? typed - 'A' + 'a' : typed;
        if (key == review_terminal::interrupt_key) {
            // The full screen takes Ctrl-C as a key: it ends the job as the signal would
            // (unless the signal itself came first).
            if (stop_signal_.load() == 0) std::raise(SIGINT);
            return review_ending::interrupted;
        }
        // With no key within key_wait_ms the loop goes round again, which also takes in newly
        // found changes.
        if (key == review_terminal::no_key) continue;
        // In help, any key goes back to reviewing.
        if (now == mode::help) {
            now = mode::reviewing;
        } else if (now == mode::asking_to_stop) {
            if (key == 'y') return review_ending::write;
            if (key == 'n') return review_ending::write_nothing;
            now = mode::reviewing;
        } else if (key == '?') {
            now = mode::help;
        } else if (key == 'q') {
            now = mode::asking_to_stop;
        } else if (key == 'u') {
            decisions_.undo();
        } else if (shown && key == 'e') {
            edit(terminal, *shown);
        } else if (shown) {
            decisions_.decide(static_cast<char>(key));
        } else if (search_ended && (key == 'y' || key == 'n')) {
            return key == 'y' ? review_ending::write : review_ending::write_nothing;
        }
    }
}
