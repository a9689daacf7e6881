// The spike window: opened from both windows, its test, listing, counts,
// and the repair as one change.
#include "ProgramFixture.h"

#include "editor/EditSession.h"
#include "examine/USpikes.h"
#include "toolkit/Controls.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <cmath>
#include <cstdio>

namespace trevalon::test {
namespace {

class SpikesWindowTest : public ProgramTest {
protected:
    TSpikes& spikes = *program.Windows.Spikes;

    // Channel 2: a noisy sine with spikes at data 1, 50 and 120-121, and
    // an empty cell at 300.
    void LoadSpiked()
    {
        Load("s.csv", RecordText(2, 400, [](int c, int k) {
                 if (c == 1) return std::to_string(k);
                 if (k == 300) return std::string();
                 double v = std::sin(k / 30.0) + 0.01 * ((k * 7919) % 13 - 6);
                 if (k == 1 || k == 50 || k == 120 || k == 121) v += 3;
                 char text[32];
                 std::snprintf(text, sizeof text, "%.3f", v);
                 return std::string(text);
             }));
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
    EXPECT_EQ(spikes.Sensitivity->ItemIndex(), 2);  // "6"
    EXPECT_EQ(spikes.HalfWidth->ItemIndex(), 1);    // "5"
    EXPECT_FALSE(spikes.RepairButton->isEnabled());

    spikes.ChannelUpDown->SetPosition(2);
    spikes.TestClick();
    EXPECT_EQ(spikes.ListedCount(), 4);
    EXPECT_EQ(spikes.CountLabel->text(), "4");
    EXPECT_EQ(spikes.NotNumbersLabel->text(), "数値でないデータ 1 個は判定に使っていません");
    EXPECT_TRUE(spikes.RepairButton->isEnabled());
    const QAbstractItemModel& m = *spikes.Listing->model();
    EXPECT_EQ(m.index(1, 0).data().toString(), "50");
    EXPECT_EQ(m.index(1, 1).data().toString(), QString::fromStdString(std::string(data.ValueText(2, 50))));
    EXPECT_EQ(m.index(2, 4).data().toString(), m.index(3, 4).data().toString());  // 120 and 121: one run

    // A row of the listing moves the data table to its sample.
    spikes.Listing->setCurrentIndex(m.index(2, 0));
    spikes.ListingClick();
    EXPECT_EQ(list.CurrentData(), 120);

    // Another channel or condition empties the listing.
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
    found.entries.push_back({2, -1.2345678e10, -123456789.0123, -1.2345678e9, 1});
    found.entries.push_back({3, 0, 0, 99999.9, 2});
    spikes.ShowFindings(found, 1);
    const QFontMetrics metrics(spikes.Listing->font());
    QAbstractItemModel& model = *spikes.Listing->model();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column) {
            const QString text = model.index(row, column).data().toString();
            EXPECT_LE(metrics.horizontalAdvance(text) + 8, spikes.Listing->columnWidth(column)) << text.toStdString();
        }
    EXPECT_EQ(model.index(0, 3).data().toString(), "-1.2e+09");
    EXPECT_EQ(model.index(1, 3).data().toString(), "+99999.9");
}

TEST_F(SpikesWindowTest, RepairIsOneChangeAndRefusesTheEnds)
{
    LoadSpiked();
    spikes.Open();
    spikes.ChannelUpDown->SetPosition(2);
    spikes.TestClick();
    const std::string before119(data.ValueText(2, 119)), before122(data.ValueText(2, 122));

    dialogs.questionAnswers = {false};
    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown.back(), "question|確認|4 個のスパイクを補間しますか？");
    EXPECT_EQ(program.Session.HistorySize(), 0);
    EXPECT_EQ(spikes.ListedCount(), 4);

    dialogs.shown.clear();
    spikes.RepairClick();
    EXPECT_EQ(dialogs.shown, QStringList({"question|確認|4 個のスパイクを補間しますか？",
                                          "message|スパイク検出|最初または最後のデータに接するスパイク 1 個は補間できません．"}));
    ASSERT_EQ(program.Session.Position(), 1);
    EXPECT_EQ(HistoryTitle(program.Session.Entry(0)), "スパイク補間 50 ～ 121（2 チャンネル）");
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
}

}  // namespace
}  // namespace trevalon::test
