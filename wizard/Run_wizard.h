// The wizard plug-in's interface to its host: set-up, the status table that host and dialog
// copy back and forth, the host's answer to an open request, and the final answer.
//
// Protocol, per showing of the dialog: the host resets its table ("CloseMe", "OpenFile",
// "OpenFolder" all 0), calls WF_SetLogWindow, WF_setstatus once, and shows WizardForm
// modally. Whenever the dialog raises a key it emits TWizardForm::StatusRaised; the host
// then (queued, on its own thread) calls WF_getstatus, acts and calls WF_setstatus. An
// "OpenFile" or "OpenFolder" of 1 asks the host to open files; it answers with
// WF_SetResult (1 = at least one file listed, 2 = none). "CloseMe" 1 = closed without
// finishing, 2 = finished: the host then takes the answer with WF_final_option.
#pragma once

#include <string>
#include <unordered_map>

#include "Wizard_export.h"
#include "options.h"

class QWidget;
class ExceptDialogPort;
class TWizardForm;

using WizardStatusTable = std::unordered_map<std::string, int>;

// Creates the dialog as a window of the host's top-level window, so that it belongs to the
// host's application and shows the host's window icon.
WIZARD_API void WF_init(QWidget* host_window);
// Keeps a copy of the host's home folder.
WIZARD_API void WF_SetDir(const std::string& directory);
// The host's message dialog, in which the wizard shows its input messages.
WIZARD_API void WF_SetLogWindow(ExceptDialogPort* message_dialog);
// The host's answer to an open request: 1 accept, 2 refuse.
WIZARD_API void WF_SetResult(int result);
// Replaces `status` with a copy of the plug-in's table.
WIZARD_API void WF_getstatus(WizardStatusTable& status);
// Replaces the plug-in's table with a copy of `status`. A key the dialog has written since
// the host's last WF_getstatus keeps the dialog's value, so no request is ever lost.
WIZARD_API void WF_setstatus(const WizardStatusTable& status);
// Updates "Prev" and "Next" for the current page, then places `panel`: 1 into the page
// area, 0 out of view, anything else leaves it. Runs on the user-interface thread.
WIZARD_API void WF_SetPanel(QWidget* panel, int mode);
// Returns to the page being left by the last move; returns that page.
WIZARD_API int WF_Freeze();
// Copies the whole answer into `answer`.
extern "C" WIZARD_API void WF_final_option(options* answer);

// The dialog, created by WF_init; the host positions it and shows it modally.
extern WIZARD_API TWizardForm* WizardForm;
