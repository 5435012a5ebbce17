/*
 * Drives a TPercentForm from inside a long step. Both timers start at construction. Advance counts
 * steps, shows the dialog once ShowAfterMs has passed, and from then on pumps events at most every
 * 15 ms. Close or the destructor hides it. With a null form each call does nothing, and Advance
 * returns true.
 */
#include "Step_progress.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "Percent.h"

namespace {
constexpr int pump_interval_ms = 15;
}

int Step_progress::ShowAfterMs = 500;

Step_progress::Step_progress(TPercentForm* form, QPoint place, const QString& path)
    : form_(form), place_(place) {
    since_start_.start();
    since_pump_.start();
    if (!form_) return;
    form_->Edit1->setText(path);
    // Cleared here as well, because Advance reads the flag before the dialog is ever shown, and a
    // break left over from an earlier step would stop this one at once.
    form_->BreakRequested = false;
}

Step_progress::~Step_progress() { Close(); }

void Step_progress::StartPhase(const QString& caption, int steps_total) {
    if (!form_) return;
    form_->setWindowTitle(caption);
    form_->StepsTotal = steps_total;
    form_->StepsDone = 0;
    if (shown_) form_->Tick();
}

bool Step_progress::Advance(int steps) {
    if (!form_) return true;
    form_->StepsDone += steps;
    bool just_shown = false;
    if (!shown_ && since_start_.elapsed() >= ShowAfterMs) {
        shown_ = just_shown = true;
        form_->move(place_);
        // Modal to the application while shown, so the messages let through below reach
        // only this dialog and not the windows whose state the step is building.
        form_->setWindowModality(Qt::ApplicationModal);
        form_->show();
    }
    // The first pump comes at the moment of showing, so the dialog paints at once instead of 15 ms
    // later.
    if (just_shown || (shown_ && since_pump_.elapsed() >= pump_interval_ms)) {
        since_pump_.restart();
        QCoreApplication::processEvents();
    }
    return !form_->BreakRequested;
}

void Step_progress::Close() {
    if (form_ && shown_) form_->hide();
    shown_ = false;
}
