/*
 * Shares numbered tasks between the calling thread and helpers started for one call. All threads
 * draw from one atomic counter, and a shared stop flag, set by an exception or by a false from
 * between, keeps further tasks from being handed out.
 */
#include "Cores.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace trevalon {

namespace {

std::atomic<int> chosenCores{0};

}  // namespace

int CoreCount()
{
    const int chosen = chosenCores.load(std::memory_order_relaxed);
    if (chosen > 0) return chosen;
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void SetCoreCount(int n) { chosenCores.store(std::max(n, 0), std::memory_order_relaxed); }

bool RunOnCores(int count, int most, const std::function<void(int task, int thread)>& task,
                const std::function<bool(int done)>& between)
{
    const int threads = std::max(1, std::min(most, count));
    std::atomic<int> next{0}, finished{0};
    std::atomic<bool> stop{false};
    // One slot per thread, so errors are stored without a lock and read after the joins.
    std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
    auto work = [&](int thread, const std::function<bool()>& after) {
        try {
            while (!stop.load(std::memory_order_relaxed)) {
                const int i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count) break;
                task(i, thread);
                finished.fetch_add(1, std::memory_order_relaxed);
                if (!after()) stop = true;
            }
        } catch (...) {
            errors[static_cast<size_t>(thread)] = std::current_exception();
            stop = true;
        }
    };

    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            // Helpers pass a callback that reports nothing, which keeps between on the calling
            // thread.
            helpers.emplace_back(work, t, [] { return true; });
        } catch (...) {
            break;  // no thread (or no memory for one): the calling thread does the rest
        }
    }
    int reported = 0;
    bool cancelled = false;
    const auto report = [&](int upTo) {
        // Catches up one by one: with 1 reported and 4 finished, between gets 2, 3 and 4, unless
        // it returns false.
        for (; between && !cancelled && reported < upTo;)
            cancelled = !between(++reported);
        return !cancelled;
    };
    work(0, [&] { return report(finished.load(std::memory_order_relaxed)); });
    for (std::thread& helper : helpers) helper.join();
    // If several threads failed, the one with the lowest number is rethrown.
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    // Stopped neither by an error nor by a cancel: every task is done.
    return !cancelled && report(count);
}

}  // namespace trevalon
