// The line the status strip shows after finishing: how many files were written, where,
// and how many failed, with a button that opens that folder.
#pragma once

#include <QLabel>
#include <QString>

#include <string>
#include <unordered_map>

#include "Asearch.h"

class TReplacerForm;

struct finish_summary {
    int written = 0;
    int failed = 0;
    std::string folder;  // the deepest folder holding every written file ("" when none)
    int renamed = 0;     // names changed ("Rename files and folders")
};

finish_summary SummariseFinish(const std::unordered_map<std::string, finish_outcome>& outcomes);
// "N files written to FOLDER (M failed)"; without a folder when nothing was written; with
// ", K renamed" when names changed.
QString FinishSummaryText(const finish_summary& summary);

// The summary line in the status strip. A folder too long for the strip is shortened in
// its middle, so that the counts on both sides always show; the tooltip holds it whole.
class TSummaryLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Shows `head`, `folder` and `tail` in a row.
    void SetParts(const QString& head, const QString& folder, const QString& tail);
    // Any width will do: the folder gives way.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();
    QString head_, folder_, tail_;
};
// Shows the summary of `outcomes` in the form's status strip.
void ShowFinishSummary(TReplacerForm& form,
                       const std::unordered_map<std::string, finish_outcome>& outcomes, int renamed = 0);
