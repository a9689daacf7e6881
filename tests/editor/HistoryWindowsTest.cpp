// The edit session through the windows: the pick that follows its sample,
// the honest modified flag, undo and redo from the menus, the history
// window.
#include "examine/PickFixture.h"

#include "editor/DataTableModel.h"
#include "editor/HistoryActions.h"
#include "editor/HistoryWindow.h"
#include "examine/USimuDel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::PickTest;
using test::RecordText;

std::vector<std::string> Lines(const TMeasureSet& set)
{
    std::vector<std::string> out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

// The pick record's channel 2 at data 1..6: 1, 0, 0.2, 0, 15, 1. The pick
// finds data 3 (0.2), whose interpolation from data 2 and 4 gives 0.0000.
TEST_F(PickTest, ThePickNamesASample)
{
    const struct {
        const char* name;
        std::function<void()> change;
        int pick;             // the picked data number after it; 0: ended
        const char* label6;   // the clicked-point window's result then
    } cases[] = {
        {"a row before it deleted", [&] { list.Edit1->setText("1"), list.Edit2->setText("1"), list.Button3Click(); },
         2, "該当するデータは 2 番です"},
        {"rows after it deleted", [&] { list.Edit1->setText("5"), list.Edit2->setText("6"), list.Button3Click(); }, 3,
         "該当するデータは 3 番です"},
        {"its row deleted", [&] { list.Edit1->setText("2"), list.Edit2->setText("3"), list.Button3Click(); }, 0,
         "該当するデータは削除されました"},
        {"its row deleted by the popup", [&] { list.N1Click(); }, 0, "該当するデータは削除されました"},
        {"its row removed as an identical run", [&] {
             DeletionList listed;
             listed.Append(1, "1", 1);
             listed.Append(3, "0", 1);
             program.Windows.SimuDel->ShowListing(listed);
             program.Windows.SimuDel->Button2Click();
         },
         0, "該当するデータは削除されました"},
        {"a row before it removed, then put back by undo", [&] {
             list.Edit1->setText("1"), list.Edit2->setText("2"), list.Button3Click();
             list.UndoClick();
         },
         3, "該当するデータは 3 番です"},
        {"its row taken again by a redo", [&] {
             list.Edit1->setText("3"), list.Edit2->setText("3"), list.Button3Click();
             list.UndoClick();
             open.MyGraph1MouseDown(235, 220);  // data 3 again
             list.RedoClick();
         },
         0, "該当するデータは削除されました"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickData3();
        ASSERT_EQ(list.Session().PickedData(), 3);
        ASSERT_EQ(list.CurrentData(), 3);
        c.change();
        EXPECT_EQ(list.Session().PickedData(), c.pick);
        EXPECT_EQ(value.Label6->text(), c.label6);
        EXPECT_EQ(ButtonsEnabled(), c.pick != 0);
        if (c.pick == 0) {
            EXPECT_EQ(value.Label7->text(), "");
            continue;
        }
        // The main window's "補　間" interpolates the sample picked, where
        // it is now.
        const std::vector<std::string> before = Lines(data);
        open.Button7Click();
        EXPECT_EQ(data.ValueText(2, c.pick), "0.0000");
        std::vector<std::string> after = Lines(data);
        after[static_cast<size_t>(c.pick - 1)] = before[static_cast<size_t>(c.pick - 1)];
        EXPECT_EQ(after, before);  // nothing else changed
    }
}

// The graph is not drawn again after a deletion: a click on it finds the
// sample drawn there, under its number now, or says it was deleted.
TEST_F(PickTest, APickOnAGraphDrawnBeforeADeletion)
{
    LoadPickRecord();
    DrawSingle(2);  // data 2..5
    list.Edit1->setText("1");
    list.Edit2->setText("1");
    list.Button3Click();
    open.MyGraph1MouseDown(235, 220);  // drawn as data 3, now data 2
    EXPECT_EQ(value.Label6->text(), "該当するデータは 2 番です");
    EXPECT_EQ(list.Session().PickedData(), 2);
    EXPECT_EQ(list.CurrentData(), 2);
    open.Button7Click();
    EXPECT_EQ(data.ValueText(2, 2), "0.0000");
    EXPECT_EQ(data.ValueText(2, 1), "0");  // the sample now in row 3 of the drawing is untouched
    EXPECT_EQ(data.ValueText(2, 3), "0");

    list.MoveToData(2);
    list.N1Click();  // the sample goes
    open.MyGraph1MouseDown(235, 220);
    EXPECT_EQ(value.Label6->text(), "該当するデータは削除されました");
    EXPECT_EQ(list.Session().PickedData(), 0);
    EXPECT_FALSE(ButtonsEnabled());
    // With no pick left, "戻す" of a range does not offer "行間補間" again.
    list.CheckBox1->setChecked(true);
    list.Edit1->setText("1");
    list.Edit2->setText("4");
    list.Button5Click();
    list.Button10Click();
    EXPECT_FALSE(list.Button5->isEnabled());
    list.UndoClick();  // the range interpolation and "戻す" taken back,
    list.UndoClick();
    list.UndoClick();  // the sample put back: found again, the graph drawn anew
    open.MyGraph1MouseDown(235, 220);
    EXPECT_EQ(value.Label6->text(), "該当するデータは 2 番です");
}

TEST_F(PickTest, ALoadEndsThePickAndTheEditChannel)
{
    PickData3();
    ASSERT_TRUE(ButtonsEnabled());
    LoadPickRecord();
    EXPECT_FALSE(ButtonsEnabled());
    EXPECT_EQ(list.Session().PickedData(), 0);
    EXPECT_EQ(list.Session().EditChannel(), 0);
    // Interpolating picks nothing from the new record.
    list.Button5->setEnabled(true);
    dialogs.shown.clear();
    list.Button5Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("warning|チャンネル指定エラー|修正するチャンネル"));
    EXPECT_FALSE(data.Modified());
}

TEST_F(PickTest, InterpolateMarksTheRecordOnlyWhenItInterpolated)
{
    const struct {
        const char* name;
        std::function<void()> press;
    } buttons[] = {{"clicked-point window", [&] { value.Button2Click(); }}, {"main window", [&] { open.Button7Click(); }}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        LoadPickRecord();
        DrawSingle(2);
        list.Session().Pick(2, 1);  // data 1 has no data before it
        const bool exit = open.Button2->isEnabled();
        dialogs.shown.clear();
        b.press();
        EXPECT_EQ(dialogs.shown.size(), 1);  // the refusal
        EXPECT_FALSE(data.Modified());
        EXPECT_EQ(list.Label5->text(), "");
        EXPECT_TRUE(ButtonsEnabled());
        EXPECT_EQ(open.Button2->isEnabled(), exit);
        EXPECT_EQ(list.Session().HistorySize(), 0);

        open.MyGraph1MouseDown(235, 220);
        b.press();
        EXPECT_EQ(data.ValueText(2, 3), "0.0000");
        EXPECT_TRUE(data.Modified());
        EXPECT_EQ(list.Label5->text(), "データ修正");
        EXPECT_FALSE(ButtonsEnabled());
        EXPECT_FALSE(open.Button2->isEnabled());
    }
}

// --- Undo and redo through the windows -------------------------------------------

class HistoryTest : public test::ProgramTest {
protected:
    // Data 5 of channel 2 interpolated, then the record saved; typed: a
    // text typed there first (so that "戻す" writes something else).
    void CorrectAndSave(const char* typed = nullptr)
    {
        LoadSimple(3, 10);
        if (typed) list.Session().Type(2, 5, typed);
        list.Session().Pick(2, 5);
        list.Button5Click();
        dialogs.files.push_back(QString::fromStdString(dir.File("saved.csv")));
        list.Button2Click();
    }
    // The modified state as the windows show it: after a correction, or at
    // the point the file holds (the status text cleared by the history).
    void ExpectMarked(bool corrected)
    {
        EXPECT_EQ(data.Modified(), corrected);
        EXPECT_EQ(list.Label5->text(), corrected ? "データ修正" : "");
        EXPECT_EQ(open.Button2->isEnabled(), !corrected);
    }
};

TEST_F(HistoryTest, UndoAndRedoFromTheMenusUpdateTableCountsAndGraph)
{
    LoadSimple(3, 30);
    const std::vector<std::string> loaded = Lines(data);
    list.show();
    open.Button3Click();  // draws 1..30
    THistoryActions& items = *open.HistoryItems;
    EXPECT_EQ(items.Undo->text(), "元に戻す");
    EXPECT_FALSE(items.Undo->isEnabled());
    EXPECT_FALSE(list.HistoryActions().Redo->isEnabled());

    list.Edit1->setText("5");
    list.Edit2->setText("9");
    list.Button3Click();
    const std::vector<std::string> deleted = Lines(data);
    EXPECT_EQ(items.Undo->text(), "元に戻す: 行削除 5 ～ 9");
    EXPECT_EQ(list.HistoryActions().Undo->text(), "元に戻す: 行削除 5 ～ 9");
    list.MoveToData(7);  // old data 12
    items.Undo->trigger();
    EXPECT_EQ(Lines(data), loaded);
    EXPECT_EQ(list.Model()->rowCount(), 30);
    EXPECT_EQ(list.Label3->text(), "30データ");
    EXPECT_EQ(open.Label7->text(), "30データ");
    EXPECT_EQ(list.CurrentData(), 12);  // the current cell stays on its sample
    EXPECT_EQ(list.Edit1->text(), "7");  // which was no click
    EXPECT_EQ(open.StepWindow.y[4], 1005.0f);  // the graph drawn again with data 5
    EXPECT_EQ(items.Redo->text(), "やり直し: 行削除 5 ～ 9");
    EXPECT_FALSE(items.Undo->isEnabled());

    // Ctrl+Y in the data table window redoes; Ctrl+Shift+Z too, Ctrl+Z undoes.
    list.activateWindow();
    QApplication::setActiveWindow(&list);
    QTest::keyClick(&list, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Lines(data), deleted);
    EXPECT_EQ(list.Model()->rowCount(), 25);
    EXPECT_EQ(open.StepWindow.y[4], 1010.0f);
    QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Lines(data), loaded);
    QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Lines(data), deleted);
    EXPECT_TRUE(dialogs.shown.filter("error").isEmpty());
}

