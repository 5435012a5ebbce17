// Closes the next modal dialog a test makes the program show, so that no test waits for
// a person, and tells the test what the dialog said.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

struct SeenModal {
    bool shown = false;
    QString title;
    QString text;  // a message box's text
    QPoint pos;
    bool cancelled = false;  // set by the test when no dialog is expected any more
};

// Watches for the next modal dialog; calls `inspect` on it (if given), records what it
// showed and rejects it. Gives up after five seconds, or once the test sets `cancelled`.
inline std::shared_ptr<SeenModal> CloseNextModal(std::function<void(QDialog*)> inspect = {}) {
    auto seen = std::make_shared<SeenModal>();
    auto* poll = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (seen->cancelled) dialog = nullptr;
        else if (!dialog && clock->elapsed() < 5000) return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) return;
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->pos = dialog->pos();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) seen->text = box->text();
        if (inspect) inspect(dialog);
        dialog->reject();
    });
    poll->start(5);
    return seen;
}
