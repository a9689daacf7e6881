/*
 * Shows the session's history as a table and lets the user move through it. Row 0 is the starting
 * state and row i the state after i entries, so a row number is also a history position. A click
 * goes through Choose to the session's GoTo, and a typed reason goes from the delegate's editor
 * through setData and reasonTyped to SetReason. HistoryChanged brings the table, the notice of
 * dropped entries and the scroll position up to date. The model keeps no copy of the entries and
 * reads them from the session on demand.
 */
#include "HistoryWindow.h"

#include "editor/Reasons.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/ShownText.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace trevalon {

// Every text of the history window.
namespace {
namespace text {
const char* const kCaption = "変更履歴";
const char* const kHowTo = "項目をクリックすると，その変更をした直後の状態に戻ります．理由はダブルクリックか F2 で書けます．";
const char* const kClose = "閉じる";
const char* const kCurrent = "▶";
const char* const kStart = "（読み込んだ状態）";
const char* const kStartDropped = "（古い変更 %1 件）";
const char* const kDropped = "古い変更 %1 件は，履歴の上限 %2 MB を超えたため消えました．";
const char* const kValues = "%1 個";
const char* const kRows = "%1 行";
const char* const kChanges = "%1 件";
const char* const kRange = "%1 ～ %2";
const QStringList kHeadings = {"", "種類", "チャンネル", "データ", "数", "時刻", "理由"};
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// The listing as a model over the session's history: rows are made when
// the view shows them.
class HistoryModel : public QAbstractTableModel {
public:
    HistoryModel(const TEditSession& session, QObject* parent) : QAbstractTableModel(parent), session_(session) {}

    // A reason typed: row, text; the window sets it.
    std::function<void(int, const QString&)> reasonTyped;

    // The same number of rows is told as changed data, not a reset: a
    // reason set from the editor being closed must not pull the view from
    // under it.
    void Reload()
    {
        if (rowCount() == rows_) {
            // All cells are announced, since undo or redo moves the mark and the highlight to
            // other rows while the row count stays the same.
            if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
            return;
        }
        beginResetModel();
        rows_ = rowCount();
        endResetModel();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == THistoryWindow::kReasonColumn && index.row() > 0) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Row 0 is refused here through flags(), so the callback gets rows from 1 up, each with an
        // entry behind it.
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !reasonTyped) return false;
        reasonTyped(index.row(), value.toString());
        return true;
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // One row more than the entries, for the starting state: 3 entries give rows 0 to 3. A
        // valid parent gets 0 because table cells have no children.
        return parent.isValid() ? 0 : session_.HistorySize() + 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(text::kHeadings.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return text::kHeadings.value(section);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.row() == session_.Position()) return QColor(255, 255, 190);
        // The editor starts from the reason as stored, not from the VisibleText form used for
        // display, so that the display form is not written back as the reason.
        if (role == Qt::EditRole && index.column() == THistoryWindow::kReasonColumn && index.row() > 0)
            return QString::fromStdString(session_.EntryReason(index.row() - 1));
        if (role != Qt::DisplayRole) return {};
        return Text(index.row(), index.column());
    }
    QString Text(int row, int column) const
    {
        if (column == 0) return row == session_.Position() ? T(text::kCurrent) : QString();
        if (row == 0) {
            if (column != 1) return {};
            // Once old entries are dropped, row 0 stands for the state after them, and its label
            // gives their number instead of calling it the loaded state.
            const int dropped = session_.DroppedEntries();
            return dropped ? T(text::kStartDropped).arg(dropped) : T(text::kStart);
        }
        if (column == THistoryWindow::kReasonColumn)
            return VisibleText(QString::fromStdString(session_.EntryReason(row - 1)));
        // Rows are one ahead of entries: row 1 shows Entry(0). Row 0 has returned by now, so the
        // index cannot be negative.
        const THistoryInfo info = session_.Entry(row - 1);
        const bool group = info.kind == EditKind::Group;
        switch (column) {
        case 1: return QString::fromStdString(group ? HistoryTitle(info) : KindName(info.kind));
        case 2: return info.channel ? QString::number(info.channel) : QString();
        // A single position is shown once, as "5"; a span from 223 to 232 becomes "223 ～ 232".
        case 3: return info.first == info.last ? QString::number(info.first) : T(text::kRange).arg(info.first).arg(info.last);
        // The unit depends on the kind: a count of 3 reads "3 件" for a group, "3 行" where rows are
        // moved and "3 個" otherwise.
        case 4: return T(group ? text::kChanges : MovesRows(info.kind) ? text::kRows : text::kValues).arg(info.count);
        // Only column 5 gets here, as the reason column returned above. The time is shown in local
        // time without its date.
        default: return QDateTime::fromMSecsSinceEpoch(info.time).toString("HH:mm:ss");
        }
    }

private:
    const TEditSession& session_;
    // The row count last announced to the view. rowCount() follows the session live, so Reload
    // needs this to tell whether the count has changed.
    int rows_ = 0;
};

