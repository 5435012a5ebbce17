/*
 * Reads and writes the text manifest kept in each undo journal, and finds the journals under the
 * undo root by their timestamp-shaped folder names. read_undo_record checks the header line and
 * then reads "key value" lines. A "file" line adds an entry, and later "replaced", "not-replaced"
 * and "restored" lines update the entry with the same number, so a status line counts only after
 * its file line. Escaping turns backslashes and control bytes into backslash sequences so that a
 * path or command always fits on one line, and unescaping turns them back.
 */
#include "Undo_manifest.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

// A job id: "YYYYMMDD-HHMMSS-UUUUUU" (UTC, microseconds), so ids sort by time.
bool is_job_id(std::string_view name) {
    // Twenty-two bytes, with dashes at positions 8 and 15 and digits everywhere else, so hidden
    // folders such as ".new-" or ".gone-" names never count as jobs.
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading spaces or plus sign, and the whole text must be used: "12x" and
    // an empty word both give nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits off the first `count` words of `line` (single spaces between them); the rest of
// the line goes to `rest`. False when the line has fewer words.
bool split_words(std::string_view line, size_t count, std::vector<std::string_view>& words,
                 std::string_view& rest) {
    // Each space ends one word. A double space gives an empty word, which then fails number_of.
    // For count 3, "a b c d" gives words a, b, c and rest "d". "a b c" takes c as the last word
    // and leaves rest empty.
    words.clear();
    while (words.size() < count) {
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) {
            if (words.size() + 1 != count) return false;
            words.push_back(line);
            line = {};
            break;
        }
        words.push_back(line.substr(0, space));
        line.remove_prefix(space + 1);
    }
    rest = line;
    return true;
}

std::optional<undo_file_entry> parse_file_line(std::string_view fields) {
    std::vector<std::string_view> words;
    std::string_view path;
    // The fields in order are entry number, old size, old mtime, old hash, new size, new mtime and
    // new hash. The path is everything after them, so it may contain spaces, and an empty path
    // rejects the line. Hashes are taken as they stand.
    if (!split_words(fields, 7, words, path) || path.empty()) return std::nullopt;
    undo_file_entry entry;
    const auto number = number_of(words[0]), old_size = number_of(words[1]), old_mtime = number_of(words[2]),
               new_size = number_of(words[4]), new_mtime = number_of(words[5]);
    if (!number || !old_size || !old_mtime || !new_size || !new_mtime) return std::nullopt;
    entry.number = *number;
    entry.old_size = *old_size;
    entry.old_mtime_ns = *old_mtime;
    entry.old_hash = words[3];
    entry.new_size = *new_size;
    entry.new_mtime_ns = *new_mtime;
    entry.new_hash = words[6];
    entry.path = manifest_unescaped(path);
    return entry;
}

undo_file_entry* entry_numbered(undo_record& record, std::string_view text) {
    const auto number = number_of(text);
    // A value that is not a number matches no entry, and the line is then ignored. When numbers
    // repeat, the first entry with that number is the one updated.
    if (!number) return nullptr;
    for (auto& entry : record.files)
        if (entry.number == *number) return &entry;
    return nullptr;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

size_t undo_record::replaced_count() const {
    // Counts every entry whose outcome is anything other than not_replaced.
    return static_cast<size_t>(std::count_if(files.begin(), files.end(), [](const undo_file_entry& entry) {
        return entry.outcome != undo_file_entry::state::not_replaced;
    }));
}

std::string undo_root() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only when it is an absolute path. Otherwise HOME is used, then the
    // password database.
    if (state && state[0] == '/') return std::string(state) + "/gravelkin/undo";
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    // With no home found the root is empty, and undo_journal::start reports that it cannot make
    // the folder.
    if (home.empty()) return std::string();
    return home + "/.local/state/gravelkin/undo";
}

std::vector<std::string> undo_job_ids(const std::string& root) {
    std::vector<std::string> ids;
    DIR* folder = ::opendir(root.c_str());
    if (!folder) return ids;
    while (const dirent* item = ::readdir(folder))
        if (is_job_id(item->d_name)) ids.emplace_back(item->d_name);
    ::closedir(folder);
    // Ids sort by time, so the last id is the newest job.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<undo_record> read_undo_record(const std::string& folder) {
    std::ifstream in(folder + "/" + manifest_name, std::ios::binary);
    std::string line;
    // A missing file or a different first line means the folder is not read as a journal.
    if (!std::getline(in, line) || line != manifest_header) return std::nullopt;
    undo_record record;
    record.folder = folder;
    record.id = folder.substr(folder.rfind('/') + 1);
    while (std::getline(in, line)) {
        // A line cut short by a crash has no line end; it is not taken.
        if (in.eof()) break;
        const size_t space = line.find(' ');
        const std::string_view key = std::string_view(line).substr(0, space);
        // A line without a space has the whole line as its key and an empty value.
        const std::string_view value =
            space == std::string::npos ? std::string_view() : std::string_view(line).substr(space + 1);
        if (key == "date") {
            record.date = value;
        } else if (key == "command") {
            record.command = manifest_unescaped(value);
        } else if (key == "undone") {
            record.undone_date = value;
        } else if (key == "file") {
            if (auto entry = parse_file_line(value)) record.files.push_back(std::move(*entry));
        } else if (undo_file_entry* entry = entry_numbered(record, value)) {
            if (key == "replaced") entry->outcome = undo_file_entry::state::replaced;
            if (key == "not-replaced") entry->outcome = undo_file_entry::state::not_replaced;
            if (key == "restored") entry->restored = true;
        }
    }
    return record;
}

std::string utc_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts {};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string manifest_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Remaining control bytes and DEL become \x plus two lowercase hex digits: byte 1
            // becomes "\x01". Bytes 0x80 and above pass through unchanged.
            if (byte < 0x20 || byte == 0x7F) {
                static constexpr char digits[] = "0123456789abcdef";
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string manifest_unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        // A backslash at the very end of the text is kept as a literal backslash.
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
