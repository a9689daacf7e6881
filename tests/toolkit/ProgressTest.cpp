/*
 * Checks how work run through RunWithProgress meets its progress box: when the box appears, how it
 * cancels, what other windows receive meanwhile and where errors go. The work is a lambda that
 * calls the progress function it is given; a false return tells it to stop, and it has to return
 * by itself. Tests reach the box by searching the application's windows, then press its button or
 * send input to its window. ShowProgressAtOnce and SetProgressObserver set state that outlasts a
 * call, so the test that uses them resets both.
 */
#include "toolkit/Progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>
#include <vector>
#include <stdexcept>
#include <thread>

namespace trevalon {
namespace {

// Goes through the top-level widgets for a visible box, so one that exists but is hidden counts as
// none. Gives null then, which the tests also use to check that the box has gone.
TProgressBox* ShownProgressBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<TProgressBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

TEST(RunWithProgress, QuickWorkShowsNoBoxAndCompletes)
{
    int calls = 0;
    EXPECT_TRUE(RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
        // Counts only reports answered with true, so the 1 expected below means that the work ran
        // once and was not told to stop.
        calls += progress(1, 2) ? 1 : 0;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ShownProgressBox(), nullptr);
}

TEST(RunWithProgress, LongWorkShowsABoxThatCancels)
{
    bool sawBox = false;
    QTimer later;
    later.setSingleShot(true);
    // Runs from the event loop, so it can fire during the work only if events are handled between
    // or within the reports. If no box is up by then, sawBox stays false and the work runs to its
    // end.
    QObject::connect(&later, &QTimer::timeout, [&] {
        if (TProgressBox* box = ShownProgressBox()) {
            sawBox = true;
            box->CancelButton->click();
        }
    });
    later.start(900);
    bool stoppedEarly = false;
    const bool done = RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
        for (int i = 0; i < 500; ++i) {  // at most 5 s
            // Cancelling does not interrupt the work: it shows as a false return at a report, and
            // the loop has to leave by itself. RunWithProgress then returns false as well.
            if (!progress(static_cast<uint64_t>(i), 500)) {
                stoppedEarly = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_TRUE(sawBox);
    EXPECT_FALSE(done);
    EXPECT_TRUE(stoppedEarly);
    EXPECT_EQ(ShownProgressBox(), nullptr);
}

// The user's input reaches the box as the platform delivers it: to the
// box's window first, which hands it to the button or the box. A press held
// shows the button down and cancels only when let go; clicks and keys after
// the first cancel change nothing more.
QPoint ButtonCentre(const TProgressBox& box)
{
    // In the box's coordinates rather than the button's, because the mouse events are sent to the
    // box's window.
    return box.CancelButton->mapTo(&box, box.CancelButton->rect().center());
}

// One input and the report during which it is sent. Inputs with the same report go out in the
// order listed.
struct BoxInput {
    int report;  // the work's report it comes at
    std::function<void(TProgressBox&)> send;
};

struct CancelCase {
    const char* name;
    std::vector<BoxInput> inputs;
    int stopsAt;  // the report that returns false; -1: the work runs to its end
};

// windowHandle() is null until the widget has a native window, so the box must have been shown
// before.
void Click(TProgressBox& box, const QPoint& at) { QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, at); }
void Escape(TProgressBox& box) { QTest::keyClick(box.windowHandle(), Qt::Key_Escape); }

// Runs twenty reports per case and sends the case's inputs from the progress observer, then
// compares the report that returned false with the expected one.
TEST(RunWithProgress, TheBoxCancelsByClickAndEscapeThroughItsWindow)
{
    const auto cancelClick = [](TProgressBox& box) { Click(box, ButtonCentre(box)); };
    const auto press = [](TProgressBox& box) {
        QTest::mousePress(box.windowHandle(), Qt::LeftButton, {}, ButtonCentre(box));
    };
    const auto stillDown = [](TProgressBox& box) { EXPECT_TRUE(box.CancelButton->isDown()); };
    const auto release = [](TProgressBox& box) {
        QTest::mouseRelease(box.windowHandle(), Qt::LeftButton, {}, ButtonCentre(box));
    };
    const auto tenClicks = [](TProgressBox& box) {
        for (int i = 0; i < 10; ++i) Click(box, ButtonCentre(box));
    };
    const auto elevenEscapes = [](TProgressBox& box) {
        for (int i = 0; i < 11; ++i) Escape(box);
    };
    // Three pixels in from the lower left corner, inside the box but in the margin, where there is
    // no button to hit.
    const auto beside = [](TProgressBox& box) { Click(box, QPoint(3, box.height() - 3)); };
    // In the held press the button goes down at report 3 and is still down at 6 and 9; the
    // release, also at 9, is what cancels, so stopsAt is 9 and not 3. The second ten clicks, at
    // report 5, are not reached if the first ones stop the work at 3.
    const CancelCase cases[] = {
        {"a click on the button", {{3, cancelClick}}, 3},
        {"Escape", {{3, Escape}}, 3},
        {"ten clicks", {{3, tenClicks}, {5, tenClicks}}, 3},
        {"Escape eleven times", {{3, elevenEscapes}}, 3},
        {"a held press, let go later", {{3, press}, {6, stillDown}, {9, stillDown}, {9, release}}, 9},
        {"the window's close box", {{3, [](TProgressBox& box) { box.windowHandle()->close(); }}}, 3},
        {"a click beside the button", {{3, beside}}, -1},
    };
    {
        // A button an earlier test left held would make these presses
        // chords of two buttons.
        QWidget scratch;
        // Shown first, as the releases below need its window handle.
        scratch.show();
        for (const Qt::MouseButton held : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mouseRelease(scratch.windowHandle(), held);
    }
    // Twenty quick reports could be over before a box that waits would appear.
    ShowProgressAtOnce(true);
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        int stoppedAt = -1;
        const bool done = RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
            for (int report = 0; report < 20; ++report) {
                // The box is not demanded before the first report has been made. A failed ASSERT
                // returns from the lambda only, so the resets after the work still run.
                if (report > 0) {
                    ASSERT_TRUE(ShownProgressBox()) << report;
                }
                // Set anew before each report. It refers to the loop's report and to the case, so
                // it must not be called once they are gone; it is cleared after the work.
                const ProgressFn inputs = [&](uint64_t, uint64_t) {
                    for (const BoxInput& input : c.inputs) {
                        // The box is looked up again for each input, since an earlier one at the
                        // same report may have hidden it.
                        if (input.report == report && ShownProgressBox()) input.send(*ShownProgressBox());
                    }
                    return true;
                };
                SetProgressObserver(inputs);
                if (!progress(static_cast<uint64_t>(report), 20)) {
                    stoppedAt = report;
                    return;
                }
            }
        });
        SetProgressObserver({});
        EXPECT_EQ(stoppedAt, c.stopsAt);
        EXPECT_EQ(done, c.stopsAt < 0);
        EXPECT_EQ(ShownProgressBox(), nullptr);
    }
    ShowProgressAtOnce(false);
}

// The margins round the box's contents are even: nothing left over under
// the button, nothing cramped over the label; the button ends with the bar.
TEST(ProgressBox, EvenMarginsAndNothingLeftUnderTheButton)
{
    TProgressBox box("データファイルを読み込んでいます…", nullptr);
    box.show();
    // Lets the pending layout and show events run before the geometry is read.
    QApplication::processEvents();
    const int left = box.Bar->x();
    EXPECT_GT(left, 0);
    EXPECT_EQ(box.Label->y(), left);
    // right() is the last column inside the widget, hence the 1: in a box 300 wide, a bar at x 12
    // and 276 wide has right() 287, and 300 - 1 - 287 leaves 12.
    EXPECT_EQ(box.width() - 1 - box.Bar->geometry().right(), left);
    EXPECT_EQ(box.height() - 1 - box.CancelButton->geometry().bottom(), left);
    EXPECT_EQ(box.CancelButton->geometry().right(), box.Bar->geometry().right());
    // The label gets at least the width it asks for, so the long Japanese text is not cut off.
    EXPECT_GE(box.Label->width(), box.Label->sizeHint().width());
}

// While the work runs, another window takes neither keys nor drops: a
// handler would run in the middle of the work.
TEST(RunWithProgress, OtherWindowsTakeNoInputMeanwhile)
{
    struct Window : QWidget {
        int keys = 0, drops = 0;
        Window() { setAcceptDrops(true); }
        void keyPressEvent(QKeyEvent*) override { ++keys; }
        void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
        void dropEvent(QDropEvent*) override { ++drops; }
    } window;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/r.csv")});
    // sendEvent delivers at once, without the event queue, so the counts are final when this
    // returns. The drag enter comes before the drop, as in a real drag.
    const auto send = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&window, &key);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    };
    RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
        // Sent before the first report, so input must be held back from the start of the work, not
        // just once a box is up.
        send();
        progress(1, 2);
    });
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(window.drops, 0);
    // Shows that the same events do reach the handlers, so the zeros above come from the blocking
    // and not from events that could not arrive.
    send();  // afterwards it does
    EXPECT_EQ(window.keys, 1);
    EXPECT_EQ(window.drops, 1);
}

TEST(RunWithProgress, ErrorsOfTheWorkArriveHere)
{
    // The exception must come out of RunWithProgress with its type kept, for the caller to handle.
    EXPECT_THROW(RunWithProgress(nullptr, "x", [](const ProgressFn&) { throw std::runtime_error("bad"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace trevalon
