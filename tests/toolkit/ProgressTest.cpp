#include "toolkit/Progress.h"

#include <gtest/gtest.h>

#include <QApplication>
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

TEST(RunWithProgress, ErrorsOfTheWorkArriveHere)
{
    EXPECT_THROW(RunWithProgress(nullptr, "x", [](const ProgressFn&) { throw std::runtime_error("bad"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace trevalon
