#include "Status_view.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

#include "File_list_model.h"

TStatusView::TStatusView(QWidget* parent) : QTableView(parent) {
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setCornerButtonEnabled(false);
    // Tab moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row has the same height, so the view never measures rows one by one; this is
    // what keeps lists of a hundred thousand files quick.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TStatusView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    emit MousePressed(event->button(), event->globalPosition().toPoint());
}

void TStatusView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FillWithFileName();
}

void TStatusView::updateGeometries() {
    QTableView::updateGeometries();
    FillWithFileName();
}

void TStatusView::ResetColumns() {
    constexpr int sn_width = 30;
    // Every status a row can show; the widest sets the column.
    static const char* const statuses[] = {"Ready", "Open", "OK", "FAIL", "Done", "Restored",
                                           "changed since finish"};
    const QFontMetrics metrics = fontMetrics();
    int widest = metrics.horizontalAdvance(QStringLiteral("Status"));
    for (const char* status : statuses) widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(status)));
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    horizontalHeader()->resizeSection(TFileListModel::ColumnSn, sn_width);
    horizontalHeader()->resizeSection(TFileListModel::ColumnStatus, widest + padding);
    FillWithFileName();
}

void TStatusView::FillWithFileName() {
    constexpr int narrowest_file_name = 450;
    const int others =
        columnWidth(TFileListModel::ColumnSn) + columnWidth(TFileListModel::ColumnStatus);
    setColumnWidth(TFileListModel::ColumnFileName,
                   std::max(narrowest_file_name, viewport()->width() - others));
}
