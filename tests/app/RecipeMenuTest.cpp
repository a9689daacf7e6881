// 編集 → "修正手順を保存..." and "修正手順を適用..." in both windows, with
// scripted dialogs: the recipe written reads back to the session's rules,
// applied it gives the command line's bytes as one history entry, and a
// recipe that is wrong, or doesn't fit, or is cancelled changes nothing.
#include "ProgramFixture.h"

#include "CommandLineFiles.h"

#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/HistoryActions.h"
#include "app/RecipeOutcomeWindow.h"
#include "recipe/Apply.h"
#include "recipe/FaultyRecord.h"
#include "recipe/RecipeFile.h"
#include "recipe/SaveWithRecord.h"
#include "recipe/SessionRecipe.h"
#include "recipe/WindowWays.h"
#include "toolkit/Progress.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>


namespace trevalon {

// GoogleTest finds this through the type of its argument, so it stands outside the namespace test;
// a failed comparison of rules then prints their kind and description instead of raw bytes.
void PrintTo(const TRule& rule, std::ostream* os) { *os << RuleKindKey(rule.kind) << ": " << DescribeRule(rule); }

namespace test {
namespace {

const QString kSaveItem = QString::fromUtf8("修正手順を保存...");
const QString kApplyItem = QString::fromUtf8("修正手順を適用...");

// Each test scripts the dialogs beforehand: dialogs.files holds the paths picked, choices and
// questionAnswers the replies, and dialogs.shown collects what the program displayed, as text with
// its parts separated by "|". Tests clear shown just before the step they check, so that indexes
// into it count from that step.
class RecipeMenuTest : public ProgramTest {
protected:
    std::string LoadFaulty() { return Load("faulty.csv", FaultyRecordText()); }
    // Writes the record as it stands to a scratch file and reads it back, so "unchanged" in these
    // tests means the same bytes on disk and not merely equal values in memory.
    std::string Bytes() { return ReadBytes(WriteRecord(dir.File("written.csv"), data)); }

