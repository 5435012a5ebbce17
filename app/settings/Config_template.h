// The settings file default.gks: the defaults the settings dialog starts from and the
// folder choice the job controller writes finished files into. Read once when the object
// is made; written only when asked to (Save Default Config, Reset Default Config, and the
// save-folder choice, which writes its own two keys), always with CR LF line ends.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class Configuration {
public:
    // A value read for a known key that names none of the key's choices; the key keeps its
    // default instead.
    struct unknown_value {
        std::string key;
        std::string value;
        int line = 0;  // 1-based
    };

    // The settings file lives in the working folder current at construction; a later
    // change of the working folder does not move it. Reading never writes: a missing file
    // (or a link to nothing) leaves the defaults in the table, and so does a file that
    // cannot be opened for reading, which is then left alone and unreadable() is set. A
    // broken file (a line without "=", one longer than 255 characters, a file over 64 KiB
    // or not a regular file) stops the reading there and leaves broken() true. Known keys
    // the file lacks, or leaves empty, take their defaults.
    Configuration();

    // The value of `key`; a key the table lacks is added with an empty value.
    std::string& value(const std::string& key);

    // Writes the built-in default text over the file. The table is not changed.
    void write_defaults();
    // Sets the table back to the defaults alone (the pattern switches off) and writes the
    // default text.
    void restore_defaults();
    // Writes the file from the table's current values of the eleven known keys, and a line
    // for each pattern switch ("IgnoreCase", "WholeWord") whose value is "Yes"; a value too
    // long for its line is written as the key's default.
    void save();
    // Writes the file as it was last read or written with only `keys` taken from the
    // table, so that values the user has not saved stay out of it. A file that could not
    // be read is left alone.
    void save_keys(const std::vector<std::string>& keys);

    bool broken() const { return broken_; }
    // The 1-based number of the line that broke the file (0 when it is not broken).
    int broken_line() const { return broken_line_; }
    // The file is there but could not be read (its error number; 0 when it was read or is
    // missing).
    int unreadable_error() const { return unreadable_error_; }
    // The values the reading did not understand, in the order of their lines.
    const std::vector<unknown_value>& unknown_values() const { return unknown_values_; }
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
    using table = std::unordered_map<std::string, std::string>;
    // Fills the table from `content`; false at the first malformed line.
    bool read_text(const std::string& content);
    // Reads the file into the table; the error number when it cannot be opened, else 0.
    int read_file();
    // Gives missing or empty known keys their defaults and replaces unknown values.
    void settle_values();
    void write_table(const table& values);
    void write_text(const std::string& text);

    std::string folder_;
    std::string file_path_;
    table values_;
    table stored_;  // the values as last read from or written to the file
    std::unordered_map<std::string, int> lines_;  // the line each key was read from
    std::vector<unknown_value> unknown_values_;
    bool broken_ = false;
    int broken_line_ = 0;
    int unreadable_error_ = 0;
};

// The quoted full stop that stands for "no customised folder chosen yet".
inline constexpr const char* unset_customize_folder = "\".\"";
