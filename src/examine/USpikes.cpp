/*
 * Finds spikes in one channel, lists them with a check box each and has the session interpolate
 * the checked ones. A test passes its findings to the listing model together with their channel,
 * and the settings are kept beside them, so that a repair works with what was tested. Repair
 * groups the checked samples into runs, leaves out those without a number on both sides and asks
 * before it changes the data. A change of the record from elsewhere empties the listing, while the
 * window's own repair is shielded from this by a flag and empties it afterwards. Each change of a
 * check box comes back through a callback that enables or disables Repair.
 */
#include "USpikes.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "examine/Choices.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/Text.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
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
constexpr int kWider = 160;
// A test listing more than this share of the channel's values says so.
constexpr int kTooManyPerHundred = 1;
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
const char* const kDeviation = "偏差 (σ)";
const char* const kRunNumber = "連続番号";
const char* const kCount = "スパイク数";
const char* const kTooMany = "%1　多すぎます：信号の形を拾っている可能性があります";
const char* const kNotNumbers = "数値でないデータ %1 個は判定に使っていません";
const char* const kRepair = "補　間";
const char* const kRepairHint = "スパイクを前後のデータから補間";
const char* const kAskRepair = "%1 個のスパイクを補間します．よろしいですか？";
const char* const kAskRepairNotAll = "%1 個のスパイクを補間します（端の %2 個は補間できません）．よろしいですか？";
const char* const kAskCaption = "確認";
const char* const kAtTheEnds = "最初または最後のデータに接するスパイク %1 個は補間できません．";
const char* const kDone = "補間しました";
}  // namespace text


// The format must take exactly one double. snprintf cuts off at the buffer's size, but the formats
// used here stay far below 64 characters: 250000 with "%+.1e" gives "+2.5e+05".
QString Number(double v, const char* format)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return QString::fromLatin1(buf);
}

}  // namespace

// The listing over the findings: rows are made only when shown, so a long
// listing appears at once; each with a check box, all checked when shown.
// An empty one shows one empty row.
class SpikeListModel : public QAbstractTableModel {
public:
    // checksChanged is called when a single box changes, not by Show; whoever calls Show has to
    // update what depends on the checks. The record is held by reference and must outlive the
    // model.
    SpikeListModel(QObject* parent, const TMeasureSet& data, std::function<void()> checksChanged)
        : QAbstractTableModel(parent), data_(data), checksChanged_(std::move(checksChanged))
    {
    }

