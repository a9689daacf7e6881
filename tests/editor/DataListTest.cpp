#include "ProgramFixture.h"

#include "editor/DataTableModel.h"
#include "toolkit/Controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTableView>
#include <filesystem>

namespace trevalon {
namespace {

using test::ProgramTest;
using test::ReadBytes;
using test::RecordText;

using DataListTest = ProgramTest;

TEST_F(DataListTest, RedisplayDrawsTheLastWindowAgain)
{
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

    LoadSimple(2, 300);  // N below the step
    open.Edit2->setText("1");
    list.Button1Click();
    EXPECT_EQ(open.Label18->text(), "1～300");
}

TEST_F(DataListTest, JumpMovesTheCurrentRowAndCountsAsAClick)
{
    LoadSimple(3, 20);
    list.Edit3->setText("7");
    EXPECT_EQ(list.CurrentData(), 7);
    EXPECT_EQ(list.Edit1->text(), "7");
    EXPECT_EQ(list.Edit2->text(), "7");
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
    list.Edit3->setText(" 7");
    EXPECT_EQ(list.Edit1->text(), "2");
    // Typing digits jumps at every change: 1, then 12.
    list.Edit3->setText("1");
    list.Edit3->setText("12");
    EXPECT_EQ(list.CurrentData(), 12);
    EXPECT_EQ(list.Edit2->text(), "12");
}

TEST_F(DataListTest, TypedValuesAreStoredAndMarkTheRecordModified)
{
    LoadSimple(3, 5);
    DataTableModel& model = *list.Model();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "2\nch2\nx\nu2");
    EXPECT_EQ(model.headerData(4, Qt::Vertical, Qt::DisplayRole).toInt(), 5);

    EXPECT_TRUE(model.setData(model.index(1, 2), " 12.5", Qt::EditRole));  // channel 3, data 2
    EXPECT_EQ(data.ValueText(3, 2), " 12.5");
    EXPECT_TRUE(data.Modified());
    EXPECT_EQ(list.Label5->text(), "データ修正");
    EXPECT_FALSE(open.Button2->isEnabled());
    EXPECT_TRUE(model.setData(model.index(0, 0), "欠測", Qt::EditRole));
    EXPECT_EQ(data.ValueText(1, 1), "\x8C\x87\x91\xAA");  // Shift-JIS bytes
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "欠測");

    for (const char* refused : {"1,5", "1\n5", "😀"}) {
        dialogs.shown.clear();
        EXPECT_FALSE(model.setData(model.index(2, 0), QString::fromUtf8(refused), Qt::EditRole)) << refused;
        ASSERT_EQ(dialogs.shown.size(), 1) << refused;
        EXPECT_TRUE(dialogs.shown[0].startsWith("warning|入力エラー|")) << refused;
        EXPECT_EQ(data.ValueText(1, 3), "1003");
    }
    list.Label5Click();
    EXPECT_EQ(list.Label5->text(), "");
}

TEST_F(DataListTest, LeftClicksSelectTheRowRightClicksLeaveIt)
{
    LoadSimple(3, 30);
    list.show();
    QTableView& grid = *list.StringGrid1;
    auto cell = [&](int row, int column) { return grid.visualRect(list.Model()->index(row, column)).center(); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell(4, 2));
    EXPECT_EQ(list.CurrentData(), 5);
    EXPECT_EQ(list.CurrentChannel(), 3);
    EXPECT_EQ(list.Edit1->text(), "5");
    EXPECT_EQ(list.Edit2->text(), "5");
    EXPECT_EQ(list.State.lastClickedColumn, 3);
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell(8, 0));
    EXPECT_EQ(list.CurrentData(), 5);
    EXPECT_EQ(list.Edit1->text(), "5");
    QTest::keyClick(&grid, Qt::Key_Down);  // the keyboard moves it, as a click
    EXPECT_EQ(list.CurrentData(), 6);
    EXPECT_EQ(list.Edit2->text(), "6");
}

TEST_F(DataListTest, TypingIntoTheGridEditsInPlace)
{
    LoadSimple(3, 5);
    list.show();
    QTableView& grid = *list.StringGrid1;
    grid.setCurrentIndex(list.Model()->index(3, 1));  // channel 2, data 4
    QTest::keyClick(&grid, Qt::Key_F2);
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
    data.DeleteData(1, 10);
    open.ShowDataCount();
    EXPECT_EQ(open.Label7->text(), "240データ");
    EXPECT_EQ(list.Label3->text(), "240データ");
}

