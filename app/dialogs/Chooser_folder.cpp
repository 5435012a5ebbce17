/*
 * Keeps the last chosen folder in one file-local string, changed only by non-empty input;
 * ChooserFolder returns the home folder while that string is still empty.
 */
#include "Chooser_folder.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString last_folder;  // only ever touched on the user-interface thread
}

QString ChooserFolder() { return last_folder.isEmpty() ? QDir::homePath() : last_folder; }

void RememberChosenFiles(const QStringList& files) {
    if (!files.isEmpty()) last_folder = QFileInfo(files.front()).absolutePath();
}

void RememberChosenFolder(const QString& folder) {
    if (!folder.isEmpty()) last_folder = folder;
}
