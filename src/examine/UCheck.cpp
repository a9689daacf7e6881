/*
 * Drives a window that checks the record's channels on worker threads and lists what they find,
 * one row a channel. CheckClick empties the listing, fixes the settings in choices_ and calls
 * Start. Results come back as queued signals with a run number, and TakeChecked and Finished drop
 * those that do not belong to the run in check_. A cancelled check moves to ending_ and is kept
 * there until its finish arrives. BeforeChange stops the threads before the record changes;
 * AfterChange then marks the channels to check again and queues Resume. ShowState derives the
 * buttons and the status from that state.
 */
#include "UCheck.h"

#include "UCheckModel.h"
#include "UCheckTexts.h"
#include "data/MeasureSet.h"
#include "editor/UDatalist.h"
#include "examine/CheckRepair.h"
#include "examine/Choices.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <algorithm>

Q_DECLARE_METATYPE(std::shared_ptr<const trevalon::TChannelCheck>)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace trevalon {

using check_text::T;

namespace {

// How often the progress bar follows the work.
constexpr int kTickMs = 100;
// The settings row, the listing under it and the repair row at the bottom.
constexpr int kListingTop = 188;
constexpr int kBottomRow = 60;

QStringList Items(std::span<const int> values)
{
    QStringList out;
    for (int v : values) out << QString::number(v);
    return out;
}

QStringList ToleranceItems()
{
    QStringList out;
    for (const TToleranceChoice& t : kToleranceChoices) out << QString::fromLatin1(t.text.data(), static_cast<int>(t.text.size()));
    return out;
}

// An index of −1, no item chosen, becomes 0, so the result can be used on the choice lists
// unchecked. count must be at least 1.
int Bounded(int index, int count) { return std::clamp(index, 0, count - 1); }

}  // namespace

// The order matters: the controls and the model exist before choices_ is read from them, and the
// window subscribes to the session only after that, as BeforeChange and AfterChange use the model
// and the timer.
TCheck::TCheck(TEditSession& session, TDataList& list, TSimuDel& identical, TSpikes& spikes)
    : QWidget(nullptr, Qt::Window), session_(session), list_(list), identical_(identical), spikes_(spikes)
{
    // A queued connection stores copies of the arguments until they are delivered, so Qt must know
    // both types before the connects below.
    qRegisterMetaType<std::shared_ptr<const TChannelCheck>>();
    qRegisterMetaType<std::exception_ptr>();
    setWindowTitle(T(check_text::kCaption));
    StyleWindow(this, WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    setPalette(pal);
    // Qt holds back the resize event of a hidden widget until it is shown. LayOut needs that, for
    // the controls it moves are not made yet.
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    BuildControls();
    choices_ = ChosenNow();
    // Results come from the check's threads: each is taken here, on the
    // window's own thread, in the order they were sent.
    connect(this, &TCheck::channelChecked, this,
            [this](quint64 run, const std::shared_ptr<const TChannelCheck>& c) { Guard(this, [&] { TakeChecked(run, c); }); },
            Qt::QueuedConnection);
    // Finished may rethrow the check's error; it does so inside Guard, not out into Qt's event
    // loop.
    connect(this, &TCheck::checkFinished, this,
            [this](quint64 run, std::exception_ptr e) { Guard(this, [&] { Finished(run, e); }); }, Qt::QueuedConnection);
    subscription_ = session_.Subscribe(this);
    ShowState();
}

// The threads emit signals of this object, so they must have ended before any member goes.
TCheck::~TCheck() { StopAll(); }

void TCheck::BuildControls()
{
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Title = PlaceLabel(this, 12, 8, T(check_text::kCaption));
    Title->setFont(PixelFont(kPGothic, 19, true));
    Title->adjustSize();
    Title->setPalette(blue);
    CloseButton = Place<QPushButton>(this, kClientWidth - 83, 8, 75, 25, T(check_text::kClose));

    SpikeBox = Place<QGroupBox>(this, 8, 38, 248, 120, T(check_text::kSpikes));
    Sensitivity = Place<TRadioGroup>(SpikeBox, 8, 18, 232, 46, T(check_text::kSensitivity), Items(kSensitivityChoices), 5);
    Sensitivity->setToolTip(T(check_text::kSensitivityHint));
    Sensitivity->SetItemIndex(kDefaultSensitivityChoice);
    HalfWidth = Place<TRadioGroup>(SpikeBox, 8, 66, 232, 46, T(check_text::kHalfWidth), Items(kHalfWidthChoices), 4);
    HalfWidth->setToolTip(T(check_text::kHalfWidthHint));
    HalfWidth->SetItemIndex(kDefaultHalfWidthChoice);

    IdenticalBox = Place<QGroupBox>(this, 264, 38, 344, 120, T(check_text::kIdentical));
    Tolerance = Place<TRadioGroup>(IdenticalBox, 8, 18, 328, 46, T(check_text::kTolerance), ToleranceItems(), 4);
    Tolerance->setToolTip(T(check_text::kToleranceHint));
    Tolerance->SetItemIndex(kDefaultToleranceChoice);
    MaximumRun = Place<TRadioGroup>(IdenticalBox, 8, 66, 328, 46, T(check_text::kMaximumRun), Items(kMaximumRunChoices), 6);
    MaximumRun->setToolTip(T(check_text::kMaximumRunHint));
    MaximumRun->SetItemIndex(kDefaultMaximumRunChoice);

    GapBox = Place<QGroupBox>(this, 616, 38, 160, 120, T(check_text::kGaps));
    LongestGap = Place<TRadioGroup>(GapBox, 8, 18, 144, 70, T(check_text::kLongestGap), Items(kLongestGapChoices), 3);
    LongestGap->setToolTip(T(check_text::kLongestGapHint));
    LongestGap->SetItemIndex(kDefaultLongestGapChoice);

    CheckButton = Place<QPushButton>(this, 140, 8, 90, 25, T(check_text::kCheck));
    CheckButton->setToolTip(T(check_text::kCheckHint));
    Progress = Place<QProgressBar>(this, 244, 12, 200, 18);
    // The scale of TRecordCheck::Permille, which Tick and ShowState pass on as it is.
    Progress->setRange(0, 1000);
    Progress->setTextVisible(false);
    CancelButton = Place<QPushButton>(this, 452, 8, 90, 25, T(check_text::kCancel));
    StatusLabel = PlaceLabel(this, 12, 166, "");

    model_ = new TCheckModel(this);
    Listing = Place<QTableView>(this, 8, kListingTop, kClientWidth - 16, kClientHeight - kListingTop - kBottomRow);
    Listing->setModel(model_);
    Listing->verticalHeader()->hide();
    Listing->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Listing->verticalHeader()->setDefaultSectionSize(20);
    Listing->horizontalHeader()->setHighlightSections(false);
    Listing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Listing->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listing->setSelectionMode(QAbstractItemView::SingleSelection);
    Listing->setWordWrap(false);
    Listing->setTabKeyNavigation(false);
    // Names of 19 bytes and figures of 14 characters whole.
    const int widths[TCheckModel::ColumnCount] = {76, 52, 116, 56, 68, 92, 92, 92, 92, 60, 76, 44, 44, 56};
    // The widths go by column number, so the array must keep the order of the model's columns.
    // They add up to 1016, within the 1032 pixels the listing has when the window is 1048 wide.
    for (int i = 0; i < TCheckModel::ColumnCount; ++i) Listing->setColumnWidth(i, widths[i]);

    RepairSpikesBox = new QCheckBox(T(check_text::kRepairSpikes), this);
    RepairSpikesBox->setChecked(true);
    RepairGapsBox = new QCheckBox(T(check_text::kRepairGaps), this);
    RepairGapsBox->setChecked(true);
    CheckAllButton = new QPushButton(T(check_text::kCheckAll), this);
    CheckNoneButton = new QPushButton(T(check_text::kCheckNone), this);
    RepairButton = new QPushButton(T(check_text::kRepair), this);
    RepairButton->setToolTip(T(check_text::kRepairHint));
    DoneLabel = new TLabel(T(check_text::kRepaired), this);
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    DoneLabel->setPalette(red);
    DoneLabel->hide();
    LegendLabel = new TLabel(T(check_text::kLegend), this);
    LayOut();

    connect(CloseButton, &QPushButton::clicked, this, [this] { hide(); });
    Bind(CheckButton, &QPushButton::clicked, this, &TCheck::CheckClick);
    Bind(CancelButton, &QPushButton::clicked, this, &TCheck::CancelClick);
    for (TRadioGroup* g : {Sensitivity, HalfWidth, Tolerance, MaximumRun, LongestGap})
        Bind(g, &TRadioGroup::clicked, this, &TCheck::SettingClick);
    Bind(RepairButton, &QPushButton::clicked, this, &TCheck::RepairClick);
    Bind(CheckAllButton, &QPushButton::clicked, this, &TCheck::ChooseAllClick);
    Bind(CheckNoneButton, &QPushButton::clicked, this, &TCheck::ChooseNoneClick);
    connect(Listing, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        Guard(this, [&] { ListingDoubleClick(at.row(), at.column()); });
    });
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { Guard(this, [this] { Tick(); }); });
}

