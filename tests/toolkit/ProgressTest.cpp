#include "toolkit/Progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace trevalon {
namespace {

QProgressDialog* ShownProgressBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

TEST(RunWithProgress, QuickWorkShowsNoBoxAndCompletes)
{
    int calls = 0;
    EXPECT_TRUE(RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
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
    QObject::connect(&later, &QTimer::timeout, [&] {
        if (QProgressDialog* box = ShownProgressBox()) {
            sawBox = true;
            if (auto* button = box->findChild<QPushButton*>()) button->click();
        }
    });
    later.start(900);
    bool stoppedEarly = false;
    const bool done = RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
        for (int i = 0; i < 500; ++i) {  // at most 5 s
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
    const auto send = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&window, &key);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    };
    RunWithProgress(nullptr, "x", [&](const ProgressFn& progress) {
        send();
        progress(1, 2);
    });
    EXPECT_EQ(window.keys, 0);
    EXPECT_EQ(window.drops, 0);
    send();  // afterwards it does
    EXPECT_EQ(window.keys, 1);
    EXPECT_EQ(window.drops, 1);
}

TEST(RunWithProgress, ErrorsOfTheWorkArriveHere)
{
    EXPECT_THROW(RunWithProgress(nullptr, "x", [](const ProgressFn&) { throw std::runtime_error("bad"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace trevalon
