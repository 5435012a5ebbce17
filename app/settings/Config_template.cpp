#include "Config_template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "Config_words.h"
#include "option_choices.h"

namespace {

const char* const settings_file_name = "default.gks";

template <class Choice>
std::string word(Choice value) {
    return std::string(word_of(value));
}

// The eleven keys the program uses, with their default values.
const std::vector<std::pair<std::string, std::string>> default_values = {
    {"TextType", word(text_type_choice::ordinary)},
    {"DefaultLogic", word(logic_choice::or_next)},
    {"Position", word(position_choice::entire)},
    {"SkipIf", word(skip_choice::nothing)},
    {"Operates", word(operation_choice::replace)},
    {"InsertOption", word(insert_choice::after)},
    {"DeleteOption", word(delete_choice::fill)},
    {"FileFormat", word(file_format_choice::automatic)},
    {"LineFormat", word(line_format_choice::windows)},
    {"SaveFolder", "Default"},  {"CustomizeFolder", unset_customize_folder},
};

// The file's layout; each key line is followed by its value. Line ends are LF here and
// become CR LF when written.
template <typename ValueOf>
std::string settings_text(ValueOf value_of) {
    auto line = [&](const char* key) { return std::string(key) + " = " + value_of(key) + "\n"; };
    // The switches of ordinary and pattern terms have a line only while they are on.
    auto switch_line = [&](const char* key) {
        return std::string(value_of(key)) == "Yes" ? line(key) : std::string();
    };
    // A choice whose default is Auto has a line only while something else is chosen.
    auto chosen_line = [&](const char* key) {
        const std::string value = value_of(key);
        return value.empty() || value == "Auto" ? std::string() : line(key);
    };
    return "#page 1\n"
           "# ordinary / type\n" + line("TextType") + switch_line("IgnoreCase") +
           switch_line("WholeWord") + switch_line("PreserveCase") + "\n"
           "# and / or\n" + line("DefaultLogic") + "\n"
           "#page 2\n"
           "# entire / line / block\n" + line("Position") + "\n"
           "# nothing / more / less\n"
           "# if position = line then SkipIf option is available\n" + line("SkipIf") + "\n"
           "#page 3\n"
           "# replace / insert / delete\n" + line("Operates") + "\n"
           "# before / after\n"
           "# if operates = insert then InsertOption option is available\n" +
           line("InsertOption") + "\n"
           "# fill / decrease\n"
           "# if operates = delete then DeleteOption option is available\n" +
           line("DeleteOption") + "\n"
           "#page 4\n"
           "# auto / binary / text\n" + line("FileFormat") + "\n"
           "# mac / unix / windows / auto\n" + line("LineFormat") + chosen_line("Encoding") + "\n"
           "# save to folder\n"
           "# default / overwrite / customize\n" + line("SaveFolder") +
           line("CustomizeFolder") + "\n";
}

std::string default_value_of(const std::string& key) {
    for (const auto& [name, value] : default_values)
        if (name == key) return value;
    return {};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// `text` without spaces and tabs at both ends.
std::string trim_blanks(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The length of a line without its CR LF or LF end.
std::size_t text_length(const std::string& line) {
    std::size_t length = line.size();
    if (length > 0 && line[length - 1] == '\r') --length;
    return length;
}

// Opens the settings file without ever waiting (a FIFO or a device in its place must not
// stop the program); -1 when it cannot be opened.
int open_settings(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
}

// Reads the whole of the open file into `content`; false on a read error.
bool read_all(int fd, std::string& content, std::size_t limit) {
    char block[4096];
    while (content.size() <= limit) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        content.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace

bool Configuration::fits_line(const std::string& key, const std::string& value) {
    return key.size() + 3 + value.size() <= max_line_length &&
           value.find_first_of("\r\n") == std::string::npos;
}

Configuration::Configuration() {
    std::error_code error;
    folder_ = std::filesystem::current_path(error).string();
    file_path_ = (std::filesystem::path(folder_) / settings_file_name).string();
    // Nothing is written here: a missing file stays missing until the user saves, and a
    // file that cannot be read is the user's to mend.
    const int read_error = read_file();
    if (read_error != 0 && read_error != ENOENT) unreadable_error_ = read_error;
    if (!broken_) settle_values();
    stored_ = values_;
}

std::string& Configuration::value(const std::string& key) { return values_[key]; }

void Configuration::write_defaults() { write_text(settings_text(default_value_of)); }

void Configuration::restore_defaults() {
    values_.clear();
    for (const auto& [key, value] : default_values) values_[key] = value;
    stored_ = values_;
    write_defaults();
}

void Configuration::save() { write_table(values_); }

void Configuration::save_keys(const std::vector<std::string>& keys) {
    if (unreadable_error_ != 0) return;
    for (const std::string& key : keys) stored_[key] = value(key);
    write_table(stored_);
}

void Configuration::write_table(const table& values) {
    // A value whose line the reader would refuse is written as its default, so the file
    // always reads back.
    write_text(settings_text([&values](const std::string& key) {
        const auto found = values.find(key);
        const std::string current = found == values.end() ? std::string() : found->second;
        return fits_line(key, current) ? current : default_value_of(key);
    }));
    if (&values != &stored_) stored_ = values;
}

void Configuration::settle_values() {
    for (auto& [key, value] : values_) {
        if (config_value_known(key, value)) continue;
        unknown_values_.push_back({key, value, lines_[key]});
        value = default_value_of(key);
    }
    std::sort(unknown_values_.begin(), unknown_values_.end(),
              [](const unknown_value& a, const unknown_value& b) { return a.line < b.line; });
    for (const auto& [key, value] : default_values)
        if (values_[key].empty()) values_[key] = value;
}

int Configuration::read_file() {
    const int fd = open_settings(file_path_, O_RDONLY);
    if (fd < 0) return errno;
    // Only a small regular file is read; anything else is broken without a byte read.
    struct stat status {};
    std::string content;
    broken_ = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
              status.st_size > static_cast<off_t>(max_file_size) ||
              !read_all(fd, content, max_file_size) || content.size() > max_file_size ||
              !read_text(content);
    ::close(fd);
    return 0;
}

bool Configuration::read_text(const std::string& content) {
    std::size_t start = 0;
    int line_number = 0;
    while (start < content.size()) {
        ++line_number;
        std::size_t line_end = content.find('\n', start);
        if (line_end == std::string::npos) line_end = content.size();
        const std::string line = content.substr(start, line_end - start);
        start = line_end + 1;

        broken_line_ = line_number;  // kept only when this line turns out broken
        if (text_length(line) > max_line_length) return false;
        if (line.empty() || line[0] == '\r') continue;
        const std::string trimmed = trim_blanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;

        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos) return false;
        std::string value = trimmed.substr(equals + 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const std::string key = trim_blanks(trimmed.substr(0, equals));
        values_[key] = trim_blanks(value);
        lines_[key] = line_number;
    }
    broken_line_ = 0;
    return true;
}

void Configuration::write_text(const std::string& text) {
    const int fd = open_settings(file_path_, O_WRONLY | O_CREAT);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    std::string bytes;
    bytes.reserve(text.size() + 64);
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    ::close(fd);
}
