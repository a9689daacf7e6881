#include "editor/ChangeSummaryWindow.h"

#include "data/MeasureSet.h"
#include "editor/ChangeMarks.h"
#include "editor/DataTableModel.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPushButton>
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

}  // namespace

class SummaryModel : public QAbstractTableModel {
public:
    SummaryModel(const TMeasureSet& data, const TChangeMarks& marks, QObject* parent)
        : QAbstractTableModel(parent), data_(data), marks_(marks)
    {
    }
    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : data_.ChannelCount(); }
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
        if (role == Qt::TextAlignmentRole)
            return index.column() == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        return Text(index.row() + 1, index.column());
    }
    QString Text(int c, int column) const
    {
        const std::vector<TChannelSummary>& all = marks_.Summaries();
        if (c < 1 || c > static_cast<int>(all.size())) return {};
        const TChannelSummary& s = all[static_cast<size_t>(c - 1)];
        const bool largest = s.largestData > 0;
        switch (column) {
        case 0: return QString::number(c);
        case 1: return CellDisplay(data_.Header(c).nameText);
        case 2: return QString::number(s.changed);
        case 3: return QString::number(s.deleted);
        case 4: return largest ? QString::fromStdString(s.largestChange) : QString();
        case 5: return largest ? QString::number(s.largestData) : QString();
        case 6: return largest ? CellDisplay(s.largestBefore) : QString();
        case 7: return largest ? CellDisplay(s.largestAfter) : QString();
        case 8: return Mean(s.numbersBefore, s.meanBefore);
        default: return Mean(s.numbersAfter, s.meanAfter);
        }
    }

private:
    const TMeasureSet& data_;
    const TChangeMarks& marks_;
};

TChangeSummaryWindow::TChangeSummaryWindow(TEditSession& session, const TChangeMarks& marks, QWidget* owner)
    : QWidget(owner, Qt::Window), marks_(marks)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    setFixedSize(760, 336);
    Label1 = PlaceLabel(this, 12, 10, T(text::kHowTo));
    model_ = new SummaryModel(session.Data(), marks_, this);
    Listing = Place<QTableView>(this, 12, 32, 736, 228);
    Listing->setModel(model_);
    Listing->verticalHeader()->hide();
    Listing->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listing->verticalHeader()->setDefaultSectionSize(20);
    Listing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listing->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listing->setSelectionMode(QAbstractItemView::SingleSelection);
    Listing->setTabKeyNavigation(false);
    Listing->setWordWrap(false);
    const int widths[] = {66, 96, 70, 70, 74, 90, 68, 68, 74, 74};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c) Listing->setColumnWidth(c, widths[c]);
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
    for (int column = 0; column < model_->columnCount(); ++column) texts << model_->Text(c, column);
    return texts;
}

void TChangeSummaryWindow::Reload()
{
    pending_ = false;
    model_->Reload();
    int64_t changed = 0, deleted = 0;
    for (const TChannelSummary& s : marks_.Summaries()) {
        changed += s.changed;
        deleted = s.deleted;
    }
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
