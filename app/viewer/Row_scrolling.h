// What the viewer's two row views (the file view and the Changes view) share: the
// fixed-pitch font and scroll bars they are set up with, and the keys that scroll them:
// arrows by a row or a column, Page Up and Page Down by a screen, Home and End to either end.
#pragma once

#include <QAbstractScrollArea>
#include <QFontDatabase>
#include <QScrollBar>

// A fixed-pitch font of 13 pixels, a vertical scroll bar always shown, and a repaint of
// the rows on screen whenever either scroll bar moves.
inline void PrepareRowView(QAbstractScrollArea& view) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    view.setFont(font);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setFocusPolicy(Qt::StrongFocus);
    view.viewport()->setAutoFillBackground(true);
    view.viewport()->setBackgroundRole(QPalette::Base);
    for (QScrollBar* bar : {view.verticalScrollBar(), view.horizontalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, view.viewport(), qOverload<>(&QWidget::update));
}

// Scrolls `view` for `key`; false when the key is not one of these.
inline bool ScrollByKey(QAbstractScrollArea& view, int key) {
    QScrollBar* bar = view.verticalScrollBar();
    QScrollBar* across = view.horizontalScrollBar();
    switch (key) {
    case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_Right: across->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
    case Qt::Key_Left: across->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
    case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
    case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
    default: return false;
    }
}