TEST_F(HistoryTest, TheCleanPointThroughSaveUndoAndRedo)
{
    CorrectAndSave();
    ASSERT_FALSE(data.Modified());
    ASSERT_TRUE(open.Button2->isEnabled());

    list.UndoClick();  // away from what the file holds
    ExpectMarked(true);
    dialogs.shown.clear();
    dialogs.questionAnswers = {false};
    open.ExitProgram();
    EXPECT_EQ(dialogs.shown, QStringList{"question|修正データ保存確認|データが修正されていますが，保存せずに終了しますか？"});

    list.RedoClick();  // back to it
    ExpectMarked(false);
    dialogs.shown.clear();
    EXPECT_TRUE(open.ConfirmLoad());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Mend: "戻す" that writes is a change like any other.
TEST_F(HistoryTest, RevertAfterASaveMarksTheRecord)
{
    CorrectAndSave("7");
    list.Label5Click();
    list.Button10Click();
    EXPECT_EQ(data.ValueText(2, 5), "7.0000");
    ExpectMarked(true);
    dialogs.shown.clear();
    dialogs.questionAnswers = {false};
    open.LoadRecord();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].startsWith("question|修正データ保存確認|"));
    // Undone, the history takes "戻す" back and the file's state is clean.
    list.UndoClick();
    ExpectMarked(false);
    EXPECT_FALSE(list.Button10->isEnabled());
}

