#include "ProgramFixture.h"

#include "data/Numbers.h"

#include "editor/DataTableModel.h"
#include "editor/HistoryWindow.h"
#include "graph/MyGraph.h"
#include "examine/UCheckModel.h"
#include "examine/UValue.h"
#include "toolkit/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace trevalon {
namespace {

using test::ProgramTest;
using test::ReadBytes;
using test::RecordText;

using DataListTest = ProgramTest;

TEST_F(DataListTest, RedisplayDrawsTheLastWindowAgain)
{
    // The step is 1000 here, so a drawing of 1 to 1000 moves the boxes on to 1001-2000. Redisplay
    // has to go by the window last drawn and not by the boxes, or the second press would show the
    // next window.
    LoadSimple(2, 2500);
    list.Button1Click();  // start box at 1: draws 1..step
    EXPECT_EQ(open.Label18->text(), "1～1000");
    EXPECT_EQ(Boxes(), "1001-2000");
    list.Button1Click();
    EXPECT_EQ(open.Label18->text(), "1～1000");
    list.Button7Click();  // next
    EXPECT_EQ(open.Label18->text(), "1001～2000");
    list.Button6Click();  // previous
    EXPECT_EQ(open.Label18->text(), "1～1000");

    // With 300 data the window ends at the last one instead of at the step.
    LoadSimple(2, 300);  // N below the step
    open.Edit2->setText("1");
    list.Button1Click();
    EXPECT_EQ(open.Label18->text(), "1～300");
}

// Writing a number into Edit3 makes that row current, and with no range being picked the move
// fills both range boxes, just as a click on the row does.
TEST_F(DataListTest, JumpMovesTheCurrentRowAndCountsAsAClick)
{
    LoadSimple(3, 20);
    list.Edit3->setText("7");
    EXPECT_EQ(list.CurrentData(), 7);
    EXPECT_EQ(list.Edit1->text(), "7");
    EXPECT_EQ(list.Edit2->text(), "7");
    // Zero, negative numbers, numbers past the 20 data and an empty box are passed over without a
    // dialog; a text that is no integer gives an error. In either case the current row stays.
    for (const char* ignored : {"0", "-3", "21", ""}) {
        list.Edit3->setText(ignored);
        EXPECT_EQ(list.CurrentData(), 7) << ignored;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
    list.Edit3->setText("1a");
    EXPECT_EQ(dialogs.shown, QStringList{"error||'1a' は整数ではありません"});
    EXPECT_EQ(list.CurrentData(), 7);
    // The same row again is no move and no click.
    list.Edit1->setText("2");
    // The blank is accepted and the number is 7 again, the row already current. Edit1 keeping its
    // "2" shows that no click was counted.
    list.Edit3->setText(" 7");
    EXPECT_EQ(list.Edit1->text(), "2");
    // The program's own writes (a listing's row) jump at once, each of them.
    list.Edit3->setText("1");
    list.Edit3->setText("12");
    EXPECT_EQ(list.CurrentData(), 12);
    EXPECT_EQ(list.Edit2->text(), "12");
}

// Mend: typing into the jump box counted every keystroke as a click (typing
// 1667 with range picking on made the range 166 ～ 1667). A typed number
// counts once, when typing ends: Enter, or the focus leaving the box.
TEST_F(DataListTest, ATypedDataNumberCountsOnceWhenTypingEnds)
{
    LoadSimple(3, 2000);
    list.show();
    // Typing ends when the focus leaves the box, and focus events need an active window.
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.CheckBox2->click();  // range picking for a constant
    // The first case ends with Enter and gives the first end of the range, the second ends by
    // moving the focus to the table and gives the last. The range text joins Edit1 and Edit2, so
    // "1667-1" means that Edit2 still holds the 1 from before.
    const struct {
        const char* typed;
        std::function<void()> end;
        const char* range;  // Edit1-Edit2 after the end
        const char* prompt;
    } cases[] = {
        {"1667", [&] { QTest::keyClick(list.Edit3, Qt::Key_Return); }, "1667-1", "加算する範囲の最後のデータをクリックする"},
        {"1700", [&] { list.StringGrid1->setFocus(); }, "1667-1700", "「定数加算」ボタンを押す"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken before the typing, to show that the partial numbers 1, 16 and 166 reach neither
        // the boxes nor the prompt.
        const QString range = list.Edit1->text() + "-" + list.Edit2->text();
        const QString prompt = list.Label8->text();
        list.Edit3->setFocus();
        list.Edit3->selectAll();
        QTest::keyClicks(list.Edit3, c.typed);
        EXPECT_EQ(list.Edit1->text() + "-" + list.Edit2->text(), range);  // no click while typing
        EXPECT_EQ(list.Label8->text(), prompt);
        c.end();
        EXPECT_EQ(list.Edit1->text() + "-" + list.Edit2->text(), c.range);
        EXPECT_EQ(list.Label8->text(), c.prompt);
        EXPECT_EQ(list.CurrentData(), QString(c.typed).toInt());
    }
    // The table's own arrow keys still count at each move.
    QTest::keyClick(list.StringGrid1, Qt::Key_Down);
    // Both ends were set, so this move starts a new range at Edit1 and the next one fills Edit2.
    EXPECT_EQ(list.Edit1->text(), "1701");
    QTest::keyClick(list.StringGrid1, Qt::Key_Down);
    EXPECT_EQ(list.Edit2->text(), "1702");
    // Passing through the box, with nothing typed since, is no click.
    list.Edit3->setFocus();
    list.StringGrid1->setFocus();
    EXPECT_EQ(list.CurrentData(), 1702);
    EXPECT_EQ(list.Label8->text(), "「定数加算」ボタンを押す");
    // Nor after a number the program wrote: the table stays where its keys took it.
    list.Edit3->setText("5");
    // The table goes from 5 to 6 while the box was last written with 5. Leaving the box must not
    // take that 5 as typed and jump back.
    QTest::keyClick(list.StringGrid1, Qt::Key_Down);
    list.Edit3->setFocus();
    list.StringGrid1->setFocus();
    EXPECT_EQ(list.CurrentData(), 6);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A jump shows the row whole with its neighbours, wherever the view was;
// a row already in sight stays where it is.
TEST_F(DataListTest, AJumpShowsTheRowWholeWithRowsAroundIt)
{
    LoadSimple(3, 2000);
    list.show();
    QTableView& grid = *list.StringGrid1;
    const QRect sight = grid.viewport()->rect();
    // A row counts as whole when its rectangle lies entirely within the viewport; a row cut off at
    // the top or bottom edge fails.
    auto whole = [&](int k) {
        const QRect row = grid.visualRect(list.Model()->index(k - 1, 0));
        return !row.isEmpty() && sight.contains(row);
    };
    // Long and short jumps in both directions, with the first and last rows among them, where one
    // neighbour does not exist.
    for (const int k : {300, 1999, 2000, 25, 2, 1, 1000}) {
        SCOPED_TRACE(k);
        list.MoveToData(k);
        EXPECT_TRUE(whole(k));
        EXPECT_TRUE(k == 1 || whole(k - 1));
        EXPECT_TRUE(k == 2000 || whole(k + 1));
    }
    // The last jump went to 1000, and 1002 is still in sight from there, so the scroll bar must
    // not move.
    const int top = grid.verticalScrollBar()->value();
    list.MoveToData(1002);
    EXPECT_EQ(grid.verticalScrollBar()->value(), top);
}

// A typed value goes through the table model into the record and sets the modified flag, but it
// does not count as a correction: the status text and the exit button are left alone. MarkModified
// further down is what sets the status.
TEST_F(DataListTest, TypedValuesAreStoredAndSetOnlyTheModifiedFlag)
{
    LoadSimple(3, 5);
    DataTableModel& model = *list.Model();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 3);
    // The four header rows of a channel come as one text with line breaks between them: number,
    // name, the third header row and the unit.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "2\nch2\nx\nu2");
    EXPECT_EQ(model.headerData(4, Qt::Vertical, Qt::DisplayRole).toInt(), 5);

    // Model rows and columns count from 0, data and channels from 1. The leading blank is kept,
    // since the record stores the text and not a number.
    EXPECT_TRUE(model.setData(model.index(1, 2), " 12.5", Qt::EditRole));  // channel 3, data 2
    EXPECT_EQ(data.ValueText(3, 2), " 12.5");
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(list.Label5->text(), "");        // no correction: no status text
    EXPECT_TRUE(open.Button2->isEnabled());   // and the exit button stays
    // The record is Shift-JIS, so the text is converted on the way in and back again for display.
    EXPECT_TRUE(model.setData(model.index(0, 0), "欠測", Qt::EditRole));
    EXPECT_EQ(data.ValueText(1, 1), "\x8C\x87\x91\xAA");  // Shift-JIS bytes
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "欠測");

    // A comma or a line break would split the field in the saved file, and the emoji has no
    // Shift-JIS code. Each is refused with one warning and the cell keeps its old text.
    for (const char* refused : {"1,5", "1\n5", "😀"}) {
        dialogs.shown.clear();
        EXPECT_FALSE(model.setData(model.index(2, 0), QString::fromUtf8(refused), Qt::EditRole)) << refused;
        ASSERT_EQ(dialogs.shown.size(), 1) << refused;
        EXPECT_TRUE(dialogs.shown[0].startsWith("warning|入力エラー|")) << refused;
        EXPECT_EQ(data.ValueText(1, 3), "1003");
    }
    list.MarkModified();
    EXPECT_EQ(list.Label5->text(), "データ修正");
    // Clicking the status label clears its text.
    list.Label5Click();
    EXPECT_EQ(list.Label5->text(), "");
}

// A right-click as the window system gives it: the button, then the
// request for a context menu.
void RightClick(QTableView& grid, QPoint at)
{
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.viewport(), &request);
}

TEST_F(DataListTest, ClicksOnCellsAndRowNumbersSelectTheRowRightClicksMakeItCurrent)
{
    LoadSimple(3, 30);
    list.show();
    QTableView& grid = *list.StringGrid1;
    // Row and column count from 0 here, so cell(4, 2) is data 5, channel 3.
    auto cell = [&](int row, int column) { return grid.visualRect(list.Model()->index(row, column)).center(); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(4, 2));
    EXPECT_EQ(list.CurrentData(), 5);
    EXPECT_EQ(list.CurrentChannel(), 3);
    EXPECT_EQ(list.Edit1->text(), "5");
    EXPECT_EQ(list.Edit2->text(), "5");
    EXPECT_EQ(list.State.lastClickedColumn, 3);
    // A right-click makes its row current, so the popup's question names
    // it; it is no click (the boxes stay).
    RightClick(grid, cell(8, 0));
    EXPECT_EQ(list.CurrentData(), 9);
    EXPECT_EQ(list.CurrentChannel(), 1);
    EXPECT_EQ(list.Edit1->text(), "5");
    list.PopupMenu1->hide();
    // The answer is no, so the popup only shows which row it would delete and the record keeps its
    // 30 data.
    dialogs.questionAnswers = {false};
    list.N1Click();
    EXPECT_EQ(dialogs.shown.back(), "question|指定行の削除|9番目のデータ行を削除しますか？　　　　");
    QTest::keyClick(&grid, Qt::Key_Down);  // the keyboard moves it, as a click
    EXPECT_EQ(list.CurrentData(), 10);
    EXPECT_EQ(list.Edit2->text(), "10");
    // A click on a row number is a click on that row's cell in the current
    // column.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(2, 2));
    QHeaderView& numbers = *grid.verticalHeader();
    // Section 13 is data 14; 9 pixels down is the middle of a row 18 pixels high.
    const QPoint number(numbers.width() / 2, numbers.sectionViewportPosition(13) + 9);
    QTest::mouseClick(numbers.viewport(), Qt::LeftButton, {}, number);
    EXPECT_EQ(list.CurrentData(), 14);
    EXPECT_EQ(list.CurrentChannel(), 3);
    EXPECT_EQ(list.Edit1->text(), "14");
    EXPECT_EQ(list.Edit2->text(), "14");
    // While picking a range: a row number gives the next end, a right-click
    // does not.
    list.CheckBox1->setChecked(true);
    // Section 16 is data 17. With picking on, only Edit1 takes it, and Edit2 keeps the 14 from the
    // click before.
    QTest::mouseClick(numbers.viewport(), Qt::LeftButton, {}, QPoint(number.x(), numbers.sectionViewportPosition(16) + 9));
    EXPECT_EQ(list.Edit1->text(), "17");
    RightClick(grid, cell(20, 1));
    list.PopupMenu1->hide();
    // Stage 1 means that one end is given and the second is awaited; a right-click that counted
    // would have put 21 into Edit2 and moved the stage on.
    EXPECT_EQ(list.State.pickStage, 1);
    EXPECT_EQ(list.Edit2->text(), "14");
}

TEST_F(DataListTest, TypingIntoTheGridEditsInPlace)
{
    LoadSimple(3, 5);
    list.show();
    QTableView& grid = *list.StringGrid1;
    grid.setCurrentIndex(list.Model()->index(3, 1));  // channel 2, data 4
    QTest::keyClick(&grid, Qt::Key_F2);
    // The editor that F2 opens is a line edit placed inside the viewport; it exists only while the
    // cell is being edited.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "-7.25");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits through a queued call
    EXPECT_EQ(data.ValueText(2, 4), "-7.25");
    EXPECT_TRUE(data.Modified());
}

TEST_F(DataListTest, DataCountTextInBothWindows)
{
    LoadSimple(2, 250);
    // The rows are removed from the record behind the windows' backs, so the labels change only
    // through ShowDataCount, called on the main window and expected to update both.
    data.DeleteData(1, 10);
    open.ShowDataCount();
    EXPECT_EQ(open.Label7->text(), "240データ");
    EXPECT_EQ(list.Label3->text(), "240データ");
}

TEST_F(DataListTest, AfterALoadTheCurrentCellIsOnData1)
{
    // The second load starts with the current row on 9, which shows that loading sets it back to
    // data 1 and not merely that it starts there.
    for (int load = 0; load < 2; ++load) {
        LoadSimple(3, 20);
        EXPECT_EQ(list.CurrentData(), 1);
        EXPECT_EQ(list.CurrentChannel(), 1);
        list.MoveToData(9);
    }
    // Jumping to the current row is no click: a typed range stays.
    LoadSimple(3, 20);
    list.Edit1->setText("5");
    list.Edit2->setText("6");
    // The box is emptied first so that writing "1" changes its text: a Qt line edit signals a
    // change only when the text differs. An empty box by itself causes no jump.
    list.Edit3->setText("");
    list.Edit3->setText("1");
    EXPECT_EQ(list.Edit1->text(), "5");
    EXPECT_EQ(list.Edit2->text(), "6");
}

TEST_F(DataListTest, RedisplayWithAStartAtTheIntegerLimit)
{
    LoadSimple(2, 20);
    // The smallest int: any step back from it would overflow. The window drawn must still be the
    // whole record, 1 to 20.
    open.Edit2->setText("-2147483648");
    list.Button1Click();
    EXPECT_EQ(open.Label18->text(), "1～20");
}

TEST_F(DataListTest, FixedCellsLookLikeAStringGrid)
{
    // 100000 data bring six-digit row numbers into view, which would widen a header that fits
    // itself to its contents.
    LoadSimple(3, 100000);
    list.show();
    list.MoveToData(99999);
    QApplication::processEvents();
    QTableView& grid = *list.StringGrid1;
    EXPECT_EQ(grid.verticalHeader()->width(), 72);  // six digits do not widen it
    EXPECT_EQ(grid.columnWidth(0), 72);
    EXPECT_EQ(grid.rowHeight(0), 18);
    // Four fixed rows of 18 pixels, a grid line closing each.
    const QImage header = grid.horizontalHeader()->grab().toImage();
    ASSERT_EQ(header.height(), 72);
    const QColor fixed(217, 255, 236);
    // Row r of the header covers pixels r * 18 to r * 18 + 17. The last of them must be the line
    // and the second one plain background.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_NE(header.pixelColor(60, row * 18 + 17), fixed);
        EXPECT_EQ(header.pixelColor(60, row * 18 + 1), fixed);
    }
    // The corner of a Qt table view is a button of its own, not part of either header. Pixel 35 is
    // the line closing its second row (18 + 17), and 30 lies in the fill above it.
    const QImage corner = grid.findChild<QAbstractButton*>()->grab().toImage();
    EXPECT_NE(corner.pixelColor(30, 35), fixed);
    EXPECT_EQ(corner.pixelColor(30, 30), fixed);
}

