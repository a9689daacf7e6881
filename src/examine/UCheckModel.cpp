/*
 * Holds one row per channel for the check's listing: its name and unit, its state, the findings
 * and whether it is ticked for repair. Rows are made by Reset, set waiting by SetWaiting, and
 * filled by Take or put back by StopWaiting. Findings are present only in the Checked state, so
 * the methods test the state before they touch them. The Qt overrides read the rows, and setData
 * changes nothing but the tick. Row r is channel r + 1 throughout.
 */
#include "UCheckModel.h"

#include "UCheckTexts.h"
#include "data/MeasureSet.h"
#include "toolkit/Platform.h"

#include <QBrush>
#include <QColor>
#include <cmath>
#include <cstdio>

namespace trevalon {

using check_text::T;

namespace {

// A row that needs attention: a warm background, its findings in dark red.
const QColor kAttentionBackground(255, 226, 196);
const QColor kFindingText(176, 0, 0);

// NaN, a figure that could not be told, shows as a fixed text. From 1e9 on the exponent form is
// used, which also keeps huge values within buf: 1234.5 gives "1234.5000", 2.5e9 gives
// "2.5000e+09".
QString Figure(double v)
{
    if (std::isnan(v)) return T(check_text::kNone);
    char buf[64];
    std::snprintf(buf, sizeof buf, std::fabs(v) < 1e9 ? "%.4f" : "%.4e", v);
    return QString::fromLatin1(buf);
}

}  // namespace

QString Grouped(long long n)
{
    const bool negative = n < 0;
    // The sign is taken off in unsigned arithmetic, since negating the lowest long long would
    // overflow.
    QString digits = QString::number(negative ? -static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n));
    // Works from the right, so a comma put in does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. Three digits or fewer get none.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return negative ? "-" + digits : digits;
}

TCheckModel::TCheckModel(QObject* parent) : QAbstractTableModel(parent) {}

// Drops all findings and ticks, so pointers got from Findings or ChosenFindings may not be used
// after it. Names and units are copied here only; a later change to them shows after the next
// Reset.
void TCheckModel::Reset(const TMeasureSet& data)
{
    beginResetModel();
    rows_.clear();
    rows_.resize(static_cast<size_t>(data.ChannelCount()));
    for (int c = 1; c <= data.ChannelCount(); ++c) {
        Row& row = rows_[static_cast<size_t>(c - 1)];
        row.channel = c;
        row.name = FromSjis(data.Header(c).nameText);
        row.unit = FromSjis(data.Header(c).unitText);
    }
    endResetModel();
}

// Null for a channel outside 1..Size(), which the callers test for instead of checking the range
// themselves.
TCheckModel::Row* TCheckModel::RowOf(int channel)
{
    return channel >= 1 && channel <= Size() ? &rows_[static_cast<size_t>(channel - 1)] : nullptr;
}

const TCheckModel::Row* TCheckModel::RowOf(int channel) const
{
    return channel >= 1 && channel <= Size() ? &rows_[static_cast<size_t>(channel - 1)] : nullptr;
}

TCheckModel::State TCheckModel::StateOf(int channel) const
{
    const Row* row = RowOf(channel);
    return row ? row->state : State::NotChecked;
}

// The pointer stays the model's: SetWaiting, Take or Reset may release what it points to.
const TChannelCheck* TCheckModel::Findings(int channel) const
{
    const Row* row = RowOf(channel);
    return row && row->state == State::Checked ? row->check.get() : nullptr;
}

// The whole row is announced, as its state decides the texts, the tick box and the colours
// together.
void TCheckModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

void TCheckModel::SetWaiting(const std::vector<int>& channels)
{
    for (int c : channels) {
        if (Row* row = RowOf(c)) {
            row->state = State::Waiting;
            row->check.reset();
            // The tick goes with the findings it was made for; Take decides it anew.
            row->chosen = false;
            RowChanged(c - 1);
        }
    }
}

// For the end of a check, whole or not: rows already checked keep their findings, the others go
// back to unchecked.
void TCheckModel::StopWaiting()
{
    for (Row& row : rows_) {
        if (row.state != State::Waiting) continue;
        row.state = State::NotChecked;
        RowChanged(row.channel - 1);
    }
}

// In rising channel order, whatever the order in which they were set waiting.
std::vector<int> TCheckModel::Waiting() const
{
    std::vector<int> out;
    for (const Row& row : rows_)
        if (row.state == State::Waiting) out.push_back(row.channel);
    return out;
}

void TCheckModel::Take(std::shared_ptr<const TChannelCheck> check)
{
    Row* row = RowOf(check->channel);
    if (!row) return;
    // Must come before the move, which leaves check null. Spikes or fills tick the channel for
    // repair; identical runs alone do not.
    row->chosen = !check->spikes.empty() || !check->fills.empty();
    row->check = std::move(check);
    row->state = State::Checked;
    RowChanged(row->channel - 1);
}

int TCheckModel::CheckedCount() const
{
    int n = 0;
    for (const Row& row : rows_) n += row.state == State::Checked;
    return n;
}

