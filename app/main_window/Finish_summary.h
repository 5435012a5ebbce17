// The line the status strip shows after finishing: how many files were written, where,
// and how many failed, with a button that opens that folder.
#pragma once

#include <QString>

#include <string>
#include <unordered_map>

#include "Asearch.h"

class TReplacerForm;

struct finish_summary {
    int written = 0;
    int failed = 0;
    std::string folder;  // the deepest folder holding every written file ("" when none)
};

finish_summary SummariseFinish(const std::unordered_map<std::string, finish_outcome>& outcomes);
// "N files written to FOLDER (M failed)"; without a folder when nothing was written.
QString FinishSummaryText(const finish_summary& summary);
// Shows the summary of `outcomes` in the form's status strip.
void ShowFinishSummary(TReplacerForm& form,
                       const std::unordered_map<std::string, finish_outcome>& outcomes);
