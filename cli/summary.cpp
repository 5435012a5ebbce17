#include "summary.h"

#include <cstdio>

void job_totals::count(const file_report& report) {
    ++searched;
    if (report.matched) ++matched;
    if (report.status == "Done") ++written;
    if (report.status == "FAIL" && !report.is_no_match()) ++failed;
    places += report.place_count;
    mixed_case_left += static_cast<uint64_t>(report.mixed_case_left);
}

namespace {

std::string files(uint64_t count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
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
    if (totals.mixed_case_left == 0) return "";
    return "gravelkin: " + std::to_string(totals.mixed_case_left) +
           (totals.mixed_case_left == 1 ? " place" : " places") + " left: mixed case\n";
}

std::string summary_json(const job_totals& totals) {
    return "{\"summary\":{\"searched\":" + std::to_string(totals.searched) +
           ",\"matched\":" + std::to_string(totals.matched) + ",\"written\":" + std::to_string(totals.written) +
           ",\"failed\":" + std::to_string(totals.failed) + ",\"bytes\":" + std::to_string(totals.bytes) +
           ",\"seconds\":" + seconds_text(totals.seconds) +
           (totals.mixed_case_left ? ",\"mixed_case_left\":" + std::to_string(totals.mixed_case_left) : "") + "}}\n";
}
