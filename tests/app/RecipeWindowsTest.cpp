// Each rule of a recipe against the same change made through its window
// with the mouse and keys: the record's bytes are the same.
#include "ProgramFixture.h"

#include "cli/ApplyCommand.h"

#include "data/Record.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "recipe/Apply.h"
#include "recipe/FaultyRecord.h"
#include "recipe/RecipeFile.h"
#include "toolkit/Controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace trevalon::test {
namespace {

class RecipeWindowsTest : public ProgramTest {
protected:
    // Bound when the fixture is constructed; the base class comes first, so program and its
    // windows already exist.
    TSimuDel& simu = *program.Windows.SimuDel;
    TSpikes& spikes = *program.Windows.Spikes;

    void LoadFaulty() { Load("faulty.csv", FaultyRecordText()); }
    std::string Bytes() { return ReadBytes(WriteRecord(dir.File("written.csv"), data)); }

    // The overload is picked by the pointer's declared type: a radio button passed as a QWidget*
    // would be clicked at its centre, which may lie outside its circle and text.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // On its circle: a radio button takes clicks on its circle and text only.
    static void Click(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    static void Type(QLineEdit* box, const QString& text)
    {
        // Selecting all makes the keys replace the old text instead of adding to it, and Return
        // then commits the value as a user would.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The window's way, then the recipe's on the record loaded again: the
    // same bytes, and the recipe one entry.
    void Compare(const std::function<void()>& byWindow, const std::string& recipe)
    {
        // Order matters: the bytes as loaded, the bytes after the window's way, a fresh load, then
        // the recipe. Both ways start from the same record, and the second load also drops the
        // window's history, so the one entry counted at the end is the recipe's.
        LoadFaulty();
        const std::string loaded = Bytes();
        byWindow();
        const std::string windowBytes = Bytes();
        // Without this, a window that did nothing and a recipe that did nothing would agree and
        // pass.
        ASSERT_NE(windowBytes, loaded) << "the window changed nothing";
        dialogs.shown.clear();
        LoadFaulty();
        // Makes sure nothing of the window's change survived the reload; if it did, the dialogs
        // shown since are the likeliest clue.
        ASSERT_TRUE(Bytes() == loaded) << dialogs.shown.join("\n").toStdString();
        const TRecipeRead read = ParseRecipe(recipe);
        ASSERT_TRUE(read.Ok());
        // The name given here is what the history title ends in, so "窓" must reappear below.
        const TApplyReport report = ApplyRecipe(program.Session, read.recipe, "窓");
        ASSERT_TRUE(report.Ok()) << report.refusal;
        EXPECT_EQ(Bytes(), windowBytes);
        ASSERT_EQ(program.Session.HistorySize(), 1);
        EXPECT_EQ(HistoryTitle(program.Session.Entry(0)), "修正手順 窓");
    }
};

TEST_F(RecipeWindowsTest, IdenticalRunRemovalAsTheWindowsTestAndDeletion)
{
    const struct {
        // tolerance and maximumRun are positions in the radio groups, counted from 0, not the
        // values themselves: tolerance 0 goes with "1/200", 2 with "1/1000" and 3 with "1/2000".
        // For maximumRun, position and value happen to agree. The second case also names its
        // channel, 圧力 being channel 2.
        int channel, tolerance, maximumRun;  // the window's items
        const char* recipe;
    } cases[] = {
        {2, 0, 2, "channel = 2\ntolerance = \"1/200\"\nmax-run = 2\n"},
        {2, 3, 0, "channel = \"圧力\"\ntolerance = \"1/2000\"\nmax-run = 0\n"},
        {1, 2, 1, "channel = 1\ntolerance = \"1/1000\"\nmax-run = 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        Compare(
            [&] {
                // Opened afresh in each case, then every item is set explicitly, so no case leans
                // on what the one before left in the window. The test button comes before the
                // deletion, in the order the user works.
                Click(open.BtnEraise);
                Type(simu.Edit1, QString::number(c.channel));
                Click(simu.RadioGroup1->Item(c.tolerance));
                Click(simu.RadioGroup2->Item(c.maximumRun));
                Click(simu.BtnTest);
                Click(simu.Button2);
            },
            std::string("[[rule]]\nkind = \"remove-identical-runs\"\n") + c.recipe);
    }
}

TEST_F(RecipeWindowsTest, SpikeRepairAsTheWindowsTestAndInterpolation)
{
    const struct {
        // Positions again, and here they differ from the values: sensitivity 2 stands for 6 and 0
        // for 4, halfWidth 1 for 5 and 0 for 3.
        int channel, sensitivity, halfWidth;  // the window's items
        const char* recipe;
    } cases[] = {
        {1, 2, 1, "channels = [1]\nsensitivity = 6\nhalf-width = 5\n"},
        {2, 0, 0, "channels = \"圧力\"\nsensitivity = 4\nhalf-width = 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipe);
        Compare(
            [&] {
                open.SpikesItem->trigger();
                Type(spikes.ChannelBox, QString::number(c.channel));
                Click(spikes.Sensitivity->Item(c.sensitivity));
                Click(spikes.HalfWidth->Item(c.halfWidth));
                Click(spikes.TestButton);
                Click(spikes.RepairButton);  // the question answered OK
            },
            std::string("[[rule]]\nkind = \"repair-spikes\"\n") + c.recipe);
    }
}

TEST_F(RecipeWindowsTest, TheDataTablesRangeChanges)
{
    // What a pick on the graph leaves: the edit channel and its sample.
    const auto pick = [&](int channel, int k) {
        // The range changes below take their channel from this pick, as no box for a channel is
        // filled in; the recipes have to spell it out.
        program.Session.Pick(channel, k);
        list.MoveToData(k);
    };
    SCOPED_TRACE("row deletion");
    Compare(
        [&] {
            Type(list.Edit1, "5");
            Type(list.Edit2, "9");
            Click(list.Button3);  // the question answered OK
        },
        "[[rule]]\nkind = \"delete-rows\"\nfirst = 5\nlast = 9\n");
    SCOPED_TRACE("range interpolation");
    Compare(
        [&] {
            // The two moves after the check box mark the ends of the range, 35 and 45, around the
            // picked sample 40. The recipe calls them before and after, where the other range
            // rules have first and last.
            pick(1, 40);
            Click(list.CheckBox1);
            list.MoveToData(35);
            list.MoveToData(45);
            Click(list.Button5);
        },
        "[[rule]]\nkind = \"interpolate-rows\"\nchannel = 1\nbefore = 35\nafter = 45\n");
    SCOPED_TRACE("constant addition");
    Compare(
        [&] {
            pick(2, 20);
            Click(list.CheckBox2);
            list.MoveToData(10);
            list.MoveToData(20);
            // A click toggles the box, so it is clicked only when it is in the wrong state; what
            // it starts as doesn't matter.
            if (list.CheckBox3->isChecked()) Click(list.CheckBox3);  // the constant typed
            Type(list.Edit4, "-1.25");
            Click(list.Button9);
        },
        "[[rule]]\nkind = \"add-constant\"\nchannel = 2\nfirst = 10\nlast = 20\nconstant = -1.25\n");
    SCOPED_TRACE("automatic constant");
    Compare(
        [&] {
            pick(2, 20);
            Click(list.CheckBox2);
            list.MoveToData(13);
            list.MoveToData(24);
            // The opposite state from the part above: checked, the constant is worked out by the
            // program, which the recipe writes as "auto".
            if (!list.CheckBox3->isChecked()) Click(list.CheckBox3);
            Click(list.Button9);
        },
        "[[rule]]\nkind = \"add-constant\"\nchannel = 2\nfirst = 13\nlast = 24\nconstant = \"auto\"\n");
}

// A record loaded in the program, the recipe applied and saved there
// through the data table window, gives the files the command line writes
// for it.
TEST_F(RecipeWindowsTest, TheProgramAndTheCommandLineWriteTheSameFiles)
{
    ::setenv("SOURCE_DATE_EPOCH", "1750000000", 1);
    // The fixed SOURCE_DATE_EPOCH covers both the command line run and the save from the window,
    // so a time written by either can't make the files differ. It is unset only after the save.
    const std::string recipe = dir.Write("daily.toml",
                                         "[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n"
                                         "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\n");
    const std::string input = dir.Write("faulty.csv", FaultyRecordText());
    const std::string out = dir.File("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    std::ostringstream said, trouble;
    ASSERT_EQ(cli::RunApply({recipe, input, "--out", out}, said, trouble), cli::kAllDone) << trouble.str();
    // Read now, because the save below writes to the same two paths; read afterwards, the files
    // would be compared with themselves.
    const std::string record = ReadBytes(out + "/faulty.csv"), corrections = ReadBytes(out + "/faulty.修正記録.csv");

    dialogs.files.push_back(QString::fromStdString(input));
    open.LoadRecord();
    const TRecipeRead read = ReadRecipeFile(recipe);
    // Named "daily" like the recipe file, so that both ways apply the recipe under the same name.
    ASSERT_TRUE(ApplyRecipe(program.Session, read.recipe, "daily").Ok());
    // Saved as the user saves: the data table window's "保存".
    dialogs.files.push_back(QString::fromStdString(out + "/faulty.csv"));
    list.Button2Click();
    ::unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(ReadBytes(out + "/faulty.csv"), record);
    EXPECT_EQ(ReadBytes(out + "/faulty.修正記録.csv"), corrections);
}

}  // namespace
}  // namespace trevalon::test
