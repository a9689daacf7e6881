// The program on a Linux desktop: the command line, dropped files, where the
// data table window opens, the help page when installed, Qt's Japanese
// texts and the fonts. Runs on a 2560 × 1440 offscreen screen.
#include "ProgramFixture.h"

#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/DataFiles.h"
#include "toolkit/Fonts.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/Progress.h"
#include "toolkit/Settings.h"
#include "app/Kept.h"
#include "app/UHelp.h"
#include "app/UOpen.h"
#include "editor/HistoryWindow.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "examine/UValue.h"
#include "toolkit/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QTreeView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <climits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace trevalon {
namespace {

using test::ProgramTest;
using test::RecordText;
using test::TempDir;

std::string Simple(int channels, int n)
{
    return RecordText(channels, n, [](int c, int k) { return std::to_string(c * 1000 + k); });
}

// --- trevalon [FILE], --help, --version ---------------------------------------

struct CommandCase {
    const char* name;
    QStringList arguments;  // after the program's name
    bool run;
    int exitCode;
    const char* file;    // when run: relative to the current folder ("" none)
    QStringList output;  // when not run: texts the output holds
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, Parses)
{
    const CommandCase& c = GetParam();
    const TCommandLine command = ParseCommandLine(QStringList{"trevalon"} + c.arguments);
    EXPECT_EQ(command.run, c.run);
    if (c.run) {
        EXPECT_EQ(command.file, *c.file ? QDir::current().absoluteFilePath(c.file) : QString());
        return;
    }
    EXPECT_EQ(command.exitCode, c.exitCode);
    for (const QString& text : c.output) EXPECT_TRUE(command.output.contains(text)) << command.output.toStdString();
}

const QStringList kHelp{"[ファイル]", "-h, --help", "-v, --version", "計測データファイル"};

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    ::testing::Values(CommandCase{"Nothing", {}, true, 0, "", {}},
                      CommandCase{"RelativeFile", {"r.csv"}, true, 0, "r.csv", {}},
                      CommandCase{"AbsoluteFile", {"/data/x.csv"}, true, 0, "/data/x.csv", {}},
                      CommandCase{"Help", {"--help"}, false, 0, "", kHelp},
                      CommandCase{"ShortHelp", {"-h", "r.csv"}, false, 0, "", kHelp},
                      CommandCase{"Version", {"--version"}, false, 0, "", {"trevalon 5.0\n"}},
                      CommandCase{"UnknownOption", {"--bogus"}, false, 1, "", QStringList{"bogus"} + kHelp},
                      CommandCase{"TwoFiles", {"a.csv", "b.csv"}, false, 1, "", QStringList{"一つだけ"} + kHelp}),
    [](const auto& info) { return std::string(info.param.name); });

using StartTest = ProgramTest;

// A record named on the command line loads as the open dialog's choice would.
TEST_F(StartTest, LoadsTheRecordNamedOnTheCommandLine)
{
    const QString previous = QDir::currentPath();
    dir.Write("r.csv", Simple(3, 20));
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    const TCommandLine command = ParseCommandLine({"trevalon", "r.csv"});
    QDir::setCurrent(previous);

    program.Start(command.file);
    EXPECT_TRUE(open.isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
    EXPECT_TRUE(data.Loaded());
    EXPECT_EQ(open.Label7->text(), "20データ");
    EXPECT_EQ(open.Label4->text().toStdString(), dir.File("r.csv"));
    EXPECT_EQ(data.FileName(), "r.csv");
    EXPECT_TRUE(list.isVisible());
}

TEST_F(StartTest, RefusedOrMissingRecordWarnsAndLeavesTheProgramEmpty)
{
    const struct {
        const char* name;
        const char* bytes;  // nullptr: no such file
    } cases[] = {{"short.csv", "1,2\r\nA,B\r\n"}, {"missing.csv", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        TProgram fresh;
        const std::string path = c.bytes ? dir.Write(c.name, c.bytes) : dir.File(c.name);
        fresh.Start(QString::fromStdString(path));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].startsWith("warning|データファイル読み込みエラー|")) << dialogs.shown[0].toStdString();
        EXPECT_TRUE(dialogs.shown[0].contains(c.name));
        EXPECT_TRUE(fresh.Windows.Open->isVisible());
        EXPECT_FALSE(fresh.Data.Loaded());
        EXPECT_EQ(fresh.Windows.Open->Label4->text(), "");
        EXPECT_FALSE(fresh.Windows.DataList->isVisible());
    }
}

// --- Dropping a record on a window -----------------------------------------------

class DropTest : public ProgramTest {
protected:
    // Drags urls over window and drops them there; true when the window
    // took the drag.
    bool Drop(QWidget* window, const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(40, 40);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    QUrl Record(const char* name, int channels)
    {
        return QUrl::fromLocalFile(QString::fromStdString(dir.Write(name, Simple(channels, 5))));
    }
};

TEST_F(DropTest, EitherWindowLoadsADroppedRecord)
{
    const QUrl first = Record("first.csv", 2);
    const QUrl second = Record("second.csv", 3);
    ASSERT_TRUE(Drop(&open, {first}));
    EXPECT_EQ(data.ChannelCount(), 2);
    EXPECT_EQ(open.Label4->text(), first.toLocalFile());
    ASSERT_TRUE(Drop(&list, {second}));
    EXPECT_EQ(data.ChannelCount(), 3);
    EXPECT_EQ(list.Label1->text(), second.toLocalFile());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
}

TEST_F(DropTest, AsksBeforeDroppingUnsavedCorrections)
{
    LoadSimple(2, 10);
    const QUrl other = Record("other.csv", 4);
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        data.SetModified(true);
        dialogs.shown.clear();
        dialogs.questionAnswers = {answer};
        ASSERT_TRUE(Drop(&open, {other}));
        EXPECT_EQ(dialogs.shown,
                  QStringList{"question|修正データ保存確認|データが修正されていますが，保存せずに新規データファイルを読み込みますか？"});
        EXPECT_EQ(data.ChannelCount(), answer ? 4 : 2);
        EXPECT_EQ(data.Modified(), !answer);
    }
}

