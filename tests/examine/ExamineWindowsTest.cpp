/*
 * Works the windows that look into a record sample by sample: a click on the graph that picks a
 * sample, a click on the legend that picks a channel, the buttons that interpolate the pick, and
 * the test and deletion of runs of like readings. A pick goes from a pixel to the session's picked
 * data and edit channel, which the labels, table and buttons then follow. The run tests load, open
 * the window, test and delete in that order, since a deletion acts on the listing that the last
 * test left.
 */
#include "examine/PickFixture.h"

#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "examine/UValue.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <climits>

namespace trevalon {
namespace {

using test::PickTest;
using test::ProgramTest;
using test::RecordText;

TEST_F(PickTest, ClickFindsTheFirstSampleWithinTwoPixels)
{
    LoadPickRecord();
    DrawSingle(2);
    // The fixed pixels clicked below meet data 3 only at this scale, so it is asserted first.
    ASSERT_EQ(open.MyGraph1->VValueX, 10);
    ASSERT_EQ(open.MyGraph1->VValueY, 10);
    open.MyGraph1MouseDown(235, 220);

    // Data 3 at (0.2, 0) is inside; data 2 at (0, 0.2) is not; data 4 at
    // (0, 0) is nearer but later.
    EXPECT_EQ(value.Label9->text(), "1 チャンネル");
    EXPECT_EQ(value.Label10->text(), "2 チャンネル");
    EXPECT_EQ(value.Label4->text(), "ch1");
    EXPECT_EQ(value.Label5->text(), "ch2");
    // Labels 7 and 8 hold the found sample's own values, 0.00 in channel 1 and 0.20 in channel 2,
    // while labels 2 and 1 read 0.00 for both, as at the clicked point.
    EXPECT_EQ(value.Label2->text(), "0.00 u1");
    EXPECT_EQ(value.Label1->text(), "0.00 u2");
    EXPECT_EQ(value.Label6->text(), "該当するデータは 3 番です");
    EXPECT_EQ(value.Label7->text(), "0.00 u1");
    EXPECT_EQ(value.Label8->text(), "0.20 u2");
    EXPECT_EQ(list.Session().PickedData(), 3);
    EXPECT_EQ(list.Session().EditChannel(), 2);
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_TRUE(value.isVisible());
    EXPECT_TRUE(list.isVisible());
    // The table jumps to the sample, which counts as a click on it.
    EXPECT_EQ(list.CurrentData(), 3);
    EXPECT_EQ(list.Edit1->text(), "3");
    EXPECT_EQ(list.Edit2->text(), "3");
    EXPECT_TRUE(dialogs.shown.isEmpty());

    value.Button1->click();  // close: hidden, texts kept
    EXPECT_FALSE(value.isVisible());
    EXPECT_EQ(value.Label6->text(), "該当するデータは 3 番です");
}

TEST_F(PickTest, ClickThatFindsNothingKeepsThePickAndDisablesTheButtons)
{
    PickData3();
    // Left by hand as a tell-tale: a miss that moved the table would overwrite it.
    list.Edit1->setText("9");

    const struct {
        const char* name;
        int x, y;
    } misses[] = {{"empty part of the graph", 300, 300},
                  {"pixels far outside", INT_MAX, INT_MIN},
                  {"pixels far outside, other corner", INT_MIN, INT_MAX}};
    for (const auto& miss : misses) {
        SCOPED_TRACE(miss.name);
        // The miss before has switched the buttons off, so each case picks afresh to start from
        // the same state.
        list.Session().Pick(2, 3);
        open.MyGraph1MouseDown(miss.x, miss.y);
        EXPECT_EQ(value.Label6->text(), "該当するデータは見つかりません");
        EXPECT_EQ(value.Label7->text(), "");
        EXPECT_EQ(value.Label8->text(), "");
        EXPECT_EQ(value.Label10->text(), "2 チャンネル");
        EXPECT_EQ(list.Session().PickedData(), 3);
        EXPECT_EQ(list.Session().EditChannel(), 2);
        EXPECT_EQ(list.Edit1->text(), "9");
        EXPECT_FALSE(ButtonsEnabled());
    }
}

TEST_F(PickTest, NothingToSearch)
{
    const struct {
        const char* name;
        std::function<void(PickTest&)> before;
    } cases[] = {
        {"loaded, nothing drawn yet", [](PickTest&) {}},
        // The horizontal values still held are those of channel 2.
        {"the common channel chosen alone", [](PickTest& t) {
             t.DrawSingle(2);
             t.DrawSingle(1);
         }},
        {"drawn, then a new record loaded", [](PickTest& t) {
             t.DrawSingle(2);
             t.LoadPickRecord();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading afresh undoes what the case before drew. Data count from 1, so a picked data of
        // 0 stands for no pick.
        LoadPickRecord();
        c.before(*this);
        open.MyGraph1MouseDown(235, 220);
        EXPECT_EQ(value.Label6->text(), "該当するデータは見つかりません");
        EXPECT_EQ(list.Session().PickedData(), 0);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(PickTest, ChannelRangeOnTheGraphGivesTheWarning)
{
    PickData3();
    open.RadioGroup1->ClickItem(0);
    open.RadioGroup2->ClickItem(0);  // all three channels
    value.hide();
    open.MyGraph1MouseDown(300, 300);
    EXPECT_EQ(dialogs.shown, QStringList{"warning|チャンネル指定エラー|"
                                         "クリック点のデータを表示するには，チャンネルを指定しなければなりません"});
    EXPECT_FALSE(value.isVisible());
    EXPECT_EQ(value.Label6->text(), "該当するデータは 3 番です");
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(PickTest, RangeWithOneChannelLeftPicks)
{
    // 91 channels: "91 ～100" draws channel 91 alone.
    Load("wide.csv", RecordText(91, 3, [](int c, int k) { return c == 91 ? std::to_string(k) : "0"; }));
    // Item 0 draws all channels and item n the ten from 10 * (n - 1) + 1 on, so item 10 stands for
    // 91 to 100, cut to the last channel, 91.
    open.RadioGroup2->ClickItem(10);
    ASSERT_EQ(open.StepWindow.firstChannel, 91);
    ASSERT_EQ(open.StepWindow.lastChannel, 91);
    int px = 0, py = 0;
    // Channel 1 is 0 throughout and channel 91 holds the data number, so data 2 lies at (2, 0).
    // The graph itself gives its pixel, which keeps the test free of the scale chosen.
    ASSERT_TRUE(open.MyGraph1->MapX(2, px));
    ASSERT_TRUE(open.MyGraph1->MapY(0, py));
    open.MyGraph1MouseDown(px, py);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(value.Label6->text(), "該当するデータは 2 番です");
    EXPECT_EQ(list.Session().EditChannel(), 91);
}

TEST_F(PickTest, LegendPicksTheChannelOfTheBox)
{
    // A legend box is 24 pixels wide, and the channel is 10 * (range - 1) + x / 24 + 1. Pixel 71
    // in range 2, the last of its box, gives 10 + 2 + 1 = 13; 144 gives 17, more than the 15
    // channels, so channel 1 is drawn; 239 in range 1 gives 10.
    const struct {
        const char* name;
        int range;  // RadioGroup2 item
        int x;
        int channel;  // drawn alone; 0: nothing happens
    } cases[] = {
        {"box 3 of 11 to 20", 2, 3 * 24 - 1, 13},
        {"box 7 of 11 to 20 is beyond 15 channels", 2, 6 * 24, 1},
        {"box 10 of 1 to 10", 1, 239, 10},
        {"range all: nothing", 0, 30, 0},
    };
    Load("fifteen.csv", RecordText(15, 4, [](int c, int k) { return std::to_string(c * k); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open.RadioGroup1->ClickItem(0);
        open.RadioGroup2->SetItemIndex(c.range);
        // Position 5 and the zeros are tell-tales: where the click does nothing they stay, and
        // elsewhere the drawing must replace them.
        open.UpDown1->SetPosition(5);
        open.StepWindow.firstChannel = open.StepWindow.lastChannel = 0;
        open.Image1MouseDown(c.x, 12);
        EXPECT_EQ(open.RadioGroup1->ItemIndex(), c.channel ? 1 : 0);
        EXPECT_EQ(open.RadioGroup2->isEnabled(), c.channel == 0);
        EXPECT_EQ(open.UpDown1->isEnabled(), c.channel != 0);
        EXPECT_EQ(open.UpDown1->Position(), c.channel ? c.channel : 5);
        EXPECT_EQ(open.StepWindow.firstChannel, c.channel);
        EXPECT_EQ(open.StepWindow.lastChannel, c.channel);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(PickTest, InterpolateButtonsSwitchOffAndMarkTheRecord)
{
    // Mend: the data table's "行間補間" of the picked sample switches the
    // main window's "補　間" off as well.
    const struct {
        const char* name;
        std::function<void()> press;
    } buttons[] = {
        {"clicked-point window", [&] { value.Button2->click(); }},
        {"main window", [&] { open.Button7->click(); }},
        {"data table", [&] { list.Button5->click(); }},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        PickData3();
        dialogs.shown.removeIf([](const QString& s) { return s.startsWith("question|"); });  // loading over a correction
        ASSERT_TRUE(ButtonsEnabled());
        b.press();
        EXPECT_FALSE(ButtonsEnabled());
        EXPECT_TRUE(data.Modified());
        EXPECT_EQ(list.Label5->text(), "データ修正");
        EXPECT_TRUE(dialogs.shown.isEmpty());
        // The picked sample itself: the mean of data 2 and 4, undoable.
        EXPECT_EQ(data.ValueText(2, 3), "0.0000");
        // Both neighbours are 0 in channel 2, so 0.2 has become (0 + 0) / 2. The revert buffer
        // being ready goes together with the undo button being enabled.
        EXPECT_TRUE(list.Session().RevertBuffer().ready);
        EXPECT_TRUE(list.Button10->isEnabled());
    }
}

TEST_F(PickTest, InterpolateButtonWhilePickingARangeInterpolatesTheRange)
{
    PickData3();
    // With a range being picked, the same button works on the range in the two boxes and not on
    // the picked sample alone.
    list.CheckBox1->click();
    list.Edit1->setText("2");
    list.Edit2->setText("5");
    value.Button2->click();
    // Data 2 (0) to data 5 (15) in channel 2: 5, 10 between; the pick stays.
    EXPECT_EQ(data.ValueText(2, 3), "5.0000");
    EXPECT_EQ(data.ValueText(2, 4), "10.0000");
    EXPECT_FALSE(list.CheckBox1->isChecked());
    // The cells written are those inside the range, so the undo record begins at data 3, not 2.
    EXPECT_EQ(list.Session().RevertBuffer().firstData, 3);
}

TEST_F(PickTest, PickOfAnotherChannelDropsTheUndoRecord)
{
    PickData3();
    value.Button2->click();
    ASSERT_TRUE(list.Button10->isEnabled());
    // Data 4 of channel 3, (4, 0), picked through the graph's own mapping.
    DrawSingle(3);
    const TMyGraph& g = *open.MyGraph1;
    // The width spans four divisions, from -2 to +2 times VValueX. If VValueX is 10, the value 4
    // lies at (4 + 20) / 40 = 0.6 of the width from OriginX. The vertical term is subtracted
    // because pixel rows count downwards.
    const int px = static_cast<int>(g.OriginX + (4 + 2 * g.VValueX) * (g.WidthX / 4) / g.VValueX);
    const int py = static_cast<int>(g.OriginY - (0 + 2 * g.VValueY) * (g.HeightY / 4) / g.VValueY);
    open.MyGraph1MouseDown(px, py);
    ASSERT_EQ(list.Session().EditChannel(), 3);
    EXPECT_EQ(list.Session().PickedData(), 4);
    // The undo record was made for channel 2; with channel 3 now the one to edit, it is dropped
    // and its button goes off.
    EXPECT_FALSE(list.Session().RevertBuffer().ready);
    EXPECT_FALSE(list.Button10->isEnabled());
}

// The identical-run window on a record whose channel 1 holds the worked
// example: 5.0, 5.0, 5.0, 5.0, 6.0, 0, 0, 7.0.
class SimuDelTest : public ProgramTest {
protected:
    TSimuDel& simu = *program.Windows.SimuDel;

    // Channel 2 gives each row a name, b1 to b8, so that after a deletion it can be told which
    // rows are left.
    void LoadWorkedExample()
    {
        const char* judged[] = {"5.0", "5.0", "5.0", "5.0", "6.0", "0", "0", "7.0"};
        Load("runs.csv", RecordText(2, 8, [&](int c, int k) -> std::string {
                 if (c == 1) return judged[k - 1];
                 return "b" + std::to_string(k);
             }));
    }
    // The listing's rows as "number|value|run".
    QStringList Listing() const
    {
        QStringList rows;
        const QAbstractItemModel& m = *simu.StringGrid1->model();
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c) cells << m.index(r, c).data().toString();
            rows << cells.join('|');
        }
        return rows;
    }
    void Test(int maximumRunItem)
    {
        // The choice comes first because choosing a maximum run clears the listing that the test
        // then fills.
        simu.RadioGroup2->ClickItem(maximumRunItem);
        simu.BtnTestClick();
    }
};

// A cleared listing keeps one row of three empty cells, which Listing() joins to two bars.
const QStringList kEmptyListing = {"||"};

// Value texts of up to 14 characters show whole in the listing.
TEST_F(SimuDelTest, LongValueTextsShowWhole)
{
    const QFontMetrics metrics(simu.StringGrid1->font());
    // What the column leaves for text: its width less the style's margin on both sides and 4
    // pixels to spare.
    const int room = simu.StringGrid1->columnWidth(1) - 2 * simu.StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 4;
    for (const char* text : {"-1.2345678E+10", "-123456789.012", "-0.00012345678", "12345678901234"})
        EXPECT_LE(metrics.horizontalAdvance(text), room) << text;
    const QRect listing = simu.StringGrid1->geometry();
    EXPECT_LE(simu.StringGrid1->columnWidth(0) + simu.StringGrid1->columnWidth(1) + simu.StringGrid1->columnWidth(2) +
                  simu.StringGrid1->verticalScrollBar()->sizeHint().width(),
              listing.width());
    EXPECT_TRUE(simu.rect().contains(simu.Button1->geometry()));
}

TEST_F(SimuDelTest, OpeningShowsTheJudgingChannelAndTheCount)
{
    LoadWorkedExample();
    open.BtnEraise->click();
    EXPECT_TRUE(simu.isVisible());
    EXPECT_EQ(simu.Label2->text(), "ch1");
    EXPECT_EQ(simu.Label9->text(), "8");
    EXPECT_EQ(simu.Label7->text(), "0");
    EXPECT_EQ(Listing(), kEmptyListing);
    EXPECT_FALSE(simu.Button2->isEnabled());
    EXPECT_FALSE(simu.Label12->isVisibleTo(&simu));
    EXPECT_EQ(simu.UpDown1->Max(), 2);
    list.Button8->click();  // the data table's "同一削除" opens it too
    EXPECT_TRUE(simu.isVisible());
}

// A channel typed into the box of 同一削除 or スパイク is named beside it
// when typing ends (Enter, or the focus leaving the box), as a step of the
// arrows to it names it.
TEST_F(SimuDelTest, ATypedChannelIsNamedWhenTypingEnds)
{
    LoadWorkedExample();
    TSpikes& spikes = *program.Windows.Spikes;
    open.BtnEraise->click();
    spikes.Open();
    const struct {
        QWidget* window;
        QLineEdit* box;
        TLabel* name;
    } windows[] = {{&simu, simu.Edit1, simu.Label2}, {&spikes, spikes.ChannelBox, spikes.ChannelName}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.window->windowTitle().toStdString());
        // The box needs an active window to get the keyboard focus, and the second half of the
        // loop depends on the focus leaving it.
        w.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
        w.box->setFocus();
        w.box->selectAll();
        QTest::keyClicks(w.box, "2");
        QTest::keyClick(w.box, Qt::Key_Return);
        EXPECT_EQ(w.name->text(), "ch2");
        w.box->selectAll();
        QTest::keyClicks(w.box, "1");
        w.box->clearFocus();
        EXPECT_EQ(w.name->text(), "ch1");
    }
}

TEST_F(SimuDelTest, WorkedExampleTestAndDeletion)
{
    LoadWorkedExample();
    open.BtnEraiseClick();
    // Data 1 is the reading the next ones are held against and data 2 its first repeat, which a
    // maximum run of 1 allows; data 3 and 4 go beyond it and are listed as 1 and 2. The pair of
    // zeros at data 6 and 7 has one repeat, so it stays. Of 8 data 6 are left.
    Test(1);  // maximum run "1", tolerance "1/500"
    EXPECT_EQ(Listing(), (QStringList{"  3|5.0|     1", "  4|5.0|     2"}));
    EXPECT_EQ(simu.Label7->text(), "2");
    EXPECT_EQ(simu.Label9->text(), "6");
    EXPECT_TRUE(simu.Button2->isEnabled());
    EXPECT_FALSE(data.Modified());

    simu.Button2->click();
    EXPECT_EQ(data.DataCount(), 6);
    EXPECT_EQ(list.StringGrid1->verticalHeader()->count(), 6);
    // Row 2 is data 3, which is now the old data 5: the listed rows are gone from channel 2 too,
    // not just from the channel judged.
    EXPECT_EQ(list.StringGrid1->model()->index(2, 1).data().toString(), "b5");
    EXPECT_EQ(open.Label7->text(), "6データ");
    EXPECT_EQ(list.Label3->text(), "6データ");
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_EQ(simu.Label9->text(), "6");
    EXPECT_EQ(simu.Label7->text(), "2");
    EXPECT_EQ(Listing(), kEmptyListing);
    EXPECT_FALSE(simu.Button2->isEnabled());
    EXPECT_TRUE(simu.Label12->isVisibleTo(&simu));
    EXPECT_TRUE(data.Modified());
    EXPECT_TRUE(open.Button2->isEnabled());  // exit stays possible
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The notice stays through a test that lists entries, until the
    // listing is cleared.
    data.SetValueText(1, 3, "5.0");  // as typed into the table
    // Channel 1 now reads 5.0, 5.0, 5.0, 0, 0, 7.0, so data 3 is one repeat too many.
    simu.BtnTestClick();
    EXPECT_EQ(Listing(), QStringList{"  3|5.0|     1"});
    EXPECT_TRUE(simu.Label12->isVisibleTo(&simu));
    simu.RadioGroup1->ClickItem(0);
    EXPECT_FALSE(simu.Label12->isVisibleTo(&simu));
    // A test that finds nothing hides it too.
    simu.BtnTestClick();
    simu.Button2Click();
    ASSERT_TRUE(simu.Label12->isVisibleTo(&simu));
    simu.BtnTestClick();
    EXPECT_EQ(simu.Label7->text(), "0");
    EXPECT_FALSE(simu.Label12->isVisibleTo(&simu));
}

TEST_F(SimuDelTest, TestThatFindsNothing)
{
    Load("none.csv", RecordText(1, 5, [](int, int k) { return std::to_string(k); }));
    open.BtnEraiseClick();
    Test(0);
    EXPECT_EQ(Listing(), kEmptyListing);
    EXPECT_EQ(simu.Label7->text(), "0");
    EXPECT_EQ(simu.Label9->text(), "5");
    EXPECT_FALSE(simu.Button2->isEnabled());
    // The handler is called directly, past the disabled button, to show that it deletes nothing by
    // itself when the listing is empty.
    simu.Button2Click();  // with nothing listed: no deletion
    EXPECT_EQ(data.DataCount(), 5);
    EXPECT_FALSE(data.Modified());
}

TEST_F(SimuDelTest, ChoicesGiveTheirToleranceAndMaximumRun)
{
    // Pairs with deviations 0.003, 0.0015, 0.0007 and 0.0003.
    const char* pairs[] = {"100", "100.3", "200", "200.3", "400", "400.28", "800", "800.24"};
    Load("pairs.csv", RecordText(1, 8, [&](int, int k) { return std::string(pairs[k - 1]); }));
    open.BtnEraiseClick();
    // The second of a pair deviates by 0.3/100, 0.3/200, 0.28/400 and 0.24/800, and the jumps
    // between pairs are far larger. Item 1, 1/500 or 0.002, takes the last three as alike, hence
    // 3; items 2 and 3 take one fewer each. A pair has one repeat, so the counts need a maximum
    // run of 0.
    const char* deletedPerTolerance[] = {"4", "3", "2", "1"};
    for (int item = 0; item < 4; ++item) {
        simu.RadioGroup1->ClickItem(item);
        simu.BtnTestClick();
        EXPECT_EQ(simu.Label7->text(), deletedPerTolerance[item]) << simu.RadioGroup1->Item(item)->text().toStdString();
    }

    Load("run.csv", RecordText(1, 22, [](int, int) { return "3"; }));
    // Of 22 equal readings the first is the reference and 21 repeat it; a maximum run of m leaves
    // 21 - m to delete. The counts thus stand for runs of 0, 1, 2, 5, 10 and 20.
    const char* deletedPerMaximum[] = {"21", "20", "19", "16", "11", "1"};
    for (int item = 0; item < 6; ++item) {
        simu.RadioGroup2->ClickItem(item);
        simu.BtnTestClick();
        EXPECT_EQ(simu.Label7->text(), deletedPerMaximum[item]) << simu.RadioGroup2->Item(item)->text().toStdString();
    }
}

TEST_F(SimuDelTest, InputChangesClearTheListing)
{
    const struct {
        const char* name;
        std::function<void(TSimuDel&)> change;
    } changes[] = {
        {"judging channel", [](TSimuDel& s) { s.UpDown1->Step(true); }},
        {"tolerance", [](TSimuDel& s) { s.RadioGroup1->ClickItem(3); }},
        {"maximum run", [](TSimuDel& s) { s.RadioGroup2->ClickItem(5); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        LoadWorkedExample();
        open.BtnEraiseClick();
        // Puts back what the case before may have changed, so that each change moves away from the
        // same start.
        simu.UpDown1->SetPosition(1);
        simu.RadioGroup1->SetItemIndex(1);
        simu.RadioGroup2->SetItemIndex(0);
        simu.BtnTestClick();
        ASSERT_TRUE(simu.Button2->isEnabled());
        c.change(simu);
        EXPECT_EQ(Listing(), kEmptyListing);
        EXPECT_FALSE(simu.Button2->isEnabled());
        EXPECT_EQ(simu.Label7->text(), "4");  // the counts stay
    }
}

TEST_F(SimuDelTest, ClosingAndOpeningKeepTheListing)
{
    LoadWorkedExample();
    open.BtnEraiseClick();
    Test(1);
    simu.Button1->click();
    EXPECT_FALSE(simu.isVisible());
    open.BtnEraiseClick();
    // Closing hides the window without clearing it, so the deletion is still possible after it is
    // opened again.
    EXPECT_EQ(Listing().size(), 2);
    EXPECT_TRUE(simu.Button2->isEnabled());
}

TEST_F(SimuDelTest, ListingClickJumpsTheDataTable)
{
    LoadWorkedExample();
    open.BtnEraiseClick();
    // A maximum run of 0 lists data 2, 3, 4 and 7, so row 1 is data 3 and row 3 is data 7,
    // whichever column is current.
    Test(0);
    QTableView& grid = *simu.StringGrid1;
    grid.setCurrentIndex(grid.model()->index(1, 0));  // the keyboard
    EXPECT_EQ(list.Edit3->text(), "  3");
    EXPECT_EQ(list.CurrentData(), 3);
    grid.setCurrentIndex(grid.model()->index(3, 2));
    EXPECT_EQ(list.CurrentData(), 7);

    simu.ClearList();
    // The one row left carries no data number, so the table must stay at data 7.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    simu.StringGrid1Click();  // the empty row
    EXPECT_EQ(list.Edit3->text(), "");
    EXPECT_EQ(list.CurrentData(), 7);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SimuDelTest, UnlistedRowWithAnEmptyFirstChannelSurvives)
{
    // Channel 2 judges; channel 1 of data 5 is empty and not listed.
    Load("gap.csv", RecordText(2, 6, [](int c, int k) -> std::string {
             if (c == 2) return k <= 3 ? "1" : std::to_string(k);
             return k == 5 ? "" : "a" + std::to_string(k);
         }));
    open.BtnEraiseClick();
    simu.UpDown1->Step(true);
    Test(0);
    ASSERT_EQ(simu.Label9->text(), "4");
    simu.Button2Click();
    // Data 2 and 3 repeat the 1 of data 1 and go; old data 5 becomes data 3. Its empty channel 1
    // must not be taken for a sign that it was listed.
    EXPECT_EQ(data.DataCount(), 4);
    EXPECT_EQ(data.ValueText(1, 3), "");
    EXPECT_EQ(data.ValueText(2, 3), "5");
}

TEST_F(SimuDelTest, NarrowerRecordBringsTheJudgingChannelDown)
{
    Load("five.csv", RecordText(5, 4, [](int, int) { return "1"; }));
    open.BtnEraiseClick();
    for (int i = 0; i < 4; ++i) simu.UpDown1->Step(true);
    ASSERT_EQ(simu.Label2->text(), "ch5");
    Test(0);
    ASSERT_TRUE(simu.Button2->isEnabled());

    // Channel 3 of the new record holds the runs; channels 1 and 2 do not.
    Load("three.csv", RecordText(3, 4, [](int c, int k) { return c == 3 ? "7" : std::to_string(k); }));
    // Channel 5 is not in the new record, so the position comes down to its last channel, 3, and
    // the listing of the old record is cleared.
    EXPECT_EQ(simu.UpDown1->Position(), 3);
    EXPECT_EQ(simu.Label2->text(), "ch3");
    EXPECT_EQ(simu.Label9->text(), "4");
    EXPECT_EQ(Listing(), kEmptyListing);
    EXPECT_FALSE(simu.Button2->isEnabled());
    simu.BtnTestClick();
    EXPECT_EQ(simu.Label7->text(), "3");
}

// Mend: rows that move between "テスト" and "削　除" move the listing with
// them, so the removal deletes the very samples that were listed.
TEST_F(SimuDelTest, TheListingFollowsItsSamplesUntilTheyAreDeleted)
{
    // Each case lists data 3 and 4, changes the record, and deletes by the listing. Deleting row 2
    // shifts them to 2 and 3 and leaves 7 - 2 = 5. Deleting row 3 drops its entry; old data 4
    // moves to 3 but keeps its run number 2, as nothing is judged again. Deleting row 1 and
    // undoing it shifts them there and back. Typing in channel 2 moves no row.
    const struct {
        const char* name;
        std::function<void()> between;
        QStringList listing;  // after it
        const char* remaining;
        std::vector<std::string> left;  // channel 2 after the deletion
    } cases[] = {
        {"a one-row range deletion before the runs",
         [&] { list.Edit1->setText("2"), list.Edit2->setText("2"), list.Button3Click(); },
         {"  2|5.0|     1", "  3|5.0|     2"}, "5", {"b1", "b5", "b6", "b7", "b8"}},
        {"a listed row deleted by the popup", [&] { list.MoveToData(3), list.N1Click(); }, {"  3|5.0|     2"}, "6",
         {"b1", "b2", "b5", "b6", "b7", "b8"}},
        {"a row deleted, then brought back by undo",
         [&] { list.Edit1->setText("1"), list.Edit2->setText("1"), list.Button3Click(), list.UndoClick(); },
         {"  3|5.0|     1", "  4|5.0|     2"}, "6", {"b1", "b2", "b5", "b6", "b7", "b8"}},
        {"a value typed", [&] { list.Session().Type(2, 3, "q"); }, {"  3|5.0|     1", "  4|5.0|     2"}, "6",
         {"b1", "b2", "b5", "b6", "b7", "b8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWorkedExample();
        open.BtnEraiseClick();
        Test(1);  // data 3 and 4 listed
        ASSERT_EQ(Listing(), (QStringList{"  3|5.0|     1", "  4|5.0|     2"}));
        c.between();
        EXPECT_EQ(Listing(), c.listing);
        EXPECT_EQ(simu.Label7->text(), QString::number(c.listing.size()));
        EXPECT_EQ(simu.Label9->text(), c.remaining);
        simu.Button2Click();
        std::vector<std::string> left;
        for (int k = 1; k <= data.DataCount(); ++k) left.emplace_back(data.ValueText(2, k));
        EXPECT_EQ(left, c.left);
    }
    // All its samples gone, the listing is empty and "削　除" off.
    LoadWorkedExample();
    open.BtnEraiseClick();
    Test(1);
    list.Edit1->setText("3");
    list.Edit2->setText("4");
    list.Button3Click();
    EXPECT_EQ(Listing(), kEmptyListing);
    EXPECT_FALSE(simu.Button2->isEnabled());
}

TEST_F(SimuDelTest, DeletionClearsTheUndoRecord)
{
    LoadWorkedExample();
    list.Session().Pick(1, 5);  // 6.0 between 5.0 and 0
    list.Button5->click();       // the redrawing stops at channel 2's texts
    ASSERT_TRUE(list.Button10->isEnabled());
    open.BtnEraiseClick();
    Test(1);
    simu.Button2Click();
    // The undo record was for data 5, which is data 3 after the deletion; kept, it could put the
    // old value back into the wrong row.
    EXPECT_FALSE(list.Session().RevertBuffer().ready);
    EXPECT_FALSE(list.Button10->isEnabled());
}

TEST_F(SimuDelTest, DeletionKeepsTheTablesCurrentSample)
{
    LoadWorkedExample();
    list.MoveToData(6);  // counts as a click: 6 ～ 6
    open.BtnEraiseClick();
    Test(1);  // lists data 3 and 4
    simu.Button2Click();
    // Old data 6 is data 4 now; following it is not a click.
    EXPECT_EQ(list.CurrentData(), 4);
    EXPECT_EQ(data.ValueText(1, list.CurrentData()), "0");
    // A click would have written 4 here; the box keeps what the last real click left.
    EXPECT_EQ(list.Edit1->text(), "6");
}

}  // namespace
}  // namespace trevalon