// --- Corrections through the window -------------------------------------------

class CorrectionTest : public ProgramTest {
protected:
    // Three channels of numbers; channel 2 holds the given texts.
    void LoadColumn(const std::vector<std::string>& values)
    {
        const int n = static_cast<int>(values.size());
        Load("r.csv", RecordText(3, n, [&](int c, int k) {
                 // Channels 1 and 3 hold c * 1000 + k, so "3005" can only come from channel 3,
                 // data 5, and a sample can be recognised after rows have moved.
                 return c == 2 ? values[static_cast<size_t>(k - 1)] : std::to_string(c * 1000 + k);
             }));
        // A drawing writes its range into this label. Emptying it here lets Redrawn() tell whether
        // anything was drawn since.
        open.Label18->SetText("");
    }
    // What a successful point pick on the graph leaves.
    void Pick(int channel, int k)
    {
        // The session's pick sets the channel and point that corrections work on; the move after
        // it makes the row current and counts as a click in the table.
        list.Session().Pick(channel, k);
        list.MoveToData(k);
    }
    std::vector<std::string> Column(int channel) const
    {
        std::vector<std::string> out;
        for (int k = 1; k <= data.DataCount(); ++k) out.emplace_back(data.ValueText(channel, k));
        return out;
    }
    // The two ends of a range, picked as program moves of the current row.
    void PickRange(int first, int last)
    {
        // This relies on picking being on: the first move then gives Edit1 and the second Edit2.
        // With picking off each move would write both boxes.
        list.MoveToData(first);
        list.MoveToData(last);
    }
    // Meaningful only if the label was emptied beforehand; several tests do that again between two
    // steps.
    bool Redrawn() const { return !open.Label18->text().isEmpty(); }
    // A user's double-click on a cell: press, release, double-click, release.
    void DoubleClick(int k, int channel)
    {
        QTableView& grid = *list.StringGrid1;
        const QPoint at = grid.visualRect(list.Model()->index(k - 1, channel - 1)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, at);
    }
};

