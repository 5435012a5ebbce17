// Reports a long building or marking step in the progress dialog. The dialog appears only
// once the step has run for about half a second, so quick steps never flash it; from then
// on the step lets pending messages through a few times a second, which is how the
// percentage moves and a right click on the dialog reaches BreakRequested.
#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QString>

class TPercentForm;

class Step_progress {
public:
    // How long a step runs before the dialog appears (tests shorten it).
    static int ShowAfterMs;

    // `place` is where the dialog's top-left corner goes; `path` fills its file field.
    Step_progress(TPercentForm* form, QPoint place, const QString& path);
    ~Step_progress();
    Step_progress(const Step_progress&) = delete;
    Step_progress& operator=(const Step_progress&) = delete;

    // Starts a phase: a new caption, its number of steps, none done.
    void StartPhase(const QString& caption, int steps_total);
    // Counts `steps` more as done; false once the user has asked to break off.
    bool Advance(int steps);
    // Hides the dialog if it was shown.
    void Close();

private:
    TPercentForm* form_;
    QPoint place_;
    QElapsedTimer since_start_;
    QElapsedTimer since_pump_;
    bool shown_ = false;
};
