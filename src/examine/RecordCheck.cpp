#include "RecordCheck.h"

#include "data/Cores.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"
#include "recipe/BatchMemory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace trevalon {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Rows read between two looks at the cancel flag (and reports of the work).
constexpr int kRowsBetweenLooks = 4096;
// Work units of a channel: its read is one per data, its tests three (the
// spike test is most of the work).
constexpr uint64_t kReadUnits = 1, kTestUnits = 3;
// Lines ahead whose bytes are asked for while one is read: lines lie apart
// when only a few of their fields are read.
constexpr int kAhead = 8;

// The identical-run test one sample after another, counting what
// FindIdenticalRuns lists.
class RunCounter {
public:
    RunCounter(float t, int m) : t_(t), m_(m) {}
    void Add(float v)
    {
        if (!started_) {
            reference_ = v;
            started_ = true;
        } else if (!IdenticalToReference(reference_, v, t_)) {
            reference_ = v;
            members_ = 0;
        } else if (++members_ > m_) {
            ++listed_;
        }
    }
    int Listed() const { return listed_; }

private:
    float t_;
    int m_;
    float reference_ = 0;
    bool started_ = false;
    int members_ = 0;  // identical followers of the reference so far
    int listed_ = 0;
};

// One channel as a pass reads it.
struct ChannelRead {
    int channel;
    std::vector<double> values;  // data k at k − 1: the number, NaN where none
    RunCounter runs;
    TextSteps steps;             // of the numbers' texts
};

// The spike test as the spike window runs it, on a channel read.
SpikeFindings SpikesOf(const ChannelRead& read, const TCheckSettings& s)
{
    return FindSpikesIn(read.values, s.sensitivity, s.halfWidth, read.steps.Step());
}

// Reads the channels of reads (ascending, within 1..C) in one pass over
// the rows. False when cancelled.
bool ReadChannels(const TMeasureSet& data, std::vector<ChannelRead>& reads, const std::atomic<bool>& cancel,
                  std::atomic<uint64_t>& work)
{
    const int n = std::max(data.DataCount(), 0);
    std::string scratch;
    size_t offset = 0;  // where the first field read lay in the last line
    for (int k = 1; k <= n; ++k) {
        if (k % kRowsBetweenLooks == 0) {
            if (cancel.load(std::memory_order_relaxed)) return false;
            work.fetch_add(kReadUnits * kRowsBetweenLooks * reads.size(), std::memory_order_relaxed);
        }
        if (k + kAhead <= n) __builtin_prefetch(data.DataLineStart(k + kAhead) + offset);
        const std::string_view line = data.DataLine(k, scratch);
        std::string_view rest = line;
        int at = 1;         // the channel whose field rest begins with
        bool more = true;   // rest holds the fields from channel at on
        for (size_t i = 0; i < reads.size(); ++i) {
            ChannelRead& r = reads[i];
            std::string_view text;
            if (more) {
                text = NthField(rest, r.channel - at);
                if (text.data() == nullptr) {
                    more = false;
                } else {
                    if (i == 0) offset = static_cast<size_t>(text.data() - line.data());
                    const size_t end = static_cast<size_t>(text.data() - rest.data()) + text.size();
                    more = end < rest.size();
                    if (more) rest = rest.substr(end + 1);
                    at = r.channel + 1;
                }
            }
            double v = 0;
            if (TryStrictNumber(text, v)) {
                r.values[static_cast<size_t>(k - 1)] = v;
                r.steps.Add(text);
                // StrictNumber takes no blank text and gives finite numbers
                // only: the values are those ReadChannelNumbers gives. A
                // text it takes has that number as its leading one, which
                // the identical-run test judges.
                r.runs.Add(static_cast<float>(v));
            } else {
                r.runs.Add(JudgedValue(text));
            }
        }
    }
    work.fetch_add(kReadUnits * static_cast<uint64_t>(n % kRowsBetweenLooks) * reads.size(), std::memory_order_relaxed);
    return true;
}