std::vector<std::string> Counting(int n, int from = 1)
{
    // Counting(9, 2) gives "2" to "10", which is what remains of ten rows when the first is
    // deleted.
    std::vector<std::string> out;
    for (int k = from; k < from + n; ++k) out.push_back(std::to_string(k));
    return out;
}

// Data 1..n holding their numbers, but for the texts given by data number.
std::vector<std::string> CountingWith(int n, std::initializer_list<std::pair<int, const char*>> texts)
{
    // The data numbers given must lie in 1 to n, as the index k - 1 is not checked.
    std::vector<std::string> out = Counting(n);
    for (const auto& [k, text] : texts) out[static_cast<size_t>(k - 1)] = text;
    return out;
}

// Deletion by the two boxes: a valid range asks first, a wrong one only warns. Rows and undo
// record change together or not at all, and a refusal or a no leaves the earlier correction
// undoable.
TEST_F(CorrectionTest, RangeDeletionAsksThenMovesRowsUp)
{
    struct Case {
        const char* first;
        const char* last;
        bool answer;
        QString shown;
        std::vector<int> left;  // the loaded record's data that remain, in order
    };
    const QString refused = "warning|行指定エラー|削除する行範囲の指定が正しくありません．\n開始 ≦ 終了として、"
                            "1 ～ 10 のデータ番号を指定してください．";
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Both ends belong to the range, so 3 to 5 are three rows and equal ends are one. The question
    // words a single row differently. The last four cases are refused before any question, so
    // their answer is not asked for.
    const Case cases[] = {
        {"7", "7", true, "question|データ行削除|7 の1行を削除しますか？", {1, 2, 3, 4, 5, 6, 8, 9, 10}},
        {"3", "5", true, "question|データ行削除|3 ～ 5 の3行を削除しますか？", {1, 2, 6, 7, 8, 9, 10}},
        {"10", "10", true, "question|データ行削除|10 の1行を削除しますか？", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"1", "10", true, "question|データ行削除|1 ～ 10 の10行を削除しますか？", {}},
        {"3", "5", false, "question|データ行削除|3 ～ 5 の3行を削除しますか？", all},
        {"5", "4", true, refused, all},
        {"0", "3", true, refused, all},
        {"9", "11", true, refused, all},
        {"-2147483648", "2147483647", true, refused, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        LoadColumn(Counting(10));
        Pick(2, 4);
        // Interpolates data 4 of channel 2, which rewrites that cell with decimals. That is why
        // the comparison below looks at channels 1 and 3.
        list.Button5Click();  // something to undo
        open.Label18->SetText("");
        // Set up after the load, so that what the load itself signals is not counted.
        QSignalSpy removed(list.Model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(list.Model(), &QAbstractItemModel::modelReset);
        list.Edit1->setText(c.first);
        list.Edit2->setText(c.last);
        dialogs.shown.clear();
        dialogs.questionAnswers = {c.answer};
        // The correction above has set the flag and the status and disabled the exit button. They
        // are put back so that the checks below see the effect of the deletion alone.
        data.SetModified(false);
        list.Label5->SetText("");
        open.Button2->setEnabled(true);
        list.Button3Click();
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
        std::vector<std::string> first, third;
        for (int sample : c.left) {
            first.push_back(std::to_string(1000 + sample));
            third.push_back(std::to_string(3000 + sample));
        }
        EXPECT_EQ(Column(1), first);
        EXPECT_EQ(Column(3), third);
        // Fewer samples left than loaded means that the case really deletes; each check below
        // depends on it.
        const bool deleted = c.left.size() < all.size();
        EXPECT_EQ(list.Model()->rowCount(), data.DataCount());
        ASSERT_EQ(removed.size(), deleted ? 1 : 0);
        if (deleted) {
            // Data 3 to 5 are rows 2 to 4 of the model. One signal covers the whole range.
            EXPECT_EQ(removed[0][1].toInt(), std::stoi(c.first) - 1);  // rows of the view from 0
            EXPECT_EQ(removed[0][2].toInt(), std::stoi(c.last) - 1);
        }
        // A reset would make the view forget its current cell and selection, so the rows must go
        // through a removal instead.
        EXPECT_EQ(reset.size(), 0);
        const QString count = QString::number(data.DataCount()) + "データ";
        EXPECT_EQ(list.Label3->text(), count);
        EXPECT_EQ(open.Label7->text(), count);
        EXPECT_EQ(data.Modified(), deleted);
        EXPECT_EQ(list.Label5->text(), deleted ? "データ修正" : "");
        EXPECT_EQ(open.Button2->isEnabled(), !deleted);
        EXPECT_EQ(list.Button10->isEnabled(), !deleted);  // undo dropped with the rows
        EXPECT_EQ(list.Session().RevertBuffer().ready, !deleted);
        // The boxes keep their text even when those rows no longer exist.
        EXPECT_EQ(list.Edit1->text(), c.first);
        EXPECT_EQ(list.Edit2->text(), c.last);
        EXPECT_FALSE(Redrawn());
    }
}

TEST_F(CorrectionTest, PopupDeletesTheCurrentRow)
{
    LoadColumn(Counting(10));
    // The popup works on the current row. These numbers are there to show that it ignores the
    // boxes and leaves them as they are.
    list.Edit1->setText("2");
    list.Edit2->setText("3");
    dialogs.questionAnswers = {true, false, true};
    list.N1->trigger();  // data 1, the current row after the load
    EXPECT_EQ(dialogs.shown, QStringList{"question|指定行の削除|1番目のデータ行を削除しますか？　　　　"});
    EXPECT_EQ(Column(2), Counting(9, 2));
    EXPECT_EQ(Column(1)[0], "1002");  // every channel moved together
    // Table row 4 is the first data row; the sample moved up, but its number is 1 again.
    EXPECT_EQ(data.Cell(0, 4), "   1");
    EXPECT_EQ(list.CurrentData(), 1);  // the sample that moved up takes the current row
    EXPECT_EQ(list.Edit1->text(), "2");
    EXPECT_EQ(list.Label3->text(), "9データ");

    list.MoveToData(9);
    list.N1Click();  // cancelled
    EXPECT_EQ(data.DataCount(), 9);
    // With data 9 gone the current row has to go back to 8. Edit2 still shows the 9 from the jump
    // before, so this shift did not count as a click.
    list.N1Click();  // the last row
    EXPECT_EQ(Column(2), Counting(8, 2));
    EXPECT_EQ(list.CurrentData(), 8);
    EXPECT_EQ(list.Edit2->text(), "9");  // the view's move is no click

    list.MoveToData(4);  // a middle row: the next sample moves up into it
    dialogs.questionAnswers = {true};
    // Data 4 holds "5" by now, as the first sample was deleted earlier; it is the one missing
    // below.
    list.N1Click();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"2", "3", "4", "6", "7", "8", "9"}));
    EXPECT_EQ(list.CurrentData(), 4);
    EXPECT_EQ(list.Edit1->text(), "4");
}

