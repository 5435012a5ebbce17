// View Found Positions: the viewer over the captured rows that have results.
#include <QLabel>

#include "Forms.h"
#include "Rp.h"
#include "Viewer.h"

void TReplacerForm::Menu_ViewPositionsClick() {
    SelectedIndex = 0;
    std::vector<viewer_file> files;
    for (const std::string& path : SelectedFiles) {
        const auto entry = Session.Results.find(path);
        if (entry != Session.Results.end()) files.push_back({entry->first, &entry->second});
    }
    if (files.empty()) return;
    StartBusy();
    PanelStatus->setText(QStringLiteral("Loading to Viewer......"));

    // The viewer goes from file to file itself (Next, its file list, F3).
    FileViewer->SetFiles(std::move(files));
    FileViewer->ShowFile(0);
    PlaceAtOffset(FileViewer, 50, 20);
    FileViewer->exec();
    // CloseIt ends the whole sequence.
    if (FileViewer->CloseAllMark) SelectedFiles.clear();

    StopBusy();
    PanelStatus->clear();
    SelectedIndex = 0;
}
