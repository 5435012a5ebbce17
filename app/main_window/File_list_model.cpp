/*
 * Holds the rows in a vector and a path-to-row map that must agree: Append adds to both,
 * RemoveRows erases from the vector and rebuilds the map, and Clear empties both. Sn is fixed when
 * a row is appended and is not renumbered after removals, so LargestSn is the highest number
 * appended since the last Clear, even if that row is gone. The status setters change rows in place
 * and report only the status column as changed.
 */
#include "File_list_model.h"

#include <QFile>

TFileListModel::TFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty value instead of reading outside Rows; the list is flat, so
    // rowCount() with no parent is the whole count.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& row = Rows[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColumnSn: return QString::number(row.Sn);
        // Paths are kept as raw bytes; decodeName turns them into text with the local file-name
        // encoding.
        case ColumnFileName: return QFile::decodeName(row.Path.c_str());
        case ColumnStatus: return row.Status;
        }
    } else if (role == Qt::ToolTipRole) {
        // The path column is narrower than many paths; its tooltip shows the whole one.
        if (index.column() == ColumnFileName) return QFile::decodeName(row.Path.c_str());
        if (index.column() == ColumnStatus && !row.Tooltip.isEmpty()) return row.Tooltip;
    }
    return {};
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ColumnSn: return QStringLiteral("SN");
    case ColumnFileName: return QStringLiteral("File Name");
    case ColumnStatus: return QStringLiteral("Status");
    }
    return {};
}

void TFileListModel::Clear() {
    beginResetModel();
    Rows.clear();
    RowOfPath.clear();
    Largest = 0;
    endResetModel();
}

void TFileListModel::Append(const std::vector<std::string>& paths, size_t from, size_t to) {
    if (from >= to) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(to - from) - 1);
    const QString ready = QStringLiteral("Ready");
    for (size_t i = from; i < to; ++i) {
        // The number comes from the position in paths, not the row count: appending paths[3, 5)
        // gives rows numbered 4 and 5 wherever they land.
        const int sn = static_cast<int>(i) + 1;
        // A path listed twice points the map at its newest row, and the older row stays in the
        // list.
        RowOfPath[paths[i]] = static_cast<int>(Rows.size());
        Rows.push_back({sn, paths[i], ready, {}});
        if (sn > Largest) Largest = sn;
    }
    endInsertRows();
}

void TFileListModel::RemoveRows(const std::vector<int>& rows) {
    if (rows.empty()) return;
    // Remove runs of adjacent rows from the bottom up, so earlier row numbers stay valid.
    size_t end = rows.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
        const int first = rows[begin];
        const int last = rows[end - 1];
        beginRemoveRows({}, first, last);
        Rows.erase(Rows.begin() + first, Rows.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
    // Removing rows shifts every later index, so the map is rebuilt whole instead of patched.
    RebuildIndex();
}

int TFileListModel::FindRow(const std::string& path) const {
    const auto found = RowOfPath.find(path);
    return found == RowOfPath.end() ? -1 : found->second;
}

void TFileListModel::SetStatus(int row, const QString& status, const QString& tooltip) {
    // row must be a valid index; a -1 from FindRow has to be checked by the caller first.
    Rows[row].Status = status;
    Rows[row].Tooltip = tooltip;
    const QModelIndex cell = index(row, ColumnStatus);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void TFileListModel::SetAllStatuses(const QString& status) {
    // With no rows there is no range to report, so nothing is emitted.
    if (Rows.empty()) return;
    for (Row& row : Rows) {
        row.Status = status;
        row.Tooltip.clear();
    }
    emit dataChanged(index(0, ColumnStatus), index(rowCount() - 1, ColumnStatus),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

void TFileListModel::RebuildIndex() {
    RowOfPath.clear();
    for (size_t i = 0; i < Rows.size(); ++i) RowOfPath[Rows[i].Path] = static_cast<int>(i);
}
