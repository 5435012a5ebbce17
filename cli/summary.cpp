/*
 * Adds each file's report into the job's totals and renders those totals as text lines and as one
 * JSON object. count runs once for each report, and the text functions read the totals afterwards.
 * The per-rule counts grow to the longest rule list any report has carried, and places_of_rule
 * gives 0 for a rule beyond them, so rule_stats and summary_json can list `rules` entries however
 * few counts the totals hold.
 */
#include "summary.h"

#include <cstdio>

void job_totals::count(const file_report& report) {
    ++searched;
    if (report.matched) ++matched;
    // Status is compared as text: only "Done" counts as written, and a "FAIL" that is only "no
    // match" is not counted as failed.
    if (report.status == "Done") ++written;
    if (report.status == "FAIL" && !report.is_no_match()) ++failed;
    places += report.place_count;
    mixed_case_left += static_cast<uint64_t>(report.mixed_case_left);
    // resize adds zeros: totals holding 2 rules and a report with 3 grow to 3, the third starting
    // at 0 before this report's count is added.
    if (rule_places.size() < report.rule_places.size()) rule_places.resize(report.rule_places.size());
    for (size_t rule = 0; rule < report.rule_places.size(); ++rule) rule_places[rule] += report.rule_places[rule];
}

namespace {

std::string files(uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

// Two decimals, so 0.0234 seconds is shown as "0.02".
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

uint64_t places_of_rule(const job_totals& totals, size_t rule) {
    return rule < totals.rule_places.size() ? totals.rule_places[rule] : 0;
}

}  // namespace

std::string summary_line(const job_totals& totals) {
    return "gravelkin: " + files(totals.searched) + " searched, " + std::to_string(totals.matched) + " matched, " +
           std::to_string(totals.written) + " written, " + std::to_string(totals.failed) + " failed, " +
           std::to_string(totals.bytes) + " bytes in " + seconds_text(totals.seconds) + " s\n";
}

std::string preview_line(const job_totals& totals) {
    return files(totals.matched) + " would change (" + std::to_string(totals.places) + (totals.places == 1 ? " place" : " places") +
           "); -i writes them in place, -o DIR writes copies\n";
}

std::string left_line(const job_totals& totals) {
    // Empty text when no place was left.
    if (totals.mixed_case_left == 0) return "";
    return "gravelkin: " + std::to_string(totals.mixed_case_left) +
           (totals.mixed_case_left == 1 ? " place" : " places") + " left: mixed case\n";
}

std::string rule_stats(const job_totals& totals, size_t rules) {
    std::string text;
    for (size_t rule = 0; rule < rules; ++rule) {
        const uint64_t places = places_of_rule(totals, rule);
        text += "rule " + std::to_string(rule + 1) + ": " + std::to_string(places) + (places == 1 ? " place\n" : " places\n");
    }
    return text;
}

// For 2 rules with 7 and 0 places, per_rule is ,"rules":[7,0]; with 0 rules it stays empty and no
// array is written. "mixed_case_left" appears only when it is not 0.
std::string summary_json(const job_totals& totals, size_t rules) {
    std::string per_rule;
    for (size_t rule = 0; rule < rules; ++rule)
        per_rule += (rule ? "," : ",\"rules\":[") + std::to_string(places_of_rule(totals, rule));
    if (rules > 0) per_rule += "]";
    return "{\"summary\":{\"searched\":" + std::to_string(totals.searched) +
           ",\"matched\":" + std::to_string(totals.matched) + ",\"written\":" + std::to_string(totals.written) +
           ",\"failed\":" + std::to_string(totals.failed) + ",\"bytes\":" + std::to_string(totals.bytes) +
           ",\"seconds\":" + seconds_text(totals.seconds) +
           (totals.mixed_case_left ? ",\"mixed_case_left\":" + std::to_string(totals.mixed_case_left) : "") +
           per_rule + "}}\n";
}
