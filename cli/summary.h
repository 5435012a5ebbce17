// The totals of a job, told at its end: one line on standard error, and with --json one
// object after the files' objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file_report.h"

struct job_totals {
    uint64_t searched = 0;  // files reported
    uint64_t matched = 0;
    uint64_t written = 0;
    uint64_t failed = 0;    // for a reason other than "no match"
    uint64_t places = 0;    // places a diff shows changed
    uint64_t mixed_case_left = 0;  // --preserve-case: places of a mixed shape, left
    uint64_t bytes = 0;     // the sizes of the files searched
    double seconds = 0;
    std::vector<uint64_t> rule_places;  // with --recipe: the places each rule took

    void count(const file_report& report);
};

// "gravelkin: 12 files searched, 3 matched, 3 written, 1 failed, 40960 bytes in 0.02 s\n"
std::string summary_line(const job_totals& totals);
// "3 files would change (7 places); -i writes them in place, -o DIR writes copies\n"
std::string preview_line(const job_totals& totals);
// "gravelkin: 3 places left: mixed case\n", or "" when none were
std::string left_line(const job_totals& totals);
// {"summary":{"searched":12,...}}\n; with --recipe also "rules":[places of each rule]
std::string summary_json(const job_totals& totals, size_t rules = 0);
// --stats with --recipe: "rule 1: 7 places\n" for each of the `rules` rules.
std::string rule_stats(const job_totals& totals, size_t rules);
