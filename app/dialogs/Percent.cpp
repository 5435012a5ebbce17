/*
 * Runs the progress dialog. The caller writes StepsDone and StepsTotal, and a 30 ms timer redraws
 * the percentage text only when it changes; the timer starts on show and stops on hide. A right
 * mouse press or release on the dialog, either field or the notice label sets BreakRequested,
 * which the caller polls. Each showing clears that flag. Escape is swallowed, so only the code
 * that showed the dialog closes it.
 */
#include "Percent.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

namespace {
constexpr int tick_interval_ms = 30;  // fast enough to look live, cheap while a step runs
}

TPercentForm::TPercentForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle("Proceeding");
    setFixedSize(192, 80);

    Edit1 = new QLineEdit(this);
    Edit1->setReadOnly(true);
    Edit1->setGeometry(35, 8, 121, 21);

    PercentNumberText = new QLineEdit(this);
    PercentNumberText->setReadOnly(true);
    PercentNumberText->setGeometry(35, 33, 121, 21);

    NoticeMsg = new QLabel("right click to break...", this);
    QFont notice_font("Tahoma");
    notice_font.setPixelSize(13);
    NoticeMsg->setFont(notice_font);
    NoticeMsg->move(34, 59);
    NoticeMsg->adjustSize();
    NoticeMsg->installEventFilter(this);

    // Clicks on the two fields count as clicks on the dialog's background.
    Edit1->installEventFilter(this);
    PercentNumberText->installEventFilter(this);

    ticker_ = new QTimer(this);
    ticker_->setInterval(tick_interval_ms);
    connect(ticker_, &QTimer::timeout, this, &TPercentForm::Tick);
}

QString TPercentForm::PercentText(int steps_done, int steps_total) {
    // The product is taken in 64 bits so that large step counts cannot overflow int; 1 of 3 gives
    // 100 / 3 = 33, read as "33 % Completed".
    const qint64 percent =
        steps_total > 0 ? qint64(steps_done) * 100 / steps_total : 0;
    return QString::number(percent) + " % Completed";
}

void TPercentForm::Tick() {
    const QString text = PercentText(StepsDone, StepsTotal);
    // Setting the text only when it differs spares a repaint every tick while no step has
    // finished.
    if (PercentNumberText->text() != text) PercentNumberText->setText(text);
}

void TPercentForm::FormShow() {
    // Each showing starts with no break pending and the notice text reset, so a break from an
    // earlier step cannot stop the next one.
    BreakRequested = false;
    NoticeMsg->setText("right click to break...");
    Tick();
    ticker_->start();
}

void TPercentForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TPercentForm::hideEvent(QHideEvent* event) {
    // Stopping here keeps a hidden dialog from ticking; FormShow starts the timer again on the
    // next show.
    ticker_->stop();
    QDialog::hideEvent(event);
}

void TPercentForm::BreakOnRightButton(QMouseEvent* event) {
    // Either the press or the release is enough, and only this method sets the flag; other buttons
    // leave it as it is.
    if (event->button() == Qt::RightButton) BreakRequested = true;
}

void TPercentForm::FormMouseDown(QMouseEvent* event) { BreakOnRightButton(event); }
void TPercentForm::FormMouseUp(QMouseEvent* event) { BreakOnRightButton(event); }
void TPercentForm::NoticeMsgMouseDown(QMouseEvent* event) { BreakOnRightButton(event); }
void TPercentForm::NoticeMsgMouseUp(QMouseEvent* event) { BreakOnRightButton(event); }

void TPercentForm::mousePressEvent(QMouseEvent* event) { FormMouseDown(event); }
void TPercentForm::mouseReleaseEvent(QMouseEvent* event) { FormMouseUp(event); }

bool TPercentForm::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release) return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Label clicks go through the label handlers, field clicks through the dialog's own, and both
    // end in BreakOnRightButton.
    if (watched == NoticeMsg) {
        press ? NoticeMsgMouseDown(mouse) : NoticeMsgMouseUp(mouse);
    } else {
        press ? FormMouseDown(mouse) : FormMouseUp(mouse);
    }
    // The fields keep their own context menu away: a right click only breaks.
    return mouse->button() == Qt::RightButton;
}

void TPercentForm::keyPressEvent(QKeyEvent* event) {
    // The dialog is closed by the step that showed it, never by Escape.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
