// The state that the dialog, its page worker and the host's poller share. One instance for
// the plug-in's lifetime; every field is read and written with `guard` held.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "options.h"

class ExceptDialogPort;

struct WizardShared {
    std::mutex guard;
    // Notified whenever PendingMove, PageResult or DialogClosed changes, so the page
    // worker sleeps until there is something to act on.
    std::condition_variable changed;

    std::unordered_map<std::string, int> PluginStatus;
    // Keys the dialog has written since the host last read the table. The host's next
    // WF_setstatus leaves them alone, so a request raised between the host's read and its
    // write survives until the host has seen it.
    std::unordered_set<std::string> UnreadKeys;

    int PageResult = 0;    // 0 nothing pending, 1 accept the move, 2 refuse it
    int CurrentPage = 0;   // 0..3, 4 after "Finish"
    int PreviousPage = 0;  // the page being left by the last move
    int PendingMove = 0;   // 0 none, 1 back, 2 forward
    // Set by a move, cleared once the worker has acted on it: further clicks are ignored
    // until then, so a quick double click cannot run the check of a page not yet shown.
    bool MoveUnderway = false;
    bool DialogClosed = true;

    options WizardAnswer;
    std::string Directory;
    ExceptDialogPort* MessageDialog = nullptr;

    // Writes a key on the dialog's behalf (guard held).
    void Raise(const std::string& key, int value) {
        PluginStatus[key] = value;
        UnreadKeys.insert(key);
    }
    // The return to the page being left (guard held).
    int Freeze() {
        CurrentPage = PreviousPage;
        return CurrentPage;
    }
};

WizardShared& Shared();
