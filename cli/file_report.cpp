/*
 * Sorts a FAIL report by its skip reason into no match, an empty file or trouble.
 */
#include "file_report.h"

#include "file_row.h"

bool file_report::is_no_match() const {
    return status == "FAIL" && reason == reason_no_match;
}

bool file_report::is_trouble() const {
    return status == "FAIL" && !is_no_match() && reason != reason_empty;
}
