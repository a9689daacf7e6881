#pragma once
// Holds the threads of a record check where they begin a channel, until
// the test opens the gate or the check is cancelled.

#include "examine/RecordCheck.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace trevalon::test {

class CheckGate {
public:
    void Pass(const TRecordCheck& check)
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        // Cancel tells no one: it is looked for now and then.
        while (!open_ && !check.Cancelled()) changed_.wait_for(lock, std::chrono::milliseconds(1));
        --waiting_;
    }
    // Threads held now.
    int Waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

}  // namespace trevalon::test