TEST_F(DropTest, RefusesAnythingButOneLocalFile)
{
    const struct {
        const char* name;
        QList<QUrl> urls;
    } cases[] = {{"none", {}},
                 {"two files", {Record("a.csv", 2), Record("b.csv", 2)}},
                 {"web address", {QUrl("https://example.org/r.csv")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Drop(&open, c.urls));
        EXPECT_FALSE(data.Loaded());
    }
}

// --- Cancelling long work -----------------------------------------------------------

// キャンセル clicked as the user does it, through the box's window: a load
// leaves the record that was open, a drawing the picture that was drawn.
using CancelTest = ProgramTest;

TEST_F(CancelTest, TheBoxsButtonLeavesTheRecordAndThePictureAsTheyWere)
{
    {
        QWidget scratch;  // no button left held by an earlier test
        scratch.show();
        for (const Qt::MouseButton held : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mouseRelease(scratch.windowHandle(), held);
    }
    const std::string first = LoadSimple(2, 3000);
    open.Edit4->setText("3000");
    open.Button4Click();
    open.Button3Click();
    open.Button4Click();
    const std::string other = dir.Write("other.csv", Simple(5, 3000));
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {{"load", [&] { open.LoadFile(QString::fromStdString(other)); }},
                 {"drawing", [&] {
                      open.UpDown2->SetPosition(2);  // another picture
                      open.Button3Click();
                  }}};
    ShowProgressAtOnce(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = open.MyGraph1->Canvas().Image();
        const QString boxes = Boxes();
        int clicks = 0;
        SetProgressObserver([&](uint64_t, uint64_t) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<TProgressBox*>(w);
                if (!box || !box->isVisible()) continue;
                ++clicks;
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                                  box->CancelButton->mapTo(box, box->CancelButton->rect().center()));
            }
            return true;
        });
        dialogs.shown.clear();
        c.work();
        SetProgressObserver({});
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
        EXPECT_EQ(data.ChannelCount(), 2);
        EXPECT_EQ(open.Label4->text().toStdString(), first);
        EXPECT_EQ(open.Recent().Paths(), std::vector<std::string>{first});
        EXPECT_TRUE(open.MyGraph1->Canvas().Image() == picture);
        EXPECT_EQ(Boxes(), boxes);
    }
    ShowProgressAtOnce(false);
}

// --- Where the data table window opens --------------------------------------------

// The main window's frame is 766 × 620 with its controls in the left 259
// columns and the graph at 268,82 457 × 457 inside it (above it the title
// bar, the menu and the row of "補　間"); the data table window's frame is
// 895 × 676, and works down to 764 wide.
const QSize kMain(766, 620);
const QSize kList(895, 676);
constexpr int kNarrowest = 764;
constexpr int kBand = 82;
QRect Controls(const QRect& main) { return QRect(main.topLeft(), QSize(259, main.height())); }
QRect Graph(const QRect& main) { return QRect(main.topLeft() + QPoint(268, 82), QSize(457, 457)); }
QRect Band(const QRect& main) { return QRect(main.topLeft(), QSize(main.width(), kBand)); }