// Places what depends on the window's size; the controls above the listing, but for the close
// button, stay where BuildControls put them. At a height of 560 the listing runs from 188 to 500,
// the repair row starts at 510 and the legend at 538.
void TCheck::LayOut()
{
    const int w = width(), h = height();
    CloseButton->move(w - 83, 8);
    Listing->setGeometry(8, kListingTop, w - 16, h - kListingTop - kBottomRow);
    const int y = h - kBottomRow + 10;
    RepairSpikesBox->setGeometry(12, y, 140, 22);
    RepairGapsBox->setGeometry(156, y, 120, 22);
    CheckAllButton->setGeometry(288, y - 1, 75, 25);
    CheckNoneButton->setGeometry(370, y - 1, 75, 25);
    LegendLabel->move(12, y + 28);
    RepairButton->setGeometry(w - 136, y - 1, 128, 25);
    // Placed from its right edge, 12 pixels left of the repair button, so a longer text grows to
    // the left.
    DoneLabel->move(w - 136 - DoneLabel->width() - 12, y + 4);
}

void TCheck::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

TCheck::Choices TCheck::ChosenNow() const
{
    // The values are given in the order of the fields of Choices, which are all ints: a swapped
    // pair would compile and go unnoticed.
    return {Bounded(Sensitivity->ItemIndex(), static_cast<int>(std::size(kSensitivityChoices))),
            Bounded(HalfWidth->ItemIndex(), static_cast<int>(std::size(kHalfWidthChoices))),
            Bounded(Tolerance->ItemIndex(), static_cast<int>(std::size(kToleranceChoices))),
            Bounded(MaximumRun->ItemIndex(), static_cast<int>(std::size(kMaximumRunChoices))),
            Bounded(LongestGap->ItemIndex(), static_cast<int>(std::size(kLongestGapChoices)))};
}

