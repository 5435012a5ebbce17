/*
 * Provides empty hooks: EditedPath always returns no path, and the other three calls do nothing.
 */
#include "Job_window_host.h"

namespace job_window_host {

std::optional<std::string> EditedPath() { return std::nullopt; }
void SetGoEnabled(bool) {}
void SettingsConfirmed() {}
void ShowMessage(const std::string&) {}

}  // namespace job_window_host
