#include "HistoryWindow.h"

#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace trevalon {

// Every text of the history window.
namespace {
namespace text {
const char* const kCaption = "変更履歴";
const char* const kHowTo = "項目をクリックすると，その変更をした直後の状態に戻ります．";
const char* const kClose = "閉じる";
const char* const kCurrent = "▶";
const char* const kStart = "（読み込んだ状態）";
const char* const kStartDropped = "（古い変更 %1 件）";
const char* const kDropped = "古い変更 %1 件は，履歴の上限 %2 MB を超えたため消えました．";
const char* const kValues = "%1 個";
const char* const kRows = "%1 行";
const char* const kChanges = "%1 件";
const char* const kRange = "%1 ～ %2";
const QStringList kHeadings = {"", "種類", "チャンネル", "データ", "数", "時刻"};
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

// The listing as a model over the session's history: rows are made when
// the view shows them.
class HistoryModel : public QAbstractTableModel {
public:
    HistoryModel(const TEditSession& session, QObject* parent) : QAbstractTableModel(parent), session_(session) {}

    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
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
        if (role != Qt::DisplayRole) return {};
        return Text(index.row(), index.column());
    }
    QString Text(int row, int column) const
    {
        if (column == 0) return row == session_.Position() ? T(text::kCurrent) : QString();
        if (row == 0) {
            if (column != 1) return {};
            const int dropped = session_.DroppedEntries();
            return dropped ? T(text::kStartDropped).arg(dropped) : T(text::kStart);
        }
        const THistoryInfo info = session_.Entry(row - 1);
        const bool group = info.kind == EditKind::Group;
        switch (column) {
        case 1: return QString::fromStdString(group ? HistoryTitle(info) : KindName(info.kind));
        case 2: return info.channel ? QString::number(info.channel) : QString();
        case 3: return info.first == info.last ? QString::number(info.first) : T(text::kRange).arg(info.first).arg(info.last);
        case 4: return T(group ? text::kChanges : MovesRows(info.kind) ? text::kRows : text::kValues).arg(info.count);
        default: return QDateTime::fromMSecsSinceEpoch(info.time).toString("HH:mm:ss");
        }
    }

private:
    const TEditSession& session_;
};

THistoryWindow::THistoryWindow(TEditSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), session_(session)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    setFixedSize(540, 336);
    Label1 = PlaceLabel(this, 12, 10, T(text::kHowTo));
    model_ = new HistoryModel(session_, this);
    Listing = Place<QTableView>(this, 12, 32, 516, 228);
    Listing->setModel(model_);
    Listing->verticalHeader()->hide();
    Listing->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listing->verticalHeader()->setDefaultSectionSize(20);
    Listing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listing->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listing->setSelectionMode(QAbstractItemView::SingleSelection);
    Listing->setTabKeyNavigation(false);
    Listing->setWordWrap(false);
    Listing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int widths[] = {22, 142, 76, 110, 66, 78};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c) Listing->setColumnWidth(c, widths[c]);
    Label2 = PlaceLabel(this, 12, 268, "");
    QPalette red = Label2->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label2->setPalette(red);
    Button1 = Place<QPushButton>(this, 453, 298, 75, 25, T(text::kClose));
    connect(Listing, &QTableView::clicked, this, [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    connect(Listing, &QTableView::activated, this, [this](const QModelIndex& at) { Guard(this, [&] { Choose(at.row()); }); });
    connect(Button1, &QPushButton::clicked, this, &QWidget::hide);
    subscription_ = session_.Subscribe(this);
    HistoryChanged();
}

THistoryWindow::~THistoryWindow() = default;

void THistoryWindow::Choose(int row)
{
    if (row < 0 || row > session_.HistorySize() || row == session_.Position()) return;
    session_.GoTo(row);
    if (refresh) refresh();
}

QStringList THistoryWindow::RowTexts(int row) const
{
    QStringList texts;
    for (int c = 0; c < model_->columnCount() - 1; ++c) texts << model_->Text(row, c);
    return texts;
}

void THistoryWindow::HistoryChanged()
{
    model_->Reload();
    const int dropped = session_.DroppedEntries();
    Label2->SetText(dropped ? T(text::kDropped).arg(dropped).arg(session_.HistoryBound() >> 20) : QString());
    Listing->scrollTo(model_->index(session_.Position(), 0));
}

}  // namespace trevalon
