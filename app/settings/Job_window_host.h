// What the settings dialog needs from the windows around it: the main window's file list
// and buttons, and the message dialog. Every call does nothing when that window does not
// exist, so the dialog also works on its own (tests, the wizard host).
#pragma once

#include <optional>
#include <string>

namespace job_window_host {

// The path of the file being edited, or nothing when the dialog edits all files.
std::optional<std::string> EditedPath();
// After a confirmed OK: the listed rows show "Ready", Go is enabled, the two result
// buttons are disabled.
void SettingsConfirmed();
// Shows `message` in the message dialog and returns when the user has closed it.
void ShowMessage(const std::string& message);

}  // namespace job_window_host
