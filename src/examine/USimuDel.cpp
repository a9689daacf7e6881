/*
 * Lists the samples by which runs of equal values in one channel exceed the allowed length, and
 * deletes their data rows through the edit session. A test fills the listing model, and Delete
 * hands the model's data numbers to the session. The session reports changes back to AfterChange,
 * which keeps the listing on its samples or empties it. A new channel, tolerance or maximum run
 * empties the listing, so Delete acts only on entries found with the settings on show.
 */
#include "USimuDel.h"

#include "data/MeasureSet.h"
#include "editor/DataTableModel.h"
#include "editor/EditSession.h"
#include "editor/UDatalist.h"
#include "examine/Choices.h"
#include "examine/IdenticalRuns.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Platform.h"
#include "toolkit/Placement.h"
#include "toolkit/Text.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace trevalon {

// Every text of the identical-run window.
namespace {
// The value column takes a text of 14 characters whole ("-1.2345678E+10");
// the window grows by as much to the right.
constexpr int kWider = 86;

namespace text {
const char* const kCaption = "連続同一データ削除";
const char* const kTitle = "連続同一データ削除";
const char* const kListingHeading = "削除されるデータ";
const char* const kClose = "閉じる";
const char* const kConditions = "判定条件";
const char* const kJudgingChannel = "判定チャンネル";
const char* const kTolerance = "同一性判定条件";
const char* const kToleranceHint = "同一データとみなす範囲";
const char* const kMaximumRun = "最大連続数";
const char* const kMaximumRunHint = "同一データの最大連続数";
const char* const kTest = "テスト";
const char* const kTestHint = "同一連続データのテスト";
const char* const kDataNumber = "データ番号";
const char* const kValue = "値";
const char* const kRunNumber = "連続番号";
const char* const kDeletedCount = "削除データ数";
const char* const kRemainingCount = "残データ数";
const char* const kDelete = "削　除";
const char* const kDeleteHint = "同一連続データの削除";
const char* const kDeleted = "削除しました";
}  // namespace text


}  // namespace

// The listing as a model over the result list: rows are made only when
// the view shows them, so a million entries appear at once. An empty list
// shows one empty row.
class DeletionListModel : public QAbstractTableModel {
public:
    // The record is kept by reference, for its text encoding, and so must outlive the model.
    DeletionListModel(const TMeasureSet& data, QObject* parent) : QAbstractTableModel(parent), data_(data) {}

    const DeletionList& List() const { return list_; }
    // A full model reset, as the new list may have nothing in common with the old one; the view
    // drops its current row with it.
    void Show(DeletionList list)
    {
        beginResetModel();
        list_ = std::move(list);
        endResetModel();
    }
    // Reset rather than told row by row, since one change can touch entries anywhere in the list.
    void Follow(const TRowChange& change)
    {
        beginResetModel();
        list_.Follow(change);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat, so a valid parent has no children. An empty list still reports one
        // row, which data() leaves blank.
        return parent.isValid() ? 0 : std::max(list_.size(), 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // This test also covers the empty list's single row: row 0 is not below size 0.
        if (role != Qt::DisplayRole || index.row() >= list_.size()) return {};
        const DeletionEntry entry = list_[index.row()];
        switch (index.column()) {
        case 0: return QString::fromStdString(DataNumberText(entry.data));
        case 1: return CellDisplay(entry.value, data_.Encoding());
        default: return QString::fromStdString(RunNumberText(entry.run));
        }
    }

private:
    const TMeasureSet& data_;
    DeletionList list_;
};

TSimuDel::TSimuDel(TEditSession& session, TDataList& list)
    : QWidget(nullptr, Qt::Window), session_(session), list_(list)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    setPalette(pal);
    setFixedSize(470 + kWider, 336);  // 478 × 370 with its frame, and the wider value column
    BuildControls();
    // Subscribed after the controls are built, because AfterChange reads the listing and writes
    // the labels.
    subscription_ = session_.Subscribe(this);
}

TSimuDel::~TSimuDel() = default;

