/*
 * Builds a fixed-size white dialog with an icon, a bold centred message label and a Close button
 * at fixed pixel positions. ShowMessage and ShowText set the message and run the dialog modally
 * through exec, returning when Close accepts it. On showing, it is handed to ReplacerForm's
 * PlaceAtOffset when ReplacerForm is set.
 */
#include "Err_box.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "Forms.h"
#include "Rp.h"

TExceptDialog::TExceptDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("An Exception Occured"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(232, 141);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 31, 32, 32);
    Image1->setPixmap(QIcon(QStringLiteral(":/art/message.svg")).pixmap(32, 32));

    ExceptionStr = new QLabel(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    font.setBold(true);
    ExceptionStr->setFont(font);
    ExceptionStr->setAlignment(Qt::AlignCenter);
    // Longer messages wrap inside the dialog instead of running off its edge.
    ExceptionStr->setWordWrap(true);
    // The label runs from x 48 to 8 pixels short of the right edge: 232 - 48 - 8 = 176 wide.
    ExceptionStr->setGeometry(48, 28, 232 - 48 - 8, 56);

    CloseExceptionBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseExceptionBtn->setGeometry(80, 92, 75, 25);
    CloseExceptionBtn->setDefault(true);
    connect(CloseExceptionBtn, &QPushButton::clicked, this, [this] { CloseExceptionBtnClick(); });
}

void TExceptDialog::ShowMessage(const std::string& message) {
    ShowText(QString::fromStdString(message));
}

void TExceptDialog::ShowText(const QString& message) {
    ExceptionStr->setText(message);
    exec();
}

void TExceptDialog::CloseExceptionBtnClick() { accept(); }

void TExceptDialog::showEvent(QShowEvent* event) {
    if (ReplacerForm) ReplacerForm->PlaceAtOffset(this, 200, 200);
    QDialog::showEvent(event);
}
