#include "data/Cores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace trevalon {
namespace {

TEST(RunOnCores, EveryTaskOnceEachThreadInOrderReportsInTurn)
{
    for (int cores : {1, 2, 3}) {
        for (int count : {0, 1, 2, 50}) {
            SCOPED_TRACE(testing::Message() << cores << " cores, " << count << " tasks");
            // More processors now than when the caller made its buffers.
            ChosenCores chosen(cores + 1);
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::vector<std::vector<int>> byThread(static_cast<size_t>(cores));
            std::atomic<int> beyond{0};
            std::vector<int> reports;
            const auto caller = std::this_thread::get_id();
            const bool complete = RunOnCores(
                count, cores,
                [&](int i, int thread) {
                    ++runs[static_cast<size_t>(i)];
                    if (thread >= cores) {
                        ++beyond;
                        return;
                    }
                    byThread[static_cast<size_t>(thread)].push_back(i);
                },
                [&](int done) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    reports.push_back(done);
                    return true;
                });
            EXPECT_TRUE(complete);
            EXPECT_EQ(beyond, 0);
            for (const auto& n : runs) EXPECT_EQ(n, 1);
            for (const auto& tasks : byThread) EXPECT_TRUE(std::is_sorted(tasks.begin(), tasks.end()));
            std::vector<int> inTurn(static_cast<size_t>(count));
            std::iota(inTurn.begin(), inTurn.end(), 1);
            EXPECT_EQ(reports, inTurn);
        }
    }
}

TEST(RunOnCores, CancelStopsHandingOutAndAnErrorComesOutOnTheCaller)
{
    for (int cores : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << cores << " cores");
        ChosenCores chosen(cores);
        // Each helper takes a task and waits in it for the cancel, and the
        // calling thread's tasks wait for every helper to hold one: the
        // cancel comes at a known point.
        std::atomic<int> started{0}, helping{0};
        std::atomic<bool> cancelled{false};
        int reports = 0;
        EXPECT_FALSE(RunOnCores(
            100, cores,
            [&](int, int thread) {
                ++started;
                if (thread > 0) ++helping;
                while (thread > 0 ? !cancelled : helping < cores - 1) std::this_thread::yield();
                // The cancel is set inside the report, the stop just after
                // it returns: a helper released by it waits out that gap.
                if (thread > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            },
            [&](int done) {
                ++reports;
                cancelled = done == 3;
                return !cancelled;
            }));
        EXPECT_EQ(reports, 3);
        EXPECT_EQ(started, 3 + cores - 1);  // no task handed out after the cancel

        // Thrown on the last helper (on one core, the calling thread): the
        // calling thread waits for it to start, and the error comes out
        // only once every thread is joined.
        std::atomic<bool> lastHelping{false};
        EXPECT_THROW(RunOnCores(100, cores,
                                [&](int i, int thread) {
                                    if (thread == cores - 1) {
                                        lastHelping = true;
                                        if (i >= 7) throw std::runtime_error("seven");
                                    }
                                    while (!lastHelping) std::this_thread::yield();
                                }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace trevalon
