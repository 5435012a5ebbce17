/*
 * Keeps the program's settings as key–value strings loaded from default.gks in the working folder.
 * The constructor reads that file; if it cannot be opened it writes the defaults and reads again,
 * and failing that it parses the default text in memory. read_text accepts "key = value" lines,
 * skips blank and '#' lines, and stops at the first overlong line or line without '=', remembering
 * its number. save rebuilds the whole file from the fixed template, so only the template's keys
 * and comments survive it. write_text turns every LF into CR LF.
 */
#include "Config_template.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace {

const char* const settings_file_name = "default.gks";

// The eleven keys the program uses, with their default values.
const std::vector<std::pair<std::string, std::string>> default_values = {
    {"TextType", "Ordinary"},   {"DefaultLogic", "Or"},     {"Position", "Entire"},
    {"SkipIf", "Nothing"},      {"Operates", "Replace"},    {"InsertOption", "After"},
    {"DeleteOption", "Fill"},   {"FileFormat", "Auto"},     {"LineFormat", "Windows"},
    {"SaveFolder", "Default"},  {"CustomizeFolder", unset_customize_folder},
};

// The file's layout; each key line is followed by its value. Line ends are LF here and
// become CR LF when written.
template <typename ValueOf>
std::string settings_text(ValueOf value_of) {
    // Each key line reads "Key = value", for example "TextType = Ordinary".
    auto line = [&](const char* key) { return std::string(key) + " = " + value_of(key) + "\n"; };
    return "#page 1\n"
           "# ordinary / type\n" + line("TextType") + "\n"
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
           "# mac / unix / windows / auto\n" + line("LineFormat") + "\n"
           "# save to folder\n"
           "# default / overwrite / customize\n" + line("SaveFolder") +
           line("CustomizeFolder") + "\n";
}

std::string default_value_of(const std::string& key) {
    for (const auto& [name, value] : default_values)
        if (name == key) return value;
    // An unknown key gives an empty value.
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
    // read_text has already cut the '\n', so only a trailing CR is left to drop.
    if (length > 0 && line[length - 1] == '\r') --length;
    return length;
}

}  // namespace

Configuration::Configuration() {
    std::error_code error;
    // The non-throwing overload keeps a failing working-folder query from throwing out of the
    // constructor.
    folder_ = std::filesystem::current_path(error).string();
    file_path_ = (std::filesystem::path(folder_) / settings_file_name).string();
    if (read_file()) return;
    write_defaults();
    if (read_file()) return;
    // Neither readable nor creatable: go on with the defaults so the program stays usable.
    read_text(settings_text(default_value_of));
}

// operator[] inserts an empty value for an unknown key, so asking for a key creates it.
std::string& Configuration::value(const std::string& key) { return values_[key]; }

void Configuration::write_defaults() { write_text(settings_text(default_value_of)); }

void Configuration::restore_defaults() {
    // Only the default keys are overwritten; any other keys stay in memory.
    for (const auto& [key, value] : default_values) values_[key] = value;
    write_defaults();
}

void Configuration::save() {
    // Every template key is fetched through value, so a key missing from the file is saved as "Key
    // = ".
    write_text(settings_text([this](const std::string& key) { return value(key); }));
}

bool Configuration::read_file() {
    // Binary mode keeps the CRs, which text_length and read_text strip themselves.
    std::ifstream file(file_path_, std::ios::binary);
    if (!file.is_open()) return false;
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Returns true whenever the file opened. A parse failure only sets broken_, and the values
    // read before the bad line stay set.
    broken_ = !read_text(content);
    return true;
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
        // The length check comes before the skips, so an overlong comment line also fails.
        if (text_length(line) > max_line_length) return false;
        // A line holding only CR is an empty CR LF line.
        if (line.empty() || line[0] == '\r') continue;
        const std::string trimmed = trim_blanks(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;

        const std::size_t equals = trimmed.find('=');
        if (equals == std::string::npos) return false;
        // Splits at the first '=', so "A = b=c" gives key "A" and value "b=c".
        std::string value = trimmed.substr(equals + 1);
        // The CR survives trim_blanks, so it is removed here before the final trim: "Key = v \r"
        // gives the value "v".
        if (!value.empty() && value.back() == '\r') value.pop_back();
        // A key that appears twice takes its later value.
        values_[trim_blanks(trimmed.substr(0, equals))] = trim_blanks(value);
    }
    broken_line_ = 0;
    return true;
}

void Configuration::write_text(const std::string& text) {
    std::ofstream file(file_path_, std::ios::binary | std::ios::trunc);
    // If the file cannot be opened the old file is left as it was, with no error reported.
    if (!file.is_open()) return;
    std::string bytes;
    bytes.reserve(text.size() + 64);
    for (char c : text) {
        // Each LF becomes CR LF, so "a\nb\n" is written as "a\r\nb\r\n".
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
