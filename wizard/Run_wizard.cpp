/*
 * Wraps one process-wide WizardShared record, created on first use, in the exported entry points,
 * each taking its guard mutex before touching it. Status tables are copied whole both ways, and
 * UnreadKeys lists the keys the dialog raised since the host's last read.
 */
#include "Run_wizard.h"

#include "Wizard_form.h"
#include "Wizard_state.h"

TWizardForm* WizardForm = nullptr;

WizardShared& Shared() {
    static WizardShared shared;
    return shared;
}

void WF_init(QWidget* host_window) {
    delete WizardForm;  // a second call rebinds the dialog to the new host window
    WizardForm = new TWizardForm(host_window);
}

void WF_SetDir(const std::string& directory) {
    std::lock_guard lock(Shared().guard);
    Shared().Directory = directory;
}

void WF_SetLogWindow(ExceptDialogPort* message_dialog) {
    std::lock_guard lock(Shared().guard);
    Shared().MessageDialog = message_dialog;
}

void WF_SetResult(int result) {
    {
        std::lock_guard lock(Shared().guard);
        Shared().PageResult = result;
    }
    // The worker waits on this condition variable for a nonzero PageResult, and is notified only
    // after the lock is released.
    Shared().changed.notify_all();
}

void WF_getstatus(WizardStatusTable& status) {
    WizardShared& shared = Shared();
    std::lock_guard lock(shared.guard);
    if (&status == &shared.PluginStatus) return;
    status = shared.PluginStatus;
    shared.UnreadKeys.clear();
}

void WF_setstatus(const WizardStatusTable& status) {
    WizardShared& shared = Shared();
    std::lock_guard lock(shared.guard);
    if (&status == &shared.PluginStatus) return;
    WizardStatusTable unread;
    // Saves the dialog's values for unread keys and reapplies them over the host's copy, so an
    // OpenFile of 1 survives a host table holding 0.
    for (const std::string& key : shared.UnreadKeys) unread[key] = shared.PluginStatus[key];
    shared.PluginStatus = status;
    for (const auto& [key, value] : unread) shared.PluginStatus[key] = value;
}

void WF_SetPanel(QWidget* panel, int mode) {
    if (WizardForm) WizardForm->SetPanel(panel, mode);
}

int WF_Freeze() {
    std::lock_guard lock(Shared().guard);
    return Shared().Freeze();
}

void WF_final_option(options* answer) {
    if (!answer) return;
    std::lock_guard lock(Shared().guard);
    *answer = Shared().WizardAnswer;
}
