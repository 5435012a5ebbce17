// The message dialog: one short message and a Close button. Used by the settings dialog
// for its input checks and by the wizard plug-in for its messages.
#pragma once

#include <QDialog>
#include <string>

#include "Err_box_port.h"

class Configuration;
class QLabel;
class QPushButton;

class TExceptDialog : public QDialog, public ExceptDialogPort {
    Q_OBJECT
public:
    explicit TExceptDialog(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* ExceptionStr = nullptr;  // the message shown
    QPushButton* CloseExceptionBtn = nullptr;

    // Writes the message into ExceptionStr and shows the dialog modally.
    void ShowMessage(const std::string& message) override;
    void ShowText(const QString& message);

    void CloseExceptionBtnClick();

protected:
    // Whoever shows the dialog, it appears at the main window's top-left corner plus
    // (200, 200).
    void showEvent(QShowEvent* event) override;

private:
    int MessageWidth() const;
    int width_ = 0;  // fits the title
};

// The start-up message for a broken settings file: "configuration file error." followed by
// the file's path and the number of the line that broke it.
QString ConfigurationErrorText(const Configuration& settings);

// What start-up says about a settings file it could read only in part: a file it could
// not read at all (left alone, the defaults used), or values it did not understand (each
// key with its line; the default kept). Empty when there is nothing to say.
QString ConfigurationNoteText(const Configuration& settings);
