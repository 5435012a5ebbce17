// A fresh temporary folder used as the working folder, where the program keeps its
// settings file, so that no test reads or writes the folder it was started in.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class WorkingFolder {
public:
    WorkingFolder() = default;
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder() { leave(); }

    // Makes the folder the working folder; false when it could not be made or entered.
    bool enter() {
        if (previous_.isEmpty()) previous_ = QDir::currentPath();
        return folder_.isValid() && QDir::setCurrent(folder_.path());
    }

    // Goes back to the folder that was the working folder before enter().
    void leave() {
        if (!previous_.isEmpty()) QDir::setCurrent(previous_);
        previous_.clear();
    }

    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    QString previous_;
};