// The tests of a channel read.
TChannelCheck TestChannel(const ChannelRead& read, const TCheckSettings& settings)
{
    TChannelCheck check;
    check.channel = read.channel;
    check.identicalRows = read.runs.Listed();
    check.stats = ChannelStatsOf(read.values);
    {
        const TGapPlan plan = PlanGapFill(read.values, settings.longestGap);
        check.gaps = static_cast<int>(plan.gaps.size());
        check.longestGap = plan.longest;
        check.firstGap = plan.gaps.empty() ? 0 : plan.gaps.front().first;
        check.fills.reserve(static_cast<size_t>(plan.filledGaps));
        for (const TGap& g : plan.gaps)
            if (g.fate == TGapFate::Filled) check.fills.push_back({g.Before(), g.After()});
        check.filledCells = plan.filledCells;
    }
    const SpikeFindings spikes = SpikesOf(read, settings);
    check.spikes.reserve(spikes.entries.size());
    for (const SpikeEntry& e : spikes.entries) check.spikes.push_back(e.data);
    return check;
}

ChannelRead FreshRead(int channel, int n, const TCheckSettings& settings)
{
    return {channel, std::vector<double>(static_cast<size_t>(std::max(n, 0)), kNaN),
            RunCounter(settings.tolerance, settings.maximumRun), TextSteps{}};
}

}  // namespace

TChannelCheck CheckChannel(const TMeasureSet& data, int c, const TCheckSettings& settings)
{
    std::vector<ChannelRead> reads;
    reads.push_back(FreshRead(c, data.DataCount(), settings));
    if (c >= 1 && c <= data.ChannelCount()) {
        const std::atomic<bool> never{false};
        std::atomic<uint64_t> work{0};
        ReadChannels(data, reads, never, work);
    }
    return TestChannel(reads.front(), settings);
}

TRecordCheck::TRecordCheck(const TMeasureSet& data, const TCheckSettings& settings, std::vector<int> channels,
                           std::function<void(TChannelCheck)> checked, std::function<void(std::exception_ptr)> finished,
                           Options options)
    : data_(data),
      settings_(settings),
      channels_([&] {
          std::erase_if(channels, [&](int c) { return c < 1 || c > data.ChannelCount(); });
          std::sort(channels.begin(), channels.end());
          channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
          return channels;
      }()),
      checked_(std::move(checked)),
      finished_(std::move(finished)),
      options_(std::move(options))
{
    const uint64_t n = static_cast<uint64_t>(std::max(data.DataCount(), 0));
    total_ = std::max<uint64_t>(1, channels_.size() * n * (kReadUnits + kTestUnits));
    // As many channels in flight as their arrays fit in the budget, at
    // least one: a channel too large for the memory is tried alone.
    const uint64_t budget = options_.memoryBudget > 0 ? options_.memoryBudget : AvailableMemory() / 2;
    const uint64_t perChannel = std::max<uint64_t>(1, n * sizeof(double));
    const uint64_t fit = budget > 0 ? std::max<uint64_t>(1, budget / perChannel) : uint64_t{1} << 20;
    int threads = options_.threads > 0 ? options_.threads : CoreCount();
    threads = static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(threads), channels_.size(), fit}));
    perPass_ = static_cast<int>(std::clamp<uint64_t>(fit / static_cast<uint64_t>(std::max(threads, 1)), 1,
                                                     static_cast<uint64_t>(std::max(options_.channelsPerPass, 1))));
    threadCount_ = std::max(threads, 0);
    if (threadCount_ == 0) {
        done_.store(true, std::memory_order_release);
        if (finished_) finished_(nullptr);
        return;
    }
    running_ = threadCount_;
    threads_.reserve(static_cast<size_t>(threadCount_));
    for (int t = 0; t < threadCount_; ++t) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (...) {
            // No more threads to be had: those running do the work.
            if (t == 0) throw;
            Ended(threadCount_ - t);
            break;
        }
    }
}

