#include "Err_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <cstring>

#include "Config_template.h"
#include "Forms.h"
#include "Rp.h"

#include <algorithm>

namespace {
constexpr int message_left = 48;
constexpr int message_height = 56;
constexpr int close_width = 75;

// Wide enough for the title in a bold title-bar font beside the window manager's icon and
// buttons, and never narrower than the dialog always was.
int dialog_width(const QString& title) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    constexpr int title_bar_room = 120;
    return std::max(232, QFontMetrics(bold).horizontalAdvance(title) + title_bar_room);
}
}  // namespace

TExceptDialog::TExceptDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("An Exception Occurred"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::CustomizeWindowHint);
    width_ = dialog_width(windowTitle());
    setFixedSize(width_, 141);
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
    ExceptionStr->setGeometry(message_left, 28, MessageWidth(), message_height);

    CloseExceptionBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseExceptionBtn->setGeometry((width_ - close_width) / 2, 92, close_width, 25);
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
    const int extra = std::max(0, ExceptionStr->heightForWidth(MessageWidth()) - message_height);
    setFixedSize(width_, 141 + extra);
    ExceptionStr->setGeometry(message_left, 28, MessageWidth(), message_height + extra);
    CloseExceptionBtn->move((width_ - close_width) / 2, 92 + extra);
    exec();
}

void TExceptDialog::CloseExceptionBtnClick() { accept(); }

int TExceptDialog::MessageWidth() const { return width_ - message_left - 8; }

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

QString ConfigurationNoteText(const Configuration& settings) {
    const QString path = QString::fromStdString(settings.file_path());
    QStringList lines;
    if (settings.unreadable_error() != 0)
        lines << QStringLiteral("The settings file %1 could not be read (%2): the default settings are used, "
                                "and the file is left as it is.")
                     .arg(path, QString::fromLocal8Bit(std::strerror(settings.unreadable_error())));
    for (const Configuration::unknown_value& unknown : settings.unknown_values())
        lines << QStringLiteral("Unknown value in %1, line %2: %3 = %4 (the default is kept)")
                     .arg(path)
                     .arg(unknown.line)
                     .arg(QString::fromStdString(unknown.key), QString::fromStdString(unknown.value));
    return lines.join('\n');
}
