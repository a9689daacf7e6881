// The spike test's quality and speed. For each kind of channel of
// bench/SpikeSignals (1,000,000 samples, written as its texts and read
// back, as a record's cells are):
//   - false: listings per 100,000 samples of the kind as it is, without
//     planted spikes (for impact bursts: the share of the bursts' samples
//     listed);
//   - found: planted single spikes and runs of 2 and 3, of 10 and of 20
//     times the local noise with the rounding, whose every sample is
//     listed; "beside": good samples listed within 10 of a planted run,
//     per 100 runs;
//   - for kinds with dropouts of their own: the share of dropouts listed at
//     one per 1,000 and one per 100 samples;
//   - "trim": whether the same numbers written without trailing zeros give
//     the same findings.
// Then the time of 10,000,000 samples of one channel on one core, against
// a plain copy of them, in pairs of alternating order.
//
// spike_bench [--seed N] [--samples N] [--threads N] [--kind TEXT]
#include "Paired.h"
#include "SpikeSignals.h"

#include "examine/Choices.h"
#include "examine/Spikes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace trevalon;
using namespace trevalon::bench;

namespace {

// Plants spikes or dropouts of known place in generated signals, sends them through the spike test
// as texts and counts what it lists. For each kind of signal Judge makes one base channel, takes
// the false listings from it unchanged, and then disturbs fresh copies of it, comparing the rows
// from Listed with the planted ones. Worker threads share the kinds out among themselves, each
// result going to its own slot, and main prints the table after all have ended. The speed test
// follows only then, so the workers do not compete with it.
constexpr int kRuns = 1500;  // planted per height: a third each of 1, 2 and 3 samples
// Handed to PlantSpikes. Count looks 10 samples to either side of a run, and a good sample within
// reach of two runs would be counted for both.
constexpr int kApart = 30;

struct Options {
    unsigned seed = 1;
    int samples = 1000000;
    int threads = 4;
    // Part of a kind's name; empty takes all kinds.
    std::string kind;
};

// Goes the whole way from texts to numbers and their quantum to findings, so a different spelling
// of the same values is tested too. The views point into texts, which must stay alive meanwhile.
// Entries count data from 1, the rows returned count from 0.
std::vector<int> Listed(const std::vector<std::string>& texts)
{
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const ChannelNumbers numbers = NumbersOfTexts(views);
    const SpikeFindings f = FindSpikesIn(numbers.values, kSensitivityChoices[kDefaultSensitivityChoice],
                                         kHalfWidthChoices[kDefaultHalfWidthChoice], numbers.quantum);
    std::vector<int> rows;
    for (const SpikeEntry& e : f.entries) rows.push_back(e.data - 1);
    return rows;
}

// Works on a copy, so the caller's channel keeps its format; the values are the same and only
// their spelling changes.
std::vector<std::string> Trimmed(const Channel& c)
{
    Channel t = c;
    t.format.trim = true;
    return Texts(t);
}

struct Found {
    double single = 0, runs = 0, beside = 0;
};

Found Count(const Planted& p, const std::vector<int>& listed)
{
    const std::set<int> in(listed.begin(), listed.end());
    std::set<int> planted;
    // Holds the samples of all runs, so that a neighbouring run's spike is not taken for a good
    // sample.
    for (const auto& run : p.runs) planted.insert(run.begin(), run.end());
    int singles = 0, singlesFound = 0, runs = 0, runsFound = 0, beside = 0;
    for (const auto& run : p.runs) {
        // A run counts as found only as a whole: two listed samples out of three are a miss.
        const bool all = std::all_of(run.begin(), run.end(), [&](int i) { return in.count(i) > 0; });
        (run.size() == 1 ? singles : runs) += 1;
        (run.size() == 1 ? singlesFound : runsFound) += all;
        // For a run at 100 to 102 this walks the listed rows from 90 to 112.
        for (auto it = in.lower_bound(run.front() - 10); it != in.end() && *it <= run.back() + 10; ++it)
            beside += planted.count(*it) == 0;
    }
    // The lower bound of 1 avoids a division by zero when no run of a sort was planted.
    return {100.0 * singlesFound / std::max(singles, 1), 100.0 * runsFound / std::max(runs, 1),
            100.0 * beside / std::max<size_t>(p.runs.size(), 1)};
}

struct Result {
    std::string line;
    bool met = true;
};

Result Judge(const SignalKind& kind, size_t index, const Options& o)
{
    // The seed depends on the kind's place in the full list, not on the thread or the filter, so a
    // kind tested alone gives the same figures as in a full run. Seed 1 and index 2 give 1000005.
    Rng rng(o.seed * 1000003ull + index);
    const Channel base = kind.make(rng, o.samples, kind.format);
    char buf[512];
    std::string notes;
    bool met = true;
    const std::vector<int> falseRows = Listed(Texts(base));
    double falseRate = 100000.0 * static_cast<double>(falseRows.size()) / o.samples;
    if (kind.target == Target::Bursts) {
        size_t inBursts = 0, burstSamples = 0;
        for (int r : falseRows) inBursts += base.burst[static_cast<size_t>(r)];
        for (uint8_t b : base.burst) burstSamples += b;
        // Listings inside bursts are judged by their own share and leave the false rate, which
        // still refers to all samples. Of 60 listings in 1,000,000 samples, 50 of them in bursts,
        // a rate of 1 remains.
        falseRate = 100000.0 * static_cast<double>(falseRows.size() - inBursts) / o.samples;
        const double share = 100.0 * static_cast<double>(inBursts) / static_cast<double>(std::max<size_t>(burstSamples, 1));
        std::snprintf(buf, sizeof buf, " bursts: %.2f %% of %zu samples listed", share, burstSamples);
        notes += buf;
        met = met && share <= 1 && falseRate <= 10;
    }
    const double limit = kind.target == Target::HeavyTails ? 300 : 10;
    if (kind.target != Target::None && kind.target != Target::Bursts) met = met && falseRate <= limit;

    std::string found;
    // Integer texts have no zeros after a decimal point to drop, and a format that trims already
    // would only be compared with itself.
    bool trimSame = true, trimmable = kind.format.kind != Format::Kind::Integer && !kind.format.trim;
    if (kind.target == Target::Dropouts) {
        for (double rate : {0.001, 0.01}) {
            // A new copy for each rate, so that the dropouts of the first round are not in the
            // second.
            Channel c = base;
            const std::vector<int> at = PutDropouts(c, rng, rate, kind.dropTo);
            const std::vector<int> listed = Listed(Texts(c));
            const std::set<int> in(listed.begin(), listed.end());
            size_t hit = 0;
            for (int i : at) hit += in.count(i);
            const double share = 100.0 * static_cast<double>(hit) / static_cast<double>(std::max<size_t>(at.size(), 1));
            std::snprintf(buf, sizeof buf, "  1/%-4.0f %6.2f %%", 1 / rate, share);
            found += buf;
            // Only the rate of one per 1,000 decides; the share at one per 100 is shown for
            // information.
            if (rate <= 0.001) met = met && share >= 99;
            if (trimmable && rate <= 0.001) trimSame = Listed(Trimmed(c)) == listed;
        }
        found += std::string(38 - std::min<size_t>(38, found.size()), ' ');
    } else {
        for (double height : {10.0, 20.0}) {
            Channel c = base;
            const Planted p = PlantSpikes(c, rng, height, kRuns, kApart);
            const std::vector<int> listed = Listed(Texts(c));
            const Found f = Count(p, listed);
            std::snprintf(buf, sizeof buf, " %6.2f %6.2f %5.1f", f.single, f.runs, f.beside);
            found += buf;
            if (kind.gentle && kind.target != Target::None) {
                // The weaker of single spikes and runs decides: 97 % and 94 % at height 10 miss
                // the 95 % asked for. At height 20 all must be found.
                met = met && (height < 20 ? std::min(f.single, f.runs) >= 95 : std::min(f.single, f.runs) >= 100);
            }
            if (trimmable && height == 10) trimSame = Listed(Trimmed(c)) == listed;
        }
    }
    if (trimmable) {
        notes += trimSame ? " trim: same" : " trim: DIFFERENT";
        met = met && trimSame;
    }
    const char* target = kind.target == Target::HeavyTails ? "<=300" : kind.target == Target::None ? "  -  " : "<= 10";
    std::snprintf(buf, sizeof buf, "%-36s %-9s %s %9.1f %s%s%s", kind.name.c_str(), kind.format.Name().c_str(), found.c_str(),
                  falseRate, target, notes.c_str(), kind.target == Target::None || met ? "" : "   NOT MET");
    // The line is returned, not printed, because Judge runs on several threads at once. A kind
    // without a target cannot fail the run.
    return {buf, met || kind.target == Target::None};
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        // An option counts only when a value follows it, which the increment then skips. A bare
        // number is taken as the seed.
        if (!std::strcmp(argv[i], "--seed") && more) o.seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--samples") && more) o.samples = std::max(1000, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--threads") && more) o.threads = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--kind") && more) o.kind = argv[++i];
        else if (argv[i][0] != '-') o.seed = static_cast<unsigned>(std::atoi(argv[i]));
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = Parse(argc, argv);
    const double sensitivity = kSensitivityChoices[kDefaultSensitivityChoice];
    const int halfWidth = kHalfWidthChoices[kDefaultHalfWidthChoice];
    std::printf("defaults: sensitivity %.0f, half-width %d; %d samples per kind, %d runs planted per height, seed %u\n",
                sensitivity, halfWidth, o.samples, kRuns, o.seed);
    std::printf("%-36s %-9s %-20s %-20s %9s\n", "", "", "       10 sd", "       20 sd", "");
    std::printf("%-36s %-9s %s %s %9s %s\n", "kind", "texts", " single   runs beside", " single   runs beside",
                "false", "limit");
    std::vector<SignalKind> kinds = SignalKinds();
    // Keeps the indices of the full list, since Judge derives its seed from them.
    std::vector<size_t> chosen;
    for (size_t k = 0; k < kinds.size(); ++k)
        if (o.kind.empty() || kinds[k].name.find(o.kind) != std::string::npos) chosen.push_back(k);
    // Has its full size before the threads start, so each can write its own element without a
    // lock.
    std::vector<Result> results(chosen.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < o.threads; ++t)
        workers.emplace_back([&] {
            // The atomic counter gives each index to one thread only; a thread ends when it draws
            // a number past the last kind.
            for (size_t j; (j = next++) < chosen.size();) results[j] = Judge(kinds[chosen[j]], chosen[j], o);
        });
    for (std::thread& w : workers) w.join();
    bool met = true;
    // In the order of the list, whichever thread finished first.
    for (const Result& r : results) {
        std::printf("%s\n", r.line.c_str());
        met = met && r.met;
    }
    std::printf("(dropout kinds: the share of dropouts listed at one per 1,000 and one per 100 samples)\n");
    std::printf("quality targets %s\n", met ? "met" : "NOT met");

    // 10,000,000 samples of one channel, one core.
    Rng rng(o.seed);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<double> big(10000000);
    // Rounded to four decimals, in keeping with the quantum of 1e-4 handed to FindSpikesIn below.
    for (size_t i = 0; i < big.size(); ++i) big[i] = std::round((std::sin(static_cast<double>(i) / 700.0) + noise(rng)) * 1e4) / 1e4;
    for (int h : {halfWidth, kHalfWidthChoices[3]}) {
        size_t listed = 0;
        // Declared outside the pairs, so that after the first copy its storage is reused and later
        // ones measure the copying alone.
        std::vector<double> copy;
        const auto r = bench::Paired(
            5, [&] { listed = FindSpikesIn(big, sensitivity, h, 1e-4).entries.size(); },
            [&] { copy.assign(big.begin(), big.end()); });
        // The time is shown beside its target but does not enter the verdict printed above.
        std::printf("10,000,000 samples, half-width %d: %.3f s of processor time (median of 5 pairs), %.3f s elapsed%s; "
                    "%zu listed; a plain copy of them %.4f s, median ratio of the pairs %.0f\n",
                    h, r.a, r.aWall, h == halfWidth ? " (target < 1 s)" : "", listed, r.b, r.ratio);
    }
    return 0;
}
