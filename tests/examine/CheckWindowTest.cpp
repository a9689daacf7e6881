// The record check window: its rows against the single tests, the gaps
// and spikes repaired as one entry (undone and redone), キャンセル clicked
// while the threads work, the double-click on a count, and the session's
// changes followed.
#include "ProgramFixture.h"

#include "app/UOpen.h"

#include "examine/CheckGate.h"
#include "examine/CheckRecords.h"
#include "examine/ChannelStats.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"
#include "examine/UCheck.h"
#include "examine/UCheckModel.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "toolkit/Controls.h"
#include "toolkit/Platform.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace trevalon::test {
namespace {

// Works the check window by its own buttons and reads back what its model and the record hold.
// Results from the checking threads are taken in by the event loop, so the helpers wait with
// qWaitFor, which keeps events running, instead of sleeping.
class CheckWindowTest : public ProgramTest {
protected:
    TCheck& window = *program.Windows.Check;

    void LoadGenerated() { Load("g.csv", RecordText(kCheckChannels, kCheckData, CheckText)); }
    void LoadSample()
    {
        QFile sample(QString(TREVALON_SOURCE_DIR) + "/samples/sample-12ch.csv");
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        Load("sample.csv", sample.readAll().toStdString());
    }
    // "点検" clicked, and every channel's result taken in.
    void CheckAll()
    {
        window.Open();
        QTest::mouseClick(window.CheckButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Running(); }, 120000));
        ASSERT_EQ(window.Model().CheckedCount(), data.ChannelCount());
    }
    // Asks for both: a window that is not running may still have channels waiting to be checked
    // again, and their rows would be out of date.
    void WaitForRecheck() { ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Running() && window.Model().Waiting().empty(); }, 120000)); }
    QString Cell(int channel, int column) const
    {
        return window.Model().index(channel - 1, column).data().toString();
    }
    std::vector<std::string> Texts(int channel) const
    {
        // The texts are copied into strings, so the list still holds the old state after a repair
        // or an undo has rewritten the record.
        std::vector<std::string> out;
        for (int k = 1; k <= data.DataCount(); ++k) out.emplace_back(data.ValueText(channel, k));
        return out;
    }
    std::vector<std::string> AllTexts() const
    {
        std::vector<std::string> out;
        // Channel after channel: data k of channel c stands at (c - 1) * DataCount() + k - 1.
        for (int c = 1; c <= data.ChannelCount(); ++c) {
            const auto t = Texts(c);
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }
    // A double-click as the mouse makes it: a click, then the second
    // press that the view takes as a double-click.
    void DoubleClick(int channel, int column)
    {
        const QModelIndex at = window.Model().index(channel - 1, column);
        // The cell is scrolled into view first, since a click is aimed at a point of the viewport
        // and a row outside it could not be hit.
        window.Listing->scrollTo(at);
        const QPoint centre = window.Listing->visualRect(at).center();
        QTest::mouseClick(window.Listing->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(window.Listing->viewport(), Qt::LeftButton, {}, centre);
    }
};

// Three ways lead to the one window: the main window's item, the data table's button and the
// table's item. It is hidden or closed in between, so each isVisible shows what that way did.
TEST_F(CheckWindowTest, OpensFromBothWindows)
{
    EXPECT_EQ(open.CheckItem->text(), "データ点検...");
    EXPECT_EQ(list.CheckItem->text(), "データ点検...");
    EXPECT_EQ(list.CheckButton->text(), "点検");
    open.CheckItem->trigger();  // no record yet: nothing to check
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.CheckButton->isEnabled());
    EXPECT_EQ(window.StatusLabel->text(), "データファイルが読み込まれていません");
    window.hide();
    LoadSimple(3, 20);
    list.CheckButton->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "データ点検");
    EXPECT_TRUE(window.CheckButton->isEnabled());
    EXPECT_EQ(window.Model().Size(), 3);
    window.CloseButton->click();
    EXPECT_FALSE(window.isVisible());
    list.CheckItem->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CheckWindowTest, RowsShowWhatTheSingleTestsFindAndMarkWhatNeedsAttention)
{
    LoadSample();
    CheckAll();
    // Read from the window, so that the single tests below judge with the very settings the check
    // used.
    const TCheckSettings s = window.Settings();
    int attention = 0;
    for (int c = 1; c <= data.ChannelCount(); ++c) {
        SCOPED_TRACE(c);
        const int spikes = static_cast<int>(FindSpikes(data, c, s.sensitivity, s.halfWidth).entries.size());
        const int identical = FindIdenticalRuns(data, c, s.tolerance, s.maximumRun).size();
        const TGapPlan gaps = PlanGapFill(data, c, s.longestGap);
        const TChannelStats stats = ChannelStatsOf(ReadChannelNumbers(data, c).values);
        EXPECT_EQ(Cell(c, TCheckModel::Channel), QString::number(c));
        EXPECT_EQ(Cell(c, TCheckModel::Name), FromSjis(data.Header(c).nameText));
        EXPECT_EQ(Cell(c, TCheckModel::Unit), FromSjis(data.Header(c).unitText));
        EXPECT_EQ(Cell(c, TCheckModel::Numbers), Grouped(stats.numbers));
        EXPECT_EQ(Cell(c, TCheckModel::Spikes), Grouped(spikes));
        EXPECT_EQ(Cell(c, TCheckModel::Identical), Grouped(identical));
        EXPECT_EQ(Cell(c, TCheckModel::Gaps), Grouped(static_cast<int>(gaps.gaps.size())));
        EXPECT_EQ(Cell(c, TCheckModel::Longest), Grouped(gaps.longest));
        EXPECT_EQ(Cell(c, TCheckModel::NonNumbers), Grouped(stats.nonNumbers));
        // A channel without a number needs attention even if the other counts are zero. Cells that
        // are not numbers are counted in their own column but do not mark a row by themselves.
        const bool needs = spikes > 0 || identical > 0 || !gaps.gaps.empty() || stats.numbers == 0;
        attention += needs;
        // A mark in words as well as a colour.
        EXPECT_EQ(Cell(c, TCheckModel::Mark), needs ? "要確認" : "");
        EXPECT_EQ(window.Model().index(c - 1, TCheckModel::Name).data(Qt::BackgroundRole).isValid(), needs);
    }
    // Without a marked row in the sample, the loop would prove nothing about the mark.
    EXPECT_GT(attention, 0);
    EXPECT_EQ(window.StatusLabel->text(),
              QString("%1 チャンネルを点検しました．要確認 %2 チャンネル").arg(data.ChannelCount()).arg(attention));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A filled cell lies on the straight line between the numbers on both sides of its gap: 10 at data
// 1 and 40 at data 4 give steps of (40 - 10) / 3 = 10, so 20.0000 and 30.0000. A gap at the first
// or last data has a number on one side at most and stays as it was.
TEST_F(CheckWindowTest, RepairFillsTheShortGapsWholeAndLeavesTheRest)
{
    // Channel by channel, the texts of data 1 to 12 before and after; the
    // longest gap filled is 3.
    const std::vector<std::string> e(12, "");
    const struct {
        const char* name;
        std::vector<std::string> before, after;
    } channels[] = {
        {"a gap of two", {"10", "", "", "40", "50", "60", "70", "80", "90", "100", "110", "120"},
         {"10", "20.0000", "30.0000", "40", "50", "60", "70", "80", "90", "100", "110", "120"}},
        {"a gap of three", {"10", "", "", "", "50", "60", "70", "80", "90", "100", "110", "120"},
         {"10", "20.0000", "30.0000", "40.0000", "50", "60", "70", "80", "90", "100", "110", "120"}},
        {"a gap of four: left", {"10", "", "", "", "", "60", "70", "80", "90", "100", "110", "120"},
         {"10", "", "", "", "", "60", "70", "80", "90", "100", "110", "120"}},
        {"gaps at both ends: left", {"", "", "30", "40", "50", "60", "70", "80", "90", "100", "110", ""},
         {"", "", "30", "40", "50", "60", "70", "80", "90", "100", "110", ""}},
        {"two gaps side by side", {"10", "", "30", "", "", "60", "70", "80", "90", "100", "110", "120"},
         {"10", "20.0000", "30", "40.0000", "50.0000", "60", "70", "80", "90", "100", "110", "120"}},
        {"texts that are not numbers", {"10", "abc", "12abc", "40", "50", "60", "-", "80", "90", "100", "110", "120"},
         {"10", "20.0000", "30.0000", "40", "50", "60", "70.0000", "80", "90", "100", "110", "120"}},
        {"all empty", e, e},
        {"a spike, left as the spikes are not chosen", {"10", "11", "10", "12", "11", "10", "90", "11", "12", "10", "11", "12"},
         {"10", "11", "10", "12", "11", "10", "90", "11", "12", "10", "11", "12"}},
    };
    const int count = static_cast<int>(std::size(channels));
    Load("gaps.csv", RecordText(count, 12, [&](int c, int k) { return channels[c - 1].before[size_t(k - 1)]; }));
    CheckAll();
    // The reading of 90 must be found as a spike first; otherwise its surviving the repair would
    // say nothing about the unticked box.
    ASSERT_EQ(window.Model().Findings(8)->spikes, std::vector<int>{7});
    window.RepairSpikesBox->setChecked(false);
    window.CheckAllButton->click();
    const int entries = program.Session.HistorySize();
    QTest::mouseClick(window.RepairButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // Filled: one gap of 2 cells in channel 1, one of 3 in channel 2, gaps of 1 and 2 in channel 5
    // and of 2 and 1 in channel 6, so 6 gaps and 11 cells. Left: one gap in channel 3, two in
    // channel 4 and the wholly empty channel 7, so 4. Unticked, the spike is counted neither as
    // repaired nor as left.
    EXPECT_EQ(dialogs.shown[0],
              "question|確認|スパイク 0 個と欠測 6 か所（11 個）を補間します\n"
              "補間できないスパイク 0 個と欠測 4 か所はそのまま残ります．");
    EXPECT_EQ(program.Session.HistorySize(), entries + 1);
    for (int c = 1; c <= count; ++c) {
        SCOPED_TRACE(channels[c - 1].name);
        EXPECT_EQ(Texts(c), channels[c - 1].after);
    }
    EXPECT_TRUE(window.DoneLabel->isVisible());
    // The channels written are checked again: only the gaps left remain.
    WaitForRecheck();
    EXPECT_EQ(Cell(1, TCheckModel::Gaps), "0");
    EXPECT_EQ(Cell(3, TCheckModel::Gaps), "1");
    EXPECT_EQ(Cell(4, TCheckModel::Gaps), "2");

    // Cancelled: nothing written.
    program.Session.Undo();
    WaitForRecheck();
    dialogs.questionAnswers.push_back(false);
    const std::vector<std::string> before = AllTexts();
    window.CheckAllButton->click();
    window.RepairClick();
    EXPECT_EQ(AllTexts(), before);
    // The undo moved the position back to where it stood before the repair, and the refused
    // question leaves it there.
    EXPECT_EQ(program.Session.Position(), entries);
}

// Compares the record text by text: the undo must give back each cell as it was written, not just
// an equal number. The waits between the steps let the recheck of one change end before the next
// change comes.
TEST_F(CheckWindowTest, TheGroupedRepairIsOneEntryUndoneAndRedoneExactly)
{
    LoadGenerated();
    CheckAll();
    const std::vector<std::string> before = AllTexts();
    const int entries = program.Session.HistorySize();
    QTest::mouseClick(window.RepairButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("question|確認|スパイク ")) << dialogs.shown[0].toStdString();
    const std::vector<std::string> after = AllTexts();
    EXPECT_NE(after, before);
    EXPECT_EQ(program.Session.HistorySize(), entries + 1);
    WaitForRecheck();
    list.UndoClick();
    EXPECT_EQ(AllTexts(), before);
    WaitForRecheck();
    list.RedoClick();
    EXPECT_EQ(AllTexts(), after);
    WaitForRecheck();
    // Undo and redo move along the history without adding to it.
    EXPECT_EQ(program.Session.HistorySize(), entries + 1);
}

TEST_F(CheckWindowTest, TheQuestionTellsTheCountsAsTheyAreWritten)
{
    // Channel 1: a spike every 10 data and one at data 1 (left); channel
    // 2: gaps of two every 8 data, the last at data N (left).
    constexpr int n = 12500;
    // Spikes at data 5, 15 and so on to 12495 make 1250, and the one at data 1 is left. Pairs of
    // empty cells begin at data 3, 11 and so on to 12499, which makes 1563; the last covers 12499
    // and 12500 and has no number after it, so 1562 are filled, 3124 cells.
    Load("many.csv", RecordText(2, n, [](int c, int k) -> std::string {
             const double noise = 0.05 * Jitter(c, k);
             if (c == 1) return Fixed(20 + noise + (k % 10 == 5 || k == 1 ? 5 : 0), 3);
             return k % 8 == 3 || k % 8 == 4 ? "" : Fixed(7 + noise, 3);
         }));
    CheckAll();
    const std::vector<std::string> spikesBefore = Texts(1), gapsBefore = Texts(2);
    QTest::mouseClick(window.RepairButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0],
              "question|確認|スパイク 1,250 個と欠測 1,562 か所（3,124 個）を補間します\n"
              "補間できないスパイク 1 個と欠測 1 か所はそのまま残ります．");
    const std::vector<std::string> spikesAfter = Texts(1), gapsAfter = Texts(2);
    int spikesWritten = 0, cellsWritten = 0;
    for (size_t i = 0; i < size_t(n); ++i) {
        // A comparison adds 1 for a text that changed, which ties the counts in the question to
        // the cells really written.
        spikesWritten += spikesAfter[i] != spikesBefore[i];
        cellsWritten += gapsAfter[i] != gapsBefore[i];
    }
    EXPECT_EQ(spikesWritten, 1250);
    EXPECT_EQ(cellsWritten, 3124);
    EXPECT_EQ(spikesAfter[0], spikesBefore[0]);
    EXPECT_EQ(gapsAfter[n - 1], "");
}

TEST_F(CheckWindowTest, CancelClickedWhileTheThreadsWorkStopsAtOnce)
{
    LoadGenerated();
    // Channel 1 goes through; every other is held where it begins.
    CheckGate gate;
    // The hook is called by the checking threads, so holding them in it leaves the window's own
    // thread free to take the clicks.
    window.startingChannel = [&](int c, const TRecordCheck& check) {
        if (c != 1) gate.Pass(check);
    };
    std::atomic<int> sent{0};
    // A direct connection runs the lambda in the thread that sends the signal, so sent rises at
    // once, without the window's event loop; that is why it is atomic.
    QObject::connect(&window, &TCheck::channelChecked, &window, [&] { ++sent; }, Qt::DirectConnection);
    window.Open();
    QTest::mouseClick(window.CheckButton, Qt::LeftButton);
    // Channel 1's result is on its way, not yet taken in.
    while (sent == 0 || gate.Waiting() == 0) std::this_thread::yield();
    EXPECT_TRUE(window.Running());
    EXPECT_TRUE(window.Progress->isVisible());
    EXPECT_TRUE(window.CancelButton->isVisible());
    EXPECT_FALSE(window.CheckButton->isEnabled());
    EXPECT_FALSE(window.RepairButton->isEnabled());
    // The loop above only yields and handles no events, so the count still reads 0 although
    // channel 1's result has been sent.
    EXPECT_EQ(window.StatusLabel->text(), QString("点検中… 0 / %1 チャンネル").arg(kCheckChannels));

    // The threads are held: the window answers the click all the same, and
    // takes nothing in after it.
    QTest::mouseClick(window.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(window.CancelButton->isVisible());
    EXPECT_FALSE(window.Progress->isVisible());
    EXPECT_TRUE(window.CheckButton->isEnabled());
    const QString cancelled = QString("キャンセルしました．点検したのは 0 / %1 チャンネルです").arg(kCheckChannels);
    EXPECT_EQ(window.StatusLabel->text(), cancelled);
    gate.Open();
    // The held threads use the gate on this test's stack, so they must have ended before it goes
    // away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Ending(); }, 60000));
    // Gives a result still under way its chance to arrive; the checks after it show that it is
    // dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Model().CheckedCount(), 0);
    EXPECT_TRUE(window.Model().Waiting().empty());
    EXPECT_EQ(window.StatusLabel->text(), cancelled);

    window.startingChannel = {};
    CheckAll();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CheckWindowTest, AChangeWhileTheCheckRunsStopsItFirstAndChecksAgainAfter)
{
    LoadGenerated();
    CheckGate gate;
    std::atomic<int> starts{0};
    std::atomic<bool> typed{false}, late{false};
    window.startingChannel = [&](int, const TRecordCheck& check) {
        // Counts the channels begun by the first check and by the one after the change together.
        ++starts;
        // The threads of the second check come through here with typed set as well, so Cancelled()
        // is asked afterwards to tell those of the first apart.
        gate.Pass(check);
        // A thread of the first check let go after the change was made.
        if (typed && check.Cancelled()) late = true;
    };
    window.Open();
    QTest::mouseClick(window.CheckButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.Waiting() > 0; }, 60000));
    // Typed while threads stand at the closed gate, which they can leave just by being cancelled.
    // A change made before the check had stopped would let them go too late and set late.
    program.Session.Type(3, 100, "5.1");  // fills a gap of one
    typed = true;
    gate.Open();
    WaitForRecheck();
    EXPECT_FALSE(late);
    // The second check begins all 8 channels, since the first, held at the gate, finished none;
    // with at least one start of the first that is more than 8.
    EXPECT_GT(starts, kCheckChannels);  // begun again
    EXPECT_EQ(window.Model().CheckedCount(), kCheckChannels);
    EXPECT_EQ(window.Model().Findings(3)->gaps, static_cast<int>(PlanGapFill(data, 3, window.Settings().longestGap).gaps.size()));
}