    const SpikeFindings& Findings() const { return findings_; }
    int Channel() const { return channel_; }
    void Show(SpikeFindings findings, int channel)
    {
        beginResetModel();
        findings_ = std::move(findings);
        channel_ = channel;
        // Sized from the new findings, so it must follow the move above. checked_ and the entries
        // have the same length from here on, which lets one row number serve both.
        checked_.assign(findings_.entries.size(), 1);
        checkedCount_ = Size();
        endResetModel();
    }
    int Size() const { return static_cast<int>(findings_.entries.size()); }
    int CheckedCount() const { return checkedCount_; }
    // Rows out of range count as unchecked, among them -1 for no current row and the blank row of
    // an empty listing.
    bool Checked(int row) const { return row >= 0 && row < Size() && checked_[static_cast<size_t>(row)]; }
    void SetChecked(int row, bool on)
    {
        // Leaving when nothing changes keeps checkedCount_ right: checking a checked row again
        // would count it twice.
        if (row < 0 || row >= Size() || Checked(row) == on) return;
        checked_[static_cast<size_t>(row)] = on;
        checkedCount_ += on ? 1 : -1;
        // Only the first column's check state has changed, so the view need not be reset and keeps
        // its current row.
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
        // Called last, since the callback reads the count updated above.
        checksChanged_();
    }
    // The data numbers of the checked rows, in order.
    std::vector<int> CheckedData() const
    {
        std::vector<int> numbers;
        for (int row = 0; row < Size(); ++row)
            if (Checked(row)) numbers.push_back(findings_.entries[static_cast<size_t>(row)].data);
        return numbers;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : std::max(Size(), 1); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        // The blank row of an empty listing gets no box.
        if (index.row() < Size() && index.column() == 0) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Covers the blank row too, for every role.
        if (index.row() >= Size()) return {};
        if (role == Qt::CheckStateRole && index.column() == 0) return Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        // Passed as int, because a view reads the alignment role as a number.
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        const SpikeEntry& e = findings_.entries[static_cast<size_t>(index.row())];
        switch (index.column()) {
        case 0: return QString::number(e.data);
        // The value is read from the record when the cell is painted, while the reference and
        // deviation are those of the test. If the record has become shorter than the entry's data
        // number, the cell stays empty rather than reading past the end.
        case 1: return e.data <= data_.DataCount() ? CellDisplay(data_.ValueText(channel_, e.data), data_.Encoding()) : QString();
        // References of ten digits and more in powers of ten, to show whole.
        case 2: return Number(e.reference, std::abs(e.reference) < 1e9 ? "%.4f" : "%.4e");
        // Far beyond any sensitivity the deviation is told in powers of ten.
        case 3: return Number(e.deviation, std::abs(e.deviation) < 1e5 ? "%+.1f" : "%+.1e");
        default: return QString::number(e.run);
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || index.row() >= Size()) return false;
        // Anything other than fully checked counts as unchecked.
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

private:
    const TMeasureSet& data_;
    std::function<void()> checksChanged_;
    SpikeFindings findings_;
    // One flag per entry, in the order of the entries.
    std::vector<char> checked_;
    int checkedCount_ = 0;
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
    // Subscribed only now, because AfterChange goes through ClearList, which needs the model, the
    // labels and the button.
    subscription_ = session_.Subscribe(this);
}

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
    // A provisional range until Open or RecordLoaded sets the record's own.
    ChannelUpDown->SetRange(1, 100);
    ChannelUpDown->SetPosition(1);
    ChannelName = PlaceLabel(Conditions, 10, 52, "");
    QStringList sensitivities, halfWidths;
    // The buttons are made in table order, so TestClick can use the item index as the index into
    // the table; the half widths work the same way.
    for (int s : kSensitivityChoices) sensitivities << QString::number(s);
    for (int h : kHalfWidthChoices) halfWidths << QString::number(h);
    Sensitivity = Place<TRadioGroup>(Conditions, 8, 74, 192, 64, T(text::kSensitivity), sensitivities, 3);
    Sensitivity->setToolTip(T(text::kSensitivityHint));
    Sensitivity->SetItemIndex(kDefaultSensitivityChoice);
    HalfWidth = Place<TRadioGroup>(Conditions, 8, 146, 192, 64, T(text::kHalfWidth), halfWidths, 4);
    HalfWidth->setToolTip(T(text::kHalfWidthHint));
    HalfWidth->SetItemIndex(kDefaultHalfWidthChoice);
    TestButton = Place<QPushButton>(Conditions, 66, 244, 75, 25, T(text::kTest));
    TestButton->setToolTip(T(text::kTestHint));

    const int left = 224;
    // A check box and data numbers of 7 digits; values and references of
    // 14 characters and deviations of 8 whole.
    const int widths[] = {90, 92 + 56, 92 + 56, 56 + 28, 58};
    // Headings and widths run in parallel, in the order of the cases in SpikeListModel::data. A
    // new column has to be added to both arrays, to columnCount and to the loop below.
    const char* const headings[] = {text::kDataNumber, text::kValue, text::kReference, text::kDeviation, text::kRunNumber};
    // The callback uses RepairButton, which is created further down. That holds because it runs
    // only when a listed row's check changes, and there are no rows yet.
    model_ = new SpikeListModel(this, session_.Data(), [this] { ChecksChanged(); });
    Listing = Place<QTableView>(this, left, 56, 386 + kWider, 196);
    // Comes before the column widths and the selection model's signal, both of which depend on the
    // model being set.
    Listing->setModel(model_);
    int x = left + 4;
    for (int i = 0; i < 5; ++i) {
        // Each heading starts 4 pixels inside its column: the first at 228, the second at 228 + 90
        // = 318, the third at 318 + 148 = 466.
        PlaceLabel(this, x, 40, T(headings[i]));
        Listing->setColumnWidth(i, widths[i]);
        x += widths[i];
    }
    SetUpListing(Listing);
    // The filter sees key presses before the table does, which is how Space can work in every
    // column.
    Listing->installEventFilter(this);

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
    // Shared by the arrows and by typed numbers. ClearList takes the new position as the channel
    // of the emptied listing.
    const auto channelChanged = [this] {
        Guard(this, [this] {
            ShowChannelName();
            ClearList();
        });
    };
    connect(ChannelUpDown, &TUpDown::clicked, this, channelChanged);
    connect(ChannelUpDown, &TUpDown::typed, this, channelChanged);
    Bind(Sensitivity, &TRadioGroup::clicked, this, &TSpikes::ClearList);
    Bind(HalfWidth, &TRadioGroup::clicked, this, &TSpikes::ClearList);
    Bind(TestButton, &QPushButton::clicked, this, &TSpikes::TestClick);
    Bind(RepairButton, &QPushButton::clicked, this, &TSpikes::RepairClick);
    Bind(Listing, &QTableView::clicked, this, &TSpikes::ListingClick);
    connect(Listing->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // With a mouse button down the clicked signal handles the row, so only moves without one
        // are handled here.
        if (QApplication::mouseButtons() == Qt::NoButton) Guard(this, [this] { ListingClick(); });
    });
}