TEST_F(CorrectionTest, RangePickingStateMachine)
{
    LoadColumn(Counting(30));
    list.show();
    QTableView& grid = *list.StringGrid1;
    // Clicks go to the third column, which is channel 3; picking a range does not depend on the
    // column clicked.
    auto click = [&](int k) {
        const QPoint at = grid.visualRect(list.Model()->index(k - 1, 2)).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    };
    const QString before = "補間する範囲の一つ手前のデータをクリックする";
    const QString after = "補間する範囲の一つ後のデータをクリックする";
    const QString pressInterpolate = "「行間補間」ボタンを押す";
    const QString first = "加算する範囲の最初のデータをクリックする";
    const QString last = "加算する範囲の最後のデータをクリックする";
    const QString pressAdd = "「定数加算」ボタンを押す";
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* edit1;
        const char* edit2;
        QString label8;
    };
    // Without picking, a click writes both boxes. With picking on, the first click writes Edit1,
    // the second Edit2 and a third starts over at Edit1, whatever the order of the numbers: 12
    // with 9 may stand there until the button is pressed. Jumps and program moves count like
    // clicks. Each step builds on the one before, so their order cannot change. Turning on
    // interpolation while an addition range is complete begins a new range, and its prompts then
    // take precedence.
    const Step steps[] = {
        {"click, no picking", [&] { click(3); }, "3", "3", ""},
        {"interpolation on", [&] { list.CheckBox1->click(); }, "3", "3", before},
        {"first end", [&] { click(5); }, "5", "3", after},
        {"second end by a jump", [&] { list.Edit3->setText("9"); }, "5", "9", pressInterpolate},
        {"a third click starts again", [&] { list.MoveToData(12); }, "12", "9", after},
        {"off", [&] { list.CheckBox1->click(); }, "12", "9", ""},
        {"addition on", [&] { list.CheckBox2->click(); }, "12", "9", first},
        {"first sample", [&] { click(20); }, "20", "9", last},
        {"last sample", [&] { click(24); }, "20", "24", pressAdd},
        {"both on", [&] { list.CheckBox1->click(); }, "20", "24", before},
        {"interpolation prompts win", [&] { click(2); }, "2", "24", after},
        {"both off", [&] { list.CheckBox1->click(); list.CheckBox2->click(); }, "2", "24", ""},
        {"selection again", [&] { click(7); }, "7", "7", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(list.Edit1->text(), step.edit1);
        EXPECT_EQ(list.Edit2->text(), step.edit2);
        EXPECT_EQ(list.Label8->text(), step.label8);
    }
    // Counted from 1, unlike the column index 2 used for the click.
    EXPECT_EQ(list.State.lastClickedColumn, 3);
    // Turning picking on enables its button; nothing but undo and a pick
    // (or a single-point interpolation) switch them otherwise.
    EXPECT_TRUE(list.Button5->isEnabled());
    EXPECT_TRUE(list.Button9->isEnabled());
    EXPECT_FALSE(list.Button10->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CorrectionTest, RangeInterpolationAndUndo)
{
    // Data 10 and 14 are the ends, with values 1 and 3. Data 12 gets a decimal text so that the
    // undo further down shows how it is written back.
    std::vector<std::string> values = CountingWith(20, {{10, "1"}, {12, "12.3"}, {14, "3"}});
    LoadColumn(values);
    // Only the channel of this pick matters: with range picking on, the button interpolates the
    // range and not the picked point.
    Pick(2, 2);
    list.CheckBox1->click();
    PickRange(10, 14);
    QSignalSpy changed(list.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list.Model(), &QAbstractItemModel::modelReset);
    list.Button5Click();
    std::vector<std::string> expected = values;
    // Index 10 is data 11. The step is (3 - 1) / 4 = 0.5, counted from the end before the range.
    expected[10] = "1.5000";
    expected[11] = "2.0000";
    expected[12] = "2.5000";
    EXPECT_EQ(Column(2), expected);
    EXPECT_EQ(list.Model()->data(list.Model()->index(11, 1), Qt::DisplayRole).toString(), "2.0000");
    // One signal for the three changed cells, rows 10 to 12; the ends are not part of it.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 10);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 12);
    EXPECT_EQ(reset.size(), 0);
    // A successful correction ends the picking and clears the prompt. The button stays enabled
    // after a range, whereas a single point disables it.
    EXPECT_FALSE(list.CheckBox1->isChecked());
    EXPECT_FALSE(list.State.interpolationPicking);
    EXPECT_EQ(list.Label8->text(), "");
    EXPECT_TRUE(list.Button10->isEnabled());
    EXPECT_TRUE(list.Button5->isEnabled());
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_FALSE(open.Button2->isEnabled());
    EXPECT_TRUE(Redrawn());

    open.Label18->SetText("");
    list.Button10Click();
    // Undo writes the saved singles with four decimals, so "11" comes back as "11.0000" and not as
    // it was loaded.
    values[10] = "11.0000";
    values[11] = "12.3000";
    values[12] = "13.0000";
    EXPECT_EQ(Column(2), values);
    EXPECT_FALSE(list.Button10->isEnabled());
    EXPECT_TRUE(list.Button5->isEnabled());
    EXPECT_TRUE(Redrawn());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CorrectionTest, PickedPointInterpolationAndUndo)
{
    LoadColumn(CountingWith(10, {{4, "1000.1234"}, {5, "12.3"}, {6, "1000.1237"}}));
    Pick(2, 5);
    list.MoveToData(8);  // other rows clicked afterwards do not matter
    list.Button5Click();
    // The mean of the two neighbours, taken in single precision; the old value 12.3 does not enter
    // it.
    EXPECT_EQ(data.ValueText(2, 5), "1000.1235");
    // The picked point is used up, so both buttons that could interpolate it again are switched
    // off until undo brings the point back.
    EXPECT_FALSE(list.Button5->isEnabled());
    EXPECT_FALSE(program.Windows.Value->Button2->isEnabled());
    EXPECT_TRUE(list.Button10->isEnabled());
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(list.Label5->text(), "データ修正");

    list.Button10Click();
    EXPECT_EQ(data.ValueText(2, 5), "12.3000");
    EXPECT_TRUE(list.Button5->isEnabled());
    EXPECT_FALSE(list.Button10->isEnabled());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CorrectionTest, ConstantAddition)
{
    const std::vector<std::string> values = CountingWith(10, {{2, "0"}, {3, "1"}, {4, "1"}, {5, "1"}, {6, "3"}});
    LoadColumn(values);
    // Data 9 lies outside the range on purpose: the pick supplies the channel, the two boxes
    // supply the rows.
    Pick(2, 9);
    list.CheckBox2->click();
    PickRange(3, 5);
    list.Edit4->setText("7");
    // The 7 is replaced by the constant worked out: 0 before the range minus 1 at its start is -1.
    // The samples become 0, 0, 0, and the gap of 3 to the sample after, spread over three steps,
    // makes them 0, 1, 2.
    list.Button9Click();  // automatic constant and drift
    EXPECT_EQ(list.Edit4->text(), "-1.0000");
    std::vector<std::string> expected = values;
    expected[2] = "0.0000";
    expected[3] = "1.0000";
    expected[4] = "2.0000";
    EXPECT_EQ(Column(2), expected);
    EXPECT_FALSE(list.CheckBox2->isChecked());
    EXPECT_EQ(list.Label8->text(), "");
    EXPECT_TRUE(list.Button10->isEnabled());
    EXPECT_TRUE(list.Button9->isEnabled());
    EXPECT_TRUE(Redrawn());

    // Picking now off: nothing is added, but the step of a correction runs.
    list.Label5Click();
    open.Label18->SetText("");
    // The status and the drawing return although no text changes. The earlier range still stands
    // in the boxes and must not be added to a second time.
    list.Button9Click();
    EXPECT_EQ(Column(2), expected);
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_TRUE(Redrawn());

    // With the automatic constant off, the typed 0.5 is added to 0, 1 and 2 with no drift, and the
    // box keeps the text as typed instead of being rewritten with four decimals.
    list.CheckBox3->setChecked(false);
    list.CheckBox2->click();
    PickRange(3, 5);
    list.Edit4->setText("0.5");
    list.Button9Click();
    expected[2] = "0.5000";
    expected[3] = "1.5000";
    expected[4] = "2.5000";
    EXPECT_EQ(Column(2), expected);
    EXPECT_EQ(list.Edit4->text(), "0.5");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Ranges that cannot be used: the warning, the picking ends, nothing else
// changes.
TEST_F(CorrectionTest, RefusedRangesEndThePicking)
{
    const QString interpolation = "warning|行指定エラー|行間線形補間を行う行範囲の指定が正しくありません．";
    const QString addition = "warning|行指定エラー|定数加算を行う行範囲の指定が正しくありません．";
    const QString outside = "warning|行指定エラー|データ番号は 1 ～ 10 の範囲で指定してください．";
    const QString neighbours = "warning|行指定エラー|定数自動設定には加算範囲の前後のデータが必要です．\n"
                               "範囲はデータ 2 ～ 9 の中で指定してください．";
    struct Case {
        bool interpolate;
        bool automatic;
        const char* first;
        const char* last;
        QString shown;
    };
    // With ten data: an interpolation needs a sample between its ends, so 5 to 6 is too short; an
    // addition needs two samples, so 4 to 4 is; the automatic constant needs a neighbour on both
    // sides, so 1 to 3 and 8 to 10 are refused although all their data exist. Wrong order and
    // wrong limits have texts of their own.
    const Case cases[] = {
        {true, false, "5", "6", interpolation},
        {true, false, "6", "5", interpolation},
        {true, false, "8", "11", outside},
        {true, false, "0", "3", outside},
        {true, false, "-2147483648", "2147483647", outside},
        {false, false, "4", "4", addition},
        {false, false, "9", "11", outside},
        {false, true, "1", "3", neighbours},
        {false, true, "8", "10", neighbours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last);
        LoadColumn(Counting(10));
        Pick(2, 2);
        list.Button5Click();  // an earlier change, still undoable afterwards
        // Taken after the earlier interpolation, so data 2 already reads "2.0000" in it.
        const std::vector<std::string> before = Column(2);
        QCheckBox* picking = c.interpolate ? list.CheckBox1 : list.CheckBox2;
        list.CheckBox3->setChecked(c.automatic);
        // Picking goes on before the boxes are written, and the boxes are written directly, so
        // ranges that no click could give can be tried.
        picking->setChecked(true);
        list.Edit1->setText(c.first);
        list.Edit2->setText(c.last);
        dialogs.shown.clear();
        open.Label18->SetText("");
        if (c.interpolate) list.Button5Click(); else list.Button9Click();
        EXPECT_EQ(dialogs.shown, QStringList{c.shown});
        EXPECT_FALSE(picking->isChecked());
        EXPECT_EQ(Column(2), before);
        // The record is still that of the interpolation at data 2, so the undo button applies to
        // it and not to the refused range.
        EXPECT_EQ(list.Session().RevertBuffer().firstData, 2);
        EXPECT_TRUE(list.Button10->isEnabled());
        EXPECT_FALSE(Redrawn());
    }
}

TEST_F(CorrectionTest, AConstantBeyondSinglePrecisionIsRefused)
{
    LoadColumn(Counting(10));
    Pick(2, 5);
    // With the automatic constant off, the number typed into Edit4 is the one added.
    list.CheckBox3->setChecked(false);
    list.CheckBox2->setChecked(true);
    PickRange(3, 6);
    list.Edit4->setText("1e39");
    list.Button9Click();
    EXPECT_EQ(dialogs.shown,
              QStringList{"warning|数値エラー|値が単精度浮動小数点数の範囲を超えるため修正できません．"});
    EXPECT_EQ(Column(2), Counting(10));
    EXPECT_TRUE(list.CheckBox2->isChecked());  // the range was fine: pick on, type another constant
    // Nothing was corrected since the load, so there is nothing to undo.
    EXPECT_FALSE(list.Button10->isEnabled());
}

TEST_F(CorrectionTest, AConstantThatIsNoNumberIsNamedAsTyped)
{
    LoadColumn(Counting(10));
    Pick(2, 5);
    list.CheckBox3->setChecked(false);
    list.CheckBox2->setChecked(true);
    PickRange(3, 6);
    list.Edit4->setText(QString::fromUtf8("1\u2603"));  // a snowman: no Shift-JIS for it
    // The text must be reported as it stands in the box. A detour through Shift-JIS would lose the
    // character and name something the user did not type.
    try {
        // The handler is called directly, so its exception reaches the test; a click on the button
        // would go through the guard and end in a dialog.
        list.Button9Click();
        ADD_FAILURE() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1\u2603' は浮動小数点数ではありません");
    }
    EXPECT_EQ(Column(2), Counting(10));
}

TEST_F(CorrectionTest, NothingIsCorrectedBeforeAPick)
{
    const QString noChannel = "warning|チャンネル指定エラー|修正するチャンネルが決まっていません．\n"
                              "グラフ上のデータ点をクリックして指定してください．";
    LoadColumn(Counting(10));
    list.show();
    // Every way to a correction, undo included, has to give the same single warning as long as no
    // channel is picked. The last case does pick, but channel 4 of a record with three, which
    // counts as none; it stands last because the cases share one load and the pick would remain
    // for those after it.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"single point", [&] { list.Button5Click(); }},
        {"range", [&] { list.CheckBox1->setChecked(true); list.Edit1->setText("2"); list.Edit2->setText("5");
                        list.Button5Click(); }},
        {"addition", [&] { list.CheckBox2->setChecked(true); list.Edit1->setText("2"); list.Edit2->setText("5");
                           list.Button9Click(); }},
        {"double-click", [&] { DoubleClick(5, 1); }},
        {"undo", [&] { list.Button10Click(); }},
        {"channel beyond the record", [&] { list.Session().Pick(4, 5); list.Button5Click(); }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        dialogs.shown.clear();
        run();
        EXPECT_EQ(dialogs.shown, QStringList{noChannel});
        EXPECT_EQ(Column(2), Counting(10));
        // Data 5 of channel 1 is the cell that was double-clicked.
        EXPECT_EQ(Column(1)[4], "1005");
        EXPECT_FALSE(data.Modified());
        EXPECT_FALSE(Redrawn());
    }
}

TEST_F(CorrectionTest, APointNeedsBothNeighbours)
{
    LoadColumn(Counting(10));
    list.show();
    const std::pair<int, QString> cases[] = {
        {1, "データ 1 は前後のデータがそろっていないため補間できません．\n補間できるのはデータ 2 ～ 9 です．"},
        {10, "データ 10 は前後のデータがそろっていないため補間できません．\n補間できるのはデータ 2 ～ 9 です．"},
    };
    // The button and the double-click refuse in the same words, hence two equal entries for each
    // end of the record.
    for (const auto& [k, text] : cases) {
        SCOPED_TRACE(k);
        Pick(2, k);
        dialogs.shown.clear();
        list.Button5Click();
        DoubleClick(k, 2);
        EXPECT_EQ(dialogs.shown, QStringList({"warning|行指定エラー|" + text, "warning|行指定エラー|" + text}));
        EXPECT_EQ(Column(2), Counting(10));
        // Table row 3 lies directly above data 1. An interpolation that took it for a neighbour or
        // wrote one row too high would show here.
        EXPECT_EQ(data.Cell(2, 3), "u2");  // the header above data 1
        EXPECT_FALSE(list.Button10->isEnabled());
    }
    // A pick deleted with its row is no pick: nothing is interpolated.
    Pick(2, 5);
    // Rows 4 to 10 include the picked data 5, so the pick goes with them and three data remain.
    // The button is disabled, and calling its handler all the same must warn instead of using the
    // old number.
    list.Edit1->setText("4");
    list.Edit2->setText("10");
    list.Button3Click();
    EXPECT_FALSE(list.Button5->isEnabled());
    dialogs.shown.clear();
    list.Button5Click();
    EXPECT_EQ(dialogs.shown, QStringList{"warning|チャンネル指定エラー|補間するデータが決まっていません．\nグラフ上のデータ点を"
                                         "クリックして指定してください．"});
    EXPECT_EQ(Column(2), Counting(3));
}

TEST_F(CorrectionTest, DoubleClickInterpolatesInTheEditChannelOnly)
{
    LoadColumn(CountingWith(10, {{5, "50"}}));
    Pick(2, 8);
    list.show();
    // Switched off beforehand to show that a double-click does not touch the button, neither
    // enabling it nor using up the picked point.
    list.Button5->setEnabled(false);
    DoubleClick(5, 3);  // another channel: nothing
    EXPECT_EQ(data.ValueText(3, 5), "3005");
    EXPECT_EQ(data.ValueText(2, 5), "50");
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(list.State.lastClickedColumn, 3);
    // Data 4 and 6 give (4 + 6) / 2 = 5. The cell clicked decides the row, though the pick was at
    // data 8; the channel must be the picked one.
    DoubleClick(5, 2);
    EXPECT_EQ(data.ValueText(2, 5), "5.0000");
    EXPECT_EQ(list.Session().RevertBuffer().firstData, 5);
    EXPECT_TRUE(list.Button10->isEnabled());
    EXPECT_FALSE(list.Button5->isEnabled());  // untouched by the double-click
    EXPECT_TRUE(program.Windows.Value->Button2->isEnabled());
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CorrectionTest, UndoIsDroppedWhenItsRowsOrChannelMayChange)
{
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"range deletion", [&] { list.Button3Click(); }},
        {"popup deletion", [&] { list.N1Click(); }},
        {"a load", [&] { LoadColumn(Counting(10)); }},
        {"a pick of another channel", [&] { list.Session().Pick(3, 5); }},
    };
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        LoadColumn(Counting(10));
        Pick(2, 5);
        list.Button5Click();
        ASSERT_TRUE(list.Button10->isEnabled());
        // Used by the range deletion alone; the popup takes the current row, data 5. Row 9 lies
        // behind the corrected point and its removal does not move it, yet the undo is dropped all
        // the same.
        list.Edit1->setText("9");
        list.Edit2->setText("9");
        run();
        EXPECT_FALSE(list.Button10->isEnabled());
        EXPECT_FALSE(list.Session().RevertBuffer().ready);
        const std::vector<std::string> now = Column(2);
        // The button is disabled, but its handler can still be called and must then leave the
        // column as it is.
        list.Button10Click();
        EXPECT_EQ(Column(2), now);
    }
}