struct PlaceCase {
    const char* name;
    QRect screen;
    QPoint main;    // where the main window starts (checked when it starts there)
    bool starts;    // whether MainPlace puts it there
    QRect expected; // the table's frame
    bool clear = true;  // of the controls and the band
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlacementTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlacementTest, TableBesideOrClearOfTheControls)
{
    const PlaceCase& c = GetParam();
    if (c.starts) {
        EXPECT_EQ(MainPlace(c.screen, kMain, kList, kBand), c.main);
    }
    const QRect main(c.main, kMain);
    const QRect placed = PlaceTable(c.screen, main, Controls(main), Graph(main), kList, kNarrowest, 30);
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(c.screen.contains(placed));
    EXPECT_EQ(!placed.intersects(Controls(main)) && !placed.intersects(Band(main)), c.clear);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(
        // Room for both: the pair centred, the table right of the main window.
        PlaceCase{"FullHdSideBySide", {0, 0, 1920, 1080}, {129, 230}, true, {895, 230, 895, 676}},
        PlaceCase{"WideScreen", {0, 0, 2560, 1440}, {449, 410}, true, {1215, 410, 895, 676}},
        // 34 columns short: the main window at the left edge, the table a
        // little narrower beside it, hiding nothing.
        PlaceCase{"Wide1600", {0, 0, 1600, 1000}, {0, 190}, true, {766, 190, 834, 676}},
        // A laptop: the main window high enough for the table under its
        // top row, the table at its narrowest at the right edge, hiding
        // the graph's right quarter and no control.
        PlaceCase{"Laptop1366", {0, 0, 1366, 768}, {0, 10}, true, {602, 92, 764, 676}},
        // Just room right of the controls, the table at its narrowest.
        PlaceCase{"Small1024", {0, 0, 1024, 768}, {0, 10}, true, {260, 92, 764, 676}},
        // A second screen with a top panel: its own coordinates.
        PlaceCase{"SecondScreen", {1920, 32, 1280, 992}, {2000, 100}, false, {2436, 182, 764, 676}},
        PlaceCase{"RightOnASecondScreen", {2560, 32, 2560, 1408}, {2600, 32}, false, {3366, 32, 895, 676}},
        // Moved by the user: below on a tall screen, left when that is where
        // the room is, left of the controls when only that hides nothing.
        PlaceCase{"BelowOnATallScreen", {0, 0, 1080, 1920}, {157, 100}, false, {157, 720, 895, 676}},
        PlaceCase{"LeftOfTheMainWindow", {0, 0, 1920, 1080}, {1100, 200}, false, {205, 200, 895, 676}},
        PlaceCase{"LeftOfTheControls", {0, 0, 1920, 1080}, {780, 200}, false, {0, 200, 780, 676}},
        // Moved too low on a laptop for the table under the top row: at the
        // bottom, narrowest, over the least of the top row.
        PlaceCase{"LowOnALaptop", {0, 0, 1366, 768}, {0, 74}, false, {602, 92, 764, 676}, false},
        // Too small for the table anywhere clear of the controls: where it
        // hides the least of them.
        PlaceCase{"LeastHiddenOnASmallScreen", {0, 0, 1000, 700}, {100, 40}, false, {236, 24, 764, 676}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Where another window opens, given the main window (its band and controls
// kept clear, its graph covered last) and the table (kept clear whole).
struct ClearCase {
    const char* name;
    QRect screen;
    QPoint main;
    QRect table;
    QList<QRect> others;  // windows of the kind already showing
    QSize size;
    bool ownedByTable;
    QRect expected;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class PlaceClearTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(PlaceClearTest, ClearOfTheControlsElseBesideItsOwner)
{
    const ClearCase& c = GetParam();
    const QRect main(c.main, kMain);
    const TObstacles obstacles{{Band(main), Controls(main), c.table}, c.others, {Graph(main)}};
    const QRect placed = PlaceClear(c.screen, c.size, obstacles, c.ownedByTable ? c.table : main);
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(c.screen.contains(placed));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceClearTest,
    ::testing::Values(
        // Room above and below the pair: right above the main window, as
        // nearly centred on it as the edges round it allow.
        ClearCase{"AboveTheMainWindow", {0, 0, 1920, 1080}, {129, 230}, {895, 230, 895, 676}, {}, {540, 200}, false,
                  {314, 30, 540, 200}},
        // That place taken by another window: below, still clear.
        ClearCase{"BelowWhenAboveIsTaken", {0, 0, 1920, 1080}, {129, 230}, {895, 230, 895, 676}, {{314, 30, 540, 200}},
                  {540, 200}, false, {314, 850, 540, 200}},
        // 1600 x 1000: clear only over the main window's graph and below it,
        // at the least of the graph.
        ClearCase{"OverTheLeastOfTheGraph", {0, 0, 1600, 1000}, {0, 190}, {766, 190, 834, 676}, {}, {400, 300}, false,
                  {366, 700, 400, 300}},
        // 1024 x 768: nowhere clear; below the main window, moved up onto
        // the screen, hides less of the controls than any other side.
        ClearCase{"BesideTheMainWindow", {0, 0, 1024, 768}, {0, 10}, {260, 92, 764, 676}, {}, {300, 700}, false,
                  {0, 68, 300, 700}},
        // Bigger than the screen: the screen.
        ClearCase{"BiggerThanTheScreen", {0, 0, 1366, 768}, {0, 10}, {602, 92, 764, 676}, {}, {2000, 2000}, true,
                  {0, 0, 1366, 768}}),
    [](const auto& info) { return std::string(info.param.name); });

// A kept place is used again only with the whole window on the screens.
TEST(KeptPlaceTest, OnlyWithTheWholeWindowOnTheScreens)
{
    const QList<QRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct {
        const char* name;
        QRect frame;
        bool usable;
    } cases[] = {{"on the first", {100, 100, 766, 620}, true},
                 {"on the second", {2200, 300, 766, 620}, true},
                 {"across both", {1500, 100, 766, 620}, true},
                 {"mostly off the right edge", {3150, 100, 766, 620}, false},
                 {"title above the top", {100, -10, 766, 620}, false},
                 {"bottom below the first screen's", {100, 600, 766, 620}, false},
                 {"across both, below the second's bottom", {1500, 450, 766, 620}, false},
                 {"below the second screen's bottom", {2200, 1050, 766, 620}, false},
                 {"where a third screen was", {3300, 0, 766, 620}, false},
                 {"far beyond every screen", {3000000, 3000000, 766, 620}, false}};
    for (const auto& c : cases) EXPECT_EQ(WholeOnScreens(c.frame, two), c.usable) << c.name;
}

using ListPlacementTest = ProgramTest;

TEST_F(ListPlacementTest, FirstLoadKeepsTheGraphVisibleLaterLoadsKeepThePlace)
{
    ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 2560)
        << "needs ctest's wide offscreen screen (tests/app/wide-screen.json)";
    open.show();
    open.move(0, 0);  // the user moved it to the screen's corner
    LoadSimple(2, 10);
    const QRect graph(open.MyGraph1->mapToGlobal(QPoint(0, 0)), open.MyGraph1->size());
    EXPECT_FALSE(list.frameGeometry().intersects(graph)) << list.frameGeometry().x();
    EXPECT_FALSE(list.frameGeometry().intersects(open.frameGeometry()));

    list.move(1500, 100);
    list.hide();  // closed by the user, opened again by the next load
    LoadSimple(3, 10);
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.pos(), QPoint(1500, 100));
}

// --- Every window on the screen ----------------------------------------------------

// Runs on every screen of the table (ctest's desktop_tests_at_* runs give
// 1600 × 1000, 1366 × 768 and 1024 × 768; the wide one too), with no places
// kept: the main window and the table open whole on the screen, the table
// over none of the main window's controls and title bar; each other window
// whole on the screen, and over no control of those two unless no place on
// the screen is clear of them all, then beside the window it belongs to.
class ScreenPlacementTest : public ::testing::Test {
protected:
    test::FakeDialogs dialogs;
    TempDir dir;
    test::StateFolder state;
    TProgram program;
    TOpen& open = *program.Windows.Open;
    TDataList& list = *program.Windows.DataList;
    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // The main window's controls, as others keep clear of them: its title
    // bar and everything above the graph, and the column of controls.
    QList<QRect> MainControls() const
    {
        const QRect frame = open.frameGeometry();
        const QPoint graph = open.MyGraph1->mapToGlobal(QPoint(0, 0));
        const int right = open.centralWidget()->mapToGlobal(QPoint(TOpen::kControlsRight, 0)).x();
        return {QRect(frame.topLeft(), QPoint(frame.right(), graph.y() - 1)),
                QRect(frame.topLeft(), QPoint(right, frame.bottom()))};
    }
    // Each control of the main window as it lies, and its title bar.
    QList<QRect> MainWidgets() const
    {
        QList<QRect> rects = {QRect(open.frameGeometry().topLeft(), QPoint(open.frameGeometry().right(), open.geometry().top() - 1))};
        for (const QWidget* w : open.findChildren<QWidget*>()) {
            const bool control = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
                                 qobject_cast<const QMenuBar*>(w) || qobject_cast<const TPanel*>(w) || w == open.Image1;
            if (control && w->isVisibleTo(&open)) rects << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        }
        return rects;
    }
    QList<QRect> Controls() const { return MainControls() << list.frameGeometry(); }
    void Load()
    {
        dialogs.files.push_back(QString::fromStdString(dir.Write("r.csv", Simple(3, 200))));
        open.LoadRecord();
    }
    // Draws channel 2 against channel 1 and picks a drawn sample.
    void Pick()
    {
        open.RadioGroup1->ClickItem(1);
        open.Button4Click();
        open.Button3Click();
        const TStepWindow& sw = open.StepWindow;
        int x = 0, y = 0;
        ASSERT_GT(sw.count, 10);
        ASSERT_TRUE(open.MyGraph1->MapX(sw.x[10], x) && open.MyGraph1->MapY(sw.y[10], y));
        open.MyGraph1MouseDown(x, y);
    }
    // Whether some place on the screen, in steps of 4 pixels, is clear of them all.
    bool SomewhereClear(const QSize& size) const
    {
        const QList<QRect> controls = Controls();
        for (int y = screen.top(); y + size.height() - 1 <= screen.bottom(); y += 4)
            for (int x = screen.left(); x + size.width() - 1 <= screen.right(); x += 4) {
                const QRect frame(QPoint(x, y), size);
                if (std::none_of(controls.begin(), controls.end(), [&](const QRect& r) { return r.intersects(frame); }))
                    return true;
            }
        return false;
    }
};

TEST_F(ScreenPlacementTest, EveryWindowWholeAndClearOfTheControls)
{
    SCOPED_TRACE(testing::Message() << screen.width() << " x " << screen.height());
    program.Start({});
    Load();
    EXPECT_TRUE(screen.contains(open.frameGeometry())) << open.frameGeometry().y();
    EXPECT_TRUE(screen.contains(list.frameGeometry()));
    const QList<QRect> kept = MainControls();
    for (const QRect& control : MainWidgets()) {
        EXPECT_FALSE(list.frameGeometry().intersects(control)) << control.x() << "," << control.y();
        // The controls others keep clear of hold every one of them.
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const QRect& r) { return r.contains(control); }));
    }

    // Each window alone, opened as the user opens it, then all at once.
    const QString page = QString::fromStdString(dir.Write("help.htm", "<html><body>help</body></html>"));
    const struct {
        const char* name;
        QWidget* window;
        QWidget* owner;
        std::function<void()> open;
    } windows[] = {
        {"同一削除", program.Windows.SimuDel, &list, [&] { open.BtnEraiseClick(); }},
        {"スパイク", program.Windows.Spikes, &list, [&] { list.SpikesClick(); }},
        {"変更履歴", &list.HistoryWindow(), &list, [&] { list.HistoryClick(); }},
        {"使い方", open.HelpWindow(), &open, [&] { open.HelpWindow()->ShowPage(page); }},
        {"データ表示", program.Windows.Value, &open, [&] { Pick(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        for (const auto& other : windows) other.window->hide();
        w.open();
        ASSERT_TRUE(w.window->isVisible());
        const QRect frame = w.window->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
        const QList<QRect> controls = Controls();
        const bool clear = std::none_of(controls.begin(), controls.end(), [&](const QRect& r) { return r.intersects(frame); });
        if (!clear) {
            EXPECT_FALSE(SomewhereClear(frame.size()));
            const QRect owner = w.owner->frameGeometry().adjusted(-1, -1, 1, 1);
            EXPECT_TRUE(frame.intersects(owner));  // beside it, or moved onto it by the screen's edge
        }
    }
    for (const auto& w : windows) w.open();
    for (const auto& w : windows) EXPECT_TRUE(screen.contains(w.window->frameGeometry())) << w.name;
}

// --- Places kept between runs -----------------------------------------------------

TEST(KeptPlacesTest, BothWindowsComeBackWhereTheyWereUnlessOffEveryScreen)
{
    const test::StateFolder state;
    test::FakeDialogs dialogs;
    QRect table;
    QPoint main;
    {
        TProgram program;
        program.Start({});
        TOpen& open = *program.Windows.Open;
        open.move(300, 200);
        TDataList& list = *program.Windows.DataList;
        list.resize(1000, 720);
        list.move(1200, 150);
        list.show();
        main = open.pos();
        table = QRect(list.pos(), list.size());
    }
    {
        TProgram program;
        program.Start({});
        EXPECT_EQ(program.Windows.Open->pos(), main);
        TDataList& list = *program.Windows.DataList;
        EXPECT_EQ(QRect(list.pos(), list.size()), table);
    }
    // A screen that is gone: the main window where the table fits beside it,
    // the table placed beside it on the first load.
    {
        const std::unique_ptr<QSettings> settings = OpenSettings();
        settings->setValue("places/main", QPoint(9000, 100));
        settings->setValue("places/table", QPoint(100, 5000));
    }
    TProgram program;
    program.Start({});
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TOpen& open = *program.Windows.Open;
    EXPECT_NE(open.pos(), QPoint(9000, 100));
    EXPECT_TRUE(screen.contains(open.frameGeometry()));
    EXPECT_FALSE(program.Windows.DataList->testAttribute(Qt::WA_Moved));
}

// Sizes and places planted in the settings: every window comes up whole on
// the screen and no bigger than it, whatever was kept.
TEST(KeptPlacesTest, HostileSizesAndPlacesGiveWindowsWholeOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        const char* key;
        QVariant value;
    } cases[] = {
        {"the largest size", "places/tableSize", QSize(INT_MAX, INT_MAX)},
        {"wider than the screen", "places/tableSize", QSize(100000, 50)},
        {"a negative size", "places/tableSize", QSize(-1, -1)},
        {"a size that is a text", "places/tableSize", QString("huge")},
        {"the main window at the far corner", "places/main", QPoint(INT_MAX, INT_MAX)},
        {"the main window far left", "places/main", QPoint(-100000, 50)},
        {"the main window's bottom off the screen", "places/main", QPoint(100, screen.bottom() - 100)},
        {"the main window's right off the screen", "places/main", QPoint(screen.right() - 300, 10)},
        {"the table off the right edge", "places/table", QPoint(screen.right() - 50, 100)},
        {"the table at the least point", "places/table", QPoint(INT_MIN, INT_MIN)},
        {"a place that is a text", "places/main", QString("12,34")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::StateFolder state;
        test::FakeDialogs dialogs;
        const TempDir dir;
        OpenSettings()->setValue(c.key, c.value);
        TProgram program;
        program.Start({});
        dialogs.files.push_back(QString::fromStdString(dir.Write("r.csv", Simple(2, 5))));
        program.Windows.Open->LoadRecord();
        const TDataList& list = *program.Windows.DataList;
        ASSERT_TRUE(list.isVisible());
        EXPECT_TRUE(screen.contains(program.Windows.Open->frameGeometry()));
        EXPECT_TRUE(screen.contains(list.frameGeometry()))
            << list.frameGeometry().width() << " x " << list.frameGeometry().height();
    }
}

// The line the issue planted, as it was written: no crash, no window of
// 32767 × 32767.
TEST(KeptPlacesTest, TheLargestTableSizeAsWritten)
{
    const test::StateFolder state;
    test::FakeDialogs dialogs;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(state.dir.path())));
    state.dir.Write("trevalon.conf", "[places]\ntableSize=@Size(2147483647 2147483647)\n");
    TProgram program;
    program.Start({});
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(program.Windows.DataList->width(), screen.width());
    EXPECT_LE(program.Windows.DataList->height(), screen.height());
}

// A window the user moved opens there again, in this run and the next; a
// window left where it was put is placed afresh each time (so clear of
// the others as they are then). A kept place that would leave part of the
// window off the screen is not used.
TEST(WindowPlacesTest, AWindowMovedByTheUserKeepsItsPlace)
{
    const test::StateFolder state;
    test::FakeDialogs dialogs;
    const TempDir dir;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint movedSimu = screen.topLeft() + QPoint(13, 17), movedSpikes = screen.topLeft() + QPoint(29, 31);
    const auto start = [&](TProgram& program) {
        program.Start({});
        dialogs.files.push_back(QString::fromStdString(dir.Write("r.csv", Simple(2, 50))));
        program.Windows.Open->LoadRecord();
    };
    {
        TProgram program;
        start(program);
        TSimuDel& simu = *program.Windows.SimuDel;
        program.Windows.Open->BtnEraiseClick();
        const QPoint placed = simu.pos();
        ASSERT_NE(placed, movedSimu);
        simu.hide();
        program.Windows.Open->BtnEraiseClick();
        EXPECT_EQ(simu.pos(), placed);
        simu.move(movedSimu);  // the user drags it
        simu.hide();
        program.Windows.Open->BtnEraiseClick();
        EXPECT_EQ(simu.pos(), movedSimu);
        simu.hide();
        program.Windows.DataList->SpikesClick();
        program.Windows.Spikes->move(movedSpikes);  // left showing at the end
    }
    {
        TProgram program;
        start(program);
        program.Windows.Open->BtnEraiseClick();
        EXPECT_EQ(program.Windows.SimuDel->pos(), movedSimu);
        program.Windows.DataList->SpikesClick();
        EXPECT_EQ(program.Windows.Spikes->pos(), movedSpikes);
    }
    {
        const std::unique_ptr<QSettings> settings = OpenSettings();
        settings->setValue("places/TSimuDel", QPoint(screen.right() - 20, screen.top() + 10));
        settings->setValue("places/TSpikes", QString("13,17"));
    }
    TProgram program;
    start(program);
    program.Windows.Open->BtnEraiseClick();
    program.Windows.DataList->SpikesClick();
    for (const QWidget* w : {static_cast<QWidget*>(program.Windows.SimuDel), static_cast<QWidget*>(program.Windows.Spikes)}) {
        EXPECT_TRUE(screen.contains(w->frameGeometry())) << w->metaObject()->className();
        EXPECT_NE(w->pos(), movedSpikes);
    }
}

// What the process has of data now (an address sanitizer maps much).
rlim_t DataBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:")) return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

// The settings file is read only when it is a regular file of a sensible
// size: a pipe would block the start for ever, a device or a huge file
// fill memory. Each case runs in a child process with limits on its time
// and memory; the file is left as it was.
TEST(SettingsFileTest, OnlyARegularFileOfASensibleSizeIsRead)
{
    const TempDir dir;
    const std::string good = dir.Write("good.conf", "[places]\nmain=@Point(10 20)\n");
    const std::string big = dir.Write("big.conf", "[places]\nmain=@Point(10 20)\n");
    ASSERT_EQ(::truncate(big.c_str(), 2 * kSettingsBytes), 0);
    const std::string fifo = dir.File("fifo.conf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.File("zero.conf");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    const std::string dangling = dir.File("dangling.conf");
    ASSERT_EQ(::symlink(dir.File("nowhere/else.conf").c_str(), dangling.c_str()), 0);
    const std::string folder = dir.File("folder.conf");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const struct {
        const char* name;
        std::string path;
        bool read;
    } cases[] = {{"a regular file", good, true},         {"larger than a settings file is", big, false},
                 {"a named pipe", fifo, false},          {"a link to /dev/zero", zero, false},
                 {"a link to nowhere", dangling, false}, {"a folder", folder, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.path == good || c.path == big ? test::ReadBytes(c.path) : "";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);
            const rlimit memory{DataBytes() + (512u << 20), DataBytes() + (512u << 20)};
            ::setrlimit(RLIMIT_DATA, &memory);
            SetSettingsFile(QString::fromStdString(c.path));
            const bool read = KeptPoint(*OpenSettings(), "places/main") == QPoint(10, 20);
            OpenSettings()->setValue("places/table", QPoint(1, 2));
            ::_exit(read ? 10 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.read ? 10 : 11);
        if (c.path == big) {
            EXPECT_EQ(test::ReadBytes(c.path), before);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("nowhere/else.conf"))));
}

// --- Recent records -------------------------------------------------------------------

using RecentRecordsTest = ProgramTest;

QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* item : menu->actions()) texts << (item->isSeparator() ? "-" : item->text());
    return texts;
}

