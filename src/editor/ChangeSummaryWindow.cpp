#include "editor/ChangeSummaryWindow.h"

#include "data/MeasureSet.h"
#include "editor/ChangeMarks.h"
#include "editor/DataTableModel.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

namespace trevalon {

// Every text of the summary window.
namespace {
namespace text {
const char* const kCaption = "変更の概要";
const char* const kHowTo = "チャンネルをダブルクリックすると，その最初の変更へデータ表示が移ります．";
const char* const kClose = "閉じる";
const char* const kTotals = "変更した値 %1 個，削除した行 %2 行";
const QStringList kHeadings = {"チャンネル", "名前", "変更した値", "削除した行", "最大の変化",
                               "そのデータ番号", "元の値", "新しい値", "元の平均", "新しい平均"};
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

QString Mean(int64_t n, double mean) { return n ? QString::number(mean, 'f', 4) : QString(); }

constexpr int kWidths[] = {66, 96, 70, 70, 74, 90, 68, 68, 74, 74};

}  // namespace

// The texts of channel c's row.
QStringList RowOf(const TMeasureSet& data, const TChannelSummary& s)
{
    const bool largest = s.largestData > 0;
    return {QString::number(s.channel),
            CellDisplay(data.Header(s.channel).nameText),
            QString::number(s.changed),
            QString::number(s.deleted),
            largest ? QString::fromStdString(s.largestChange) : QString(),
            largest ? QString::number(s.largestData) : QString(),
            largest ? CellDisplay(s.largestBefore) : QString(),
            largest ? CellDisplay(s.largestAfter) : QString(),
            Mean(s.numbersBefore, s.meanBefore),
            Mean(s.numbersAfter, s.meanAfter)};
}

TChangeSummaryWindow::TChangeSummaryWindow(TEditSession& session, const TChangeMarks& marks, QWidget* owner)
    : QWidget(owner, Qt::Window), data_(session.Data()), marks_(marks)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    setFixedSize(760, 336);
    Label1 = PlaceLabel(this, 12, 10, T(text::kHowTo));
    model_ = new QStandardItemModel(this);
    Listing = Place<QTableView>(this, 12, 32, 736, 228);
    Listing->setModel(model_);
    SetUpListing(Listing);
    Listing->horizontalHeader()->show();  // the columns' names
    Label2 = PlaceLabel(this, 12, 268, "");
    Button1 = Place<QPushButton>(this, 673, 298, 75, 25, T(text::kClose));
    connect(Listing, &QTableView::doubleClicked, this,
            [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    connect(Listing, &QTableView::activated, this, [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    subscription_ = session.Subscribe(this);
}

TChangeSummaryWindow::~TChangeSummaryWindow() = default;

QStringList TChangeSummaryWindow::RowTexts(int c) const
{
    QStringList texts;
    for (int column = 0; column < model_->columnCount(); ++column) texts << model_->data(model_->index(c - 1, column)).toString();
    return texts;
}

void TChangeSummaryWindow::Reload()
{
    pending_ = false;
    const std::vector<TChannelSummary>& all = marks_.Summaries();
    model_->clear();
    model_->setHorizontalHeaderLabels(text::kHeadings);
    int64_t changed = 0, deleted = 0;
    for (const TChannelSummary& s : all) {
        QList<QStandardItem*> row;
        int column = 0;
        for (const QString& t : RowOf(data_, s)) {
            auto* item = new QStandardItem(t);
            item->setTextAlignment(column++ == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            row << item;
        }
        model_->appendRow(row);
        changed += s.changed;
        deleted = s.deleted;
    }
    for (int c = 0; c < static_cast<int>(std::size(kWidths)); ++c) Listing->setColumnWidth(c, kWidths[c]);
    Label2->SetText(T(text::kTotals).arg(changed).arg(deleted));
}

void TChangeSummaryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Reload();
}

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
    QTimer::singleShot(0, this, [this] { Guard(this, [this] { if (pending_) Reload(); }); });
}

void TChangeSummaryWindow::HistoryChanged() { ReloadSoon(); }

void TChangeSummaryWindow::AfterChange(const TChange& change)
{
    // A record loaded or a change that failed changes no history entry.
    if (change.cause == TChange::Cause::Loaded || change.failed) ReloadSoon();
}

}  // namespace trevalon
