/*
 * Reads undo journal manifests into undo_record values, finds the undo folder and the job folders
 * in it, and codes command and path texts for manifest lines. read_undo_record opens the undo
 * folder and then the job's folder, and read_journal reads the manifest through manifest_lines,
 * one block at a time. It hands each line after the header to take_line, which fills the record
 * and keeps maps from entry numbers to list positions for the whole read. A last line without its
 * line end ends the read quietly; any other bad line fails it, naming the line's number.
 */
#include "Undo_manifest.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <unordered_map>

#include "undo/rename_lines.h"
#include "undo/undo_folder.h"
#include "undo/manifest_text.h"
#include "undo/undo_reading.h"

namespace {

// A job id: "YYYYMMDD-HHMMSS-UUUUUU" (UTC, microseconds), so ids sort by time.
bool is_job_id(std::string_view name) {
    // 22 characters: 8 date digits, a dash at index 8, 6 time digits, a dash at index 15, then 6
    // microsecond digits.
    if (name.size() != 22) return false;
    for (size_t k = 0; k < name.size(); ++k) {
        const bool dash = k == 8 || k == 15;
        if (dash != (name[k] == '-')) return false;
        if (!dash && (name[k] < '0' || name[k] > '9')) return false;
    }
    return true;
}

std::optional<int64_t> number_of(std::string_view text) {
    int64_t value = 0;
    // The whole text must be consumed, so "12x", "" and a leading '+' or space all give nullopt,
    // as does a value out of int64_t's range; a negative value is allowed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_hash(std::string_view text) {
    // Exactly 64 lowercase hex digits; uppercase is rejected.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Splits off the first `count` words of `line` (single spaces between them), the rest of
// the line going to `rest`. False when the line has fewer words.
bool split_words(std::string_view line, size_t count, std::string_view* words, std::string_view& rest) {
    // E.g. "a b c d" with count 2 gives words "a" and "b" and rest "c d", so a path with spaces
    // stays whole in `rest`; two spaces in a row give an empty word.
    for (size_t k = 0; k < count; ++k) {
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return false;
        words[k] = line.substr(0, space);
        line.remove_prefix(space + 1);
    }
    rest = line;
    return true;
}

// The entry a "file" line lists, or why the line is malformed.
std::string parse_file_line(std::string_view fields, undo_file_entry& entry) {
    std::string_view words[7];
    std::string_view path;
    // The seven words are number, old size, old mtime, old hash, new size, new mtime and new hash;
    // the path is the rest.
    if (!split_words(fields, 7, words, path) || path.empty()) return "cut short";
    const auto number = number_of(words[0]), old_size = number_of(words[1]), old_mtime = number_of(words[2]),
               new_size = number_of(words[4]), new_mtime = number_of(words[5]);
    // The number must be positive and sizes not negative; mtimes may be negative.
    if (!number || !old_size || !old_mtime || !new_size || !new_mtime || *number <= 0 || *old_size < 0 ||
        *new_size < 0 || !is_hash(words[3]) || !is_hash(words[6]))
        return "cut short or damaged";
    entry.number = *number;
    entry.old_size = *old_size;
    entry.old_mtime_ns = *old_mtime;
    entry.old_hash = words[3];
    entry.new_size = *new_size;
    entry.new_mtime_ns = *new_mtime;
    entry.new_hash = words[6];
    entry.path = manifest_unescaped(path);
    // The path here is never empty: the escaped text was not, and unescaping adds at least one
    // character for each step.
    if (entry.path.front() != '/') return "a relative path";
    return "";
}

// A manifest's lines, read in blocks: each line is looked at once, and none longer than
// the limit is ever held.
class manifest_lines {
public:
    enum class kind { whole, unended, overlong, failed, none };

    explicit manifest_lines(int fd) : fd_(fd) {}

    kind next(std::string_view& line) {
        for (;;) {
            // The search starts at scanned_ so bytes already searched in an earlier round are not
            // searched again.
            const size_t end = buffer_.find('\n', scanned_);
            if (end != std::string::npos) {
                line = std::string_view(buffer_).substr(taken_, end - taken_);
                taken_ = scanned_ = end + 1;
                // The limit counts the line end: a line of limit - 1 bytes plus its '\n' is whole,
                // one byte more is overlong.
                return line.size() + 1 > manifest_line_limit ? kind::overlong : kind::whole;
            }
            scanned_ = buffer_.size();
            // An unended line that already fills the limit stops the reading, so a long line never
            // makes the buffer grow without bound.
            if (buffer_.size() - taken_ >= manifest_line_limit) return kind::overlong;
            if (ended_) {
                // At the end of the file, leftover bytes are the unended last line; with none left
                // there are no more lines.
                if (taken_ == buffer_.size()) return kind::none;
                line = std::string_view(buffer_).substr(taken_);
                taken_ = scanned_ = buffer_.size();
                return kind::unended;
            }
            if (!read_more()) return kind::failed;
        }
    }

private:
    bool read_more() {
        constexpr size_t block = 256 * 1024;
        // Lines already handed out are dropped first, and scanned_ shifts with them, so the buffer
        // holds only the unfinished line.
        buffer_.erase(0, taken_);
        scanned_ -= taken_;
        taken_ = 0;
        const size_t held = buffer_.size();
        buffer_.resize(held + block);
        ssize_t got;
        do {
            got = ::read(fd_, buffer_.data() + held, block);
        } while (got < 0 && errno == EINTR);
        // On failure got is -1; clamping it to 0 shrinks the buffer back to what it held.
        buffer_.resize(held + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        // Only a read of 0 bytes means the end; a failed read makes next report failed.
        ended_ = got == 0;
        return got >= 0;
    }

    const int fd_;
    std::string buffer_;
    size_t taken_ = 0;    // where the next line begins
    size_t scanned_ = 0;  // bytes before this hold no line end after taken_
    bool ended_ = false;
};

// Takes one whole line after the first into `record`; why it is malformed otherwise.
std::string take_line(std::string_view line, undo_record& record,
                      std::unordered_map<int64_t, size_t>& numbered,
                      std::unordered_map<int64_t, size_t>& renames) {
    const size_t space = line.find(' ');
    // Without a space the whole line is the key and the value is empty.
    const std::string_view key = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "date") {
        // Date and undone lines are kept as written; only the command is unescaped.
        record.date = value;
    } else if (key == "command") {
        record.command = manifest_unescaped(value);
    } else if (key == "undone") {
        record.undone_date = value;
    } else if (key == "file") {
        undo_file_entry entry;
        if (std::string why = parse_file_line(value, entry); !why.empty()) return why;
        // numbered maps each entry number to its place in files, so a repeated number is refused.
        if (!numbered.emplace(entry.number, record.files.size()).second) return "a file listed twice";
        record.files.push_back(std::move(entry));
    } else if (key == "replaced" || key == "not-replaced" || key == "restored") {
        const auto number = number_of(value);
        // An outcome line must follow its file line, since only numbers listed so far can be
        // found; a value that is no number fails too.
        const auto entry = number ? numbered.find(*number) : numbered.end();
        if (entry == numbered.end()) return "no such file listed";
        undo_file_entry& file = record.files[entry->second];
        // A later replaced or not-replaced line overrides an earlier one; restored is kept apart
        // from the outcome.
        if (key == "replaced") file.outcome = undo_file_entry::state::replaced;
        if (key == "not-replaced") file.outcome = undo_file_entry::state::not_replaced;
        if (key == "restored") file.restored = true;
    } else if (key == "rename" || key == "renamed" || key == "unrenamed") {
        // Rename lines are left to take_rename_line, with their own number map that lasts for the
        // whole read.
        return take_rename_line(key, value, record, renames);
    } else {
        return "not a journal line";
    }
    return "";
}

// Accepts uppercase digits too, though manifest_escaped writes lowercase ones.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

size_t undo_record::replaced_count() const {
    // Every entry counts except those marked not_replaced.
    return static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const undo_file_entry& entry) {
        return entry.outcome != undo_file_entry::state::not_replaced;
    }));
}

