// The program's windows. Each is created once at start-up and lives for the whole run.
#pragma once

class TReplacerForm;
class TJobWindow;
class TExceptDialog;
class TFileViewer;
class TAboutForm;
class TPercentForm;

extern TReplacerForm* ReplacerForm;
extern TJobWindow* JobWindow;
extern TExceptDialog* ExceptDialog;
extern TFileViewer* FileViewer;
extern TAboutForm* AboutForm;
extern TPercentForm* PercentForm;

// Creates the windows in start-up order: main window, settings dialog, message dialog,
// viewer, About box, progress dialog. Returns false when the settings file is broken;
// the caller then reports "configuration file error." and ends the program with code 0.
bool CreateForms();
// Destroys them again (tests create and destroy them once per test program or case).
void DestroyForms();
