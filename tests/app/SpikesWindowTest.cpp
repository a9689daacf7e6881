// The spike window: opened from both windows, its test, listing, check
// boxes, counts, and the repair of the checked samples as one change.
#include "ProgramFixture.h"

#include "editor/DataTableModel.h"
#include "editor/EditSession.h"
#include "editor/Operations.h"
#include "examine/USpikes.h"
#include "toolkit/Controls.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <cstdio>

namespace trevalon::test {
namespace {

class SpikesWindowTest : public ProgramTest {
protected:
    TSpikes& spikes = *program.Windows.Spikes;

    // Channel 2: a noisy sine with spikes at data 1, 50 and 120-121, and
    // an empty cell at 300; 1,000 data.
    void LoadSpiked()
    {
        Load("s.csv", RecordText(2, 1000, [](int c, int k) {
                 if (c == 1) return std::to_string(k);
                 if (k == 300) return std::string();
                 double v = std::sin(k / 30.0) + 0.01 * ((k * 7919) % 13 - 6);
                 if (k == 1 || k == 50 || k == 120 || k == 121) v += 3;
                 char text[32];
                 std::snprintf(text, sizeof text, "%.3f", v);
                 return std::string(text);
             }));
    }
    void TestChannel(int c)
    {
        spikes.Open();
        spikes.ChannelUpDown->SetPosition(c);
        spikes.TestClick();
    }
    QString Cell(int row, int column) const { return spikes.Listing->model()->index(row, column).data().toString(); }
    // A click of the listing's row at its middle, or on its check box.
    void ClickRow(int row, bool box = false)
    {
        const QRect r = spikes.Listing->visualRect(spikes.Listing->model()->index(row, box ? 0 : 2));
        QTest::mouseClick(spikes.Listing->viewport(), Qt::LeftButton, {}, box ? QPoint(r.left() + 10, r.center().y()) : r.center());
    }
    bool HasLabel(const QString& text) const
    {
        for (const TLabel* l : spikes.findChildren<TLabel*>())
            if (l->text() == text) return true;
        return false;
    }
};

TEST_F(SpikesWindowTest, OpensFromBothWindowsAndListsTheSpikes)
{
    LoadSpiked();
    EXPECT_EQ(open.SpikesItem->text(), "スパイク検出...");
    open.SpikesItem->trigger();
    EXPECT_TRUE(spikes.isVisible());
    spikes.hide();
    EXPECT_EQ(list.SpikesButton->text(), "スパイク");
    list.SpikesButton->click();
    EXPECT_TRUE(spikes.isVisible());
    EXPECT_EQ(spikes.windowTitle(), "スパイク検出");
    EXPECT_TRUE(HasLabel("偏差 (σ)"));
    EXPECT_EQ(spikes.Sensitivity->ItemIndex(), 2);  // "6"
    EXPECT_EQ(spikes.HalfWidth->ItemIndex(), 1);    // "5"
    EXPECT_FALSE(spikes.RepairButton->isEnabled());

    TestChannel(2);
    EXPECT_EQ(spikes.ListedCount(), 4);
    EXPECT_EQ(spikes.CountLabel->text(), "4");
    EXPECT_EQ(spikes.NotNumbersLabel->text(), "数値でないデータ 1 個は判定に使っていません");
    EXPECT_TRUE(spikes.RepairButton->isEnabled());
    EXPECT_EQ(Cell(1, 0), "50");
    EXPECT_EQ(Cell(1, 1), QString::fromStdString(std::string(data.ValueText(2, 50))));
    EXPECT_EQ(Cell(2, 4), Cell(3, 4));  // 120 and 121: one run
    // Every listed row is checked.
    EXPECT_EQ(spikes.CheckedCount(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(spikes.Listing->model()->index(row, 0).data(Qt::CheckStateRole), Qt::Checked);

    // A click on a row moves the data table to its sample, in the judged
    // channel's column.
    ClickRow(2);
    EXPECT_EQ(list.CurrentData(), 120);
    EXPECT_EQ(list.CurrentChannel(), 2);
    EXPECT_TRUE(list.StringGrid1->viewport()->rect().intersects(
        list.StringGrid1->visualRect(list.Model()->index(119, 1))));
    // The arrow keys move it as well.
    QTest::keyClick(spikes.Listing, Qt::Key_Down);
    EXPECT_EQ(list.CurrentData(), 121);

    // Another condition empties the listing.
    spikes.Sensitivity->ClickItem(3);
    EXPECT_EQ(spikes.ListedCount(), 0);
    EXPECT_FALSE(spikes.RepairButton->isEnabled());
}

// Long value texts, references and deviations far beyond any sensitivity
// show whole.
TEST_F(SpikesWindowTest, LongTextsShowWhole)
{
    Load("w.csv", RecordText(1, 3, [](int, int k) { return k == 2 ? std::string("-1.2345678E+10") : std::string("0"); }));
    SpikeFindings found;
    found.values = 3;
    found.entries.push_back({2, -1.2345678e10, -123456789.0123, -1.2345678e9, 1});
    found.entries.push_back({3, 0, -1.7976931348623157e308, 99999.9, 2});
    spikes.ShowFindings(found, 1);
    const QFontMetrics metrics(spikes.Listing->font());
    QAbstractItemModel& model = *spikes.Listing->model();
    EXPECT_EQ(model.index(1, 2).data().toString(), "-1.7977e+308");
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column) {
            const QString text = model.index(row, column).data().toString();
            // The first column holds the check box too.
            const int box = column == 0 ? 24 : 0;
            EXPECT_LE(metrics.horizontalAdvance(text) + 8 + box, spikes.Listing->columnWidth(column)) << text.toStdString();
        }
    EXPECT_EQ(model.index(0, 3).data().toString(), "-1.2e+09");
    EXPECT_EQ(model.index(1, 3).data().toString(), "+99999.9");
}

TEST_F(SpikesWindowTest, RepairIsOneChangeAndRefusesTheEnds)
{
    LoadSpiked();
    TestChannel(2);
    const std::string before119(data.ValueText(2, 119)), before122(data.ValueText(2, 122));
    const QString question = "question|確認|3 個のスパイクを補間します（端の 1 個は補間できません）．よろしいですか？";

    dialogs.questionAnswers = {false};
    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown, QStringList{question});
    EXPECT_EQ(program.Session.HistorySize(), 0);
    EXPECT_EQ(spikes.ListedCount(), 4);

    dialogs.shown.clear();
    spikes.Sensitivity->SetItemIndex(0);
    QTest::mouseClick(spikes.RepairButton, Qt::LeftButton);
    EXPECT_EQ(dialogs.shown, QStringList{question});
    ASSERT_EQ(program.Session.Position(), 1);
    EXPECT_EQ(HistoryTitle(program.Session.Entry(0)), "スパイク補間 50 ～ 121（2 チャンネル）");
    // The entry keeps the settings the listing was found with (a recipe and
    // the correction record say them), not those chosen since.
    EXPECT_EQ(op::ParameterText(program.Session.EntryOp(0)), "感度=6 半幅=5");
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(spikes.ListedCount(), 0);
    EXPECT_FALSE(spikes.RepairButton->isEnabled());
    EXPECT_TRUE(spikes.DoneLabel->isVisible());
    // Data 50 is the mean of its neighbours, as single-point interpolation.
    EXPECT_NEAR(std::stod(std::string(data.ValueText(2, 50))),
                (std::stod(std::string(data.ValueText(2, 49))) + std::stod(std::string(data.ValueText(2, 51)))) / 2, 1e-4);
    EXPECT_EQ(std::string(data.ValueText(2, 119)), before119);
    EXPECT_EQ(std::string(data.ValueText(2, 122)), before122);
    // One undo takes the whole repair back.
    program.Session.Undo();
    EXPECT_FALSE(data.Modified());
    spikes.TestClick();
    EXPECT_EQ(spikes.ListedCount(), 4);

    // Only data 1 checked: nothing to interpolate, and the window says why.
    for (int row = 1; row < 4; ++row) spikes.SetChecked(row, false);
    dialogs.shown.clear();
    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown, QStringList{"message|スパイク検出|最初または最後のデータに接するスパイク 1 個は補間できません．"});
    EXPECT_EQ(program.Session.HistorySize(), 1);
}

// The user decides: Space or a click on the box unchecks a row, the
// question counts the checked ones, the repair leaves the others, and with
// none checked the button is off.
TEST_F(SpikesWindowTest, OnlyTheCheckedAreRepaired)
{
    LoadSpiked();
    TestChannel(2);
    const std::string before120(data.ValueText(2, 120)), before121(data.ValueText(2, 121));
    spikes.Listing->setFocus();
    ClickRow(0);
    QTest::keyClick(spikes.Listing, Qt::Key_Space);  // data 1
    EXPECT_FALSE(spikes.Checked(0));
    ClickRow(2, true);  // data 120, on its box
    EXPECT_FALSE(spikes.Checked(2));
    spikes.Listing->setCurrentIndex(spikes.Listing->model()->index(3, 3));  // data 121, another column
    QTest::keyClick(spikes.Listing, Qt::Key_Space);
    EXPECT_FALSE(spikes.Checked(3));
    QTest::keyClick(spikes.Listing, Qt::Key_Space);  // and again
    EXPECT_TRUE(spikes.Checked(3));
    EXPECT_EQ(spikes.CheckedCount(), 2);

    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown.back(), "question|確認|2 個のスパイクを補間します．よろしいですか？");
    EXPECT_EQ(std::string(data.ValueText(2, 120)), before120);
    EXPECT_NE(std::string(data.ValueText(2, 121)), before121);
    EXPECT_NE(std::string(data.ValueText(2, 50)).substr(0, 3), "3.");

