// The main window's graph view: scale mode, zoom and pan, the view kept on
// a redraw of the same window, picking and the readout in any view.
#include "ProgramFixture.h"

#include "app/UOpen.h"
#include "editor/EditSession.h"
#include "graph/MyGraph.h"
#include "graph/SampleMarkers.h"
#include "toolkit/Controls.h"
#include "toolkit/Platform.h"
#include "toolkit/RasterCanvas.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <cstdio>

namespace trevalon::test {
namespace {

class ViewTest : public ProgramTest {
protected:
    // Channel 1 (the common one) a pressure near 100, channel 2 near 20,
    // channel 3 a counter: one channel drawn against channel 1.
    void LoadAndDraw(int channel = 2)
    {
        Load("v.csv", RecordText(3, 400, [](int c, int k) {
                 char text[32];
                 if (c == 1) std::snprintf(text, sizeof text, "%.3f", 100 + 0.2 * std::sin(k / 20.0));
                 if (c == 2) std::snprintf(text, sizeof text, "%.3f", 20 + 0.001 * k);
                 if (c == 3) std::snprintf(text, sizeof text, "%d", k);
                 return std::string(text);
             }));
        open.Edit4->setText("400");
        open.RadioGroup1->ClickItem(1);
        open.UpDown1->SetPosition(channel);
        open.UpDown1Click();
    }
    QImage Picture() const { return open.MyGraph1->Canvas().Image(); }
    // The pixel of sample k (of the window drawn) on the graph as drawn.
    QPoint PixelOf(int k) const
    {
        int px = 0, py = 0;
        EXPECT_TRUE(open.MyGraph1->MapX(open.StepWindow.x[k - 1], px));
        EXPECT_TRUE(open.MyGraph1->MapY(open.StepWindow.y[k - 1], py));
        return {px, py};
    }
};

TEST_F(ViewTest, ScaleModeFitsTheWindowAndZeroCentredStaysTheDefault)
{
    EXPECT_EQ(open.ViewMenu->title(), "表示");
    EXPECT_EQ(open.ZeroCentredItem->text(), "目盛：ゼロ中心");
    EXPECT_EQ(open.DataRangeItem->text(), "目盛：データ範囲");
    EXPECT_EQ(open.WholeViewItem->text(), "全体表示");
    EXPECT_EQ(open.WholeViewItem->shortcut(), QKeySequence(Qt::Key_Home));
    EXPECT_TRUE(open.ZeroCentredItem->isChecked());
    LoadAndDraw();
    GraphModel& g = *open.MyGraph1;
    EXPECT_FLOAT_EQ(g.VValueY, 100);  // 100 on 4 divisions, doubled
    EXPECT_FLOAT_EQ(g.SValueY, -200);
    EXPECT_FALSE(g.ViewX.on || g.ViewY.on);
    const QImage zeroCentred = Picture();

    open.DataRangeItem->trigger();
    EXPECT_TRUE(open.DataRangeItem->isChecked());
    EXPECT_FALSE(open.ZeroCentredItem->isChecked());
    // 99.8 .. 100.2 and 20.001 .. 20.4 on nice steps.
    EXPECT_FLOAT_EQ(g.SValueY, 99.8f);
    EXPECT_FLOAT_EQ(g.VValueY, 0.1f);
    EXPECT_FLOAT_EQ(g.SValueX, 20);
    EXPECT_FLOAT_EQ(g.VValueX, 0.1f);
    EXPECT_TRUE(g.ViewX.on && g.ViewY.on);
    EXPECT_NE(Picture(), zeroCentred);
    // The mode holds for the next window.
    open.Button3Click();
    EXPECT_TRUE(g.ViewY.on);

    open.ZeroCentredItem->trigger();
    open.Edit2->setText("1");
    open.Button3Click();
    EXPECT_EQ(Picture(), zeroCentred);
    EXPECT_FALSE(g.ViewX.on || g.ViewY.on);
}

// Mend: fitted, a drawing of a range of channels kept the horizontal
// scale and title of the design or of the drawing before. The only channel
// of a range reads as drawn alone; several on one scale read it, named;
// several on their own scales read as the percentage of each one's range,
// each range named.
TEST_F(ViewTest, DataRangeReadsThePlottedChannelsScales)
{
    GraphModel& g = *open.MyGraph1;
    open.DataRangeItem->trigger();
    const auto draw = [&](bool single) {
        open.RadioGroup1->ClickItem(single ? 1 : 0);
        if (single) open.UpDown1->SetPosition(2);
        open.RadioGroup2->SetItemIndex(0);  // すべて
        open.Button4Click();
        open.Button3Click();
    };
    const struct {
        const char* name;
        int channels;
        std::function<std::string(int, int)> value;
        const char* title;  // nullptr: as channel 2 alone
    } cases[] = {
        {"the only channel of a range", 2, [](int c, int k) { return std::to_string(c == 1 ? k : 3 * k); }, nullptr},
        {"one scale for all", 3, [](int c, int k) { return std::to_string(c == 1 ? k : 3 * k); }, "ch2，ch3"},
        {"a scale each", 3, [](int c, int k) { return std::to_string(c == 1 ? k : c == 2 ? 3 * k : -k); },
         "各範囲の％：ch2 0～100，ch3 -30～10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load("s.csv", RecordText(c.channels, 30, c.value));
        open.Edit4->setText("30");
        draw(true);
        const float start = g.SValueX, step = g.VValueX;
        const std::string alone = g.TitleX;
        EXPECT_EQ(alone, "ch2 [u2]");
        draw(false);
        ASSERT_EQ(open.StepWindow.lastChannel, c.channels);
        if (!c.title) {
            EXPECT_EQ(g.TitleX, alone);
            EXPECT_FLOAT_EQ(g.SValueX, start);
            EXPECT_FLOAT_EQ(g.VValueX, step);
        } else if (std::string(c.title).find("％") == std::string::npos) {
            EXPECT_EQ(g.TitleX, c.title);
            EXPECT_FLOAT_EQ(g.SValueX, start);
            EXPECT_FLOAT_EQ(g.VValueX, step);
        } else {
            EXPECT_EQ(g.TitleX, c.title);
            EXPECT_FLOAT_EQ(g.SValueX, 0);
            EXPECT_FLOAT_EQ(g.VValueX * static_cast<float>(g.NGridX), 100);
        }
    }
}

TEST_F(ViewTest, TheViewHoldsOnARedrawOfTheSameWindowOnly)
{
    LoadAndDraw();
    const QImage whole = Picture();
    open.WheelZoom(235, 220, 3, true, true);
    EXPECT_FALSE(open.View().Whole());
    const QImage zoomed = Picture();
    EXPECT_NE(zoomed, whole);
    EXPECT_FLOAT_EQ(open.MyGraph1->ViewY.step, 100 * 0.512f);

    // A redisplay from the data table, a correction shown in place, an undo.
    open.Redisplay();
    EXPECT_EQ(Picture(), zoomed);
    program.Session.Type(3, 5, "77");
    open.Redisplay();
    EXPECT_FALSE(open.View().Whole());
    program.Session.Undo();
    open.Refresh();
    EXPECT_EQ(Picture(), zoomed);

    // Home: the automatic scales.
    open.WholeViewItem->trigger();
    EXPECT_TRUE(open.View().Whole());
    EXPECT_EQ(Picture(), whole);

    // Any drawing of the user's own starts from the automatic scales: the
    // same window by "リセット" and "グラフ", another channel, a legend click.
    const std::function<void()> drawings[] = {
        [&] { open.Button4Click(), open.Button3Click(); },
        [&] { open.UpDown1->SetPosition(3), open.UpDown1Click(); },
        [&] { open.RadioGroup2->SetItemIndex(1), open.Image1MouseDown(30, 5); },
        [&] { open.Button5Click(); },
    };
    for (const auto& draw : drawings) {
        open.WheelZoom(100, 100, -2, true, false);
        ASSERT_FALSE(open.View().Whole());
        draw();
        EXPECT_TRUE(open.View().Whole());
    }
    // A redisplay that comes to another window (a step typed since) starts
    // from the automatic scales too.
    open.WheelZoom(100, 100, -2, true, false);
    open.Edit4->setText("200");
    open.Redisplay();
    EXPECT_TRUE(open.View().Whole());
}

TEST_F(ViewTest, PickReadoutAndExportInAZoomedView)
{
    LoadAndDraw();
    // Unzoomed, neighbouring samples share pixels: data 200 is not what a
    // click on its pixel finds.
    const QPoint before = PixelOf(200);
    open.MyGraph1MouseDown(before.x(), before.y());
    EXPECT_NE(list.CurrentData(), 200);
    open.DataRangeItem->trigger();
    open.WheelZoom(PixelOf(200).x(), PixelOf(200).y(), 8, true, true);
    const QPoint at = PixelOf(200);
    open.MyGraph1MouseDown(at.x(), at.y());
    EXPECT_EQ(list.CurrentData(), 200);
    EXPECT_EQ(program.Session.PickedData(), 200);
    EXPECT_EQ(open.HoverText(at.x(), at.y()), QString("データ 200　ch1 %1 u1 / ch2 20.200 u2")
                                                   .arg(QString::fromStdString(std::string(data.ValueText(1, 200)))));
    EXPECT_EQ(open.HoverText(at.x() + 40, at.y() + 40), "");

    // Rows deleted before the sample: it is read under its new number.
    program.Session.DeleteRows(1, 3);
    EXPECT_TRUE(open.HoverText(at.x(), at.y()).startsWith("データ 197　"));

    const std::string file = dir.path() + "/zoomed.png";
    open.MyGraph1->Save_PNG(QString::fromStdString(file));
    EXPECT_EQ(QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32), Picture());
}

// Without a mouse: the graph takes the focus (Tab, or a click), Left and
// Right move a cursor from sample to sample of the plotted channel (Shift:
// 10 at a time) with its readout, Up and Down change the channel and draw
// the same window, Enter picks where the cursor is as a click there does.
// A channel typed into the box draws it when typing ends, as a step of the
// arrows to it does.
TEST_F(ViewTest, ATypedChannelDrawsAsAStepToIt)
{
    open.show();
    LoadAndDraw();
    open.Edit2->setText("201");  // a later window: the step starts again at data 1
    open.Edit1->setFocus();
    open.Edit1->selectAll();
    QTest::keyClicks(open.Edit1, "3");
    EXPECT_EQ(open.StepWindow.lastChannel, 2);  // not while typing
    QTest::keyClick(open.Edit1, Qt::Key_Return);
    EXPECT_EQ(open.UpDown1->Position(), 3);
    EXPECT_EQ(open.StepWindow.lastChannel, 3);
    EXPECT_EQ(open.StepWindow.firstChannel, 3);
    EXPECT_EQ(open.StepWindow.x.size(), 400u);
}

TEST_F(ViewTest, TheKeyboardMovesACursorChangesTheChannelAndPicks)
{
    open.show();
    LoadAndDraw();
    open.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&open));
    TMyGraph& graph = *open.MyGraph1;
    EXPECT_TRUE(graph.focusPolicy() & Qt::TabFocus);
    graph.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &graph);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); };
    EXPECT_FALSE(graph.CursorMark());
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int sample;
    } moves[] = {
        {Qt::Key_Right, {}, 1}, {Qt::Key_Right, {}, 2}, {Qt::Key_Right, Qt::ShiftModifier, 12},
        {Qt::Key_Left, {}, 11}, {Qt::Key_Left, Qt::ShiftModifier, 1}, {Qt::Key_Left, {}, 1},
        {Qt::Key_Right, Qt::ShiftModifier, 11}, {Qt::Key_Right, Qt::ShiftModifier, 21},
    };
    for (const auto& m : moves) {
        key(m.key, m.modifiers);
        ASSERT_TRUE(graph.CursorMark()) << m.sample;
        EXPECT_EQ(*graph.CursorMark(), PixelOf(m.sample));
        EXPECT_TRUE(QToolTip::text().startsWith(QString("データ %1　ch1 ").arg(m.sample))) << QToolTip::text().toStdString();
    }
    // Enter: the pick a click at the cursor makes.
    const QPoint at = *graph.CursorMark();
    key(Qt::Key_Return);
    const int picked = program.Session.PickedData();
    EXPECT_GE(picked, 1);
    program.Session.Disarm(TPickEvent::Missed);
    QTest::mouseClick(&graph, Qt::LeftButton, {}, at);
    EXPECT_EQ(program.Session.PickedData(), picked);
    // Back in the main window (the pick showed the table).
    open.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&open));
    graph.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &graph);
    // Up: channel 3 in the same window, the cursor on the same sample.
    const QString window = open.Label18->text();
    key(Qt::Key_Up);
    EXPECT_EQ(open.UpDown1->Position(), 3);
    EXPECT_EQ(open.StepWindow.lastChannel, 3);
    EXPECT_EQ(open.Label18->text(), window);
    ASSERT_TRUE(graph.CursorMark());
    EXPECT_EQ(*graph.CursorMark(), PixelOf(21));
    EXPECT_TRUE(QToolTip::text().endsWith("ch3 21 u3")) << QToolTip::text().toStdString();
    const int beeps = BeepCount();
    key(Qt::Key_Up);  // no channel 4
    EXPECT_EQ(BeepCount() - beeps, 1);
    EXPECT_EQ(open.UpDown1->Position(), 3);
    key(Qt::Key_Down);
    EXPECT_EQ(open.StepWindow.lastChannel, 2);
    EXPECT_EQ(*graph.CursorMark(), PixelOf(21));
    // Another window: the cursor starts again at its first sample.
    open.Button3->click();
    EXPECT_FALSE(graph.CursorMark());
    graph.setFocus();
    key(Qt::Key_Right);
    EXPECT_TRUE(QToolTip::text().startsWith(QString("データ %1　").arg(open.StepWindow.firstData)));
}