TEST_F(RecentRecordsTest, NewestFirstKeptAndAMissingOneTakenOff)
{
    EXPECT_EQ(MenuTexts(open.RecentMenu), (QStringList{"（なし）", "-", "一覧を消去"}));
    EXPECT_FALSE(open.ClearRecentItem->isEnabled());
    const QString a = QString::fromStdString(dir.Write("a.csv", Simple(2, 3)));
    const QString b = QString::fromStdString(dir.Write("b&c.csv", Simple(2, 3)));
    for (const QString& path : {a, b, a}) {
        dialogs.files.push_back(path);
        open.LoadRecord();
    }
    EXPECT_EQ(MenuTexts(open.RecentMenu), (QStringList{"&1 " + a, "&2 " + QString(b).replace("&", "&&"), "-", "一覧を消去"}));
    EXPECT_EQ(open.Recent().Paths(), (std::vector<std::string>{a.toStdString(), b.toStdString()}));
    EXPECT_EQ(KeptRecentFiles(), open.Recent().Paths());

    // The item loads its record.
    open.RecentMenu->actions()[1]->trigger();
    EXPECT_EQ(open.Label4->text(), b);
    EXPECT_EQ(open.Recent().Paths().front(), b.toStdString());

    // Gone from the disk: said, and off the list (and off the kept one).
    QFile::remove(a);
    dialogs.shown.clear();
    open.RecentMenu->actions()[1]->trigger();
    EXPECT_EQ(dialogs.shown, QStringList{"warning|データファイル読み込みエラー|データファイル " + a +
                                         " が見つかりません．\n最近使ったファイルの一覧から外します．"});
    EXPECT_EQ(open.Label4->text(), b);
    EXPECT_EQ(KeptRecentFiles(), (std::vector<std::string>{b.toStdString()}));

    open.ClearRecentItem->trigger();
    EXPECT_EQ(MenuTexts(open.RecentMenu), (QStringList{"（なし）", "-", "一覧を消去"}));
    EXPECT_TRUE(KeptRecentFiles().empty());
}