    TestChannel(2);
    ASSERT_GT(spikes.ListedCount(), 0);
    for (int row = 0; row < spikes.ListedCount(); ++row) spikes.SetChecked(row, false);
    EXPECT_FALSE(spikes.RepairButton->isEnabled());
    spikes.SetChecked(0, true);
    EXPECT_TRUE(spikes.RepairButton->isEnabled());
}

// A test that lists nothing leaves the button off; a click on the blank
// row of its listing does nothing.
TEST_F(SpikesWindowTest, AnEmptyListing)
{
    LoadSpiked();
    TestChannel(2);
    EXPECT_TRUE(spikes.RepairButton->isEnabled());
    TestChannel(1);  // the data numbers: a steady climb
    EXPECT_EQ(spikes.ListedCount(), 0);
    EXPECT_EQ(spikes.CountLabel->text(), "0");
    EXPECT_FALSE(spikes.RepairButton->isEnabled());
    EXPECT_EQ(spikes.Listing->model()->rowCount(), 1);
    list.MoveToData(7);
    ClickRow(0);
    ClickRow(0, true);
    QTest::keyClick(spikes.Listing, Qt::Key_Space);
    EXPECT_EQ(list.CurrentData(), 7);
    EXPECT_EQ(spikes.Listing->model()->index(0, 0).data(Qt::CheckStateRole), QVariant());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A test that lists more than one value in a hundred says so.
TEST_F(SpikesWindowTest, TooManySaysSo)
{
    Load("m.csv", RecordText(1, 500, [](int, int k) { return std::to_string(k % 50 == 7 ? 90 : k % 2); }));
    TestChannel(1);
    ASSERT_EQ(spikes.ListedCount(), 10);
    EXPECT_EQ(spikes.CountLabel->text(), "10　多すぎます：信号の形を拾っている可能性があります");
    Load("f.csv", RecordText(1, 2000, [](int, int k) { return std::to_string(k % 500 == 7 ? 90 : k % 2); }));
    TestChannel(1);
    ASSERT_EQ(spikes.ListedCount(), 4);
    EXPECT_EQ(spikes.CountLabel->text(), "4");
}

// In a channel written in one row of ten, a spike's neighbouring rows are
// empty: it cannot be interpolated, and the question says so.
TEST_F(SpikesWindowTest, ASparseChannel)
{
    Load("p.csv", RecordText(2, 1000, [](int c, int k) {
             if (c == 1) return std::to_string(k);
             if (k % 10 != 5) return std::string();
             return std::to_string(k == 505 ? 50 : k % 20 == 5 ? 1 : 2);
         }));
    TestChannel(2);
    ASSERT_EQ(spikes.ListedCount(), 1);
    EXPECT_EQ(Cell(0, 0), "505");
    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown, QStringList{"message|スパイク検出|最初または最後のデータに接するスパイク 1 個は補間できません．"});
    EXPECT_EQ(program.Session.HistorySize(), 0);
}

}  // namespace
}  // namespace trevalon::test