// The indices are used unchecked; they must come from ChosenNow, or be the zeros choices_ starts
// with.
TCheckSettings TCheck::SettingsOf(const Choices& c)
{
    TCheckSettings s;
    s.sensitivity = kSensitivityChoices[c.sensitivity];
    s.halfWidth = kHalfWidthChoices[c.halfWidth];
    s.tolerance = kToleranceChoices[c.tolerance].fraction;
    s.maximumRun = kMaximumRunChoices[c.maximumRun];
    s.longestGap = kLongestGapChoices[c.longestGap];
    return s;
}

// What the controls show now, which can differ from choices_ until the next CheckClick.
TCheckSettings TCheck::Settings() const { return SettingsOf(ChosenNow()); }

void TCheck::Open()
{
    // Findings survive closing and reopening the window; the listing is rebuilt here only when its
    // rows no longer match the channels, as on the first opening with a record.
    if (model_->Size() != session_.Data().ChannelCount()) Emptied();
    ShowState();
    // Whole on a smaller screen, however wide it was left.
    if (const QScreen* screen = list_.screen() ? list_.screen() : QGuiApplication::primaryScreen()) {
        // What is left of the screen once the frame's own share is taken off. The minimum wins
        // over it: with 1000 pixels of room a width of 1048 becomes 1000, with 700 it becomes 784.
        const QSize room = screen->availableGeometry().size() - (FrameSize(this, size()) - size());
        resize(std::max(std::min(width(), room.width()), kMinimumWidth), std::max(std::min(height(), room.height()), kMinimumHeight));
    }
    ShowClear(this, &list_);
}

// Back to a listing without findings, with names and units read afresh. The check is stopped
// first, so that no run is left that could deliver into the new rows.
void TCheck::Emptied()
{
    StopAll();
    model_->Reset(session_.Data());
    cancelled_ = false;
    DoneLabel->hide();
    ShowState();
}

void TCheck::CheckClick()
{
    if (session_.Data().ChannelCount() < 1) return;
    Emptied();
    // The settings are fixed here for the whole life of the findings: a check resumed after an
    // edit, the repair and the windows opened by a double-click all use choices_, not the
    // controls.
    choices_ = ChosenNow();
    std::vector<int> all;
    for (int c = 1; c <= session_.Data().ChannelCount(); ++c) all.push_back(c);
    Start(all);
}

