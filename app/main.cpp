#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"

namespace {

// A message box at the main window's top-left corner plus (dx, dy), waiting for the user.
void Report(QMessageBox::Icon icon, const QString& text, int dx, int dy) {
    QMessageBox box(icon, QStringLiteral("Gravelkin"), text, QMessageBox::Ok);
    if (ReplacerForm) ReplacerForm->PlaceAtOffset(&box, dx, dy);
    box.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gravelkin"));
    int code = 0;
    try {
        if (!CreateForms()) {
            Report(QMessageBox::Critical, ConfigurationErrorText(JobWindow->Configuration), 100, 100);
        } else {
            ReplacerForm->show();
            code = app.exec();
        }
    } catch (const std::exception& error) {
        Report(QMessageBox::Critical, QString::fromLocal8Bit(error.what()), 100, 100);
        code = 1;
    }
    DestroyForms();
    return code;
}