// A planted list: what is no usable path is dropped, the rest is kept as
// the bytes it was (names that are not UTF-8 too) and shown with every
// invisible or bidirectional character written out, so ".csv" reads
// ".csv" whatever the name holds.
TEST(KeptRecentTest, EntriesAreCheckedKeptAsBytesAndShownAsStored)
{
    const test::StateFolder state;
    test::FakeDialogs dialogs;
    const QByteArray latin1("/d/caf\xE9.csv");               // not UTF-8
    const QByteArray override = QString::fromUtf8("/d/abc\u202Evsc.csv").toUtf8();
    const QByteArray control("/d/a\nb.csv");
    QVariantList planted = {QByteArray(100000, 'x'),            // no path
                            QByteArray(),                       // empty
                            QByteArray("relative.csv"),
                            QByteArray("/d/nul\0.csv", 11),
                            QByteArray("/d/") + QByteArray(300, 'n') + ".csv",  // a name too long
                            QByteArray("/d/" + QByteArray(300, '/')),           // fine: only slashes
                            QString::fromUtf8("/d/データ.csv"),                    // kept as text before
                            latin1,
                            override,
                            control,
                            42};
    for (int i = 0; i < 20; ++i) planted << QByteArray("/d/more" + QByteArray::number(i) + ".csv");
    OpenSettings()->setValue("recent/files", planted);
    TProgram program;
    const TOpen& open = *program.Windows.Open;
    const std::vector<std::string> expected = {"/d/" + std::string(300, '/'), "/d/データ.csv", latin1.toStdString(),
                                               override.toStdString(),   control.toStdString(),
                                               "/d/more0.csv",           "/d/more1.csv",
                                               "/d/more2.csv"};
    EXPECT_EQ(open.Recent().Paths(), expected);
    EXPECT_EQ(KeptRecentFiles(), expected);  // written back as they were
    QStringList labels;
    for (const QAction* item : open.RecentMenu->actions()) labels << item->text();
    EXPECT_EQ(labels.mid(1, 4), (QStringList{QString::fromUtf8("&2 /d/データ.csv"), "&3 /d/caf\\xE9.csv",
                                             "&4 /d/abc<U+202E>vsc.csv", "&5 /d/a<U+000A>b.csv"}));
    for (const QString& label : labels) {
        for (const QChar c : label) EXPECT_NE(c.direction(), QChar::DirRLO) << label.toStdString();
    }
}

