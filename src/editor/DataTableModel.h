#pragma once
// The data table as a Qt model reading the data set directly: one row per
// data, one column per channel; the four header lines are the column
// header, the data number the row header. No cell is copied. Made over an
// edit session, the model hears of the record's changes itself and tells
// its views (a load as a reset, deleted rows as removed, rows put back as
// inserted, new texts as changed data, a change that failed as a reset).

#include "editor/EditSession.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <functional>

namespace trevalon {

class TChangeMarks;
class TMeasureSet;

class DataTableModel : public QAbstractTableModel, private IEditListener {
    Q_OBJECT
public:
    // Decides on a typed value for (channel, data): true when it was stored.
    using Editor = std::function<bool(int channel, int data, const QString& text)>;

    // The data set as it is, told of nothing.
    DataTableModel(const TMeasureSet& data, QObject* parent);
    // The session's record, following its changes.
    DataTableModel(TEditSession& session, QObject* parent);
    ~DataTableModel() override;
    void SetEditor(Editor editor) { editor_ = std::move(editor); }
    // Changed values and deletions shown from these marks (ChangeMarksView.h).
    void SetMarks(const TChangeMarks* marks) { marks_ = marks; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // Around each change of the record: before the views are told (their
    // current cell still where it was), and after they have been.
    void aboutToChange(const trevalon::TChange& change);
    void changed(const trevalon::TChange& change);

private:
    void BeforeChange(const TChange& change) override;
    void AfterChange(const TChange& change) override;
    // Data first..last of the channel have new texts.
    void ValuesChanged(int channel, int first, int last);

    const TMeasureSet& data_;
    TEditSession* session_ = nullptr;
    const TChangeMarks* marks_ = nullptr;
    Editor editor_;
    // What the views were told at BeforeChange, to end at AfterChange.
    enum class Begun { None, Reset, Remove, Insert };
    Begun begun_ = Begun::None;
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
