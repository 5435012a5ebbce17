// Where the file and folder choosers open: in the folder last chosen in any of them during
// this run, else in the home folder (never in the working folder, which holds the settings).
#pragma once

#include <QString>
#include <QStringList>

QString ChooserFolder();
// Remembers the folder of the first chosen file.
void RememberChosenFiles(const QStringList& files);
// Remembers a chosen folder; an empty text (a cancelled chooser) changes nothing.
void RememberChosenFolder(const QString& folder);
