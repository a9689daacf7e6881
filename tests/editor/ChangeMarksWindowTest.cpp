// The change marks in the windows: changed values and deletions marked in
// the data table with their tooltips, through undo and redo; F4 and
// Shift+F4 from either window; the original under the graph, kept; the
// summary window following the changes.
#include "ProgramFixture.h"

#include "app/OriginalOverlay.h"
#include "app/OriginalShown.h"
#include "editor/ChangeBrowser.h"
#include "editor/ChangeMarksView.h"
#include "editor/ChangeSummaryWindow.h"
#include "editor/DataTableModel.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Platform.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

namespace trevalon {
namespace {

using ChangeMarksWindowTest = test::ProgramTest;

// What a tooltip at a point of a widget says (empty: none shows).
QString TipAt(QWidget* widget, QPoint at)
{
    // A tip put up first stays when the widget shows none.
    const QString none = "（なし）";
    QToolTip::showText(widget->mapToGlobal(at), none, widget);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::text();
    return shown == none ? QString() : shown;
}

int CountColour(const QImage& image, const QRect& r, QColor colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

struct CellLook {
    bool background, corner;
};

CellLook LookOf(QTableView& grid, const QModelIndex& cell)
{
    // The current cell elsewhere: a selected or current cell is tinted.
    grid.selectionModel()->setCurrentIndex(grid.model()->index(0, 0), QItemSelectionModel::Clear);
    const QImage shown = grid.viewport()->grab().toImage();
    const QRect r = grid.visualRect(cell);
    return {CountColour(shown, r, ChangedBackground()) > r.width() * r.height() / 3,
            shown.pixelColor(r.right() - 1, r.top() + 1) == ChangedCorner()};
}

QAction* Item(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST_F(ChangeMarksWindowTest, ChangedValuesAreMarkedWithTheirOriginAndFollowUndoAndRedo)
{
    LoadSimple(3, 40);
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    QTableView& grid = *list.StringGrid1;
    const QModelIndex cell = list.Model()->index(4, 1);  // channel 2, data 5: "2005"
    const QModelIndex beside = list.Model()->index(4, 2);
    grid.scrollTo(cell);
    // A value typed in place (the grid's editor hands it to the model).
    ASSERT_TRUE(list.Model()->setData(cell, "7.5", Qt::EditRole));
    ASSERT_EQ(data.ValueText(2, 5), "7.5");
    struct Step {
        const char* name;
        std::function<void()> act;
        bool marked;
    } const steps[] = {
        {"typed", [] {}, true},
        {"undone", [&] { QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier); }, false},
        {"redone", [&] { QTest::keyClick(&list, Qt::Key_Y, Qt::ControlModifier); }, true},
        {"typed back", [&] { program.Session.Type(2, 5, "2005"); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        const CellLook look = LookOf(grid, cell);
        EXPECT_EQ(look.background, s.marked);
        EXPECT_EQ(look.corner, s.marked);
        EXPECT_FALSE(LookOf(grid, beside).background);
        const QString made = QDateTime::fromMSecsSinceEpoch(program.Session.Entry(0).time).toString("HH:mm");
        EXPECT_EQ(TipAt(grid.viewport(), grid.visualRect(cell).center()),
                  s.marked ? "値の入力 " + made + " 元の値 2005" : QString());
    }
}

TEST_F(ChangeMarksWindowTest, DeletedRowsMarkTheNextRowNumberWithTheirNumbers)
{
    LoadSimple(2, 40);
    list.show();
    program.Session.DeleteRows(10, 12);
    program.Session.DeleteRows(36, 37);  // the last two: marked under the last row
    QTableView& grid = *list.StringGrid1;
    QHeaderView& numbers = *grid.verticalHeader();
    const auto section = [&](int k) {
        grid.scrollTo(list.Model()->index(k - 1, 0));
        QApplication::processEvents();  // the row numbers follow the scroll
        return QRect(0, numbers.sectionViewportPosition(k - 1), numbers.width(), numbers.sectionSize(k - 1));
    };
    struct Case {
        int data;
        bool above, below;
        QString tip;
    } const cases[] = {
        {10, true, false, "ここで 3 行削除（元データ番号 10 ～ 12）"},
        {9, false, false, ""},
        {11, false, false, ""},
        {35, false, true, "ここで 2 行削除（元データ番号 39 ～ 40）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const QRect r = section(c.data);
        const QImage shown = numbers.viewport()->grab().toImage();
        EXPECT_EQ(shown.pixelColor(r.center().x(), r.top()) == DeletionLine(), c.above);
        EXPECT_EQ(shown.pixelColor(r.center().x(), r.bottom()) == DeletionLine(), c.below);
        EXPECT_EQ(TipAt(numbers.viewport(), r.center()), c.tip);
    }
    program.Session.GoTo(0);
    const QRect r = section(10);
    EXPECT_NE(numbers.viewport()->grab().toImage().pixelColor(r.center().x(), r.top()), DeletionLine());
}

TEST_F(ChangeMarksWindowTest, F4AndShiftF4GoFromChangeToChangeFromEitherWindow)
{
    open.show();
    LoadSimple(3, 30);
    program.Session.Type(2, 5, "a");
    program.Session.Type(3, 5, "b");
    program.Session.Type(1, 20, "c");
    list.MoveToCell(1, 1);
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    struct Case {
        QWidget* window;
        Qt::KeyboardModifiers modifiers;
        int channel, data;
        bool beep;
        const char* status;
    } const cases[] = {
        {&list, Qt::NoModifier, 2, 5, false, "変更 1 / 3"},   {&list, Qt::NoModifier, 3, 5, false, "変更 2 / 3"},
        {&list, Qt::NoModifier, 1, 20, false, "変更 3 / 3"},  {&list, Qt::NoModifier, 2, 5, true, "変更 1 / 3"},
        {&list, Qt::ShiftModifier, 1, 20, true, "変更 3 / 3"}, {&open, Qt::ShiftModifier, 3, 5, false, "変更 2 / 3"},
        {&open, Qt::NoModifier, 1, 20, false, "変更 3 / 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window == &open ? "main window " : "table ") + c.status);
        if (!c.window->isActiveWindow()) {
            c.window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.window));
        }
        const int beeps = BeepCount();
        QTest::keyClick(c.window, Qt::Key_F4, c.modifiers);
        EXPECT_EQ(list.CurrentChannel(), c.channel);
        EXPECT_EQ(list.CurrentData(), c.data);
        EXPECT_EQ(BeepCount() - beeps, c.beep ? 1 : 0);
        EXPECT_EQ(list.ChangeLabel->text(), c.status);
        EXPECT_TRUE(list.isVisible());
    }
    // A move to a cell that holds no change; a change made: the status follows.
    list.MoveToCell(2, 2);
    EXPECT_EQ(list.ChangeLabel->text(), "変更 － / 3");
    program.Session.Type(2, 2, "d");
    QCoreApplication::processEvents();
    EXPECT_EQ(list.ChangeLabel->text(), "変更 1 / 4");
    EXPECT_TRUE(Item(list.EditMenu, "次の変更"));
    EXPECT_TRUE(Item(open.N4, "前の変更"));
}

TEST_F(ChangeMarksWindowTest, TheOriginalUnderTheGraphIsChosenInTheViewMenuAndKept)
{
    open.show();
    LoadSimple(2, 50);
    open.Edit4->setText("50");
    open.SetScaleMode(ScaleMode::DataRange);  // the data's spread fills the graph
    open.Button3Click();
    const QImage before = open.MyGraph1->Canvas().Image().copy();
    program.Session.AddConstant(2, 10, 30, "500", false);
    list.Button1Click();  // the window again
    // Once more: the frame of several channels takes its labels from the
    // drawing before (as each drawing does).
    open.DrawAgain();
    const QImage corrected = open.MyGraph1->Canvas().Image().copy();
    const QColor grey(QRgb(ToRgb(kOriginalColour)));
    EXPECT_NE(corrected, before);
    QAction* item = Item(open.ViewMenu, "元のデータを重ねる");
    ASSERT_EQ(item, open.OriginalItem);
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(open.OriginalShown());
    EXPECT_TRUE(KeptOriginalShown());
    // What it adds is grey: the original's stretch.
    const QImage overlaid = open.MyGraph1->Canvas().Image();
    int added = 0;
    for (int y = 0; y < overlaid.height(); ++y) {
        for (int x = 0; x < overlaid.width(); ++x) {
            if (overlaid.pixel(x, y) == corrected.pixel(x, y)) continue;
            EXPECT_EQ(overlaid.pixelColor(x, y), grey);
            ++added;
        }
    }
    EXPECT_GT(added, 10);
    item->trigger();
    EXPECT_FALSE(KeptOriginalShown());
    EXPECT_EQ(open.MyGraph1->Canvas().Image(), corrected);  // off: the graph as without
}

TEST_F(ChangeMarksWindowTest, TheSummaryFollowsTheChangesAndADoubleClickGoesToAChannelsFirst)
{
    LoadSimple(3, 30);
    program.Session.Type(2, 7, "2107.5");
    program.Session.Type(2, 9, "2000");
    program.Session.DeleteRows(1, 2);
    QAction* item = Item(list.EditMenu, "変更の概要...");
    ASSERT_TRUE(item);
    item->trigger();
    TChangeSummaryWindow& summary = list.Changes().SummaryWindow();
    ASSERT_TRUE(summary.isVisible());
    // Channel, name, changed, deleted, the largest change, its data, before,
    // after, the means before and after.
    EXPECT_EQ(summary.RowTexts(2),
              (QStringList{"2", "ch2", "2", "2", "100.5", "5", "2007", "2107.5", "2008.0000", "2053.7500"}));
    EXPECT_EQ(summary.RowTexts(3), (QStringList{"3", "ch3", "0", "2", "", "", "", "", "", ""}));
    program.Session.Type(3, 20, "1");
    QCoreApplication::processEvents();
    EXPECT_EQ(summary.RowTexts(3)[2], "1");
    program.Session.Undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(summary.RowTexts(3)[2], "0");
    // Long texts whole in their columns.
    program.Session.Type(3, 21, "-1234567.890625");
    QCoreApplication::processEvents();
    const QFontMetrics metrics(summary.Listing->font());
    for (int c = 1; c <= 3; ++c) {
        const QStringList texts = summary.RowTexts(c);
        for (int column = 0; column < texts.size(); ++column)
            EXPECT_LT(metrics.horizontalAdvance(texts[column]), summary.Listing->columnWidth(column))
                << "channel " << c << ": " << texts[column].toStdString();
    }
    // A double-click on channel 2: the table at its first change.
    QTableView& listing = *summary.Listing;
    const QPoint at = listing.visualRect(listing.model()->index(1, 0)).center();
    QTest::mouseClick(listing.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(listing.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(list.CurrentChannel(), 2);
    EXPECT_EQ(list.CurrentData(), 5);
}

}  // namespace
}  // namespace trevalon