    // The item of a window's menu "編集" by its text.
    static QAction* Item(QMenu* menu, const QString& text)
    {
        // Found by its exact text, dots included. A missing item is reported here, and the null
        // returned then stops Trigger at its assertion.
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    QMenu* Menu(bool table) { return table ? list.EditMenu : open.N4; }
    void Trigger(bool table, const QString& text)
    {
        QAction* item = Item(Menu(table), text);
        // Triggering a disabled QAction does nothing, so without this check a disabled item would
        // show up only later, as missing dialogs.
        ASSERT_TRUE(item && item->isEnabled());
        item->trigger();
    }
    // Spike repairs and identical-run removal (rules), a typed value (no
    // rule) and a row deletion (a range change).
    void Work()
    {
        // With range changes left out this session gives two rules, with them three: the typed
        // value never becomes one, and the row deletion counts as the single range change the save
        // question mentions.
        TEditSession& s = program.Session;
        SpikeWindow(s, 1, 6, 5, true);
        IdenticalRunWindow(s, 2, 0, 2);
        s.Type(1, 7, "21.5");
        s.DeleteRows(3, 4);
    }
    static std::string Shown(const QStringList& shown) { return shown.join("\n").toStdString(); }
};

TEST_F(RecipeMenuTest, TheItemsAreOffUntilARecordIsLoaded)
{
    for (const bool table : {false, true})
        for (const QString& text : {kSaveItem, kApplyItem}) EXPECT_FALSE(Item(Menu(table), text)->isEnabled());
    LoadFaulty();
    for (const bool table : {false, true})
        for (const QString& text : {kSaveItem, kApplyItem}) EXPECT_TRUE(Item(Menu(table), text)->isEnabled());
}

TEST_F(RecipeMenuTest, SavedFromEitherWindowItReadsBackToTheSessionsRules)
{
    const struct {
        const char* name;
        bool table;
        int choice;  // of the question about range changes: 0 without, 1 with, 2 キャンセル, -1 closed
        // written says whether a file must appear at all; ranges is the option given to
        // RecipeFromSession to build the recipe expected.
        bool written, ranges;
    } cases[] = {
        {"without range changes, from the main window", false, 0, true, false},
        {"with range changes, from the data table", true, 1, true, true},
        {"cancelled at the question", false, 2, false, false},
        {"the question closed", true, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case refused at the question never reaches the save dialog and leaves its path unused,
        // so the list is emptied before the next load.
        dialogs.files.clear();
        LoadFaulty();
        Work();
        // The case's name in the path gives each case a file of its own; a recipe saved by an
        // earlier case can't make a refused one look written.
        const std::string target = dir.File(std::string("recipe-") + c.name);  // no suffix: ".toml" added
        dialogs.shown.clear();
        dialogs.choices = {c.choice};
        dialogs.files = {QString::fromStdString(target)};
        Trigger(c.table, kSaveItem);
        const std::string written = target + ".toml";
        struct stat st;
        // Checks both ways: the file must be there after a choice of 0 or 1, and must not be there
        // after キャンセル or a closed question.
        ASSERT_EQ(::stat(written.c_str(), &st) == 0, c.written) << Shown(dialogs.shown);
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown[0],
                  "choice|修正手順の保存|範囲を指定した変更（定数加算・行削除・行間補間）が 1 件あります．\n"
                  "そのデータ番号はこの記録のものです．修正手順に含めますか？|含めない/含める/キャンセル");
        if (!c.written) {
            EXPECT_EQ(dialogs.shown.size(), 1) << "no save dialog after the question was refused";
            continue;
        }
        const TSessionRecipe expected = RecipeFromSession(program.Session, {.ranges = c.ranges});
        // Guards the comparison below: two empty recipes would be equal too.
        ASSERT_EQ(expected.recipe.rules.size(), c.ranges ? 3U : 2U);
        const TRecipeRead read = ReadRecipeFile(written);
        ASSERT_TRUE(read.Ok());
        EXPECT_EQ(read.recipe.rules, expected.recipe.rules);
        // The record's folder and name proposed; where it went and what was
        // left out said.
        ASSERT_EQ(dialogs.shown.size(), 3) << Shown(dialogs.shown);
        // The proposal swaps the suffix of the loaded faulty.csv for .toml. The scripted answer is
        // another path, so the message after it must name the path chosen and not the one
        // proposed.
        EXPECT_EQ(dialogs.shown[1], QString::fromStdString("save|" + dir.File("faulty.toml") + "|修正手順(*.toml)"));
        EXPECT_EQ(dialogs.shown[2],
                  QString::fromStdString("message|修正手順の保存|修正手順（規則 " + std::to_string(expected.recipe.rules.size()) +
                                         " 個）を " + written + " に保存しました．\n" + LeftOutText(expected)));
    }
}

TEST_F(RecipeMenuTest, SavingRefusedClearly)
{
    SCOPED_TRACE("nothing that makes a rule");
    LoadFaulty();
    // A typed value makes no rule, so neither the question about range changes nor the save dialog
    // may come up: the single message is the whole of dialogs.shown.
    program.Session.Type(1, 7, "21.5");
    dialogs.shown.clear();
    Trigger(false, kSaveItem);
    EXPECT_EQ(dialogs.shown, QStringList{QString::fromStdString("message|修正手順の保存|" + LeftOutText(RecipeFromSession(program.Session)) +
                                                                "\n修正手順にできる変更がありません．修正手順は保存していません．")});

    SCOPED_TRACE("a folder that is not there");
    // Adds changes that do make rules to the same session, so saving now gets past the refusal
    // above. The three entries expected are the question, the save dialog and the warning.
    Work();
    dialogs.shown.clear();
    dialogs.choices = {0};
    dialogs.files = {QString::fromStdString(dir.File("none/daily.toml"))};
    Trigger(true, kSaveItem);
    ASSERT_EQ(dialogs.shown.size(), 3) << Shown(dialogs.shown);
    EXPECT_TRUE(dialogs.shown[2].startsWith("warning|修正手順の保存|")) << Shown(dialogs.shown);
    EXPECT_TRUE(dialogs.shown[2].contains(QString::fromStdString(dir.File("none/daily.toml")))) << Shown(dialogs.shown);

    SCOPED_TRACE("the suffix added names a file there: asked, and left when refused");
    const std::string kept = dir.Write("kept.toml", "# mine\n");
    dialogs.shown.clear();
    dialogs.choices = {0};
    // The path picked is "kept", which doesn't exist; only adding the suffix makes it kept.toml,
    // which does. The save dialog was never given that name, so the program has to ask about
    // replacing it itself.
    dialogs.files = {QString::fromStdString(dir.File("kept"))};
    dialogs.questionAnswers = {false};
    Trigger(false, kSaveItem);
    ASSERT_EQ(dialogs.shown.size(), 3) << Shown(dialogs.shown);
    EXPECT_EQ(dialogs.shown[2], QString::fromStdString("question|上書きの確認|" + kept + " は既にあります．置き換えますか？"));
    EXPECT_EQ(ReadBytes(kept), "# mine\n");
}

// Applied through the menu to the record loaded in the program and saved
// with its correction record: the files the command line writes.
TEST_F(RecipeMenuTest, AppliedFromEitherWindowItWritesTheCommandLinesFilesAndOneUndoTakesItBack)
{
    const CommandLineFiles command = ApplyFromCommandLine(
        dir, "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = \"圧力\"\ntolerance = \"1/200\"\nmax-run = 2\n"
             "[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n"
             "[[rule]]\nkind = \"fill-gaps\"\nchannels = [3]\nlongest-gap = 3\n");
    const std::string &input = command.input, &out = command.out;

    for (const bool table : {false, true}) {
        SCOPED_TRACE(table ? "from the data table" : "from the main window");
        dialogs.files = {QString::fromStdString(input)};
        open.LoadRecord();  // the command line's input, as it is
        // Taken before the recipe is applied: the bytes the undo must bring back, and a row count
        // from which the number of deleted rows in the heading is worked out.
        const std::string loaded = Bytes();
        const int loadedCount = data.DataCount();
        open.Edit3->setText("100");  // the window drawn holds no cell that is no number, before or after
        open.Button3Click();
        const std::vector<float> drawn = open.StepWindow.x;
        dialogs.shown.clear();
        dialogs.files = {QString::fromStdString(command.recipe)};
        Trigger(table, kApplyItem);
        // Three rules, yet one history entry, which is why a single undo is enough further down.
        ASSERT_EQ(program.Session.HistorySize(), 1) << Shown(dialogs.shown);
        EXPECT_EQ(HistoryTitle(program.Session.Entry(0)), "修正手順 daily");
        // Only the open dialog: success is told in the outcome window, not in a message box.
        EXPECT_EQ(dialogs.shown, QStringList{"open||修正手順(*.toml)"});
        // What each rule did, a line each, in the window beside the one it
        // was applied from.
        QWidget* from = table ? static_cast<QWidget*>(&list) : &open;
        // Looked up among the children of the window the item was triggered in, so an outcome
        // window given to the wrong parent isn't found.
        const auto* outcome = from->findChild<TRecipeOutcomeWindow*>();
        ASSERT_TRUE(outcome && outcome->isVisible());
        EXPECT_EQ(outcome->windowTitle(), "修正手順の適用");
        const QString heading = outcome->Heading->text();
        EXPECT_TRUE(heading.startsWith("修正手順「daily」を適用しました．書き換えた値 ")) << heading.toStdString();
        EXPECT_TRUE(heading.endsWith(QString("個，削除した行 %1 行．").arg(loadedCount - data.DataCount())))
            << heading.toStdString();
        const QStringList lines = outcome->Lines();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].startsWith("規則 1（1 行目、remove-identical-runs）：")) << Shown(lines);
        EXPECT_TRUE(lines[1].startsWith("規則 2（6 行目、repair-spikes）：")) << Shown(lines);
        EXPECT_TRUE(lines[2].startsWith("規則 3（11 行目、fill-gaps）：")) << Shown(lines);
        // The table and the graph follow the session: the window drawn
        // again shows nothing new.
        EXPECT_EQ(list.Model()->rowCount(), data.DataCount());
        // Taken before Redisplay: differing from drawn proves the graph was already redrawn by the
        // recipe, and equality after Redisplay proves it wasn't left half updated. A NaN never
        // equals itself, so one in the window would fail that last comparison.
        const std::vector<float> shown = open.StepWindow.x;
        EXPECT_NE(shown, drawn);
        open.Redisplay();
        EXPECT_EQ(open.StepWindow.x, shown);
        // Saves into the command line's output folder; the comparison is with the contents held in
        // command, not with files there. SOURCE_DATE_EPOCH is unset only after the loop, because
        // the moment saved has to match in both passes.
        SaveWithRecord(program.Session, FileFactsOf(input), out + "/faulty.csv", SaveMomentNow());
        // EXPECT_TRUE on == keeps two whole files out of the failure text, which EXPECT_EQ would
        // print.
        EXPECT_TRUE(ReadBytes(out + "/faulty.csv") == command.record);
        EXPECT_TRUE(ReadBytes(out + "/faulty.修正記録.csv") == command.corrections);
        // Ctrl+Z in the window the recipe was applied from.
        QAction* undo = table ? list.HistoryActions().Undo : open.HistoryItems->Undo;
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
        EXPECT_TRUE(Bytes() == loaded);
        EXPECT_FALSE(program.Session.CanUndo());
        // The record loaded again: what the recipe did goes.
        dialogs.files = {QString::fromStdString(input)};
        open.LoadRecord();
        // The pointer is still used after the load, so this relies on the window being hidden and
        // not deleted.
        EXPECT_FALSE(outcome->isVisible());
    }
    ::unsetenv("SOURCE_DATE_EPOCH");
}

TEST_F(RecipeMenuTest, ARecipeThatIsWrongOrDoesNotFitChangesNothing)
{
    const struct {
        const char* name;
        const char* recipe;
        const char* said;  // the warning after its caption
    } cases[] = {
        {"a sensitivity the window does not offer",
         "[[rule]]\nkind = \"repair-spikes\"\nchannels = [1]\nsensitivity = 7\nhalf-width = 5\n",
         "bad.toml の 4 行目：キー \"sensitivity\""},
        {"an unknown key", "# a rule\n[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\nlongest = 3\n",
         "bad.toml の 6 行目：キー \"longest\""},
        {"malformed", "[[rule]]\nkind = \"fill-gaps\n", "bad.toml の 2 行目"},
        {"a channel the record lacks", "[[rule]]\nkind = \"fill-gaps\"\nchannels = [4]\nlongest-gap = 3\n", "規則 1"},
        {"a name it does not have", "[[rule]]\nkind = \"fill-gaps\"\nchannels = [\"湿度\"]\nlongest-gap = 3\n", "規則 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comma runs LoadFaulty first and drops its result, so the bytes are those of the
        // freshly loaded record and nothing remains of the previous case.
        const std::string loaded = (LoadFaulty(), Bytes());
        dialogs.shown.clear();
        dialogs.files = {QString::fromStdString(dir.Write("bad.toml", c.recipe))};
        Trigger(true, kApplyItem);
        // The open dialog and one warning; a second warning for the same recipe would fail here.
        ASSERT_EQ(dialogs.shown.size(), 2) << Shown(dialogs.shown);
        EXPECT_TRUE(dialogs.shown[1].startsWith(QString::fromUtf8("warning|修正手順の適用|") + QString::fromUtf8(c.said)))
            << Shown(dialogs.shown);
        EXPECT_TRUE(dialogs.shown[1].endsWith(QString::fromUtf8("\n修正手順は適用していません．"))) << Shown(dialogs.shown);
        EXPECT_EQ(program.Session.HistorySize(), 0);
        EXPECT_FALSE(program.Session.Modified());
        EXPECT_TRUE(Bytes() == loaded);
    }
}

TEST_F(RecipeMenuTest, CancelledAtTheProgressTheRecordIsAsItWas)
{
    const std::string recipe = dir.Write("daily.toml",
                                         "[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n"
                                         "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\n");
    for (const int cancelAt : {1, 3, 5}) {
        SCOPED_TRACE(cancelAt);
        const std::string loaded = (LoadFaulty(), Bytes());
        int reports = 0;
        // Returning false cancels. With cancelAt 3 the first two reports return true and the third
        // false; reports staying at 3 then shows that no further report came after the cancel.
        SetProgressObserver([&](uint64_t, uint64_t) { return ++reports < cancelAt; });
        dialogs.shown.clear();
        dialogs.files = {QString::fromStdString(recipe)};
        Trigger(false, kApplyItem);
        // Removed before the loop goes round: the observer holds a reference to this pass's
        // reports, and a later load could otherwise call it.
        SetProgressObserver({});
        EXPECT_EQ(reports, cancelAt);
        // Cancelling is the user's own doing, so no message follows the open dialog.
        EXPECT_EQ(dialogs.shown, QStringList{"open||修正手順(*.toml)"});
        EXPECT_EQ(program.Session.HistorySize(), 0);
        EXPECT_FALSE(program.Session.Modified());
        EXPECT_TRUE(Bytes() == loaded);
    }
}

}  // namespace
}  // namespace test
}  // namespace trevalon