// The legend by keyboard: Left and Right frame a colour, Enter or Space
// choose it as a click on it does.
TEST_F(ViewTest, TheLegendIsChosenWithKeys)
{
    open.show();
    LoadSimple(12, 30);
    open.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&open));
    QWidget& legend = *open.Image1;
    legend.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), &legend);
    const struct {
        std::vector<Qt::Key> keys;
        int channel;
    } cases[] = {
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return}, 3},
        {{Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Space}, 1},
        {{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Enter}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        open.RadioGroup1->ClickItem(0);
        for (const Qt::Key k : c.keys) QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_EQ(open.RadioGroup1->ItemIndex(), 1);
        EXPECT_EQ(open.UpDown1->Position(), c.channel);
        EXPECT_EQ(open.StepWindow.lastChannel, c.channel);
        // The same as a click on that colour.
        open.RadioGroup1->ClickItem(0);
        open.Button4Click();
        QTest::mouseClick(&legend, Qt::LeftButton, {}, QPoint(24 * (c.channel - 1) + 5, 5));
        EXPECT_EQ(open.UpDown1->Position(), c.channel);
        legend.setFocus();
    }
}

// Zoomed in where samples lie 6 pixels apart or more, each gets a square
// in its series' colour, and a click on the line between two picks the
// nearer one; the whole view draws and picks as before.
TEST_F(ViewTest, ZoomedInSamplesAreMarkedAndTheLineBetweenPicks)
{
    LoadAndDraw();
    open.DataRangeItem->trigger();
    const TColor colour = data.Colour(2);
    const auto square = [&](QPoint at) {
        int inked = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) inked += Picture().pixel(at.x() + dx, at.y() + dy) == ToRgb(colour);
        return inked;
    };
    // The whole view: no square on a sample far from its neighbours.
    EXPECT_LT(square(PixelOf(400)), 25);
    open.WheelZoom(PixelOf(200).x(), PixelOf(200).y(), 12, true, true);
    const QPoint a = PixelOf(200), b = PixelOf(201);
    ASSERT_GE(std::hypot(b.x() - a.x(), b.y() - a.y()), 12) << "not zoomed in enough for the test";
    EXPECT_EQ(square(a), 25);
    EXPECT_EQ(square(b), 25);
    // A third of the way from data 200 to 201, and two thirds.
    const struct {
        double share;
        int picked;
    } clicks[] = {{1.0 / 3, 200}, {2.0 / 3, 201}};
    for (const auto& c : clicks) {
        program.Session.Disarm(TPickEvent::Missed);
        const QPoint at(static_cast<int>(std::lround(a.x() + c.share * (b.x() - a.x()))),
                        static_cast<int>(std::lround(a.y() + c.share * (b.y() - a.y()))));
        QTest::mouseClick(open.MyGraph1, Qt::LeftButton, {}, at);
        EXPECT_TRUE(program.Session.PickArmed()) << c.share;
        EXPECT_EQ(program.Session.PickedData(), c.picked) << c.share;
    }
    // Beside the line, 6 pixels across it from its middle: nothing.
    program.Session.Disarm(TPickEvent::Missed);
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPoint off(static_cast<int>(std::lround((a.x() + b.x()) / 2.0 - 6 * (b.y() - a.y()) / length)),
                     static_cast<int>(std::lround((a.y() + b.y()) / 2.0 + 6 * (b.x() - a.x()) / length)));
    QTest::mouseClick(open.MyGraph1, Qt::LeftButton, {}, off);
    EXPECT_FALSE(program.Session.PickArmed());
}