TEST_F(HistoryTest, TheHistoryWindowListsAndChooses)
{
    LoadSimple(3, 20);
    const std::vector<std::string> loaded = Lines(data);
    list.Session().Pick(2, 5);
    list.Button5Click();
    list.CheckBox1->setChecked(true);
    list.Edit1->setText("10");
    list.Edit2->setText("13");
    list.Button5Click();
    const std::vector<std::string> interpolated = Lines(data);
    list.Edit1->setText("2");
    list.Edit2->setText("3");
    list.Button3Click();
    list.HistoryClick();
    THistoryWindow& window = list.HistoryWindow();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(window.Listing->model()->rowCount(), 4);
    EXPECT_EQ(window.RowTexts(0), (QStringList{"", "（読み込んだ状態）", "", "", ""}));
    EXPECT_EQ(window.RowTexts(1), (QStringList{"", "補間", "2", "5", "1 個"}));
    EXPECT_EQ(window.RowTexts(2), (QStringList{"", "行間補間", "2", "11 ～ 12", "2 個"}));
    EXPECT_EQ(window.RowTexts(3), (QStringList{"▶", "行削除", "", "2 ～ 3", "2 行"}));

    window.Choose(2);  // just after the range interpolation
    EXPECT_EQ(Lines(data), interpolated);
    EXPECT_EQ(window.RowTexts(2)[0], "▶");
    EXPECT_EQ(list.Model()->rowCount(), 20);
    EXPECT_EQ(open.HistoryItems->Redo->text(), "やり直し: 行削除 2 ～ 3");
    window.Choose(0);
    EXPECT_EQ(Lines(data), loaded);
    EXPECT_FALSE(data.Modified());
    EXPECT_EQ(window.Label2->text(), "");
}

