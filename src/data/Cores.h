#pragma once
// Work shared out between the processor's cores for the length of one call.
// Helper threads live only inside the call: the calling thread takes part,
// every helper is joined before the call returns, and an exception thrown
// on any of them comes out of the call on the calling thread.

#include <functional>

namespace trevalon {

// Threads a shared run uses: the processor count, at least 1.
int CoreCount();
// Tests and benchmarks: n threads from now on (0: the processor count).
void SetCoreCount(int n);
// The same while it lives.
struct ChosenCores {
    explicit ChosenCores(int n) { SetCoreCount(n); }
    ~ChosenCores() { SetCoreCount(0); }
    ChosenCores(const ChosenCores&) = delete;
    ChosenCores& operator=(const ChosenCores&) = delete;
};

// Runs task(i, thread) once for each i in 0 .. count − 1 on up to
// threads threads (the caller's per-thread buffers; CoreCount() read once). Each thread takes the next i in turn, so one
// thread's tasks come in increasing order; thread is 0 on the calling
// thread and 1, 2, … on the helpers (per-thread work buffers go by it).
// between(done), when given, is called on the calling thread once per
// task, done = 1, 2, … in turn: as the calling thread finishes a task of
// its own for all finished by then, and for the rest once the helpers are
// joined. false from it hands out no further task and makes the call
// return false (tasks under way still finish).
bool RunOnCores(int count, int threads, const std::function<void(int task, int thread)>& task,
                const std::function<bool(int done)>& between = {});

}  // namespace trevalon