// --- Shortcuts --------------------------------------------------------------------------

using ShortcutTest = ProgramTest;

TEST_F(ShortcutTest, KeysOpenSaveExitAndHelpFromEitherWindow)
{
    open.show();
    LoadSimple(2, 5);
    bool helpAsked = false;
    SetDocumentOpener([&](const QString&) { return helpAsked = true; });
    open.StartupDirectory = QString::fromStdString(dir.path());
    QDir().mkpath(open.StartupDirectory + "/help");
    dir.Write("help/trevalon_readme.htm", "<html></html>");
    for (QWidget* window : {static_cast<QWidget*>(&open), static_cast<QWidget*>(&list)}) {
        SCOPED_TRACE(window == &open ? "main window" : "data table window");
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        dialogs.shown.clear();
        helpAsked = false;
        QTest::keyClick(window, Qt::Key_F1);
        EXPECT_TRUE(helpAsked);
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);  // the open dialog, cancelled
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);  // the save dialog, cancelled
        data.SetModified(true);
        dialogs.questionAnswers = {false};  // "保存せずに終了しますか？" answered no
        const int quits = QuitRequests();
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QStringList kinds;
        for (const QString& shown : dialogs.shown) kinds << shown.section('|', 0, 0);
        EXPECT_EQ(kinds, (QStringList{"open", "save", "question"}));
        data.SetModified(false);
        EXPECT_EQ(QuitRequests(), quits);
    }
    SetDocumentOpener({});
}