// The main window's graph shows what a handler changed once, however many
// changes it made: a move over the whole history redraws as one undo does.
TEST_F(CorrectionTest, AHandlerRedrawsTheGraphOnceForAllItsChanges)
{
    LoadColumn(Counting(10));
    open.Button3Click();  // a window drawn
    // Counts how far the canvas's pen moves went up during one handler. A handler that draws twice
    // would give twice the number of a single redisplay.
    const auto drawings = [&](const std::function<void()>& handler) {
        const uint64_t before = open.MyGraph1->Canvas().PenMoves();
        handler();
        return open.MyGraph1->Canvas().PenMoves() - before;
    };
    const uint64_t once = drawings([&] { list.Button1Click(); });
    // With a count of zero the equalities below would hold without anything being drawn.
    ASSERT_GT(once, 0u);
    // The values run evenly, so interpolating data k gives k again and the curve keeps its shape.
    // That is what makes the pen moves comparable with the first drawing. The four corrections
    // leave four history entries.
    for (int k = 2; k <= 5; ++k) {
        Pick(2, k);
        EXPECT_EQ(drawings([&] { list.Button5Click(); }), once);
    }
    EXPECT_EQ(drawings([&] { list.UndoClick(); }), once);
    // One entry was undone just before, so three of the four are left to take back here. The move
    // forward to 4 then redoes all four, again with a single drawing.
    EXPECT_EQ(drawings([&] { list.HistoryWindow().Choose(0); }), once);  // three entries taken back
    // Going back through the history restores the loaded texts: "2" and not "2.0000".
    EXPECT_EQ(Column(2), Counting(10));
    EXPECT_EQ(drawings([&] { list.HistoryWindow().Choose(4); }), once);
    // Changes that are not shown on the graph: a deletion, a typed value.
    list.Edit1->setText("9");
    list.Edit2->setText("9");
    dialogs.questionAnswers = {true};
    EXPECT_EQ(drawings([&] { list.Button3Click(); }), 0u);
    EXPECT_EQ(drawings([&] { list.Model()->setData(list.Model()->index(0, 0), "7", Qt::EditRole); }), 0u);
}

