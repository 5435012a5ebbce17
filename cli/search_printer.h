// Prints what search mode finds, file by file as the reports come: the matching lines with
// their line numbers (and context lines around them), or the number of matching lines per
// file (-c). Piped, every line names its file: "PATH:LINE:TEXT", context "PATH-LINE-TEXT",
// "--" between groups that do not touch. On a terminal, a heading names each file and the
// found places are highlighted. A binary file gets one line, "binary file matches (N
// places)".
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_report.h"
#include "search_display.h"

struct search_style {
    search_display display;
    bool heading = false;     // the path on a line of its own above the file's lines
    bool colour = false;
    bool with_path = true;    // false for one file or standard input: lines start with LINE
    size_t max_columns = 0;   // longer lines are cut around their first place; 0 never
};

class search_printer {
public:
    search_printer(std::FILE* out, const search_style& style) : out_(out), style_(style) {}

    void print(const file_report& report);

    uint64_t places() const { return places_; }
    uint64_t lines() const { return lines_; }

private:
    struct line;  // a line of the file being printed, and the places on it
    std::optional<std::string_view> bytes_of(const file_report& report);
    void print_lines(const file_report& report, std::string_view data);
    void put_line(const line& shown, std::string_view data, bool matching);
    void put_text(std::string_view text, const line& shown, size_t from, size_t to);
    void put_coloured(const char* code, std::string_view text);
    void put_path();  // the heading, or the path before a count or binary line
    void flush();

    std::FILE* out_;
    search_style style_;
    std::string buffer_;       // one file's output, written at once
    std::unique_ptr<char[]> file_bytes_;  // a matched file read again
    size_t file_capacity_ = 0;
    bool printed_file_ = false;  // some file printed lines already (for "--" and blank lines)
    std::string path_shown_;   // the escaped path of the file being printed
    uint64_t places_ = 0;      // for --stats
    uint64_t lines_ = 0;
};
