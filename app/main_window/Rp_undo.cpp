// Undo Last Finish: the files the last Overwrite of this window replaced get their old
// bytes back, unless they have changed since. The journal that makes it possible is
// started before every Overwrite finishing and kept by the engine as it writes.
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "Rp.h"

namespace {

const QString status_restored = QStringLiteral("Restored");
const QString status_changed = QStringLiteral("changed since finish");
const QString status_fail = QStringLiteral("FAIL");

}  // namespace

void TReplacerForm::UndoFinishBtnClick() {
    if (IsBusy()) return;
    Session.Undo();
}

void TReplacerForm::UndoEnded() {
    int restored = 0, changed = 0, failed = 0;
    for (const TJobSession::UndoneFile& undone : Session.UndoneFiles()) {
        const restore_outcome& file = undone.outcome;
        if (file.restored) {
            ++restored;
            SetRowStatus(undone.row, status_restored, "old bytes put back in " + QFile::decodeName(file.path.c_str()));
        } else if (file.code == restore_failure::changed_since_finish) {
            ++changed;
            SetRowStatus(undone.row, status_changed, QStringLiteral("left as it is"));
        } else {
            ++failed;
            SetRowStatus(undone.row, status_fail, QString::fromStdString(file.reason));
        }
    }
    QString text = QStringLiteral("%1 restored, %2 changed since finish, %3 failed.")
                       .arg(restored)
                       .arg(changed)
                       .arg(failed);
    // A job that could not be undone at all (its journal in use or gone) says so, rather
    // than passing for one with nothing to restore.
    for (const std::string& error : Session.UndoErrors())
        text += QStringLiteral(" Not undone: %1.").arg(QString::fromStdString(error));
    PanelStatus->setText(text);
    UndoFinishBtn->hide();
}
