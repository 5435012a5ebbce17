#include "Open_url.h"

#include <QDesktopServices>

std::function<bool(const QUrl&)> OpenUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};
