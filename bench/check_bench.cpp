// The whole-record check on 100 channels x 1,000,000 data (trevalon_gen
// with its faults, and gaps of 1 to 40 cells punched into every channel):
//   - the whole check on 1, 2, 4 and 8 threads against one channel checked
//     alone x 100, in pairs (the order alternating; the median of the
//     pairs' ratios is the speed-up), the machine's load beside each;
//   - the peak memory of the check beyond the record, per sample of the
//     channels it held at once, and what it keeps after (its findings);
//   - the repair of every channel's spikes and gaps as one history entry,
//     its undo and its redo, against the same changes as entries of their
//     own.
// check_bench [FILE [PAIRS]] (FILE: the record; made when missing).
#include "Paired.h"
#include "RecordGenerator.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "examine/ChannelStats.h"
#include "examine/CheckRepair.h"
#include "examine/Gaps.h"
#include "examine/RecordCheck.h"
#include "examine/Spikes.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Every allocation counted, so the check's memory is measured, not guessed.
namespace {
std::atomic<int64_t> heapNow{0}, heapPeak{0};

void Counted(int64_t bytes)
{
    const int64_t now = heapNow.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace

void* operator new(size_t n)
{
    void* p = std::malloc(n + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    Counted(static_cast<int64_t>(n));
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    char* block = static_cast<char*>(p) - 16;
    Counted(-static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
    std::free(block);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

using namespace trevalon;
using trevalon::bench::Median;

namespace {

std::string Load()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return "load " + one + " (1 min) " + five + " (5 min)";
}

double Seconds(const std::function<void()>& body) { return bench::Time(body).wall; }

// Gaps in every channel: 300 of 1 to 10 cells and 20 of 30 to 40, spread
// over the record, none at its ends.
void PunchGaps(TMeasureSet& data)
{
    const int n = data.DataCount();
    for (int c = 1; c <= data.ChannelCount(); ++c) {
        for (int g = 0; g < 320; ++g) {
            const int length = g < 300 ? 1 + (g * 7 + c) % 10 : 30 + (g + c) % 11;
            const int first = 1000 + static_cast<int>((static_cast<int64_t>(g) * 2999 + c * 131) % (n - 2000));
            for (int k = first; k < first + length; ++k) data.SetValueText(c, k, "");
        }
    }
}

std::vector<TChannelCheck> CheckOn(const TMeasureSet& data, int threads, int* held = nullptr)
{
    std::vector<int> channels;
    for (int c = 1; c <= data.ChannelCount(); ++c) channels.push_back(c);
    std::mutex mutex;
    std::vector<TChannelCheck> found;
    TRecordCheck::Options options;
    options.threads = threads;
    TRecordCheck check(
        data, TCheckSettings{}, channels,
        [&](TChannelCheck c) {
            std::lock_guard lock(mutex);
            found.push_back(std::move(c));
        },
        {}, options);
    check.Wait();
    if (held) *held = check.PeakChannelsHeld();
    return found;
}

void Speedups(const TMeasureSet& data, int pairs)
{
    const int channels = data.ChannelCount();
    std::printf("the whole check against one channel checked alone x %d (wall time, %d pairs each, %u cores)\n", channels,
                pairs, std::thread::hardware_concurrency());
    std::printf("  threads  whole check   one channel x %d   speed-up (median of pairs)   %s\n", channels,
                Load().c_str());
    for (int threads : {1, 2, 4, 8}) {
        std::vector<double> whole, single, ratios;
        for (int p = 0; p < pairs; ++p) {
            // A channel from across the record each pair: later channels lie further along the lines.
            const int c = 1 + (p * 37 + threads * 11) % channels;
            auto a = [&] { whole.push_back(Seconds([&] { CheckOn(data, threads); })); };
            auto b = [&] { single.push_back(channels * Seconds([&] { CheckChannel(data, c, TCheckSettings{}); })); };
            if (p % 2 == 0) {
                a();
                b();
            } else {
                b();
                a();
            }
            ratios.push_back(single.back() / whole.back());
        }
        std::printf("  %7d  %9.2f s   %14.2f s   %8.2f  (%.2f x threads)          %s\n", threads, Median(whole),
                    Median(single), Median(ratios), Median(ratios) / threads, Load().c_str());
    }
}

void Memory(const TMeasureSet& data, int threads)
{
    const int64_t before = heapNow.load();
    heapPeak.store(before);
    int held = 0;
    std::vector<TChannelCheck> found = CheckOn(data, threads, &held);
    const int64_t peak = heapPeak.load() - before;
    const int64_t kept = heapNow.load() - before;
    const double samples = static_cast<double>(held) * data.DataCount();
    std::printf("memory of the check on %d threads: peak %.1f MiB beyond the record, %d channels held at once: "
                "%.2f bytes per sample of them; kept after (the findings): %.2f MiB\n",
                threads, static_cast<double>(peak) / (1 << 20), held, static_cast<double>(peak) / samples,
                static_cast<double>(kept) / (1 << 20));
}

// Where a channel's time goes: the spike test, the figures and the gaps
// on its numbers, against the whole check on one thread per channel (the
// rest is the reading and the identical runs). Processor time of this
// thread, median over channels from across the record.
void Breakdown(const TMeasureSet& data)
{
    std::vector<double> spikes, stats, gaps;
    for (int c = 1; c <= data.ChannelCount(); c += 11) {
        const ChannelNumbers numbers = ReadChannelNumbers(data, c);
        const TCheckSettings s;
        spikes.push_back(bench::Time([&] { FindSpikesIn(numbers.values, s.sensitivity, s.halfWidth, numbers.quantum); }).cpu);
        stats.push_back(bench::Time([&] { ChannelStatsOf(numbers.values); }).cpu);
        gaps.push_back(bench::Time([&] { PlanGapFill(numbers.values, s.longestGap); }).cpu);
    }
    const double whole = bench::Time([&] { CheckOn(data, 1); }).cpu / data.ChannelCount();
    std::printf("a channel's share of the whole check on one thread: %.3f s, of which the spike test %.3f s, the figures "
                "%.3f s, the gaps %.3f s (the rest: reading the numbers and the identical runs)\n",
                whole, Median(spikes), Median(stats), Median(gaps));
    std::printf("  the spike test alone on 2 cores: at least %.2f s for the %d channels\n",
                Median(spikes) * data.ChannelCount() / 2, data.ChannelCount());
}

struct Times {
    double make, undo, redo;
};

void Repair(TMeasureSet& data, int pairs)
{
    TEditSession session(data);
    const std::vector<TChannelCheck> found = CheckOn(data, 0);
    std::vector<const TChannelCheck*> all;
    for (const TChannelCheck& c : found) all.push_back(&c);
    const TRepairPlan plan = PlanCheckRepair(data, all, true, true);
    std::printf("the repair of every channel: %d spikes (%d left), %d gaps of %d cells (%d left)\n", plan.spikes,
                plan.spikesLeft, plan.gaps, plan.gapCells, plan.gapsLeft);
    const TCheckSettings settings;
    // The same changes, each an entry of its own.
    auto separate = [&] {
        for (const TChannelRepair& r : plan.channels) {
            if (!r.spikes.empty()) session.RepairSpikes(r.channel, r.spikes, {settings.sensitivity, settings.halfWidth});
            if (!r.fills.empty()) session.FillGaps(r.channel, r.fills, settings.longestGap);
        }
    };
    std::vector<Times> grouped, apart;
    std::vector<double> makeRatio, undoRatio, redoRatio;
    for (int p = 0; p < pairs; ++p) {
        auto one = [&] {
            Times t{};
            t.make = Seconds([&] { ApplyCheckRepair(session, plan, settings, "まとめて修正"); });
            t.undo = Seconds([&] { session.Undo(); });
            t.redo = Seconds([&] { session.Redo(); });
            session.Undo();
            grouped.push_back(t);
        };
        auto many = [&] {
            const int from = session.Position();
            Times t{};
            t.make = Seconds(separate);
            const int to = session.Position();
            t.undo = Seconds([&] { session.GoTo(from); });
            t.redo = Seconds([&] { session.GoTo(to); });
            session.GoTo(from);
            apart.push_back(t);
        };
        if (p % 2 == 0) {
            one();
            many();
        } else {
            many();
            one();
        }
        makeRatio.push_back(grouped.back().make / apart.back().make);
        undoRatio.push_back(grouped.back().undo / apart.back().undo);
        redoRatio.push_back(grouped.back().redo / apart.back().redo);
    }
    auto med = [](const std::vector<Times>& v, double Times::*field) {
        std::vector<double> x;
        for (const Times& t : v) x.push_back(t.*field);
        return Median(x);
    };
    std::printf("  as one entry (target <= 1 s each): made %.3f s, undone %.3f s, redone %.3f s\n",
                med(grouped, &Times::make), med(grouped, &Times::undo), med(grouped, &Times::redo));
    std::printf("  as %d entries of their own:       made %.3f s, undone %.3f s, redone %.3f s\n",
                static_cast<int>(plan.channels.size() * 2), med(apart, &Times::make), med(apart, &Times::undo),
                med(apart, &Times::redo));
    std::printf("  one entry / entries of their own (median of %d pairs): made %.2f, undone %.2f, redone %.2f\n", pairs,
                Median(makeRatio), Median(undoRatio), Median(redoRatio));
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string path = argc > 1 ? argv[1] : "bench/data/check-100x1M.csv";
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        gen::Options options;
        options.faults = true;
        gen::WriteRecordFile(path, options);
    }
    TMeasureSet data;
    ReadRecord(path, data);
    PunchGaps(data);
    std::printf("%s: %d channels x %d data, gaps punched in every channel\n", path.c_str(), data.ChannelCount(),
                data.DataCount());
    Memory(data, 2);
    Memory(data, 8);
    Breakdown(data);
    Speedups(data, pairs);
    Repair(data, pairs);
    return 0;
}
