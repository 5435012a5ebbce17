// What gravelkin tells about one file, and how it is printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct found_range {
    char term;      // 'A', 'B' or 'C'
    int32_t begin;  // byte offsets into the file; the end is exclusive
    int32_t end;
};

struct file_report {
    std::string status;  // "OK", "FAIL" or "Done"
    std::string path;    // as shown to the user
    std::string detail;  // FAIL: the reason; Done: the path written
    std::vector<found_range> ranges;  // with --dry-run: every found range, by begin
};

// One text line (and, with ranges, one line per range), each ending in a line feed.
std::string format_text(const file_report& report);
// One JSON object on one line, ending in a line feed.
std::string format_json(const file_report& report);
