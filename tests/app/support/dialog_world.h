// Shared by the settings dialog's tests: the windows it works with, created in start-up
// order inside a private working folder, the dialog shown in the usual ways, and an
// answerer for the modal dialogs it opens.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "working_folder.h"

// Answers every modal dialog that appears while it lives: the message dialog is closed
// with its Close button and its message recorded together with the settings dialog's page
// at that moment; a folder browser is cancelled and its title recorded.
class ModalAnswerer : public QObject {
public:
    QStringList messages;
    QList<QWidget*> pages_at_message;
    QStringList browser_titles;

    ModalAnswerer() {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::answer);
        timer.start();
    }

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (ExceptDialog && modal == ExceptDialog) {
            messages << ExceptDialog->ExceptionStr->text();
            pages_at_message << (JobWindow ? JobWindow->PageControl->currentWidget() : nullptr);
            ExceptDialog->CloseExceptionBtn->click();
        } else if (auto* browser = qobject_cast<QFileDialog*>(modal)) {
            browser_titles << browser->windowTitle();
            browser->reject();
        }
    }

    QTimer timer;
};

// The main window, the settings dialog and the message dialog, made in start-up order
// with the working folder set to a fresh temporary folder holding `settings` as
// default.gks (no file when `settings` is null).
class DialogWorld {
public:
    explicit DialogWorld(const QByteArray* settings = nullptr) {
        folder.enter();
        if (settings) {
            QFile file(settings_path());
            file.open(QIODevice::WriteOnly);
            file.write(*settings);
        }
        ReplacerForm = new TReplacerForm;
        JobWindow = new TJobWindow;
        ExceptDialog = new TExceptDialog;
    }

    ~DialogWorld() {
        delete ExceptDialog;
        delete JobWindow;
        delete ReplacerForm;
        ExceptDialog = nullptr;
        JobWindow = nullptr;
        ReplacerForm = nullptr;
    }

    // The settings dialog, shown in global mode.
    TJobWindow& shown() {
        JobWindow->show();
        return *JobWindow;
    }

    // The settings dialog shown in global mode with the smallest valid input: ordinary
    // text "a", entire file, replace with "r".
    TJobWindow& shown_with_valid_input() {
        TJobWindow& w = shown();
        w.String_A->setText("a");
        w.ReplacedText->setText("r");
        return w;
    }

    // The settings dialog shown for the one selected file `path`, whose entry is `entry`.
    TJobWindow& shown_for(const std::string& path, const options& entry) {
        JobWindow->FileSettings[path] = entry;
        ReplacerForm->SelectedFiles = {path};
        return shown();
    }

    QString settings_path() const { return folder.filePath("default.gks"); }

    QByteArray settings_bytes() const {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    WorkingFolder folder;
};

// The default settings text with `key`'s value replaced by `value`.
inline QByteArray settings_with(QByteArray text, const QByteArray& key, const QByteArray& value) {
    const qsizetype start = text.indexOf("\n" + key + " = ") + 1;
    const qsizetype end = text.indexOf("\r\n", start);
    return text.replace(start, end - start, key + " = " + value);
}

// The default settings text, written by the program itself into a scratch folder.
inline QByteArray default_settings_text() {
    QTemporaryDir scratch;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(scratch.path());
    Configuration().save();
    QFile file(scratch.filePath("default.gks"));
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    QDir::setCurrent(previous);
    return text;
}