void TSimuDel::BuildControls()
{
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label1 = PlaceLabel(this, 12, 8, T(text::kTitle));
    Label1->setFont(PixelFont(kPGothic, 19, true));
    Label1->adjustSize();
    Label1->setPalette(blue);
    Label3 = PlaceLabel(this, 232, 18, T(text::kListingHeading));
    Label3->setPalette(blue);
    Button1 = Place<QPushButton>(this, 384 + kWider, 8, 75, 25, T(text::kClose));

    GroupBox1 = Place<QGroupBox>(this, 8, 40, 208, 284, T(text::kConditions));
    Label4 = PlaceLabel(GroupBox1, 10, 26, T(text::kJudgingChannel));
    Edit1 = Place<QLineEdit>(GroupBox1, 120, 22, 41, 21, "1");
    UpDown1 = Place<TUpDown>(GroupBox1, 161, 22, 16, 21, Edit1);
    // A provisional range; Open and RecordLoaded set the upper end to the record's channel count.
    UpDown1->SetRange(1, 100);
    UpDown1->SetPosition(1);
    Label2 = PlaceLabel(GroupBox1, 10, 52, "");
    QStringList tolerances, maximumRuns;
    // The length is passed along, so the text need not end in a zero byte.
    for (const TToleranceChoice& t : kToleranceChoices) tolerances << QString::fromUtf8(t.text.data(), t.text.size());
    for (const int m : kMaximumRunChoices) maximumRuns << QString::number(m);
    // The buttons follow the order of the table of choices, so the item index serves directly as
    // the index into that table; the same holds for the maximum runs below.
    RadioGroup1 = Place<TRadioGroup>(GroupBox1, 8, 74, 192, 64, T(text::kTolerance), tolerances, 2);
    RadioGroup1->setToolTip(T(text::kToleranceHint));
    RadioGroup1->SetItemIndex(kDefaultToleranceChoice);
    RadioGroup2 = Place<TRadioGroup>(GroupBox1, 8, 146, 192, 84, T(text::kMaximumRun), maximumRuns, 2);
    RadioGroup2->setToolTip(T(text::kMaximumRunHint));
    RadioGroup2->SetItemIndex(kDefaultMaximumRunChoice);
    BtnTest = Place<QPushButton>(GroupBox1, 66, 244, 75, 25, T(text::kTest));
    BtnTest->setToolTip(T(text::kTestHint));

    Label5 = PlaceLabel(this, 228, 40, T(text::kDataNumber));
    Label6 = PlaceLabel(this, 320, 40, T(text::kValue));
    Label8 = PlaceLabel(this, 382 + kWider, 40, T(text::kRunNumber));
    listing_ = new DeletionListModel(session_.Data(), this);
    StringGrid1 = Place<QTableView>(this, 224, 56, 236 + kWider, 196);
    // The model has to be set before the connection to selectionModel() below: setModel creates
    // the selection model, and a later setModel would replace it and lose the connection.
    StringGrid1->setModel(listing_);
    SetUpListing(StringGrid1);
    StringGrid1->setColumnWidth(0, 84);
    // The columns take 84 + 150 + 64 = 298 of the listing's 322 pixels.
    StringGrid1->setColumnWidth(1, 64 + kWider);
    StringGrid1->setColumnWidth(2, 64);

    Label10 = PlaceLabel(this, 228, 262, T(text::kDeletedCount));
    Label7 = PlaceLabel(this, 240, 282, "0");
    Label11 = PlaceLabel(this, 316, 262, T(text::kRemainingCount));
    Label9 = PlaceLabel(this, 328, 282, "");
    Button2 = Place<QPushButton>(this, 384 + kWider, 260, 75, 25, T(text::kDelete));
    Button2->setToolTip(T(text::kDeleteHint));
    // Delete is enabled by a test that lists something, and by nothing else.
    Button2->setEnabled(false);
    Label12 = PlaceLabel(this, 384 + kWider, 296, T(text::kDeleted));
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label12->setPalette(red);
    Label12->hide();

    Bind(Button1, &QPushButton::clicked, this, &TSimuDel::Button1Click);
    Bind(UpDown1, &TUpDown::clicked, this, &TSimuDel::UpDown1Click);
    Bind(UpDown1, &TUpDown::typed, this, &TSimuDel::UpDown1Click);  // a typed channel as a step to it
    Bind(RadioGroup1, &TRadioGroup::clicked, this, &TSimuDel::RadioGroup1Click);
    Bind(RadioGroup2, &TRadioGroup::clicked, this, &TSimuDel::RadioGroup2Click);
    Bind(BtnTest, &QPushButton::clicked, this, &TSimuDel::BtnTestClick);
    Bind(Button2, &QPushButton::clicked, this, &TSimuDel::Button2Click);
    Bind(StringGrid1, &QTableView::clicked, this, &TSimuDel::StringGrid1Click);
    // A move of the current row with the keyboard is a click too.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // A mouse click moves the current row as well and then sends clicked, so moves with a
        // button held are passed over here to keep one click from being handled twice.
        if (QApplication::mouseButtons() == Qt::NoButton) Guard(this, [this] { StringGrid1Click(); });
    });
}

int TSimuDel::ListedCount() const { return listing_->List().size(); }

void TSimuDel::ShowListing(DeletionList list) { listing_->Show(std::move(list)); }

void TSimuDel::ShowJudgingName()
{
    const int c = UpDown1->Position();
    const TMeasureSet& data = session_.Data();
    // Channels count from 1. A position outside the record gives an empty name instead of a header
    // lookup out of range.
    Label2->SetText(c >= 1 && c <= data.ChannelCount() ? QString::fromStdString(data.ToUtf8(data.Header(c).nameText)) : QString());
}

