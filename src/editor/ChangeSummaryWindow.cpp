/*
 * Shows the figures of TChangeMarks::Summaries as a table with totals below it, where table row r
 * stands for channel r + 1. Reload rebuilds the whole table and FitColumns then sizes it. Showing
 * the window reloads directly, while notices from the edit session go through ReloadSoon, where
 * pending_ folds several into one reload from the event loop. Choose leads the other way, from a
 * row to its channel's first change, which it hands to moveTo.
 */
#include "editor/ChangeSummaryWindow.h"

#include "data/MeasureSet.h"
#include "editor/ChangeMarks.h"
#include "editor/DataTableModel.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Text.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace trevalon {

// Every text of the summary window.
namespace {
namespace text {
const char* const kCaption = "変更の概要";
const char* const kHowTo = "チャンネルをダブルクリックすると，その最初の変更へデータ表示が移ります．";
const char* const kClose = "閉じる";
const char* const kTotals = "変更した値 %1 個，削除した行 %2 行";
// The order is shared with kWidths and with the list RowOf returns, ten entries each; a column
// added or moved in one must be changed in all three.
const QStringList kHeadings = {"チャンネル", "名前", "変更した値", "削除した行", "最大の変化",
                               "そのデータ番号", "元の値", "新しい値", "元の平均", "新しい平均"};
}  // namespace text


// With no numbers to average the cell stays blank, so it can't be mistaken for a mean of 0.0000.
QString Mean(int64_t n, double mean) { return n ? QString::number(mean, 'f', 4) : QString(); }

// The columns' narrowest widths; each grows to its widest text, up to
// kWidest (longer texts are cut with "…", whole in their tooltips).
constexpr int kWidths[] = {66, 96, 70, 70, 74, 90, 68, 68, 74, 74};
constexpr int kWidest = 240;
constexpr int kMargin = 12, kMinimumWidth = 560, kHeight = 336;

}  // namespace

// The texts of channel c's row.
QStringList RowOf(const TMeasureSet& data, const TChannelSummary& s)
{
    // A largestData of 0 means no change had numbers on both sides, and all four cells about the
    // largest change stay blank. The number shown is the present data number, not largestLoaded.
    const bool largest = s.largestData > 0;
    return {QString::number(s.channel),
            CellDisplay(data.Header(s.channel).nameText, data.Encoding()),
            QString::number(s.changed),
            QString::number(s.deleted),
            largest ? QString::fromStdString(s.largestChange) : QString(),
            largest ? QString::number(s.largestData) : QString(),
            largest ? CellDisplay(s.largestBefore, data.Encoding()) : QString(),
            largest ? CellDisplay(s.largestAfter, data.Encoding()) : QString(),
            Mean(s.numbersBefore, s.meanBefore),
            Mean(s.numbersAfter, s.meanAfter)};
}

