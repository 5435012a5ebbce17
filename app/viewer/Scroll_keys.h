// The keys that scroll the viewer's views: arrows by a row or a column, Page Up and Page
// Down by a screen, Home and End to either end.
#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>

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