void TSimuDel::Open()
{
    UpDown1->SetRange(1, session_.Data().ChannelCount());
    ShowJudgingName();
    ShowClear(this, &list_);
    Label9->SetText(QString::number(session_.Data().DataCount()));
}

void TSimuDel::RecordLoaded()
{
    // A channel left from a wider record comes down into this one and stays
    // there; the label names the channel a test will judge.
    UpDown1->SetRange(1, session_.Data().ChannelCount());
    // Setting the position to itself looks idle, but it applies the range just set. It has to come
    // after SetRange and before the name is read.
    UpDown1->SetPosition(UpDown1->Position());
    ShowJudgingName();
    Label9->SetText(QString::number(session_.Data().DataCount()));
    // ClearList leaves both counts as they are, so they are set here.
    Label7->SetText("0");
    ClearList();
}

void TSimuDel::UpDown1Click()
{
    ShowJudgingName();
    ClearList();
}

// Button2Click reads the settings afresh from the controls, so a listing made with others must not
// survive a change of them.
void TSimuDel::RadioGroup1Click() { ClearList(); }
void TSimuDel::RadioGroup2Click() { ClearList(); }

void TSimuDel::ClearList()
{
    ShowListing(DeletionList());
    Button2->setEnabled(false);
    Label12->hide();
}

void TSimuDel::BtnTestClick()
{
    // Delete goes off before the search and comes back only with entries listed, so a search ended
    // by an exception leaves it off.
    Button2->setEnabled(false);
    const int c = UpDown1->Position();
    // The clamp keeps the index inside the table: -1 becomes 0, 7 becomes 3. The bounds are
    // written out here and again in Button2Click; choices added to a table stay out of reach until
    // both are raised.
    const float t = kToleranceChoices[std::clamp(RadioGroup1->ItemIndex(), 0, 3)].fraction;
    const int m = kMaximumRunChoices[std::clamp(RadioGroup2->ItemIndex(), 0, 5)];
    ShowListing(FindIdenticalRuns(session_.Data(), c, t, m));
    const int listed = ListedCount();
    // Remaining is what would be left after deleting: 1000 samples with 12 listed give 988 and 12.
    Label9->SetText(QString::number(session_.Data().DataCount() - listed));
    Label7->SetText(QString::number(listed));
    if (listed == 0) {
        // The counts just set stay, 0 deleted and the whole record remaining, since ClearList does
        // not touch them; it also hides the notice of an earlier deletion.
        ClearList();
    } else {
        Button2->setEnabled(true);
    }
}

void TSimuDel::AfterChange(const TChange& change)
{
    // With nothing listed there is nothing to follow, and the counts and the done notice stay as
    // the last action left them.
    if (ListedCount() == 0) return;
    // After a load or a failed change the listed data numbers cannot be relied on to mean the same
    // samples.
    if (change.failed || change.cause == TChange::Cause::Loaded) {
        ClearList();
        return;
    }
    if (change.rows.kind == TRowChange::Kind::None) return;  // values change, the listing stays
    listing_->Follow(change.rows);
    // Read again because Follow can shorten the list. With 995 rows in the record and 7 entries
    // still listed the counts become 7 and 988.
    const int listed = ListedCount();
    if (listed == 0) {
        ClearList();
        return;
    }
    Label7->SetText(QString::number(listed));
    Label9->SetText(QString::number(session_.Data().DataCount() - listed));
}

void TSimuDel::Button2Click()
{
    if (ListedCount() == 0) return;
    // The session is given the tolerance as its denominator, whereas the test uses the fraction of
    // the same choice.
    const TRunSettings settings{UpDown1->Position(), kToleranceChoices[std::clamp(RadioGroup1->ItemIndex(), 0, 3)].denominator,
                                kMaximumRunChoices[std::clamp(RadioGroup2->ItemIndex(), 0, 5)]};
    // The deletion changes the record, and AfterChange may adjust or empty the listing on account
    // of it. The returned number goes to the remaining count as it is.
    const int n = session_.RemoveListed(listing_->List().DataNumbers(), settings);
    Label9->SetText(QString::number(n));
    Button2->setEnabled(false);
    ClearList();
    // Shown last, because ClearList hides this notice.
    Label12->show();
}

void TSimuDel::StringGrid1Click()
{
    const int row = StringGrid1->currentIndex().row();
    const DeletionList& list = listing_->List();
    // No current row (-1) and the empty listing's blank row both give an empty text, which clears
    // the box in the data list. Otherwise the box gets the number in the same form as the first
    // column.
    const QString number = row >= 0 && row < list.size() ? QString::fromStdString(DataNumberText(list[row].data)) : QString();
    list_.Edit3->setText(number);
}

// The window is only hidden: its settings and listing are still there when Open shows it again.
void TSimuDel::Button1Click() { hide(); }

}  // namespace trevalon