using SaveTest = ProgramTest;

TEST_F(SaveTest, CancelWritesNothingAndKeepsTheFlags)
{
    LoadSimple(2, 3);
    list.MarkModified();
    list.Button2Click();
    EXPECT_EQ(dialogs.shown, QStringList{"save|r.csv|計測データファイル(*.csv);;すべて(*.*)"});
    EXPECT_TRUE(data.Modified());
    EXPECT_FALSE(open.Button2->isEnabled());
}

TEST_F(SaveTest, NamesWithAndWithoutExtension)
{
    const std::string in = LoadSimple(2, 3);
    list.MarkModified();
    const std::pair<const char*, const char*> cases[] = {{"result", "result.csv"}, {"result.txt", "result.txt"}};
    for (const auto& [chosen, written] : cases) {
        dialogs.files = {QString::fromStdString(dir.File(chosen))};
        list.Button2Click();
        EXPECT_EQ(ReadBytes(dir.File(written)), ReadBytes(in)) << chosen;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("result.txt.csv")));
    EXPECT_FALSE(data.Modified());
    EXPECT_TRUE(open.Button2->isEnabled());
    EXPECT_EQ(list.Label5->text(), "データ修正");  // saving does not clear it
    EXPECT_EQ(data.FileName(), "r.csv");           // the next save proposes the loaded name again
}

TEST_F(SaveTest, AsksBeforeReplacingTheFileWithCsvAppended)
{
    LoadSimple(2, 3);
    const std::string existing = dir.Write("keep.csv", "precious\r\n");
    dialogs.files = {QString::fromStdString(dir.File("keep"))};
    dialogs.questionAnswers = {false};
    list.MarkModified();
    list.Button2Click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("question|上書き確認|")) << dialogs.shown[1].toStdString();
    EXPECT_EQ(ReadBytes(existing), "precious\r\n");
    EXPECT_TRUE(data.Modified());

    dialogs.files = {QString::fromStdString(dir.File("keep"))};
    dialogs.questionAnswers = {true};
    list.Button2Click();
    EXPECT_NE(ReadBytes(existing), "precious\r\n");
    EXPECT_FALSE(data.Modified());
}

TEST_F(SaveTest, FailureWarnsAndChangesNothing)
{
    LoadSimple(2, 3);
    list.MarkModified();
    std::filesystem::create_directory(dir.File("folder.csv"));
    dialogs.files = {QString::fromStdString(dir.File("folder.csv"))};
    list.Button2Click();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("warning|保存エラー|")) << dialogs.shown[1].toStdString();
    EXPECT_TRUE(dialogs.shown[1].contains("folder.csv"));
    EXPECT_TRUE(data.Modified());
    EXPECT_FALSE(open.Button2->isEnabled());
}

TEST_F(SaveTest, LoadEditSaveReloadThroughTheWindows)
{
    const std::string bytes = std::string("1,2,3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                              "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,-3,\r\n1e3, ,\"x\"\r\n7,8,9\r\n";
    Load("in.csv", bytes);
    DataTableModel& model = *list.Model();
    ASSERT_TRUE(model.setData(model.index(1, 1), "4.0000", Qt::EditRole));
    ASSERT_TRUE(model.setData(model.index(2, 2), "欠", Qt::EditRole));
    dialogs.files = {QString::fromStdString(dir.File("out"))};
    list.Button2Click();
    const std::string expected = std::string("1,2,3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                                 "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,-3,\r\n1e3,4.0000,\"x\"\r\n7,8,\x8C\x87\r\n";
    EXPECT_EQ(ReadBytes(dir.File("out.csv")), expected);

    dialogs.files = {QString::fromStdString(dir.File("out.csv"))};
    open.LoadRecord();
    EXPECT_EQ(data.ValueText(2, 2), "4.0000");
    EXPECT_EQ(model.data(model.index(2, 2), Qt::DisplayRole).toString(), "欠");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "1\n温度\na\n℃");
}

}  // namespace
}  // namespace trevalon