void TCheck::Start(const std::vector<int>& channels)
{
    if (channels.empty()) return;
    if (check_) check_->Stop();
    model_->SetWaiting(channels);
    // The callbacks below capture this number by value, so results of earlier runs still in the
    // queue no longer match run_.
    const quint64 run = ++run_;
    runSize_ = static_cast<int>(channels.size());
    cancelled_ = false;
    TRecordCheck::Options options;
    options.starting = startingChannel;
    // The callbacks run on the check's threads and only emit. As the delivery is queued, even a
    // result sent before this assignment is done is taken after check_ is set.
    check_ = std::make_unique<TRecordCheck>(
        session_.Data(), SettingsOf(choices_), channels,
        [this, run](TChannelCheck c) { emit channelChecked(run, std::make_shared<const TChannelCheck>(std::move(c))); },
        [this, run](std::exception_ptr e) { emit checkFinished(run, e); }, options);
    timer_->start();
    ShowState();
}

// Leaves run_ and the rows as they are: results still queued are dropped because check_ is null,
// and waiting rows are for the caller to reset.
void TCheck::StopAll()
{
    if (ending_) ending_->Stop();
    ending_.reset();
    if (check_) check_->Stop();
    check_.reset();
    timer_->stop();
}

void TCheck::CancelClick()
{
    if (!check_) return;
    // The threads end in their own time; the window is done with them now.
    check_->Cancel();
    // There is room for one ending check only, so an earlier one that has not finished is stopped
    // before its place is taken.
    if (ending_) ending_->Stop();
    ending_ = std::move(check_);
    // The old number is kept before run_ moves on. If run 3 is cancelled, endingRun_ is 3 and run_
    // is 4: late results of run 3 are dropped, while its finish still releases ending_.
    endingRun_ = run_;
    ++run_;
    timer_->stop();
    model_->StopWaiting();
    cancelled_ = true;
    ShowState();
}

void TCheck::TakeChecked(quint64 run, const std::shared_ptr<const TChannelCheck>& check)
{
    // The number rejects results of a cancelled or replaced run; the null test rejects those of a
    // check that was stopped without a new number being given.
    if (run != run_ || !check_) return;
    model_->Take(check);
    ShowState();
}

void TCheck::Finished(quint64 run, std::exception_ptr error)
{
    // The finish of a cancelled check only frees it. An error it brings is not reported, and the
    // state of a newer run is left alone.
    if (ending_ && run == endingRun_) {
        ending_.reset();
        return;
    }
    if (run != run_ || !check_) return;
    check_.reset();
    timer_->stop();
    // Channels that a failed check never delivered would otherwise stay waiting for good.
    model_->StopWaiting();
    ShowState();
    // Comes last, so that the window is already in its idle state when the error is reported.
    if (error) std::rethrow_exception(error);
}

void TCheck::Tick()
{
    if (check_) Progress->setValue(check_->Permille());
}

void TCheck::ShowState()
{
    const bool running = check_ != nullptr;
    const bool loaded = session_.Data().ChannelCount() > 0;
    CheckButton->setEnabled(loaded && !running);
    Progress->setVisible(running);
    CancelButton->setVisible(running);
    if (running) Progress->setValue(check_->Permille());
    const int checked = model_->CheckedCount();
    RepairButton->setEnabled(!running && checked > 0);
    CheckAllButton->setEnabled(checked > 0);
    CheckNoneButton->setEnabled(checked > 0);
    QString status;
    if (!loaded) {
        status = T(check_text::kNoRecord);
    } else if (running) {
        // Counts what the model has taken, not what the threads have done: with 10 channels and 3
        // still waiting it shows 7 of 10.
        status = T(check_text::kRunning).arg(runSize_ - static_cast<int>(model_->Waiting().size())).arg(runSize_);
    } else if (cancelled_) {
        // A cancelled check keeps the findings it delivered, so this comes before the plain count
        // and sets them against all channels.
        status = T(check_text::kCancelled).arg(checked).arg(model_->Size());
    } else if (checked > 0) {
        status = T(check_text::kChecked).arg(checked).arg(model_->AttentionCount());
    }
    StatusLabel->SetText(status);
}

void TCheck::SettingClick()
{
    // With no findings and no check running there is nothing the new setting could make out of
    // date.
    if (model_->CheckedCount() == 0 && !check_) return;
    Emptied();
}

void TCheck::ChooseAllClick() { model_->ChooseAll(true); }
void TCheck::ChooseNoneClick() { model_->ChooseAll(false); }