// --- The data table window's size -------------------------------------------------------

using TableSizeTest = ProgramTest;

// Every control shows whole, none over another, at the narrowest size and
// when grown; at the laid-out size each is where it was laid out.
TEST_F(TableSizeTest, ControlsStayWholeAtEverySize)
{
    const QRect saveAt = list.Button2->geometry();  // as laid out, before a small screen narrows it
    LoadSimple(3, 50);
    for (const QSize size : {list.minimumSize(), QSize(1300, 900), list.minimumSize() + QSize(60, 0)}) {
        SCOPED_TRACE(size.width());
        list.resize(size);
        const QWidget* client = list.Button2->parentWidget();
        const QList<QWidget*> controls = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* c : controls) {
            if (!c->isVisibleTo(&list)) continue;
            EXPECT_TRUE(client->rect().contains(c->geometry())) << c->metaObject()->className();
            for (const QWidget* other : controls) {
                if (other == c || !other->isVisibleTo(&list) || !qobject_cast<const QAbstractButton*>(c) ||
                    !qobject_cast<const QAbstractButton*>(other))
                    continue;
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << c->metaObject()->className() << " " << other->metaObject()->className();
            }
        }
        EXPECT_EQ(list.StringGrid1->width(), size.width() - 62);
        for (const TLabel* label : {list.Label1, list.Label2, list.Label3})
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
    list.resize(TDataList::kClientWidth, list.minimumHeight());
    EXPECT_EQ(list.Button2->geometry(), saveAt);
}