TEST_F(HistoryTest, AGroupIsOneRowAndOneUndo)
{
    LoadSimple(3, 20);
    const std::vector<std::string> loaded = Lines(data);
    {
        TChangeGroup group(list.Session(), "まとめて修正");
        list.Session().FillGaps(2, {{3, 6}, {10, 12}});
        list.Session().DeleteRows(15, 16);
        group.End();
    }
    list.Session().FillGaps(3, {{4, 6}});
    THistoryWindow& window = list.HistoryWindow();
    ASSERT_EQ(window.Listing->model()->rowCount(), 3);
    EXPECT_EQ(window.RowTexts(1), (QStringList{"", "まとめて修正", "", "4 ～ 16", "2 件"}));
    EXPECT_EQ(window.RowTexts(2), (QStringList{"▶", "欠測補間", "3", "5", "1 個"}));
    window.Choose(1);
    EXPECT_EQ(open.HistoryItems->Undo->text(), "元に戻す: まとめて修正");
    EXPECT_EQ(list.Model()->rowCount(), 18);
    list.UndoClick();
    EXPECT_EQ(Lines(data), loaded);
    EXPECT_EQ(list.Model()->rowCount(), 20);
    EXPECT_EQ(list.Label3->text(), "20データ");
}

// The column "理由": a double-click or F2 edits the reason in place, the
// click before it chooses nothing, and the record stays as it is.
TEST_F(HistoryTest, AReasonIsTypedInPlace)
{
    CorrectAndSave("7");  // typed, interpolated, saved
    list.HistoryClick();
    THistoryWindow& window = list.HistoryWindow();
    QApplication::setActiveWindow(&window);
    QTableView& listing = *window.Listing;
    const std::vector<std::string> saved = Lines(data);
    auto cell = [&](int row) { return listing.model()->index(row, THistoryWindow::kReasonColumn); };
    auto editor = [&]() -> QLineEdit* {
        for (QLineEdit* line : listing.viewport()->findChildren<QLineEdit*>())
            if (line->isVisible()) return line;
        return nullptr;
    };
    auto type = [&](const QString& text, Qt::Key end) {
        QLineEdit* line = editor();
        if (!line) return false;
        line->selectAll();
        QInputMethodEvent typed;  // as the input method hands over Japanese
        typed.setCommitString(text);
        QApplication::sendEvent(line, &typed);
        QTest::keyClick(line, end);
        QApplication::processEvents();  // the delegate commits after the key
        return true;
    };

    const QPoint at = listing.visualRect(cell(1)).center();
    QTest::mouseClick(listing.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(listing.viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(type("入力ミスを訂正", Qt::Key_Return));
    EXPECT_EQ(list.Session().EntryReason(0), "入力ミスを訂正");
    EXPECT_EQ(window.ReasonText(1), "入力ミスを訂正");
    EXPECT_EQ(list.Session().Position(), 2);  // not chosen
    EXPECT_EQ(Lines(data), saved);
    EXPECT_FALSE(data.Modified());
    EXPECT_TRUE(open.Button2->isEnabled());

    listing.setFocus();
    listing.setCurrentIndex(cell(2));
    QTest::keyClick(&listing, Qt::Key_F2);
    ASSERT_TRUE(type("スパイク", Qt::Key_Enter));
    EXPECT_EQ(list.Session().EntryReason(1), "スパイク");
    QTest::keyClick(&listing, Qt::Key_F2);
    ASSERT_TRUE(type("取り消す", Qt::Key_Escape));
    EXPECT_EQ(list.Session().EntryReason(1), "スパイク");

    // What no reason can be is refused with why, the reason as it was;
    // what shows of one is what it holds.
    QTest::keyClick(&listing, Qt::Key_F2);
    ASSERT_TRUE(editor());
    editor()->setText(QString::fromUtf8("逆\u202e順"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.filter("error").size(), 1);
    EXPECT_TRUE(dialogs.shown.filter("error")[0].contains("U+202E"));
    EXPECT_EQ(list.Session().EntryReason(1), "スパイク");
    // The editor takes no more than a reason holds.
    QTest::keyClick(&listing, Qt::Key_F2);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->maxLength(), 400);
    QTest::keyClick(editor(), Qt::Key_Escape);

    // The start has no reason; the other columns still choose.
    QTest::mouseDClick(listing.viewport(), Qt::LeftButton, {}, listing.visualRect(cell(0)).center());
    EXPECT_FALSE(editor());
    QTest::mouseClick(listing.viewport(), Qt::LeftButton, {},
                      listing.visualRect(listing.model()->index(1, 1)).center());
    EXPECT_EQ(list.Session().Position(), 1);
    EXPECT_EQ(window.ReasonText(1), "入力ミスを訂正");
}

TEST(HistoryWindow, SaysWhenTheOldestEntriesWentForTheBound)
{
    TMeasureSet data;
    TEditSession session(data, 16 << 10);
    TMeasureSet fresh;
    fresh.SetChannelCount(1);
    fresh.SetDataCount(1000);
    for (int k = 1; k <= 1000; ++k) fresh.SetValueText(1, k, "1");
    session.TakeRecord(std::move(fresh));
    THistoryWindow window(session, nullptr);
    for (int i = 0; i < 4; ++i) session.AddConstant(1, 1, 1000, "1", false);
    ASSERT_GT(session.DroppedEntries(), 0);
    const int dropped = session.DroppedEntries();
    EXPECT_EQ(window.RowTexts(0)[1], QString("（古い変更 %1 件）").arg(dropped));
    EXPECT_EQ(window.Label2->text(), QString("古い変更 %1 件は，履歴の上限 0 MB を超えたため消えました．").arg(dropped));
}

// Mends of the identical-run window.
using SimuDelMendTest = test::ProgramTest;

TEST_F(SimuDelMendTest, TabLeavesTheListingArrowsStillJump)
{
    Load("runs.csv", RecordText(2, 8, [](int c, int k) { return c == 1 ? "5" : std::to_string(k); }));
    TSimuDel& simu = *program.Windows.SimuDel;
    open.BtnEraiseClick();
    simu.BtnTestClick();  // data 2..8 listed
    QApplication::setActiveWindow(&simu);
    QTableView& listing = *simu.StringGrid1;
    listing.setFocus();
    listing.setCurrentIndex(listing.model()->index(0, 0));
    list.Edit3->setText("1");
    for (const Qt::KeyboardModifiers shift : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        listing.setFocus();
        ASSERT_TRUE(listing.hasFocus());
        QTest::keyClick(&listing, Qt::Key_Tab, shift);
        EXPECT_FALSE(listing.hasFocus());
        EXPECT_EQ(listing.currentIndex().row(), 0);
        EXPECT_EQ(list.Edit3->text(), "1");  // no jump
    }
    listing.setFocus();
    QTest::keyClick(&listing, Qt::Key_Down);
    EXPECT_EQ(list.Edit3->text(), "  3");
    EXPECT_EQ(list.CurrentData(), 3);
    // The focus shows: the listing's frame differs with and without it.
    const QImage focused = listing.grab().toImage();
    simu.BtnTest->setFocus();
    const QImage unfocused = listing.grab().toImage();
    EXPECT_NE(focused.pixelColor(0, listing.height() / 2), unfocused.pixelColor(0, listing.height() / 2));
}

TEST_F(SimuDelMendTest, TheJudgingChannelStaysWhereANarrowerRecordBroughtIt)
{
    TSimuDel& simu = *program.Windows.SimuDel;
    const int widths[] = {5, 3, 10};
    const int expected[] = {5, 3, 3};
    for (size_t i = 0; i < 3; ++i) {
        Load("r.csv", RecordText(widths[i], 4, [](int, int) { return "1"; }));
        if (i == 0) {
            open.BtnEraiseClick();
            for (int step = 0; step < 4; ++step) simu.UpDown1->Step(true);
        }
        EXPECT_EQ(simu.UpDown1->Position(), expected[i]) << widths[i];
        EXPECT_EQ(simu.Label2->text(), QString("ch%1").arg(expected[i]));
    }
}

}  // namespace
}  // namespace trevalon
