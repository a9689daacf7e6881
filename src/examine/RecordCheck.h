#pragma once
// The whole record checked at once: for every channel its numbers, the
// spikes, identical runs and gaps the single windows would find with the
// same settings, and the cells that are not numbers. Channels are checked
// in parallel on a small pool of threads; each thread reads a few
// channels in one pass over the rows into the one array every test takes
// (8 bytes a sample; the thread's arrays serve its next pass and go when
// the check ends), tests them one after another and hands each result on
// as it is done. No Qt.
//
// The data set must not change while a check runs: whoever changes it
// cancels and waits first (TRecordCheck::Stop).

#include "editor/ChangeKinds.h"
#include "examine/ChannelStats.h"
#include "examine/Choices.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace trevalon {

class TMeasureSet;

// The settings of the three tests, as their windows offer them.
struct TCheckSettings {
    double sensitivity = kSensitivityChoices[kDefaultSensitivityChoice];
    int halfWidth = kHalfWidthChoices[kDefaultHalfWidthChoice];
    float tolerance = kToleranceChoices[kDefaultToleranceChoice].fraction;
    int maximumRun = kMaximumRunChoices[kDefaultMaximumRunChoice];
    int longestGap = kLongestGapChoices[kDefaultLongestGapChoice];
};

// What the check found in one channel.
struct TChannelCheck {
    int channel = 0;
    TChannelStats stats;          // count of numbers, of other cells, and the numbers' figures
    std::vector<int> spikes;      // data numbers the spike window lists, in order
    int identicalRows = 0;        // rows the identical-run window would remove
    int gaps = 0;                 // runs of cells that hold no number
    int longestGap = 0;           // cells of the longest (0: none)
    int firstGap = 0;             // data number where the first begins (0: none)
    std::vector<TGapEnds> fills;  // the gaps a fill writes, by the numbers around them
    int filledCells = 0;          // the cells they hold

    // Anything found that a user should look at.
    bool NeedsAttention() const
    {
        return !spikes.empty() || identicalRows > 0 || gaps > 0 || stats.numbers == 0;
    }
};

// Channel c (1..C) checked alone on the calling thread: as the whole check
// finds it.
TChannelCheck CheckChannel(const TMeasureSet& data, int c, const TCheckSettings& settings);

// A check running on its own threads. The callbacks are called on those
// threads: checked once for each channel as it is done (after Cancel, at
// most the channels under way), finished once at the end, after every
// checked, with the exception that stopped the check (none when it ran to
// its end or was cancelled).
class TRecordCheck {
public:
    struct Options {
        int threads = 0;  // 0: CoreCount()
        // Channels read in one pass at most, per thread (fewer near the
        // end, so that every thread has work to the last).
        int channelsPerPass = 8;
        // Bytes the arrays of the channels in flight may take together
        // (0: the memory available now, halved).
        uint64_t memoryBudget = 0;
        // Tests: called on a worker before it reads a channel.
        std::function<void(int channel, const TRecordCheck& check)> starting;
    };

    // Starts checking the given channels (outside 1..C: skipped) of data.
    TRecordCheck(const TMeasureSet& data, const TCheckSettings& settings, std::vector<int> channels,
                 std::function<void(TChannelCheck)> checked, std::function<void(std::exception_ptr)> finished,
                 Options options);
    TRecordCheck(const TMeasureSet& data, const TCheckSettings& settings, std::vector<int> channels,
                 std::function<void(TChannelCheck)> checked, std::function<void(std::exception_ptr)> finished)
        : TRecordCheck(data, settings, std::move(channels), std::move(checked), std::move(finished), Options{})
    {
    }
    // Stops and waits.
    ~TRecordCheck();
    TRecordCheck(const TRecordCheck&) = delete;
    TRecordCheck& operator=(const TRecordCheck&) = delete;

    // Asks the threads to stop and returns at once: no channel is begun
    // after it, a test under way ends first (a spike test of one channel
    // at most), then the threads end.
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    // Waits for the threads to end.
    void Wait();
    // Cancel and Wait: afterwards the data set may change.
    void Stop()
    {
        Cancel();
        Wait();
    }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Of 1000: the share of the work done.
    int Permille() const;
    // The most channels whose arrays were held at once.
    int PeakChannelsHeld() const { return peakHeld_.load(std::memory_order_relaxed); }
    int Threads() const { return threadCount_; }

private:
    void Work();
    // The next channels for a pass (none: the work is done); how many
    // depends on what is left and on the memory.
    std::vector<int> Take();
    void Hold(int channels);
    // threads have ended; the last to end tells finished.
    void Ended(int threads);

    const TMeasureSet& data_;
    const TCheckSettings settings_;
    const std::vector<int> channels_;
    std::function<void(TChannelCheck)> checked_;
    std::function<void(std::exception_ptr)> finished_;
    Options options_;
    int perPass_ = 1;  // channels one pass reads at most
    int threadCount_ = 0;

    std::mutex mutex_;
    size_t next_ = 0;  // channels_ taken so far
    int running_ = 0;  // threads not yet ended
    std::exception_ptr error_;

    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<uint64_t> work_{0};  // units done: a channel read is 1 per data, its tests 3
    uint64_t total_ = 1;
    std::atomic<int> held_{0}, peakHeld_{0};
    std::vector<std::thread> threads_;
};

// Every channel of data checked, on threads threads (0: CoreCount()), the
// results in channel order.
std::vector<TChannelCheck> CheckRecord(const TMeasureSet& data, const TCheckSettings& settings, int threads = 0);

}  // namespace trevalon