TEST_F(CorrectionTest, ConversionErrorLeavesTableAndUndoAsTheyWere)
{
    std::vector<std::string> values = CountingWith(20, {{17, "abc"}});
    LoadColumn(values);
    open.Edit4->setText("10");  // the graph shows data 1 to 10
    // This correction at data 3 comes first so that there is an undo record which the failing one
    // could damage.
    Pick(2, 3);
    list.Button5Click();  // data 3 := 3.0000, undoable
    // The range from 10 to 18 has the unreadable text at 17, its last inner sample, so the samples
    // before it are read without trouble.
    list.CheckBox1->setChecked(true);
    list.Edit1->setText("10");
    list.Edit2->setText("18");
    open.Label18->SetText("");
    // A click runs the handler inside the guard, which turns the exception into an error dialog.
    // The message names data number, channel and text, so the cell can be found.
    list.Button5->click();  // through the guard
    EXPECT_EQ(dialogs.shown, QStringList{"error||データ番号 17，チャンネル 2「ch2」の 'abc' は浮動小数点数ではありません"});
    values[2] = "3.0000";
    EXPECT_EQ(Column(2), values);
    EXPECT_TRUE(list.CheckBox1->isChecked());  // stopped where it was
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(list.Session().RevertBuffer().firstData, 3);
    list.Button10Click();
    // The undo still belongs to data 3, whose saved single is written with four decimals. Data 11
    // keeps "11", as the failed range wrote nothing.
    EXPECT_EQ(data.ValueText(2, 3), "3.0000");
    EXPECT_EQ(data.ValueText(2, 11), "11");
}