// --- The help page -------------------------------------------------------------

using HelpPageTest = ProgramTest;

TEST_F(HelpPageTest, StartupFolderFirstThenTheInstalledPage)
{
    const TempDir installed;
    const TempDir startup;
    SetInstalledDataDirectory(QString::fromStdString(installed.path()));
    open.StartupDirectory = QString::fromStdString(startup.path());
    const std::string page = "/help/trevalon_readme.htm";
    const std::string local = startup.path() + page;
    const std::string shared = installed.path() + page;

    // Neither: the start-up folder's path, for the failure message.
    EXPECT_EQ(open.HelpPath().toStdString(), local);
    QDir().mkpath(QString::fromStdString(installed.path() + "/help"));
    installed.Write("help/trevalon_readme.htm", "<html></html>");
    EXPECT_EQ(open.HelpPath().toStdString(), shared);
    QDir().mkpath(QString::fromStdString(startup.path() + "/help"));
    startup.Write("help/trevalon_readme.htm", "<html></html>");
    EXPECT_EQ(open.HelpPath().toStdString(), local);
    SetInstalledDataDirectory({});
}

// --- Qt's Japanese texts and the fonts -------------------------------------------------

TEST(DesktopTextTest, StandardDialogsAndButtonsSpeakJapanese)
{
    ASSERT_TRUE(InstallTranslations(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains("アドレス:")) << labels.join("|").toStdString();       // "Look in:"
    EXPECT_TRUE(labels.contains("ファイル名(&N):")) << labels.join("|").toStdString();  // "File name:"
}

// The open dialog: Japanese type names and dates (a Japanese locale, not
// the system's), every text of the list and the side bar whole.
TEST(DesktopTextTest, FileDialogIsWhollyJapaneseWithItsTextsWhole)
{
    ASSERT_TRUE(InstallTranslations(*QCoreApplication::instance()));
    const TempDir dir;
    QDir().mkpath(QString::fromStdString(dir.path() + "/フォルダ名"));
    dir.Write("r.csv", "1\r\n");
    const std::unique_ptr<QFileDialog> dialog = FileDialog(nullptr, false, "計測データファイル(*.csv);;すべて(*.*)", {});
    dialog->setDirectory(QString::fromStdString(dir.path()));
    dialog->show();
    auto* view = dialog->findChild<QTreeView*>("treeView");
    ASSERT_TRUE(view);
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    QTRY_COMPARE(model->rowCount(root), 2);
    QTRY_VERIFY(!model->index(0, 3, root).data().toString().isEmpty());
    const QFontMetrics metrics(view->font());
    QMap<QString, QString> types;
    for (int row = 0; row < 2; ++row) {
        const QString name = model->index(row, 0, root).data().toString();
        types[name] = model->index(row, 2, root).data().toString();
        const QString date = model->index(row, 3, root).data().toString();
        EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$").match(date).hasMatch())
            << date.toStdString();
        for (int column = 0; column < 4; ++column) {
            const QString text = model->index(row, column, root).data().toString();
            EXPECT_LT(metrics.horizontalAdvance(text) + (column == 0 ? 30 : 8), view->header()->sectionSize(column))
                << text.toStdString();
        }
    }
    EXPECT_EQ(types.value("フォルダ名"), "フォルダ");
    // The desktop's name for the type in Japanese, else Qt's.
    EXPECT_TRUE(types.value("r.csv") == "CSV ドキュメント" || types.value("r.csv") == "csv ファイル")
        << types.value("r.csv").toStdString();
    auto* sidebar = dialog->findChild<QListView*>("sidebar");
    ASSERT_TRUE(sidebar);
    EXPECT_GT(sidebar->width(), QFontMetrics(sidebar->font()).horizontalAdvance("コンピュータ") + 40);
}

// The windows' bold fonts: a face of their own in bold, no taller than the
// layouts' 13 pixels allow (four header lines in the table's 72 pixels,
// data rows of 18).
TEST(DesktopTextTest, BoldJapaneseHasARealBoldFaceOfTheLayoutsHeight)
{
    const struct {
        const char* name;
        QFont font;
    } cases[] = {{"windows", WindowFont()}, {"data table", PixelFont(kGothic, 13, true)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QFontInfo info(c.font);
        EXPECT_EQ(info.styleName(), "Bold") << info.family().toStdString();
        EXPECT_LE(QFontMetrics(c.font).lineSpacing(), 14);
        EXPECT_LE(QFontMetrics(c.font).height(), 14);
    }
}

}  // namespace
}  // namespace trevalon
