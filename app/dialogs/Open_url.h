// Opens a folder, a file or a web address in the desktop's program for it. A variable so
// that tests can put a recorder in its place, or an opener that fails.
#pragma once

#include <QUrl>

#include <functional>

// Returns false when no program could be started for the address; a program that was
// started and then fails to open it is reported in a message box when it ends.
extern std::function<bool(const QUrl&)> OpenUrl;
