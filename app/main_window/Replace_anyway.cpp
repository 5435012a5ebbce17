// Asking whether files refused for their owner, mode or attributes are replaced anyway.
#include "Replace_anyway.h"

#include <QMessageBox>

#include <string>

#include "Forms.h"
#include "Rp.h"

result_map_type OfferReplaceAnyway(QWidget* owner, const result_map_type& results,
                                   const std::unordered_map<std::string, finish_outcome>& outcomes) {
    result_map_type refused;
    QStringList lines;
    for (const auto& [path, outcome] : outcomes) {
        const auto entry = results.find(path);
        // Only entries that were not written, whose code is forcible, and that still have a result
        // are offered.
        if (outcome.written || !is_forcible(outcome.code) || entry == results.end()) continue;
        refused.insert(*entry);
        lines << QString::fromStdString(path + ": " + outcome.reason);
    }
    // An empty map tells the caller that no second finishing is needed.
    if (refused.empty()) return refused;

    // outcomes is an unordered map, so the lines are sorted to give a stable detail list.
    lines.sort();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Gravelkin"),
                    QStringLiteral("%1 file(s) were not replaced: they are read-only, or their "
                                   "owner or attributes cannot be kept.\nReplace anyway?")
                        .arg(refused.size()),
                    QMessageBox::Yes | QMessageBox::No, owner);
    // No is the default, so pressing Enter leaves the files untouched.
    box.setDefaultButton(QMessageBox::No);
    box.setDetailedText(lines.join('\n'));
    // Placed where the program's other messages appear.
    if (ReplacerForm) ReplacerForm->PlaceAtOffset(&box, 200, 200);
    // Any answer other than Yes, including closing the box, empties the map.
    if (box.exec() != QMessageBox::Yes) refused.clear();
    return refused;
}
