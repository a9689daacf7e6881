/*
 * Presents a TMeasureSet to Qt's views, with model row r as data r + 1 and column c as channel c +
 * 1. Nothing is cached: each request reads the record. Built on a session, the model listens to
 * its changes: BeforeChange opens the Qt notification that fits and AfterChange closes it, with
 * begun_ remembering which, so the two must enclose the change as a pair. Typed values go out
 * through editor_. FixedRowsHeader paints the record's header rows, which headerData delivers as
 * one text with line breaks.
 */
#include "DataTableModel.h"

#include "data/MeasureSet.h"
#include "editor/ChangeMarksView.h"
#include "toolkit/Platform.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace trevalon {

// Bytes below 0x80 are taken over directly, so plain numbers skip the Shift-JIS conversion; one
// higher byte sends the whole text through it. An empty text counts as ASCII.
QString CellDisplay(std::string_view sjis)
{
    const bool ascii = std::all_of(sjis.begin(), sjis.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? QString::fromLatin1(sjis.data(), static_cast<qsizetype>(sjis.size())) : FromSjis(sjis);
}

DataTableModel::DataTableModel(const TMeasureSet& data, QObject* parent) : QAbstractTableModel(parent), data_(data) {}

DataTableModel::DataTableModel(TEditSession& session, QObject* parent)
    : QAbstractTableModel(parent), data_(session.Data()), session_(&session)
{
    // The session holds a pointer to this model from here on; the destructor takes it back, so the
    // session must outlive the model.
    session.AddListener(this);
}

DataTableModel::~DataTableModel()
{
    if (session_) session_->RemoveListener(this);
}

void DataTableModel::BeforeChange(const TChange& change)
{
    emit aboutToChange(change);
    const TRowChange& rows = change.rows;
    begun_ = Begun::None;
    // Qt announces removed rows as one unbroken range. Rows removed by a list of numbers may lie
    // scattered, so the model is reset instead, as for a newly loaded record.
    if (change.cause == TChange::Cause::Loaded || rows.numbers) {
        beginResetModel();
        begun_ = Begun::Reset;
    } else if (rows.kind == TRowChange::Kind::Removed) {
        // Qt counts rows from 0 and includes the last one: removing data 5 to 7 (first 5, count 3)
        // gives rows 4 to 6.
        beginRemoveRows({}, rows.first - 1, rows.first + rows.count - 2);
        begun_ = Begun::Remove;
    } else if (rows.kind == TRowChange::Kind::Inserted) {
        beginInsertRows({}, rows.first - 1, rows.first + rows.count - 2);
        begun_ = Begun::Insert;
    }
}

void DataTableModel::AfterChange(const TChange& change)
{
    // Takes begun_ and clears it in one step, so each opened notification is closed once, and by
    // the end call that matches it.
    switch (std::exchange(begun_, Begun::None)) {
    case Begun::Reset: endResetModel(); break;
    case Begun::Remove: endRemoveRows(); break;
    case Begun::Insert: endInsertRows(); break;
    case Begun::None: break;
    }
    // Comes after the switch because a reset must not begin while the notification opened in
    // BeforeChange is still open.
    if (change.failed) {
        // The change was made in part or not at all: the views read the
        // record anew.
        beginResetModel();
        endResetModel();
    } else if (change.cause != TChange::Cause::Loaded && change.rows.kind == TRowChange::Kind::None &&
               change.last >= change.first && change.channel >= 1) {
        // Reached by plain value changes; moved rows and resets have already told the views. An
        // empty range (last below first) or channel 0 sends no signal.
        ValuesChanged(change.channel, change.first, change.last);
    }
    emit changed(change);
}

int DataTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children; a row count for a valid parent would make the table look like a
    // tree.
    return parent.isValid() ? 0 : data_.DataCount();
}

int DataTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data_.ChannelCount();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const
{
    if (index.row() >= data_.DataCount() || index.column() >= data_.ChannelCount()) return {};
    // Roles other than text, such as colours and tooltips, are answered from the marks; without
    // marks an empty QVariant leaves the view its defaults.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return marks_ ? MarkData(*marks_, index, role) : QVariant();
    return CellDisplay(data_.ValueText(index.column() + 1, index.row() + 1));
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role != Qt::DisplayRole)
        return marks_ ? MarkHeaderData(*marks_, section, data_.DataCount(), role) : QVariant();
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    QString lines;
    // The header rows of one channel are joined by line breaks, which
    // FixedRowsHeader::paintSection splits again, one line per painted row.
    for (int row = 0; row < TMeasureSet::kHeaderRows; ++row) {
        if (row > 0) lines += '\n';
        lines += CellDisplay(data_.Cell(section + 1, row));
    }
    return lines;
}

Qt::ItemFlags DataTableModel::flags(const QModelIndex& index) const
{
    // Every cell is offered for editing; setData decides whether a value is accepted.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool DataTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !editor_) return false;
    // editor_ does the writing and can refuse. On false no signal goes out and the view learns
    // that the edit failed.
    if (!editor_(index.column() + 1, index.row() + 1, value.toString())) return false;
    emit dataChanged(index, index, {Qt::DisplayRole});
    return true;
}

void DataTableModel::ValuesChanged(int channel, int first, int last)
{
    emit dataChanged(index(first - 1, channel - 1), index(last - 1, channel - 1), {Qt::DisplayRole});
}

namespace {
const QColor kFixedColour(217, 255, 236);
const QColor kFixedLine(160, 160, 160);
}  // namespace

void PaintFixedCells(QPainter& painter, const QRect& rect, int rows)
{
    painter.fillRect(rect, kFixedColour);
    painter.setPen(kFixedLine);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    for (int r = 1; r <= rows; ++r) {
        // The line lies on the last pixel of each row: with rows 20 high it would be 19, 39 and so
        // on below the top.
        const int y = rect.top() + r * FixedRowsHeader::kRowHeight - 1;
        painter.drawLine(rect.left(), y, rect.right(), y);
    }
}

FixedRowsHeader::FixedRowsHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFixedHeight(TMeasureSet::kHeaderRows * kRowHeight);
}

void FixedRowsHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    PaintFixedCells(*painter, rect, TMeasureSet::kHeaderRows);
    painter->setPen(palette().color(QPalette::WindowText));
    const QStringList lines = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString().split('\n');
    // Stops at whichever ends first, the lines or the header rows, so extra lines are not painted
    // below the header. Each text box is 2 pixels in from both sides and 1 pixel short, clear of
    // the grid line.
    for (int r = 0; r < lines.size() && r < TMeasureSet::kHeaderRows; ++r) {
        const QRect cell(rect.left() + 2, rect.top() + r * kRowHeight, rect.width() - 4, kRowHeight - 1);
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, lines[r]);
    }
    painter->restore();
}

}  // namespace trevalon
