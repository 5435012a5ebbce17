#include "Err_box.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "Config_template.h"
#include "Forms.h"
#include "Rp.h"

#include <algorithm>

namespace {
constexpr int message_width = 232 - 48 - 8;
constexpr int message_height = 56;
}  // namespace

TExceptDialog::TExceptDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("An Exception Occurred"));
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
    ExceptionStr->setGeometry(48, 28, message_width, message_height);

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
    // A message longer than the usual space (one naming its field, a file path) makes the
    // dialog taller instead of being cut off.
    const int extra = std::max(0, ExceptionStr->heightForWidth(message_width) - message_height);
    setFixedSize(232, 141 + extra);
    ExceptionStr->setGeometry(48, 28, message_width, message_height + extra);
    CloseExceptionBtn->move(80, 92 + extra);
    exec();
}

void TExceptDialog::CloseExceptionBtnClick() { accept(); }

void TExceptDialog::showEvent(QShowEvent* event) {
    if (ReplacerForm) ReplacerForm->PlaceAtOffset(this, 200, 200);
    QDialog::showEvent(event);
}

QString ConfigurationErrorText(const Configuration& settings) {
    QString text = QStringLiteral("configuration file error.\n") + QString::fromStdString(settings.file_path());
    // A file refused before it was read (not a regular file, or too large) has no line.
    if (settings.broken_line() > 0) text += QStringLiteral(", line %1").arg(settings.broken_line());
    return text;
}
