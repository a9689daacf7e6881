#pragma once
// The data table as a Qt model reading the data set directly: one row per
// data, one column per channel; the four header lines are the column
// header, the data number the row header. No cell is copied.

#include <QAbstractTableModel>
#include <QHeaderView>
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
    // Around the removal of data first..last: the view drops those rows
    // and the later ones move up.
    void BeginRemoveData(int first, int last) { beginRemoveRows({}, first - 1, last - 1); }
    void EndRemoveData() { endRemoveRows(); }
    // Around data first..last put back (an undo of a deletion).
    void BeginInsertData(int first, int last) { beginInsertRows({}, first - 1, last - 1); }
    void EndInsertData() { endInsertRows(); }
    // Data first..last of the channel have new texts.
    void ValuesChanged(int channel, int first, int last);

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

// The column header drawn as the grid's four fixed rows: one line of the
// header per 18-pixel row, grid lines between them.
class FixedRowsHeader : public QHeaderView {
public:
    static constexpr int kRowHeight = 18;
    explicit FixedRowsHeader(QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Paints the fixed cells' colour and grid lines over rect, split into rows.
void PaintFixedCells(QPainter& painter, const QRect& rect, int rows);

// Display text of Shift-JIS cell bytes (plain ASCII without a converter).
QString CellDisplay(std::string_view sjis);

}  // namespace trevalon
