// Prints the reports of a job as they come: text lines, JSON objects, or only the paths of
// matching files (-l). Found places are written one by one, never gathered in one string.
#pragma once

#include <cstdio>
#include <string_view>

#include "file_report.h"

struct output_style {
    bool json = false;
    bool paths_only = false;       // -l
    bool null_after_path = false;  // -0, with -l
    bool verbose = false;          // also the files that did not match
    bool colour = false;           // statuses, paths and diffs in colour (text lines and -l)
};

class report_printer {
public:
    report_printer(std::FILE* out, const output_style& style) : out_(out), style_(style) {}

    void print(const file_report& report);

private:
    void print_text(const file_report& report);
    void print_json(const file_report& report);
    void print_path(const file_report& report);
    void put(std::string_view text) { std::fwrite(text.data(), 1, text.size(), out_); }
    void put_coloured(const char* code, std::string_view text);

    std::FILE* out_;
    output_style style_;
};
