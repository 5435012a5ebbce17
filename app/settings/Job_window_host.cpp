/*
 * Implements the host calls against the main form and message dialog globals, each checking its
 * pointer before use.
 */
#include "Job_window_host.h"

#include <QToolButton>

#include "Err_box.h"
#include "Forms.h"
#include "Rp.h"

namespace job_window_host {

std::optional<std::string> EditedPath() {
    if (!ReplacerForm || ReplacerForm->SelectedFiles.empty()) return std::nullopt;
    const auto& selected = ReplacerForm->SelectedFiles;
    const auto index = static_cast<std::size_t>(ReplacerForm->SelectedIndex);
    // An out-of-range SelectedIndex falls back to the first file: with two files, index 5 or a
    // negative index (huge after the cast) gives the first.
    return selected.at(index < selected.size() ? index : 0);
}

void SettingsConfirmed() {
    if (!ReplacerForm) return;
    ReplacerForm->SetAllRowStatuses("Ready");
    ReplacerForm->DoBtn->setEnabled(true);
    ReplacerForm->PreviewImageBtn->setEnabled(false);
    ReplacerForm->TodoImageBtn->setEnabled(false);
}

void ShowMessage(const std::string& message) {
    if (ExceptDialog) ExceptDialog->ShowMessage(message);
}

}  // namespace job_window_host