std::string undo_root() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME is used only when it is an absolute path; otherwise HOME when absolute, then
    // the passwd entry's home.
    if (state && state[0] == '/') return std::string(state) + "/gravelkin/undo";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    // With no home found the result is empty, which callers get instead of a path.
    if (home.empty()) return std::string();
    return home + "/.local/state/gravelkin/undo";
}

std::vector<std::string> job_ids_in(int root_fd) {
    std::vector<std::string> ids = entry_names(root_fd, is_job_id);
    // Plain string order is time order, since every id has the same fixed-width digit layout.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> undo_job_ids(const std::string& root) {
    std::string problem;
    const owned_fd folder = open_undo_folder(root, false, problem);
    // The reason for a failure is dropped here; undo_folder_problem gives it.
    return folder.valid() ? job_ids_in(folder.get()) : std::vector<std::string>();
}

std::string undo_folder_problem(const std::string& root) {
    std::string problem;
    open_undo_folder(root, false, problem);
    return problem;
}

std::optional<undo_record> read_journal(int journal_fd, const std::string& folder, std::string& error) {
    const owned_fd manifest = open_journal_file(journal_fd, manifest_name, O_RDONLY);
    if (!manifest.valid()) {
        // errno is that of the failed open; anything other than ENOENT is reported as a file that
        // is not a regular file of this user.
        error = errno == ENOENT ? "no manifest" : "manifest is not a regular file of this user";
        return std::nullopt;
    }
    manifest_lines lines(manifest.get());
    std::string_view line;
    using kind = manifest_lines::kind;
    const kind first = lines.next(line);
    if ((first != kind::whole && first != kind::unended) || line != manifest_header) {
        error = first == kind::failed ? "cannot read manifest" : "manifest line 1: not a journal manifest";
        return std::nullopt;
    }
    undo_record record;
    record.folder = folder;
    // The id is what follows the last slash; with no slash, rfind's npos + 1 wraps to 0 and the id
    // is the whole folder.
    record.id = folder.substr(folder.rfind('/') + 1);
    std::unordered_map<int64_t, size_t> numbered;
    std::unordered_map<int64_t, size_t> renames;
    for (size_t number = 2;; ++number) {
        const kind got = lines.next(line);
        // A last line without its line end is what a kill leaves of a write that never
        // finished: nothing it would have told was done.
        if (got == kind::none || got == kind::unended) return record;
        std::string why = got == kind::overlong ? "too long" : got == kind::failed ? "cannot be read" : "";
        if (why.empty()) why = take_line(line, record, numbered, renames);
        if (!why.empty()) {
            error = "manifest line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
}

std::optional<undo_record> read_undo_record(const std::string& folder, std::string& error) {
    const size_t slash = folder.rfind('/');
    std::string problem;
    const owned_fd root =
        slash == std::string::npos ? owned_fd() : open_undo_folder(folder.substr(0, slash), false, problem);
    const owned_fd journal = root.valid() ? open_journal_folder(root.get(), folder.substr(slash + 1), problem)
                                          : owned_fd();
    if (!journal.valid()) {
        error = problem.empty() ? "no such job" : problem;
        return std::nullopt;
    }
    return read_journal(journal.get(), folder, error);
}

std::optional<undo_record> read_undo_record(const std::string& folder) {
    std::string error;
    return read_undo_record(folder, error);
}

std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts {};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string manifest_escaped(std::string_view text, size_t limit) {
    static constexpr std::string_view cut = "...";
    std::string out;
    out.reserve(std::min(text.size(), limit));
    // E.g. limit 6 and "abcdefgh": fits reaches 3, then at 7 bytes out is cut to "abc" and becomes
    // "abc...". A limit below 3 leaves fits at 0, so the result is the mark alone.
    size_t fits = 0;  // the whole characters that leave room for the cut's mark
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes and DEL become "\x" and two lowercase hex digits, e.g. byte 0x1b
            // gives "\x1b"; bytes from 0x80 up pass unchanged.
            if (byte < 0x20 || byte == 0x7F) {
                static constexpr char digits[] = "0123456789abcdef";
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            } else {
                out += c;
            }
        }
        if (limit == std::string::npos) continue;
        // fits is set only after a whole character, so a two- or four-byte escape is never split
        // by the cut.
        if (out.size() + cut.size() <= limit) fits = out.size();
        if (out.size() > limit) {
            out.resize(fits);
            return out += cut;
        }
    }
    return out;
}

std::string manifest_unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        // A lone backslash at the end of the text is kept as it is.
        if (text[k] != '\\' || k + 1 == text.size()) {
            out += text[k];
            continue;
        }
        const char code = text[++k];
        if (code == 'n') out += '\n';
        else if (code == 'r') out += '\r';
        else if (code == 't') out += '\t';
        else if (code == 'x' && k + 2 < text.size() && hex_value(text[k + 1]) >= 0 && hex_value(text[k + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[k + 1]) * 16 + hex_value(text[k + 2]));
            k += 2;
        } else out += code;
    }
    return out;
}