// The window keeps references to the session's data and to marks, so both must outlive it.
TChangeSummaryWindow::TChangeSummaryWindow(TEditSession& session, const TChangeMarks& marks, QWidget* owner)
    : QWidget(owner, Qt::Window), data_(session.Data()), marks_(marks)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    // As wide as its columns need when it first shows (Reload), narrower
    // with a scroll bar.
    setMinimumSize(kMinimumWidth, kHeight);
    resize(kMinimumWidth, kHeight);
    Label1 = PlaceLabel(this, kMargin, 10, T(text::kHowTo));
    model_ = new QStandardItemModel(this);
    Listing = Place<QTableView>(this, kMargin, 32, kMinimumWidth - 2 * kMargin, 228);
    Listing->setModel(model_);
    SetUpListing(Listing);
    Listing->horizontalHeader()->show();  // the columns' names
    Listing->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Label2 = PlaceLabel(this, kMargin, 268, "");
    Button1 = Place<QPushButton>(this, kMinimumWidth - kMargin - 75, 298, 75, 25, T(text::kClose));
    connect(Listing, &QTableView::doubleClicked, this,
            [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    // Brings in the keyboard as well: Enter on a row acts like the double-click.
    connect(Listing, &QTableView::activated, this, [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    // Closing by the button hides the window and keeps it for the next showing, when showEvent
    // reads the figures again.
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    // Subscribed last, when every widget and the model a notice could lead to exist.
    subscription_ = session.Subscribe(this);
}

TChangeSummaryWindow::~TChangeSummaryWindow() = default;

// Reads the model, not the marks, so the texts are those of the last Reload; before the first one
// there are no columns and the list is empty.
QStringList TChangeSummaryWindow::RowTexts(int c) const
{
    QStringList texts;
    for (int column = 0; column < model_->columnCount(); ++column) texts << model_->data(model_->index(c - 1, column)).toString();
    return texts;
}

void TChangeSummaryWindow::Reload()
{
    // Cleared first, so a timer still waiting from ReloadSoon finds nothing left to do.
    pending_ = false;
    const std::vector<TChannelSummary>& all = marks_.Summaries();
    model_->clear();
    // clear() drops the headings along with the rows, so they are set again each time.
    model_->setHorizontalHeaderLabels(text::kHeadings);
    int64_t changed = 0, deleted = 0;
    for (const TChannelSummary& s : all) {
        QList<QStandardItem*> row;
        int column = 0;
        for (const QString& t : RowOf(data_, s)) {
            auto* item = new QStandardItem(t);
            // The name in column 1 is set to the left, all other columns to the right.
            item->setTextAlignment(column++ == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(t);
            row << item;
        }
        model_->appendRow(row);
        changed += s.changed;
        // Changed values are summed over the channels, but each channel carries the same count of
        // deleted rows, so that is taken as it is. Two channels with 3 and 4 changes and 2 deleted
        // rows give 7 and 2.
        deleted = s.deleted;
    }
    FitColumns();
    Label2->SetText(T(text::kTotals).arg(changed).arg(deleted));
}

void TChangeSummaryWindow::FitColumns()
{
    // The cell's text margins and the grid line.
    const int pad = 2 * (Listing->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Listing) + 1) + 6;
    const QFontMetrics cells(Listing->font()), heads(Listing->horizontalHeader()->font());
    int total = 0;
    for (int c = 0; c < model_->columnCount(); ++c) {
        int w = std::max(kWidths[c], heads.horizontalAdvance(text::kHeadings[c]) + pad);
        // Reload appends full rows, so every item read here exists.
        for (int r = 0; r < model_->rowCount(); ++r)
            w = std::max(w, cells.horizontalAdvance(model_->item(r, c)->text()) + pad);
        w = std::min(w, kWidest);
        Listing->setColumnWidth(c, w);
        total += w;
    }
    // A window on screen keeps the width the user gave it; just a Reload made while it is hidden
    // goes on to resize it.
    if (isVisible()) return;
    // Not shown yet: as wide as the columns, within the screen.
    const int frame = 2 * Listing->frameWidth();
    // With columns of 800 in total, a scroll bar of 16 and a frame of 2, needed is 800 + 16 + 2 +
    // 24 = 842. A screen 800 wide leaves room for 776, and the table then scrolls sideways.
    const int needed = total + Listing->verticalScrollBar()->sizeHint().width() + frame + 2 * kMargin;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() - 2 * kMargin : needed;
    resize(std::max(kMinimumWidth, std::min(needed, room)), height());
}

void TChangeSummaryWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The offsets repeat the constructor's layout: at height 336 the table is 228 high, the totals
    // sit at 268 and the button at 298. Change both places together.
    Listing->setGeometry(kMargin, 32, width() - 2 * kMargin, height() - 108);
    Label2->move(kMargin, height() - 68);
    Button1->move(width() - kMargin - Button1->width(), height() - 38);
}

void TChangeSummaryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Reload();
}

// The summaries are asked for again and may be newer than the rows on screen, hence the range
// check. A channel without changes has firstData 0 and is passed over.
void TChangeSummaryWindow::Choose(int row)
{
    const std::vector<TChannelSummary>& all = marks_.Summaries();
    if (row < 0 || row >= static_cast<int>(all.size()) || !moveTo) return;
    const TChannelSummary& s = all[static_cast<size_t>(row)];
    if (s.firstData > 0) moveTo(s.channel, s.firstData);
}

void TChangeSummaryWindow::ReloadSoon()
{
    // Many changes in one handler (a restore, a recipe) read the figures once.
    if (!isVisible() || pending_) return;
    pending_ = true;
    // A delay of 0 runs the reload once control is back in the event loop. Being tied to this
    // window, the timer does not fire after the window is destroyed.
    QTimer::singleShot(0, this, [this] { Guard(this, [this] { if (pending_) Reload(); }); });
}

void TChangeSummaryWindow::HistoryChanged() { ReloadSoon(); }

void TChangeSummaryWindow::AfterChange(const TChange& change)
{
    // A record loaded or a change that failed changes no history entry.
    if (change.cause == TChange::Cause::Loaded || change.failed) ReloadSoon();
}

}  // namespace trevalon
