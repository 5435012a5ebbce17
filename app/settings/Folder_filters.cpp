/*
 * Turns the filter step's choices into walk options and keeps them between runs. Globs are split
 * on whitespace, encoded with the file-name encoding and given to the walk, with exclude globs
 * marked by a leading "!". FolderFiltersError checks each glob with walk_glob_error, and
 * WalkOptionsFor copies the switches and leaves out the active output folder. Load and Save keep
 * the six fields under the FolderFilters group of the user's QSettings, using the struct's member
 * defaults for keys not yet stored.
 */
#include "Folder_filters.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include "Dir_get.h"
#include "Forms.h"
#include "Job_window.h"

namespace {

// Load and save open the store under the same names, so both see the same keys.
QSettings UserSettings() { return QSettings(QStringLiteral("Gravelkin"), QStringLiteral("replacer")); }

QStringList Globs(const QString& text) {
    // Any run of whitespace separates, and SkipEmptyParts drops the empty pieces left by leading
    // or trailing blanks, so "  *.c   *.h " gives two globs.
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Include globs first, then exclude globs, as the walk takes them.
std::vector<walk_glob> WalkGlobs(const FolderFilters& filters) {
    std::vector<walk_glob> globs;
    for (const QString& glob : Globs(filters.IncludeGlobs)) globs.push_back(QFile::encodeName(glob).toStdString());
    for (const QString& glob : Globs(filters.ExcludeGlobs))
        globs.push_back("!" + QFile::encodeName(glob.startsWith(u'!') ? glob.mid(1) : glob).toStdString());
    return globs;
}

}  // namespace

FolderFilters FolderFilters::EveryFile() {
    FolderFilters every;
    every.SkipIgnored = false;
    every.SkipBinary = false;
    every.SkipHidden = false;
    return every;
}

FolderFilters LoadFolderFilters() {
    QSettings settings = UserSettings();
    settings.beginGroup(QStringLiteral("FolderFilters"));
    const FolderFilters defaults;
    FolderFilters filters;
    filters.IncludeGlobs = settings.value(QStringLiteral("Include"), defaults.IncludeGlobs).toString();
    filters.ExcludeGlobs = settings.value(QStringLiteral("Exclude"), defaults.ExcludeGlobs).toString();
    filters.SkipIgnored = settings.value(QStringLiteral("SkipIgnored"), defaults.SkipIgnored).toBool();
    filters.SkipBinary = settings.value(QStringLiteral("SkipBinary"), defaults.SkipBinary).toBool();
    filters.SkipHidden = settings.value(QStringLiteral("SkipHidden"), defaults.SkipHidden).toBool();
    filters.FollowLinks = settings.value(QStringLiteral("FollowLinks"), defaults.FollowLinks).toBool();
    return filters;
}

void SaveFolderFilters(const FolderFilters& filters) {
    QSettings settings = UserSettings();
    settings.beginGroup(QStringLiteral("FolderFilters"));
    settings.setValue(QStringLiteral("Include"), filters.IncludeGlobs);
    settings.setValue(QStringLiteral("Exclude"), filters.ExcludeGlobs);
    settings.setValue(QStringLiteral("SkipIgnored"), filters.SkipIgnored);
    settings.setValue(QStringLiteral("SkipBinary"), filters.SkipBinary);
    settings.setValue(QStringLiteral("SkipHidden"), filters.SkipHidden);
    settings.setValue(QStringLiteral("FollowLinks"), filters.FollowLinks);
}

std::string ActiveOutputFolder() {
    if (!JobWindow) return DefaultOutputFolder();
    const SaveFolder& folder = JobWindow->ChosenFolder;
    if (folder.choice == save_folder_choice::overwrite) return std::string();
    // Every choice other than overwrite and customize falls back to the default folder.
    if (folder.choice != save_folder_choice::customize) return DefaultOutputFolder();
    // "." stands for no folder chosen yet; only a full path names a place.
    return folder.path.starts_with('/') ? folder.path : std::string();
}

QString FolderFiltersError(const FolderFilters& filters) {
    for (const walk_glob& glob : WalkGlobs(filters)) {
        const std::string why = walk_glob_error(glob);
        if (why.empty()) continue;
        const std::string& text = glob.text;
        // The "!" added to exclude globs is stripped, so the message shows "a[" rather than "!a[".
        const QString shown = QFile::decodeName(QByteArray::fromStdString(text.starts_with('!') ? text.substr(1) : text));
        return QStringLiteral("The glob %1 is not valid: %2.").arg(shown, QString::fromStdString(why));
    }
    return QString();
}

walk_options WalkOptionsFor(const FolderFilters& filters) {
    walk_options options;
    options.globs = WalkGlobs(filters);
    options.skip_ignored = filters.SkipIgnored;
    options.skip_binary = filters.SkipBinary;
    options.skip_hidden = filters.SkipHidden;
    options.follow_links_out = filters.FollowLinks;
    // For Overwrite or an unset custom folder, this adds an empty string to excluded_folders.
    options.excluded_folders.push_back(ActiveOutputFolder());
    return options;
}