TEST_F(ViewTest, MouseGesturesZoomPanAndStillPick)
{
    LoadAndDraw();
    TMyGraph& graph = *open.MyGraph1;
    // The wheel: Ctrl zooms across only.
    QWheelEvent wheel(QPointF(200, 200), graph.mapToGlobal(QPointF(200, 200)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&graph, &wheel);
    EXPECT_NE(open.View().X(), TGraphView::Part{});
    EXPECT_EQ(open.View().Y(), TGraphView::Part{});
    open.WholeView();

    // A right-button box.
    QTest::mousePress(&graph, Qt::RightButton, {}, QPoint(135, 120));
    QTest::mouseMove(&graph, QPoint(235, 220));
    QTest::mouseRelease(&graph, Qt::RightButton, {}, QPoint(235, 220));
    EXPECT_NEAR(open.View().X().lo, 0.25, 1e-9);
    EXPECT_NEAR(open.View().X().hi, 0.5, 1e-9);

    // A middle-button drag pans by a quarter of the box.
    QTest::mousePress(&graph, Qt::MiddleButton, {}, QPoint(200, 200));
    QTest::mouseMove(&graph, QPoint(300, 200));
    QTest::mouseRelease(&graph, Qt::MiddleButton, {}, QPoint(300, 200));
    EXPECT_NEAR(open.View().X().lo, 0.25 - 0.0625, 1e-9);

    // A right click without a drag picks, as every button did.
    open.WholeView();
    dialogs.shown.clear();
    const QPoint at = PixelOf(1);
    QTest::mouseClick(&graph, Qt::RightButton, {}, at);
    EXPECT_TRUE(open.View().Whole());
    EXPECT_EQ(program.Session.PickedData(), 1);
}

// The picture in every view is the plain loop's: each segment of the series
// drawn on its own, over the same frame, however the canvas sorts a series'
// lines.
TEST_F(ViewTest, EveryViewDrawsAsThePlainLineLoop)
{
    // A value that looks random, from the channel and the sample.
    const auto noise = [](int c, int k) { return ((k * 7919 + c * 104729) % 1009) / 1009.0 - 0.5; };
    const struct {
        const char* name;
        std::function<std::string(int, int)> value;
    } records[] = {
        {"real-looking", [](int c, int k) { return std::to_string(c * std::sin(k / (30.0 + c)) + 0.01 * (k % 7)); }},
        {"noise", [&](int c, int k) { return std::to_string(10 * noise(c, k)); }},
        // Seen about zero, a noisy reading far from it is a cloud a few
        // pixels across, its samples held now and then.
        {"a small cloud, held readings",
         [&](int c, int k) { return std::to_string(50 + c + 3 * noise(c, k % 9 < 3 || k > 4990 ? k - k % 9 : k)); }},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.name);
        Load("p.csv", RecordText(2, 5000, r.value));
        for (const int lanes : {1, 8, 16}) {
            UseStepLanes(lanes);
            if (StepLanes() != lanes) continue;
            SCOPED_TRACE(std::to_string(lanes) + " lines sorted at once");
            open.SetScaleMode(ScaleMode::ZeroCentred);
            open.Edit2->setText("1");
            open.Edit4->setText("5000");
            open.RadioGroup1->ClickItem(1);
            open.UpDown1->SetPosition(2);
            open.UpDown1Click();
            const std::function<void()> views[] = {
                [] {},
                [&] { open.WheelZoom(PixelOf(1).x(), PixelOf(1).y(), 2, true, true); },
                [&] { open.WholeView(); },
                [&] { open.WheelZoom(200, 150, 4, true, true); },
                [&] { open.SetScaleMode(ScaleMode::DataRange); },
                [&] { open.WheelZoom(300, 300, 6, true, false); },
                [&] { open.Pan(-70, 45); },
            };
            for (size_t v = 0; v < std::size(views); ++v) {
                SCOPED_TRACE(v);
                views[v]();
                GraphModel g = *open.MyGraph1;
                RasterCanvas plain(g.Width, g.Height);
                g.Clear(plain, kWhite);
                g.DrawWaku(plain);
                if (g.ViewX.zoomed || g.ViewY.zoomed) {
                    const PlotArea area = PlotAreaOf(g);
                    plain.SetLineClip(area.left, area.bottom - area.height, area.left + area.width + 1,
                                      area.bottom + 1);
                }
                plain.SetPenColor(data.Colour(2));
                const TStepWindow& sw = open.StepWindow;
                bool started = false;
                for (int i = 0; i < sw.count; ++i) {
                    int px = 0, py = 0;
                    if (!g.MapX(sw.x[i], px) || !g.MapY(sw.y[i], py)) continue;
                    if (started) plain.LineTo(px, py);
                    else plain.MoveTo(px, py);
                    started = true;
                }
                if (!open.View().Whole()) DrawSampleMarkers(g, plain, sw.count, sw.x.data(), sw.y.data());
                EXPECT_EQ(Picture(), plain.Image());
            }
        }
        UseStepLanes(16);
    }
    open.SetScaleMode(ScaleMode::ZeroCentred);
}

}  // namespace
}  // namespace trevalon::test
