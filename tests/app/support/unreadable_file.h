// Makes a file unreadable to the test while it lives: mode 0200. Root reads any file, so
// when the tests run as root the calling thread's file-system user becomes another one
// (which drops the power to override file modes) and the file and its folder are handed
// to that user, so that the mode is obeyed as it would be for anybody else.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class UnreadableFile {
public:
    explicit UnreadableFile(const QString& path)
        : file_(QFile::encodeName(path)), folder_(QFile::encodeName(QFileInfo(path).absolutePath())) {
        ::chmod(file_.constData(), 0200);
        if (!as_root_) return;
        if (::chown(file_.constData(), other_user, other_user) != 0 ||
            ::chown(folder_.constData(), other_user, other_user) != 0)
            return;
        ::setfsuid(other_user);
    }
    ~UnreadableFile() {
        if (as_root_) {
            ::setfsuid(0);
            if (::chown(folder_.constData(), 0, 0) != 0) return;
        }
        ::chmod(file_.constData(), 0600);
    }
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    static constexpr uid_t other_user = 64997;  // owns nothing else on the machine
    const bool as_root_ = ::geteuid() == 0;
    QByteArray file_;
    QByteArray folder_;
};
