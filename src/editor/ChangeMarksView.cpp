/*
 * Turns the answers of TChangeMarks into what a Qt table shows. MarkData and MarkHeaderData
 * convert Qt's zero-based indexes to one-based channel and data numbers and return colours, counts
 * or tooltip texts by role. The delegate and the header ask the model for these roles while
 * painting and draw over Qt's own drawing; under a model that leaves the roles unanswered they add
 * nothing.
 */
#include "editor/ChangeMarksView.h"

#include "editor/ChangeMarks.h"

#include <QPainter>
#include <QPolygon>

namespace trevalon {

namespace {
constexpr int kCorner = 7;  // the corner mark's sides, in pixels
constexpr int kLine = 2;    // the deletion line's thickness
}  // namespace

QColor ChangedBackground() { return QColor(255, 222, 173); }
QColor ChangedCorner() { return QColor(204, 102, 0); }
QColor DeletionLine() { return QColor(192, 0, 0); }

QVariant MarkData(const TChangeMarks& marks, const QModelIndex& index, int role)
{
    // Other roles leave before Changed, which may have to compare the row's texts.
    if (role != Qt::BackgroundRole && role != kChangedRole && role != Qt::ToolTipRole) return {};
    const int c = index.column() + 1, k = index.row() + 1;
    const bool changed = marks.Changed(c, k);
    switch (role) {
    case kChangedRole: return changed;
    case Qt::BackgroundRole: return changed ? QVariant(ChangedBackground()) : QVariant();
    default: return changed ? QVariant(QString::fromStdString(OriginWords(marks.Origin(c, k), marks.Encoding()))) : QVariant();
    }
}

QVariant MarkHeaderData(const TChangeMarks& marks, int section, int dataCount, int role)
{
    if (role != Qt::ToolTipRole && role != kDeletedAboveRole && role != kDeletedBelowRole) return {};
    const int k = section + 1;
    const TDeletedRun above = marks.DeletedBefore(k);
    // Data deleted after the last are marked below it.
    const TDeletedRun below = k == dataCount ? marks.DeletedBefore(k + 1) : TDeletedRun{};
    switch (role) {
    case kDeletedAboveRole: return above.count;
    case kDeletedBelowRole: return below.count;
    default: {
        QStringList words;
        for (const TDeletedRun& run : {above, below})
            if (run.count) words << QString::fromStdString(DeletionWords(run));
        return words.isEmpty() ? QVariant() : QVariant(words.join('\n'));
    }
    }
}

void TChangedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(kChangedRole).toBool()) return;
    const QRect r = option.rect;
    // right() is the last pixel inside the cell, hence the + 1. In a cell 80 pixels wide from x =
    // 0 the corner spans 73 to 80 along the top and 7 pixels down the right edge.
    const QPolygon corner({QPoint(r.right() - kCorner + 1, r.top()), QPoint(r.right() + 1, r.top()),
                           QPoint(r.right() + 1, r.top() + kCorner)});
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(ChangedCorner());
    painter->drawPolygon(corner);
    painter->restore();
}

void TRowNumbersHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The style sheet's drawing leaves the painter clipped.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const int above = model()->headerData(logicalIndex, Qt::Vertical, kDeletedAboveRole).toInt();
    const int below = model()->headerData(logicalIndex, Qt::Vertical, kDeletedBelowRole).toInt();
    if (above > 0) painter->fillRect(rect.left(), rect.top(), rect.width(), kLine, DeletionLine());
    // bottom() lies inside the row as well: for 20 pixels from y = 0 it is 19, so the line fills
    // 18 and 19.
    if (below > 0) painter->fillRect(rect.left(), rect.bottom() + 1 - kLine, rect.width(), kLine, DeletionLine());
}

}  // namespace trevalon
