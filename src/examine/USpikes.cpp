#include "USpikes.h"

#include "data/MeasureSet.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace trevalon {

// Every text of the spike window.
namespace {
// The listing's wider columns (below) widen the window by as much.
constexpr int kWider = 140;
namespace text {
const char* const kCaption = "スパイク検出";
const char* const kListingHeading = "スパイクと判定されたデータ";
const char* const kClose = "閉じる";
const char* const kConditions = "判定条件";
const char* const kJudgingChannel = "判定チャンネル";
const char* const kSensitivity = "感度（標準偏差の倍数）";
const char* const kSensitivityHint = "周囲のばらつきの何倍離れたデータをスパイクとするか";
const char* const kHalfWidth = "参照幅（前後のデータ数）";
const char* const kHalfWidthHint = "参照値（中央値）をとる前後のデータ数";
const char* const kTest = "テスト";
const char* const kTestHint = "スパイクのテスト";
const char* const kDataNumber = "データ番号";
const char* const kValue = "値";
const char* const kReference = "参照値";
const char* const kDeviation = "偏差";
const char* const kRunNumber = "連続番号";
const char* const kCount = "スパイク数";
const char* const kNotNumbers = "数値でないデータ %1 個は判定に使っていません";
const char* const kRepair = "補　間";
const char* const kRepairHint = "スパイクを前後のデータから補間";
const char* const kAskRepair = "%1 個のスパイクを補間しますか？";
const char* const kAskCaption = "確認";
const char* const kAtTheEnds = "最初または最後のデータに接するスパイク %1 個は補間できません．";
const char* const kDone = "補間しました";
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

QString Number(double v, const char* format)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return QString::fromLatin1(buf);
}

}  // namespace

// The listing over the findings: rows are made only when shown, so a long
// listing appears at once. An empty one shows one empty row.
class SpikeListModel : public QAbstractTableModel {
public:
    SpikeListModel(QObject* parent, const TMeasureSet& data) : QAbstractTableModel(parent), data_(data) {}

    const SpikeFindings& Findings() const { return findings_; }
    int Channel() const { return channel_; }
    void Show(SpikeFindings findings, int channel)
    {
        beginResetModel();
        findings_ = std::move(findings);
        channel_ = channel;
        endResetModel();
    }
    int Size() const { return static_cast<int>(findings_.entries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : std::max(Size(), 1); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.row() >= Size()) return {};
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        const SpikeEntry& e = findings_.entries[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return QString::number(e.data);
        case 1: return e.data <= data_.DataCount() ? CellDisplay(data_.ValueText(channel_, e.data)) : QString();
        case 2: return Number(e.reference, "%.4f");
        // Far beyond any sensitivity the deviation is told in powers of ten.
        case 3: return Number(e.deviation, std::abs(e.deviation) < 1e5 ? "%+.1f" : "%+.1e");
        default: return QString::number(e.run);
        }
    }

private:
    const TMeasureSet& data_;
    SpikeFindings findings_;
    int channel_ = 1;
};

TSpikes::TSpikes(TEditSession& session, TDataList& list)
    : QWidget(nullptr, Qt::Window), session_(session), list_(list)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    setPalette(pal);
    setFixedSize(620 + kWider, 336);
    BuildControls();
    session_.AddListener(this);
}

TSpikes::~TSpikes() { session_.RemoveListener(this); }

