// The rows of the main window's file list: sequence number, path and status of each
// listed file. Built for lists of many thousands of rows: rows are appended in batches
// and found by path through an index.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnSn, ColumnFileName, ColumnStatus, ColumnCount };

    explicit TFileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Clear();
    // Appends paths[from, to) as "Ready" rows numbered from + 1, from + 2, ...
    void Append(const std::vector<std::string>& paths, size_t from, size_t to);
    // Removes the given rows (ascending, no repeats); the others keep number and status.
    void RemoveRows(const std::vector<int>& rows);

    int FindRow(const std::string& path) const;  // -1 when absent
    const std::string& Path(int row) const { return Rows[row].Path; }
    int Sn(int row) const { return Rows[row].Sn; }
    const QString& Status(int row) const { return Rows[row].Status; }
    void SetStatus(int row, const QString& status, const QString& tooltip);
    void SetAllStatuses(const QString& status);
    int LargestSn() const { return Largest; }

private:
    struct Row {
        int Sn;
        std::string Path;  // exactly as gathered, in the file system's own bytes
        QString Status;
        QString Tooltip;   // why the row has its status, when there is more to say
    };

    void RebuildIndex();

    std::vector<Row> Rows;
    std::unordered_map<std::string, int> RowOfPath;
    int Largest = 0;
};
