#include <QApplication>

#include "Forms.h"
#include "Rp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!CreateForms()) return 0;
    ReplacerForm->show();
    const int code = app.exec();
    DestroyForms();
    return code;
}