int TSpikes::ListedCount() const { return model_->Size(); }

int TSpikes::CheckedCount() const { return model_->CheckedCount(); }

bool TSpikes::Checked(int row) const { return model_->Checked(row); }

void TSpikes::SetChecked(int row, bool checked) { model_->SetChecked(row, checked); }

// Runs after each single check through the model's callback, and is called directly after a whole
// listing is shown or cleared.
void TSpikes::ChecksChanged() { RepairButton->setEnabled(CheckedCount() > 0); }

bool TSpikes::eventFilter(QObject* watched, QEvent* event)
{
    // Space checks or unchecks the current row, whichever column it is in.
    if (watched == Listing && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        const int row = Listing->currentIndex().row();
        // Without a current row the number is -1, which SetChecked ignores.
        Guard(this, [&] { SetChecked(row, !Checked(row)); });
        // The key is used up here; passed on, the table could act on Space as well and undo the
        // toggle in the first column.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSpikes::ShowChannelName()
{
    const int c = ChannelUpDown->Position();
    const TMeasureSet& data = session_.Data();
    ChannelName->SetText(c >= 1 && c <= data.ChannelCount() ? QString::fromStdString(data.ToUtf8(data.Header(c).nameText)) : QString());
}

void TSpikes::Open()
{
    // A record without channels would give the range 1 to 0, so the upper end is kept at 1 or
    // more.
    ChannelUpDown->SetRange(1, std::max(session_.Data().ChannelCount(), 1));
    ShowChannelName();
    ShowClear(this, &list_);
}

void TSpikes::RecordLoaded()
{
    ChannelUpDown->SetRange(1, std::max(session_.Data().ChannelCount(), 1));
    // Set again so that the range just given applies to a position left from the former record;
    // the name is read after it.
    ChannelUpDown->SetPosition(ChannelUpDown->Position());
    ShowChannelName();
    ClearList();
    DoneLabel->hide();
}

void TSpikes::ClearList()
{
    // The done notice is not touched in this method, so clearing after a repair does not affect
    // it; TestClick and RecordLoaded hide it.
    model_->Show({}, ChannelUpDown->Position());
    CountLabel->SetText("0");
    // Takes back the red that ShowFindings gives a count that is too high.
    CountLabel->setPalette(palette());
    NotNumbersLabel->SetText("");
    // Show does not call back, so Repair is disabled from here, the count being 0.
    ChecksChanged();
}

void TSpikes::AfterChange(const TChange&)
{
    // After a change the listed numbers and deviations may no longer fit the data. During the
    // window's own repair the listing is left alone until the session has returned, and
    // RepairClick then clears it.
    if (!repairing_) ClearList();
}

void TSpikes::TestClick()
{
    const int c = ChannelUpDown->Position();
    const TMeasureSet& data = session_.Data();
    ShowChannelName();
    DoneLabel->hide();
    // Also catches a record without channels, where the position is 1 and the channel count 0.
    if (c < 1 || c > data.ChannelCount()) {
        ClearList();
        return;
    }
    // The clamps hold the indices within 0 to 4 and 0 to 3, so an index of -1 takes the first
    // choice. Choices added to the tables need these bounds raised.
    const double s = kSensitivityChoices[std::clamp(Sensitivity->ItemIndex(), 0, 4)];
    const int h = kHalfWidthChoices[std::clamp(HalfWidth->ItemIndex(), 0, 3)];
    ShowFindings(FindSpikes(data, c, s, h), c, {s, h});
}

void TSpikes::ShowFindings(SpikeFindings found, int channel, TSpikeSettings settings)
{
    // Kept with the listing because RepairClick passes on the settings that found the spikes.
    listedWith_ = settings;
    // Both counts are copied before found is moved into the model, after which it must not be
    // read.
    const int notNumbers = found.notNumbers;
    const long long values = found.values;
    model_->Show(std::move(found), channel);
    // So many that the test has likely taken the signal's shape for spikes.
    const bool tooMany = 100LL * ListedCount() > kTooManyPerHundred * values;
    // The share is compared by multiplication, which needs no division by a count of 0 and stays
    // exact. For 5000 values, 50 spikes give 5000 > 5000 and pass as normal, while 51 give 5100 >
    // 5000 and bring the warning. No values and no spikes give no warning.
    CountLabel->SetText(tooMany ? T(text::kTooMany).arg(ListedCount()) : QString::number(ListedCount()));
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    CountLabel->setPalette(tooMany ? red : palette());
    NotNumbersLabel->SetText(notNumbers > 0 ? T(text::kNotNumbers).arg(notNumbers) : QString());
    ChecksChanged();
}

void TSpikes::RepairClick()
{
    if (CheckedCount() == 0) return;
    // The checked samples in runs of data; a run can be interpolated only
    // between numbers on both sides.
    const TMeasureSet& data = session_.Data();
    // The channel is the one the listing was made for, taken from the model and not from the
    // up-down control.
    const int channel = model_->Channel(), n = data.DataCount();
    // True if data number k lies in the record and holds a number. For a run at either end the
    // neighbour is 0 or n + 1, so it fails here. An unchecked spike beside a run still counts as a
    // number.
    auto number = [&](int k) {
        double v = 0;
        return k >= 1 && k <= n && TryStrictNumber(data.ValueText(channel, k), v);
    };
    const std::vector<int> checked = model_->CheckedData();
    std::vector<int> numbers;
    int refused = 0;
    // Each pass takes one run of consecutive numbers, i to j - 1, which relies on the numbers
    // ascending. With 4, 5 and 9 checked in a record of 9, the run 4 to 5 is tested at 3 and 6 and
    // the run 9 at 8 and 10. As 10 is outside, 4 and 5 go to the repair and refused becomes 1.
    for (size_t i = 0; i < checked.size();) {
        size_t j = i + 1;
        while (j < checked.size() && checked[j] == checked[j - 1] + 1) ++j;
        // A run is taken or refused as a whole, for its inner samples have no number beside them
        // to start from.
        if (number(checked[i] - 1) && number(checked[j - 1] + 1))
            numbers.insert(numbers.end(), checked.begin() + static_cast<std::ptrdiff_t>(i), checked.begin() + static_cast<std::ptrdiff_t>(j));
        else
            refused += static_cast<int>(j - i);
        i = j;
    }
    // Something was checked, so no numbers here means that each run was refused. The listing and
    // its checks stay.
    if (numbers.empty()) {
        Dialogs().Message(this, T(text::kAtTheEnds).arg(refused), T(text::kCaption));
        return;
    }
    const int repairs = static_cast<int>(numbers.size());
    const QString question =
        refused > 0 ? T(text::kAskRepairNotAll).arg(repairs).arg(refused) : T(text::kAskRepair).arg(repairs);
    // A refusal returns before anything is changed, with the checks as they were.
    if (!Dialogs().Question(this, question, T(text::kAskCaption))) return;
    TEditSession::SpikeRepair r;
    {
        repairing_ = true;
        // The destructor resets the flag even when RepairSpikes throws. Left set, it would make
        // AfterChange ignore all later changes and keep an outdated listing on show.
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{repairing_};
        r = session_.RepairSpikes(channel, numbers, listedWith_);
    }
    // The listing goes whether or not anything was repaired, so further spikes need a new test.
    ClearList();
    if (r.repaired > 0) {
        DoneLabel->show();
        // redraw may be unset, and calling an empty function would throw.
        if (redraw) redraw();
    }
}

void TSpikes::ListingClick()
{
    const int row = Listing->currentIndex().row();
    // Ignores the blank row of an empty listing, where row 0 is not below 0, and a missing current
    // row.
    if (row < 0 || row >= ListedCount()) return;
    const int k = model_->Findings().entries[static_cast<size_t>(row)].data;
    // Goes to the channel that was tested, as the listing belongs to it.
    list_.MoveToCell(k, model_->Channel());
    list_.Edit3->setText(QString::number(k));
}

}  // namespace trevalon
