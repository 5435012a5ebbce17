#include "Open_url.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

namespace {

// Says that the program started for `url` could not open it.
void report_not_opened(const QUrl& url, int status) {
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Gravelkin"),
                    QStringLiteral("%1 could not be opened: the desktop's opener ended with status %2.")
                        .arg(what)
                        .arg(status),
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace

// The desktop's opener runs apart from the window; when it ends with a failure (no
// program for the address, a folder that is gone) the user is told then.
std::function<bool(const QUrl&)> OpenUrl = [](const QUrl& url) {
    auto* opener = new QProcess(QCoreApplication::instance());
    QObject::connect(opener, &QProcess::finished, opener, [opener, url](int code, QProcess::ExitStatus how) {
        opener->deleteLater();
        if (how != QProcess::NormalExit || code != 0) report_not_opened(url, how == QProcess::NormalExit ? code : -1);
    });
    opener->start(QStringLiteral("xdg-open"), {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    if (opener->waitForStarted()) return true;
    delete opener;
    return false;
};