void TSpikes::BuildControls()
{
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Title = PlaceLabel(this, 12, 8, T(text::kCaption));
    Title->setFont(PixelFont(kPGothic, 19, true));
    Title->adjustSize();
    Title->setPalette(blue);
    ListingHeading = PlaceLabel(this, 232, 18, T(text::kListingHeading));
    ListingHeading->setPalette(blue);
    CloseButton = Place<QPushButton>(this, 534 + kWider, 8, 75, 25, T(text::kClose));

    Conditions = Place<QGroupBox>(this, 8, 40, 208, 284, T(text::kConditions));
    PlaceLabel(Conditions, 10, 26, T(text::kJudgingChannel));
    ChannelBox = Place<QLineEdit>(Conditions, 120, 22, 41, 21, "1");
    ChannelUpDown = Place<TUpDown>(Conditions, 161, 22, 16, 21, ChannelBox);
    ChannelUpDown->SetRange(1, 100);
    ChannelUpDown->SetPosition(1);
    ChannelName = PlaceLabel(Conditions, 10, 52, "");
    QStringList sensitivities, halfWidths;
    for (int s : kSpikeSensitivities) sensitivities << QString::number(s);
    for (int h : kSpikeHalfWidths) halfWidths << QString::number(h);
    Sensitivity = Place<TRadioGroup>(Conditions, 8, 74, 192, 64, T(text::kSensitivity), sensitivities, 3);
    Sensitivity->setToolTip(T(text::kSensitivityHint));
    Sensitivity->SetItemIndex(kDefaultSensitivity);
    HalfWidth = Place<TRadioGroup>(Conditions, 8, 146, 192, 64, T(text::kHalfWidth), halfWidths, 4);
    HalfWidth->setToolTip(T(text::kHalfWidthHint));
    HalfWidth->SetItemIndex(kDefaultHalfWidth);
    TestButton = Place<QPushButton>(Conditions, 66, 244, 75, 25, T(text::kTest));
    TestButton->setToolTip(T(text::kTestHint));

    const int left = 224;
    // Values and references of 14 characters and deviations of 8 whole.
    const int widths[] = {70, 92 + 56, 92 + 56, 56 + 28, 58};
    const char* const headings[] = {text::kDataNumber, text::kValue, text::kReference, text::kDeviation, text::kRunNumber};
    model_ = new SpikeListModel(this, session_.Data());
    Listing = Place<QTableView>(this, left, 56, 386 + kWider, 196);
    Listing->setModel(model_);
    int x = left + 4;
    for (int i = 0; i < 5; ++i) {
        PlaceLabel(this, x, 40, T(headings[i]));
        Listing->setColumnWidth(i, widths[i]);
        x += widths[i];
    }
    SetUpListing(Listing);

    PlaceLabel(this, 228, 262, T(text::kCount));
    CountLabel = PlaceLabel(this, 240, 282, "0");
    NotNumbersLabel = PlaceLabel(this, 228, 304, "");
    RepairButton = Place<QPushButton>(this, 534 + kWider, 260, 75, 25, T(text::kRepair));
    RepairButton->setToolTip(T(text::kRepairHint));
    RepairButton->setEnabled(false);
    DoneLabel = PlaceLabel(this, 534 + kWider, 290, T(text::kDone));
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    DoneLabel->setPalette(red);
    DoneLabel->hide();

    connect(CloseButton, &QPushButton::clicked, this, [this] { hide(); });
    connect(ChannelUpDown, &TUpDown::clicked, this, [this] {
        Guard(this, [this] {
            ShowChannelName();
            ClearList();
        });
    });
    Bind(Sensitivity, &TRadioGroup::clicked, this, &TSpikes::ClearList);
    Bind(HalfWidth, &TRadioGroup::clicked, this, &TSpikes::ClearList);
    Bind(TestButton, &QPushButton::clicked, this, &TSpikes::TestClick);
    Bind(RepairButton, &QPushButton::clicked, this, &TSpikes::RepairClick);
    Bind(Listing, &QTableView::clicked, this, &TSpikes::ListingClick);
    connect(Listing->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (QApplication::mouseButtons() == Qt::NoButton) Guard(this, [this] { ListingClick(); });
    });
}

int TSpikes::ListedCount() const { return model_->Size(); }

void TSpikes::ShowChannelName()
{
    const int c = ChannelUpDown->Position();
    const TMeasureSet& data = session_.Data();
    ChannelName->SetText(c >= 1 && c <= data.ChannelCount() ? FromSjis(data.Header(c).nameText) : QString());
}

void TSpikes::Open()
{
    ChannelUpDown->SetRange(1, std::max(session_.Data().ChannelCount(), 1));
    ShowChannelName();
    ShowClear(this, &list_);
}

void TSpikes::RecordLoaded()
{
    ChannelUpDown->SetRange(1, std::max(session_.Data().ChannelCount(), 1));
    ChannelUpDown->SetPosition(ChannelUpDown->Position());
    ShowChannelName();
    ClearList();
    DoneLabel->hide();
}

void TSpikes::ClearList()
{
    model_->Show({}, ChannelUpDown->Position());
    CountLabel->SetText("0");
    NotNumbersLabel->SetText("");
    RepairButton->setEnabled(false);
}

void TSpikes::AfterChange(const TChange&)
{
    if (!repairing_) ClearList();
}

void TSpikes::TestClick()
{
    const int c = ChannelUpDown->Position();
    const TMeasureSet& data = session_.Data();
    ShowChannelName();
    DoneLabel->hide();
    if (c < 1 || c > data.ChannelCount()) {
        ClearList();
        return;
    }
    const double s = kSpikeSensitivities[std::clamp(Sensitivity->ItemIndex(), 0, 4)];
    const int h = kSpikeHalfWidths[std::clamp(HalfWidth->ItemIndex(), 0, 3)];
    ShowFindings(FindSpikes(data, c, s, h), c);
}

void TSpikes::ShowFindings(SpikeFindings found, int channel)
{
    const int notNumbers = found.notNumbers;
    model_->Show(std::move(found), channel);
    CountLabel->SetText(QString::number(ListedCount()));
    NotNumbersLabel->SetText(notNumbers > 0 ? T(text::kNotNumbers).arg(notNumbers) : QString());
    RepairButton->setEnabled(ListedCount() > 0);
}

void TSpikes::RepairClick()
{
    const int listed = ListedCount();
    if (listed == 0) return;
    if (!Dialogs().Question(this, T(text::kAskRepair).arg(listed), T(text::kAskCaption))) return;
    std::vector<int> numbers;
    for (const SpikeEntry& e : model_->Findings().entries) numbers.push_back(e.data);
    TEditSession::SpikeRepair r;
    {
        repairing_ = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{repairing_};
        r = session_.RepairSpikes(model_->Channel(), numbers);
    }
    ClearList();
    if (r.repaired > 0) {
        DoneLabel->show();
        if (redraw) redraw();
    }
    if (r.refused > 0) Dialogs().Message(this, T(text::kAtTheEnds).arg(r.refused), T(text::kCaption));
}

void TSpikes::ListingClick()
{
    const int row = Listing->currentIndex().row();
    if (row < 0 || row >= ListedCount()) return;
    list_.Edit3->setText(QString::number(model_->Findings().entries[static_cast<size_t>(row)].data));
}

}  // namespace trevalon