// The history window with the current point before the newest entry: the
// newest row is chosen by a click and by the keyboard, as any other.
TEST_F(DataListTest, TheNewestHistoryRowCanBeChosenFromAnEarlierPoint)
{
    LoadSimple(3, 20);
    // Three entries, so the window has four rows: row 0 for the start and row k for the state
    // after entry k.
    for (const char* typed : {"7", "8", "9"}) list.Session().Type(2, 5, typed);
    list.HistoryClick();
    THistoryWindow& window = list.HistoryWindow();
    QTableView& listing = *window.Listing;
    const auto clickRow = [&](int row) {
        const QRect at = listing.visualRect(listing.model()->index(row, 1));
        // A row that is not visible has an empty rectangle, and a click at its centre would hit
        // something else. The assertion leaves this lambda only, not the test.
        ASSERT_FALSE(at.isEmpty()) << row;
        QTest::mouseClick(listing.viewport(), Qt::LeftButton, {}, at.center());
    };
    const std::function<void()> choices[] = {
        [&] { clickRow(3); },
        [&] {
            listing.setFocus();
            // The rows run from 0 to 3, so three presses reach the last one from any row; further
            // presses at the end stay there.
            for (int i = 0; i < 3; ++i) QTest::keyClick(&listing, Qt::Key_Down);
            QTest::keyClick(&listing, Qt::Key_Return);
        },
    };
    for (const auto& choose : choices) {
        // Two steps back from 3 give position 1, for both rounds alike, since each round ends at 3
        // again.
        list.UndoClick();
        list.UndoClick();
        ASSERT_EQ(list.Session().Position(), 1);
        clickRow(1);  // the row of the current point: nothing happens
        ASSERT_EQ(list.Session().Position(), 1);
        choose();
        EXPECT_EQ(list.Session().Position(), 3);
        // The last of the three typed values, so all entries up to the newest were redone.
        EXPECT_EQ(data.ValueText(2, 5), "9");
        EXPECT_EQ(window.RowTexts(3)[0], "▶");
    }
}

using SaveTest = ProgramTest;

TEST_F(SaveTest, CancelWritesNothingAndKeepsTheFlags)
{
    LoadSimple(2, 3);
    list.MarkModified();
    // No file name was given to the dialogs, which stands for a cancelled save. The one entry
    // shows the proposed name and the file filter.
    list.Button2Click();
    EXPECT_EQ(dialogs.shown, QStringList{"save|r.csv|計測データファイル(*.csv);;すべて(*.*)"});
    EXPECT_TRUE(data.Modified());
    EXPECT_FALSE(open.Button2->isEnabled());
}

TEST_F(SaveTest, NamesWithAndWithoutExtension)
{
    const std::string in = LoadSimple(2, 3);
    list.MarkModified();
    // A name without an extension gets .csv, one that has an extension is left as it is. No cell
    // was edited, so the saved file must equal the loaded one byte for byte.
    const std::pair<const char*, const char*> cases[] = {{"result", "result.csv"}, {"result.txt", "result.txt"}};
    for (const auto& [chosen, written] : cases) {
        dialogs.files = {QString::fromStdString(dir.File(chosen))};
        list.Button2Click();
        EXPECT_EQ(ReadBytes(dir.File(written)), ReadBytes(in)) << chosen;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("result.txt.csv")));
    // Saving clears the flag and gives the exit button back.
    EXPECT_FALSE(data.Modified());
    EXPECT_TRUE(open.Button2->isEnabled());
    EXPECT_EQ(list.Label5->text(), "データ修正");  // saving does not clear it
    EXPECT_EQ(data.FileName(), "r.csv");           // the next save proposes the loaded name again
}

