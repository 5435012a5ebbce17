// The settings file default.gks: the defaults the settings dialog starts from and the
// folder choice the job controller writes finished files into. Read once when the object
// is made, written again on demand, always with CR LF line ends.
#pragma once

#include <string>
#include <unordered_map>

class Configuration {
public:
    // The settings file lives in the working folder current at construction; a later
    // change of the working folder does not move it. A missing file is first created
    // with the default text. A broken file (a line without "=", one longer than
    // 255 characters, a file over 64 KiB or not a regular file) stops the reading there
    // and leaves broken() true.
    Configuration();

    // The value of `key`; a key the table lacks is added with an empty value.
    std::string& value(const std::string& key);

    // Writes the built-in default text over the file. The table is not changed.
    void write_defaults();
    // Sets the eleven known keys back to their defaults and writes the default text.
    void restore_defaults();
    // Writes the file from the table's current values of the eleven known keys, and a line
    // for each pattern switch ("IgnoreCase", "WholeWord") whose value is "Yes"; a value too
    // long for its line is written as the key's default.
    void save();

    bool broken() const { return broken_; }
    // The 1-based number of the line that broke the file (0 when it is not broken).
    int broken_line() const { return broken_line_; }
    // The working folder at construction (where the file and the help file live).
    const std::string& folder() const { return folder_; }
    const std::string& file_path() const { return file_path_; }

    // The longest line the reader accepts, line end not counted.
    static constexpr std::size_t max_line_length = 255;
    // The largest settings file read; a larger one, or one that is not a regular file
    // (a device, a FIFO), is broken.
    static constexpr std::size_t max_file_size = 64 * 1024;
    // Whether the line "key = value" can be written and read back.
    static bool fits_line(const std::string& key, const std::string& value);

private:
    // Fills the table from `content`; false at the first malformed line.
    bool read_text(const std::string& content);
    bool read_file();
    void write_text(const std::string& text);

    std::string folder_;
    std::string file_path_;
    std::unordered_map<std::string, std::string> values_;
    bool broken_ = false;
    int broken_line_ = 0;
};

// The quoted full stop that stands for "no customised folder chosen yet".
inline constexpr const char* unset_customize_folder = "\".\"";
