// View Found Positions: the viewer, once for each captured row that has results.
#include <QLabel>

#include "Forms.h"
#include "Rp.h"
#include "Viewer.h"

void TReplacerForm::Menu_ViewPositionsClick() {
    SelectedIndex = 0;
    if (SelectedFiles.empty()) return;
    StartBusy();
    PanelStatus->setText(QStringLiteral("Loading to Viewer......"));

    while (SelectedIndex < int(SelectedFiles.size())) {
        const auto entry = SearchResults.find(SelectedFiles[SelectedIndex]);
        if (entry != SearchResults.end()) {
            FileViewer->Load(entry->first, entry->second);
            PlaceAtOffset(FileViewer, 50, 20);
            FileViewer->FormShow();
            FileViewer->exec();
            // CloseIt ends the whole sequence, not just this file.
            if (FileViewer->CloseAllMark) {
                SelectedFiles.clear();
                SelectedIndex = 0;
                break;
            }
        }
        ++SelectedIndex;
    }

    StopBusy();
    PanelStatus->clear();
    SelectedIndex = 0;
}