TEST_F(SaveTest, AsksBeforeReplacingTheFileWithCsvAppended)
{
    LoadSimple(2, 3);
    // The name chosen is "keep" but the file written is "keep.csv". A save dialog can ask only
    // about the name it was given, so the program must ask about the longer one itself.
    const std::string existing = dir.Write("keep.csv", "precious\r\n");
    dialogs.files = {QString::fromStdString(dir.File("keep"))};
    dialogs.questionAnswers = {false};
    list.MarkModified();
    list.Button2Click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("question|上書き確認|")) << dialogs.shown[1].toStdString();
    // After a no, neither the file nor the modified flag has changed, so the data can still be
    // saved elsewhere.
    EXPECT_EQ(ReadBytes(existing), "precious\r\n");
    EXPECT_TRUE(data.Modified());

    // The name is handed over again, as each save asks for one anew.
    dialogs.files = {QString::fromStdString(dir.File("keep"))};
    dialogs.questionAnswers = {true};
    list.Button2Click();
    EXPECT_NE(ReadBytes(existing), "precious\r\n");
    EXPECT_FALSE(data.Modified());
}

// Files of this process may grow to a limit: writes beyond it fail
// (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Read before anything is changed, so that the destructor can put it back.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default this signal ends the process, so it is ignored before the limit goes down.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. An ordinary process cannot raise a lowered hard limit
        // again, so the destructor could not undo that.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the signal after it, so there is no moment with the low
        // limit and the default signal action together.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(SaveTest, FailureWarnsAndChangesNothing)
{
    // 300 rows of two four-digit values take about 300 * 11 = 3300 bytes, well above the limit of
    // 1000 used below.
    LoadSimple(2, 300);
    std::filesystem::create_directory(dir.File("folder.csv"));
    const std::string old = dir.Write("old.csv", "precious\r\n");
    // A folder in the way is refused before anything is written; a disk
    // that fills up (the size limit) fails halfway through the new file.
    const std::pair<const char*, rlim_t> cases[] = {{"folder.csv", RLIM_INFINITY}, {"old.csv", 1000}};
    for (const auto& [name, limit] : cases) {
        SCOPED_TRACE(name);
        dialogs.shown.clear();
        list.MarkModified();
        dialogs.files = {QString::fromStdString(dir.File(name))};
        {
            // Lives for the save alone. The block ends before the checks, so files the test writes
            // itself are not held to the limit.
            const FileSizeLimit full(limit);
            list.Button2Click();
        }
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_TRUE(dialogs.shown[1].startsWith("warning|保存エラー|")) << dialogs.shown[1].toStdString();
        EXPECT_TRUE(dialogs.shown[1].contains(name));
        EXPECT_TRUE(data.Modified());
        EXPECT_FALSE(open.Button2->isEnabled());
        // The old file must still be complete although writing the new one stopped partway, so it
        // may be replaced only once the new one is finished.
        EXPECT_EQ(ReadBytes(old), "precious\r\n");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before comparing.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"folder.csv", "old.csv", "r.csv"}));  // no half-written file
    }
}

TEST_F(SaveTest, LoadEditSaveReloadThroughTheWindows)
{
    // Blanks around values, quotes, an empty unit and empty fields are all in here, because saving
    // must give back unedited fields exactly as they were read.
    const std::string bytes = std::string("1,2,3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                              "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,-3,\r\n1e3, ,\"x\"\r\n7,8,9\r\n";
    Load("in.csv", bytes);
    DataTableModel& model = *list.Model();
    // Row 1, column 1 is data 2, channel 2, which held a single blank. The next edit replaces the
    // 9 at data 3, channel 3.
    ASSERT_TRUE(model.setData(model.index(1, 1), "4.0000", Qt::EditRole));
    ASSERT_TRUE(model.setData(model.index(2, 2), "欠", Qt::EditRole));
    dialogs.files = {QString::fromStdString(dir.File("out"))};
    list.Button2Click();
    // Differs from the loaded bytes in the two edited fields alone; the typed character appears as
    // its two Shift-JIS bytes.
    const std::string expected = std::string("1,2,3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                                 "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,-3,\r\n1e3,4.0000,\"x\"\r\n7,8,\x8C\x87\r\n";
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), expected);

    dialogs.files = {QString::fromStdString(dir.File("out.csv"))};
    // The main window's load takes its file from the same list of prepared names as the save did.
    open.LoadRecord();
    EXPECT_EQ(data.ValueText(2, 2), "4.0000");
    EXPECT_EQ(model.data(model.index(2, 2), Qt::DisplayRole).toString(), "欠");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1\n温度\na\n℃");
}

// A UTF-8 record: its names, units and values shown as written, the main
// window saying how it was read, a typed text written in UTF-8 (a character
// Shift-JIS has not too), and the record saved with its bytes as they were.
TEST_F(SaveTest, AUtf8RecordIsShownTypedAndSavedInUtf8)
{
    const std::string head = "1,2\r\n温度,流量\r\n,\r\n℃,L/min\r\n";
    // Load returns the path of the file, which the byte comparison below reads again.
    const std::string in = Load("u.csv", head + "20.5,欠測\r\n21,3\r\n");
    EXPECT_EQ(open.ReadNote->text(), "文字コード: UTF-8");
    QAbstractItemModel& model = *list.Model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1\n温度\n\n℃");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "欠測");
    // The check window's rows name the channels as written too.
    TCheckModel check(nullptr);
    // The check model takes its rows from the record, so names and units must be converted by the
    // record's encoding there as well.
    check.Reset(data);
    EXPECT_EQ(check.data(check.index(0, TCheckModel::Name), Qt::DisplayRole).toString(), "温度");
    EXPECT_EQ(check.data(check.index(0, TCheckModel::Unit), Qt::DisplayRole).toString(), "℃");
    dialogs.files = {QString::fromStdString(dir.File("same.csv"))};
    list.MarkModified();
    list.Button2Click();
    // Nothing was edited yet, so the UTF-8 file comes out with the same bytes.
    EXPECT_EQ(ReadBytes(dir.File("same.csv")), ReadBytes(in));
    // The same emoji is refused in a Shift-JIS record; here it is stored and saved as UTF-8.
    ASSERT_TRUE(model.setData(model.index(1, 1), QString::fromUtf8("欠測😀"), Qt::EditRole));
    EXPECT_EQ(data.ValueText(2, 2), "欠測😀");
    EXPECT_TRUE(dialogs.shown.filter("warning").isEmpty()) << dialogs.shown.join('\n').toStdString();
    dialogs.files = {QString::fromStdString(dir.File("typed.csv"))};
    list.Button2Click();
    EXPECT_EQ(ReadBytes(dir.File("typed.csv")), head + "20.5,欠測\r\n21,欠測😀\r\n");
    // A Shift-JIS record after it: nothing said, a typed text in Shift-JIS.
    Load("s.csv", "1,2\r\n\x89\xB7\x93\x78,q\r\n,\r\n\x81\x8E,L\r\n20.5,1\r\n");
    // The encoding belongs to the loaded record. After the Shift-JIS file the note is empty, and
    // the character typed below is stored as its two Shift-JIS bytes again, with nothing left over
    // from the UTF-8 record.
    EXPECT_EQ(open.ReadNote->text(), "");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1\n温度\n\n℃");
    ASSERT_TRUE(model.setData(model.index(0, 1), QString::fromUtf8("欠"), Qt::EditRole));
    EXPECT_EQ(data.ValueText(2, 1), "\x8C\x87");
}

}  // namespace
}  // namespace trevalon