int TCheckModel::AttentionCount() const
{
    int n = 0;
    // The state is tested first because row.check is null in rows that are not checked.
    for (const Row& row : rows_) n += row.state == State::Checked && row.check->NeedsAttention();
    return n;
}

bool TCheckModel::Chosen(int channel) const
{
    const Row* row = RowOf(channel);
    return row && row->state == State::Checked && row->chosen;
}

void TCheckModel::SetChosen(int channel, bool on)
{
    Row* row = RowOf(channel);
    // An unchanged tick sends no signal, so ChooseAll repaints only the rows it alters.
    if (!row || row->state != State::Checked || row->chosen == on) return;
    row->chosen = on;
    RowChanged(channel - 1);
}

// Ticks every checked channel, also those Take left unticked for want of spikes and fills.
// Unchecked and waiting rows are passed over by SetChosen.
void TCheckModel::ChooseAll(bool on)
{
    for (const Row& row : rows_) SetChosen(row.channel, on);
}

std::vector<const TChannelCheck*> TCheckModel::ChosenFindings() const
{
    std::vector<const TChannelCheck*> out;
    for (const Row& row : rows_)
        if (row.state == State::Checked && row.chosen) out.push_back(row.check.get());
    return out;
}

// A valid parent is a cell, and cells have no children: Qt expects 0 here from a table.
int TCheckModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Size(); }
int TCheckModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// Tells which cells of a row get the dark red text. The three gap columns go by the one count, so
// they turn red together; the count of numbers does so when there are none.
bool TCheckModel::Finding(const TChannelCheck& check, int column)
{
    switch (column) {
    case Mark: return check.NeedsAttention();
    case Numbers: return check.stats.numbers == 0;
    case Spikes: return !check.spikes.empty();
    case Identical: return check.identicalRows > 0;
    case Gaps:
    case Longest:
    case NonNumbers: return check.gaps > 0;
    default: return false;
    }
}

QString TCheckModel::Text(const Row& row, int column) const
{
    switch (column) {
    case Channel: return QString::number(row.channel);
    case Name: return row.name;
    case Unit: return row.unit;
    default: break;
    }
    // Channel, name and unit show in every state. The other columns need row.check, which is not
    // there until the channel is checked, and stay blank.
    if (row.state != State::Checked) return {};
    const TChannelCheck& c = *row.check;
    switch (column) {
    case Mark: return c.NeedsAttention() ? T(check_text::kAttention) : QString();
    case Numbers: return Grouped(c.stats.numbers);
    case Minimum: return Figure(c.stats.minimum);
    case Maximum: return Figure(c.stats.maximum);
    case Mean: return Figure(c.stats.mean);
    case Deviation: return Figure(c.stats.deviation);
    case Spikes: return Grouped(static_cast<long long>(c.spikes.size()));
    case Identical: return Grouped(c.identicalRows);
    case Gaps: return Grouped(c.gaps);
    case Longest: return Grouped(c.longestGap);
    case NonNumbers: return Grouped(c.stats.nonNumbers);
    default: return {};
    }
}

QVariant TCheckModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Size()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    const bool attention = row.state == State::Checked && row.check->NeedsAttention();
    switch (role) {
    case Qt::DisplayRole: return Text(row, column);
    case Qt::TextAlignmentRole:
        return column == Name || column == Unit || column == Mark ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                   : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        // No value here means no box is drawn at all, so only checked channels can be ticked.
        if (column != Channel || row.state != State::Checked) return {};
        return row.chosen ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return attention ? QVariant(QBrush(kAttentionBackground)) : QVariant();
    case Qt::ForegroundRole:
        // The background marks the whole row, the text colour only the cells that have something
        // to show for it.
        return attention && Finding(*row.check, column) ? QVariant(QBrush(kFindingText)) : QVariant();
    case Qt::ToolTipRole:
        if (column == Spikes) return T(check_text::kSpikesTip);
        if (column == Identical) return T(check_text::kIdenticalTip);
        if (column == Gaps || column == Longest || column == NonNumbers) return T(check_text::kGapsTip);
        return {};
    default: return {};
    }
}

QVariant TCheckModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {
        check_text::kColumnChannel,   check_text::kColumnMark,      check_text::kColumnName,
        check_text::kColumnUnit,      check_text::kColumnNumbers,   check_text::kColumnMinimum,
        check_text::kColumnMaximum,   check_text::kColumnMean,      check_text::kColumnDeviation,
        check_text::kColumnSpikes,    check_text::kColumnIdentical, check_text::kColumnGaps,
        check_text::kColumnLongest,   check_text::kColumnNonNumbers};
    // The titles go by column number and must stand in the order of the columns.
    return section >= 0 && section < ColumnCount ? T(titles[section]) : QVariant();
}

Qt::ItemFlags TCheckModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Goes with the box that data() shows: the same column and the same state.
    if (index.column() == Channel && StateOf(index.row() + 1) == State::Checked) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TCheckModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Channel) return false;
    const int channel = index.row() + 1;
    if (StateOf(channel) != State::Checked) return false;
    // SetChosen sends the change signal. True is returned even when the tick already stood so.
    SetChosen(channel, value.toInt() == Qt::Checked);
    return true;
}

}  // namespace trevalon