void TCheck::RepairClick()
{
    if (check_) return;
    DoneLabel->hide();
    // The pointers belong to the model. Applying the repair sets channels waiting again, which
    // releases their findings, so chosen must not be read after that.
    const std::vector<const TChannelCheck*> chosen = model_->ChosenFindings();
    const TRepairPlan plan =
        PlanCheckRepair(session_.Data(), chosen, RepairSpikesBox->isChecked(), RepairGapsBox->isChecked());
    // Covers no ticked channel, both boxes off, and ticked channels that leave nothing to repair.
    if (plan.Empty()) {
        Dialogs().Message(this, T(check_text::kNothingToRepair), T(check_text::kCaption));
        return;
    }
    QString ask = T(check_text::kAskRepair).arg(Grouped(plan.spikes), Grouped(plan.gaps), Grouped(plan.gapCells));
    if (plan.spikesLeft > 0 || plan.gapsLeft > 0)
        ask += "\n" + T(check_text::kLeft).arg(Grouped(plan.spikesLeft), Grouped(plan.gapsLeft));
    if (!Dialogs().Question(this, ask, T(check_text::kAskCaption))) return;
    ApplyCheckRepair(session_, plan, SettingsOf(choices_), check_text::kRepairTitle);
    DoneLabel->show();
    if (redraw) redraw();
}

void TCheck::ListingDoubleClick(int row, int column)
{
    const int c = row + 1;
    const TChannelCheck* found = model_->Findings(c);
    // Null while the channel is unchecked or waiting: a double-click then does nothing.
    if (!found) return;
    switch (column) {
    case TCheckModel::Spikes:
        spikes_.Open();
        spikes_.ChannelUpDown->SetPosition(c);
        // Indices are handed over, not values, here and for the identical runs below: the lists in
        // those windows must hold the same choices in the same order.
        spikes_.Sensitivity->SetItemIndex(choices_.sensitivity);
        spikes_.HalfWidth->SetItemIndex(choices_.halfWidth);
        spikes_.TestClick();
        break;
    case TCheckModel::Identical:
        identical_.Open();
        identical_.UpDown1->SetPosition(c);
        identical_.UpDown1Click();
        identical_.RadioGroup1->SetItemIndex(choices_.tolerance);
        identical_.RadioGroup2->SetItemIndex(choices_.maximumRun);
        identical_.BtnTestClick();
        break;
    case TCheckModel::Gaps:
    case TCheckModel::Longest:
    case TCheckModel::NonNumbers:
        // firstGap is a data number from 1; at 0 the table stays where it is.
        if (found->firstGap > 0) MoveTableTo(c, found->firstGap);
        break;
    default: break;
    }
}

void TCheck::MoveTableTo(int channel, int k)
{
    list_.MoveToCell(k, channel);
    if (list_.isVisible()) list_.raise();
}

// run_ is not advanced. A result sent but not yet taken is dropped as check_ is null, and its
// channel, still waiting, is checked again by Resume.
void TCheck::BeforeChange(const TChange&)
{
    // The threads read the record: they end before it changes. Channels
    // still waiting wait on.
    if (ending_) ending_->Stop();
    ending_.reset();
    if (check_) {
        check_->Stop();
        check_.reset();
        timer_->stop();
    }
}

void TCheck::AfterChange(const TChange& change)
{
    if (change.cause == TChange::Cause::Loaded) {
        Emptied();
        return;
    }
    std::vector<int> again;
    // After a failed change or one of the rows, every channel that was checked or waiting is done
    // again; otherwise only the changed one. An edit in channel 3 of 8 leaves the findings of the
    // other seven.
    const bool rows = change.failed || change.rows.kind != TRowChange::Kind::None;
    for (int c = 1; c <= model_->Size(); ++c) {
        // A channel left unchecked by a cancel is not taken up because of an edit.
        if (model_->StateOf(c) == TCheckModel::State::NotChecked) continue;
        if (rows || c == change.channel) again.push_back(c);
    }
    model_->SetWaiting(again);
    // Several changes before the event loop runs again lead to a single Resume, which reads the
    // waiting channels only then.
    if (!model_->Waiting().empty() && !resumeQueued_) {
        resumeQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { Guard(this, [this] { Resume(); }); }, Qt::QueuedConnection);
    }
    ShowState();
}

void TCheck::Resume()
{
    // Cleared before the early return; left set, it would keep later changes from queuing another
    // Resume.
    resumeQueued_ = false;
    // A check may have been started by the button between the change and this call, and it covers
    // all channels.
    if (check_) return;
    Start(model_->Waiting());
}

}  // namespace trevalon
