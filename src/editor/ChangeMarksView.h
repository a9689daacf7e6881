#pragma once
// How the data table shows the change marks: a changed value on a pale
// background of its own with a small dark corner (seen without telling
// colours apart too) and its tooltip; data deleted as a line above the
// next row's number (below the last row's, for data deleted at the end)
// and its tooltip.

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QVariant>

namespace trevalon {

class TChangeMarks;

// The model's roles beside Qt's: a value changed (bool); above or below a
// row number, data deleted there (their count).
inline constexpr int kChangedRole = Qt::UserRole + 1;
inline constexpr int kDeletedAboveRole = Qt::UserRole + 2;
inline constexpr int kDeletedBelowRole = Qt::UserRole + 3;

QColor ChangedBackground();
QColor ChangedCorner();
QColor DeletionLine();

// What the table model answers from the marks for a data cell (background,
// tooltip, kChangedRole) and for a row number (tooltip, the deletion roles)
// of a table of dataCount rows.
QVariant MarkData(const TChangeMarks& marks, const QModelIndex& index, int role);
QVariant MarkHeaderData(const TChangeMarks& marks, int section, int dataCount, int role);

// Draws a cell as usual, then the corner of a changed value.
class TChangedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The row numbers, with the lines where data were deleted.
class TRowNumbersHeader : public QHeaderView {
public:
    // Clicked and highlighted as a table's own row header.
    explicit TRowNumbersHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

}  // namespace trevalon
