#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Err_box.h"
#include "Forms.h"
#include "Job_window.h"
#include "Rp.h"
#include "Settings_folder.h"

namespace {

// A message box at the main window's top-left corner plus (dx, dy), waiting for the user.
void Report(QMessageBox::Icon icon, const QString& text, int dx, int dy) {
    QMessageBox box(icon, QStringLiteral("Gravelkin"), text, QMessageBox::Ok);
    if (ReplacerForm) ReplacerForm->PlaceAtOffset(&box, dx, dy);
    box.exec();
}

// %s is the name the program was started by: replacer, or gravelkin-gui through its launcher.
const char* const HelpText =
    "Usage: %s [OPTION]... [PATH]...\n"
    "The File Modifier's window: list files (or every file below a folder), say what to\n"
    "find in them and what to do where it is found, search, look at the found places,\n"
    "then write the modified files.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Files:\n"
    "  The default settings live in default.gks in the folder the program starts in.\n"
    "  The desktop menu entry and the command gravelkin-gui start the window in\n"
    "  $XDG_CONFIG_HOME/gravelkin (~/.config/gravelkin), moving a default.gks left in\n"
    "  ~/.local/share/gravelkin by an earlier version there once.\n"
    "  The command-line program gravelkin runs the same jobs without a window.\n";

// --help and --version answer on standard output without opening a window, so that they
// work without a display (the manual page is made from them). Returns true when answered.
bool AnswerInformationRequest(int argc, char** argv) {
    const char* name = argc > 0 && argv[0][0] != '\0' ? argv[0] : "replacer";
    if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--help") == 0 || std::strcmp(argv[k], "-h") == 0) {
            std::printf(HelpText, name);
            return true;
        }
        if (std::strcmp(argv[k], "--version") == 0 || std::strcmp(argv[k], "-V") == 0) {
            std::printf("%s (Gravelkin) %s\n", name, GRAVELKIN_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerInformationRequest(argc, argv)) return 0;
    MoveEarlierSettingsFile();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gravelkin"));
    int code = 0;
    try {
        if (!CreateForms()) {
            Report(QMessageBox::Critical, ConfigurationErrorText(JobWindow->Configuration), 100, 100);
        } else {
            ReplacerForm->show();
            ReplacerForm->OpenArgumentsLater(argc, argv);
            code = app.exec();
        }
    } catch (const std::exception& error) {
        Report(QMessageBox::Critical, QString::fromLocal8Bit(error.what()), 100, 100);
        code = 1;
    }
    DestroyForms();
    return code;
}
