#pragma once
// The data table as a Qt model reading the data set directly: one row per
// data, one column per channel; the four header lines are the column
// header, the data number the row header. No cell is copied.

#include <QAbstractTableModel>
#include <functional>

namespace trevalon {

class TMeasureSet;

class DataTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Decides on a typed value for (channel, data): true when it was stored.
    using Editor = std::function<bool(int channel, int data, const QString& text)>;

    DataTableModel(const TMeasureSet& data, QObject* parent);
    void SetEditor(Editor editor) { editor_ = std::move(editor); }

    // Around changes of the whole record (a load).
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    const TMeasureSet& data_;
    Editor editor_;
};

// Display text of Shift-JIS cell bytes (plain ASCII without a converter).
QString CellDisplay(std::string_view sjis);

}  // namespace trevalon
