/*
 * Holds the program's window pointers. CreateForms builds the windows in a fixed order and stops
 * after the settings dialog when its configuration is broken, so the later windows are never made.
 * DestroyForms deletes them in reverse order and resets each pointer to null.
 */
#include "Forms.h"

#include <QTimer>

#include "About.h"
#include "Err_box.h"
#include "Job_window.h"
#include "Percent.h"
#include "Rp.h"
#include "Viewer.h"

TReplacerForm* ReplacerForm = nullptr;
TJobWindow* JobWindow = nullptr;
TExceptDialog* ExceptDialog = nullptr;
TFileViewer* FileViewer = nullptr;
TAboutForm* AboutForm = nullptr;
TPercentForm* PercentForm = nullptr;

bool CreateForms() {
    ReplacerForm = new TReplacerForm;
    JobWindow = new TJobWindow;
    if (JobWindow->ConfigurationBroken()) return false;
    ExceptDialog = new TExceptDialog;
    FileViewer = new TFileViewer;
    AboutForm = new TAboutForm;
    PercentForm = new TPercentForm;
    // Told once the window is up: the program goes on with the defaults.
    const QString note = ConfigurationNoteText(JobWindow->Configuration);
    // The zero-delay timer runs the lambda once the event loop turns, so the note shows after the
    // windows are up. Using ExceptDialog as the context drops the call if that dialog is deleted
    // first.
    if (!note.isEmpty()) QTimer::singleShot(0, ExceptDialog, [note] { ExceptDialog->ShowText(note); });
    return true;
}

// Deleting a null pointer does nothing, so this also works after a CreateForms that returned false
// early.
void DestroyForms() {
    delete PercentForm;
    delete AboutForm;
    delete FileViewer;
    delete ExceptDialog;
    delete JobWindow;
    delete ReplacerForm;
    PercentForm = nullptr;
    AboutForm = nullptr;
    FileViewer = nullptr;
    ExceptDialog = nullptr;
    JobWindow = nullptr;
    ReplacerForm = nullptr;
}