namespace {

// The reason's editor holds no more than a reason can.
class ReasonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // QLineEdit counts its limit in UTF-16 units, so a character outside the basic plane uses
        // up two.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(static_cast<int>(kMaxReasonChars));
        return editor;
    }
};

}  // namespace

THistoryWindow::THistoryWindow(TEditSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), session_(session)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    setFixedSize(740, 336);
    Label1 = PlaceLabel(this, 12, 10, T(text::kHowTo));
    model_ = new HistoryModel(session_, this);
    Listing = Place<QTableView>(this, 12, 32, 716, 228);
    Listing->setModel(model_);
    Listing->setItemDelegateForColumn(kReasonColumn, new ReasonDelegate(Listing));
    model_->reasonTyped = [this](int row, const QString& reason) {
        // Turns the table row back into an entry index: a reason typed in row 4 belongs to entry
        // 3.
        Guard(this, [&] { session_.SetReason(row - 1, reason.toStdString()); });
    };
    Listing->verticalHeader()->hide();
    Listing->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listing->verticalHeader()->setDefaultSectionSize(20);
    Listing->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Listing->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listing->setSelectionMode(QAbstractItemView::SingleSelection);
    Listing->setTabKeyNavigation(false);
    Listing->setWordWrap(false);
    Listing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One width for each heading, in the same order. They add up to 714 of the table's 716 pixels,
    // and with the horizontal scroll bar off a wider column would push the reasons out of sight.
    const int widths[] = {22, 142, 76, 110, 66, 78, 220};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c) Listing->setColumnWidth(c, widths[c]);
    Label2 = PlaceLabel(this, 12, 268, "");
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    Button1 = Place<QPushButton>(this, 653, 298, 75, 25, T(text::kClose));
    // A click on a reason is the first of a double-click that edits it.
    connect(Listing, &QTableView::clicked, this, [this](const QModelIndex& at) {
        if (at.column() != kReasonColumn) Guard(this, [&] { Choose(at.row()); });
    });
    // Activation, such as Enter on a row, chooses from whichever column is current. When it
    // follows a click that already moved the record, Choose finds the row current and does
    // nothing.
    connect(Listing, &QTableView::activated, this, [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    subscription_ = session_.Subscribe(this);
    // Fills the table and the notice at once, without waiting for a first change. It uses model_,
    // Listing and Label2, so it has to come after they are made.
    HistoryChanged();
}

THistoryWindow::~THistoryWindow() = default;

void THistoryWindow::Choose(int row)
{
    // A row equal to HistorySize() is valid, being the state after the last entry. The current row
    // returns early, which spares a needless move and redraw.
    if (row < 0 || row > session_.HistorySize() || row == session_.Position()) return;
    session_.GoTo(row);
    // Reached only when GoTo returns normally; if it throws, the graph is not redrawn.
    if (refresh) refresh();
}

QStringList THistoryWindow::RowTexts(int row) const
{
    QStringList texts;
    // Stops before the time column, whose text depends on the clock and time zone.
    for (int c = 0; c < 5; ++c) texts << model_->Text(row, c);
    return texts;
}

// The check also keeps a negative row from reaching Text, which would ask the session for an entry
// below 0.
QString THistoryWindow::ReasonText(int row) const { return row > 0 ? model_->Text(row, kReasonColumn) : QString(); }

void THistoryWindow::HistoryChanged()
{
    // Reload goes first, so that the view has been told of a new row before it is asked to scroll
    // there.
    model_->Reload();
    const int dropped = session_.DroppedEntries();
    // The shift turns bytes into whole megabytes, rounding down: 67108864 >> 20 is 64. With
    // nothing dropped, the notice is blanked.
    Label2->SetText(dropped ? T(text::kDropped).arg(dropped).arg(session_.HistoryBound() >> 20) : QString());
    Listing->scrollTo(model_->index(session_.Position(), 0));
}

}  // namespace trevalon
