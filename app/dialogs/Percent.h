// The progress dialog: shows how far a long step of the viewer has come and lets the user
// break it off with the right mouse button.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QMouseEvent;
class QTimer;

class TPercentForm : public QDialog {
    Q_OBJECT
public:
    explicit TPercentForm(QWidget* parent = nullptr);

    // Written by the caller on the user-interface thread while the dialog is shown.
    int StepsTotal = 0;
    int StepsDone = 0;
    bool BreakRequested = false;

    QLineEdit* Edit1 = nullptr;              // the path of the file being processed
    QLineEdit* PercentNumberText = nullptr;  // "<n> % Completed"
    QLabel* NoticeMsg = nullptr;

    // "StepsDone x 100 / StepsTotal % Completed", integer division; a total of 0 reads 0.
    static QString PercentText(int steps_done, int steps_total);

    // Brings the percentage text up to date now (the ticker does it a few times a second).
    void Tick();

    void FormMouseDown(QMouseEvent* event);
    void FormMouseUp(QMouseEvent* event);
    void NoticeMsgMouseDown(QMouseEvent* event);
    void NoticeMsgMouseUp(QMouseEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void BreakOnRightButton(QMouseEvent* event);

    QTimer* ticker_ = nullptr;
};