TEST_F(CheckWindowTest, ADoubleClickOnACountOpensItsWindowOrMovesTheTable)
{
    LoadGenerated();
    // These choices are looked for again in the windows that the double-clicks open, which must
    // take them over.
    window.Sensitivity->ClickItem(1);  // "5"
    window.MaximumRun->ClickItem(1);   // "1"
    CheckAll();
    const TChannelCheck& spiky = *window.Model().Findings(1);
    const TChannelCheck& held = *window.Model().Findings(2);
    const TChannelCheck& gappy = *window.Model().Findings(3);
    ASSERT_FALSE(spiky.spikes.empty());
    ASSERT_GT(held.identicalRows, 0);
    ASSERT_GT(gappy.firstGap, 0);

    DoubleClick(1, TCheckModel::Spikes);
    TSpikes& spikes = *program.Windows.Spikes;
    EXPECT_TRUE(spikes.isVisible());
    EXPECT_EQ(spikes.ChannelUpDown->Position(), 1);
    EXPECT_EQ(spikes.Sensitivity->ItemIndex(), 1);
    EXPECT_EQ(spikes.ListedCount(), static_cast<int>(spiky.spikes.size()));

    DoubleClick(2, TCheckModel::Identical);
    TSimuDel& identical = *program.Windows.SimuDel;
    EXPECT_TRUE(identical.isVisible());
    EXPECT_EQ(identical.UpDown1->Position(), 2);
    EXPECT_EQ(identical.RadioGroup2->ItemIndex(), 1);
    EXPECT_EQ(identical.ListedCount(), held.identicalRows);

    DoubleClick(3, TCheckModel::Gaps);
    EXPECT_EQ(list.CurrentData(), gappy.firstGap);
    EXPECT_EQ(list.CurrentChannel(), 3);
    // A click on the table's cell: its boxes follow.
    EXPECT_EQ(list.Edit1->text(), QString::number(gappy.firstGap));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CheckWindowTest, ChangesAreCheckedAgainAndALoadOrAnotherSettingEmptiesTheListing)
{
    LoadGenerated();
    std::mutex mutex;
    std::vector<int> begun;  // the channels a check began, in turn
    // Called from the checking threads, hence the mutex around begun.
    window.startingChannel = [&](int c, const TRecordCheck&) {
        std::lock_guard lock(mutex);
        begun.push_back(c);
    };
    auto takeBegun = [&] {
        std::lock_guard lock(mutex);
        std::vector<int> out;
        out.swap(begun);
        // Threads may begin channels in any order; sorted, the list can be compared. The swap also
        // empties begun for the next step.
        std::sort(out.begin(), out.end());
        return out;
    };
    CheckAll();
    EXPECT_EQ(takeBegun().size(), static_cast<size_t>(kCheckChannels));
    const int gaps = window.Model().Findings(3)->gaps;
    program.Session.Type(3, 100, "5.1");  // a gap of one filled by hand
    WaitForRecheck();
    EXPECT_EQ(takeBegun(), std::vector<int>{3});
    EXPECT_EQ(window.Model().Findings(3)->gaps, gaps - 1);

    program.Session.DeleteRows(10, 20);  // rows: every channel again
    WaitForRecheck();
    EXPECT_EQ(takeBegun().size(), static_cast<size_t>(kCheckChannels));
    const TChannelStats& stats = window.Model().Findings(1)->stats;
    // DeleteRows takes both ends, so 10 to 20 are 11 rows and 2989 are left; a cell counts either
    // as a number or as none, so the two counts add up to that.
    EXPECT_EQ(stats.numbers + stats.nonNumbers, kCheckData - 11);

    // Another tolerance makes the findings out of date: they go at once, while the rows of the
    // channels stay.
    window.Tolerance->ClickItem(0);
    EXPECT_EQ(window.Model().CheckedCount(), 0);
    EXPECT_EQ(window.Model().Size(), kCheckChannels);
    CheckAll();

    LoadSimple(3, 10);
    EXPECT_EQ(window.Model().Size(), 3);
    EXPECT_EQ(window.Model().CheckedCount(), 0);
    EXPECT_EQ(window.StatusLabel->text(), "");
    EXPECT_FALSE(window.RepairButton->isEnabled());
}

}  // namespace
}  // namespace trevalon::test