TRecordCheck::~TRecordCheck() { Stop(); }

void TRecordCheck::Wait()
{
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

int TRecordCheck::Permille() const
{
    if (Done()) return 1000;
    return static_cast<int>(std::min<uint64_t>(999, work_.load(std::memory_order_relaxed) * 1000 / total_));
}

std::vector<int> TRecordCheck::Take()
{
    std::lock_guard lock(mutex_);
    if (cancel_.load(std::memory_order_relaxed) || next_ >= channels_.size()) return {};
    // Near the end fewer at a time, so that the last passes are shared out.
    const size_t left = channels_.size() - next_;
    const size_t threads = static_cast<size_t>(std::max(threadCount_, 1));
    const size_t count = std::clamp<size_t>((left + threads - 1) / threads, 1, static_cast<size_t>(perPass_));
    std::vector<int> taken(channels_.begin() + static_cast<std::ptrdiff_t>(next_),
                           channels_.begin() + static_cast<std::ptrdiff_t>(next_ + count));
    next_ += count;
    return taken;
}

void TRecordCheck::Hold(int channels)
{
    const int now = held_.fetch_add(channels, std::memory_order_relaxed) + channels;
    int peak = peakHeld_.load(std::memory_order_relaxed);
    while (now > peak && !peakHeld_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void TRecordCheck::Work()
{
    // The arrays of a pass done serve the next: fresh ones would cost the
    // system's clearing of their pages every time. They go when the
    // thread ends.
    std::vector<std::vector<double>> spare;
    int made = 0;
    const auto n = static_cast<size_t>(std::max(data_.DataCount(), 0));
    try {
        for (std::vector<int> taken = Take(); !taken.empty(); taken = Take()) {
            if (options_.starting)
                for (int c : taken) options_.starting(c, *this);
            if (Cancelled()) break;
            std::vector<ChannelRead> reads;
            reads.reserve(taken.size());
            for (int c : taken) {
                std::vector<double> values;
                if (spare.empty()) {
                    Hold(1);
                    ++made;
                } else {
                    values = std::move(spare.back());
                    spare.pop_back();
                }
                values.assign(n, kNaN);
                reads.push_back({c, std::move(values), RunCounter(settings_.tolerance, settings_.maximumRun), TextSteps{}});
            }
            const bool read = ReadChannels(data_, reads, cancel_, work_);
            for (ChannelRead& r : reads) {
                if (read && !Cancelled()) {
                    TChannelCheck check = TestChannel(r, settings_);
                    work_.fetch_add(kTestUnits * r.values.size(), std::memory_order_relaxed);
                    if (checked_) checked_(std::move(check));
                }
                spare.push_back(std::move(r.values));
            }
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (!error_) error_ = std::current_exception();
        cancel_.store(true, std::memory_order_relaxed);
    }
    spare.clear();
    held_.fetch_sub(made, std::memory_order_relaxed);
    Ended(1);
}

void TRecordCheck::Ended(int threads)
{
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        running_ -= threads;
        if (running_ > 0) return;
        error = error_;
    }
    done_.store(true, std::memory_order_release);
    if (finished_) finished_(error);
}

std::vector<TChannelCheck> CheckRecord(const TMeasureSet& data, const TCheckSettings& settings, int threads)
{
    std::vector<int> channels;
    for (int c = 1; c <= data.ChannelCount(); ++c) channels.push_back(c);
    std::mutex mutex;
    std::vector<TChannelCheck> found;
    std::exception_ptr error;
    TRecordCheck::Options options;
    options.threads = threads;
    {
        TRecordCheck check(
            data, settings, channels,
            [&](TChannelCheck c) {
                std::lock_guard lock(mutex);
                found.push_back(std::move(c));
            },
            [&](std::exception_ptr e) { error = e; }, options);
        check.Wait();
    }
    if (error) std::rethrow_exception(error);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.channel < b.channel; });
    return found;
}

}  // namespace trevalon
