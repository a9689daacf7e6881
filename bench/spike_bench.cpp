// The spike test's quality and speed on generated channels: for each kind
// of signal, 1,000,000 samples with spikes of 8 and of 10 noise standard
// deviations planted at random places (found / planted), and the same
// signal without them (false listings per 100,000); then 10,000,000 samples
// of one channel tested, against a plain copy of the values for scale.
//
// A spike is a glitch: a sample whose value is replaced by a wrong one, its
// height measured from the signal under the sample's own noise (signal
// ± 8 sd in place of the sample). Added on top of that noise instead, 2.3 %
// of the 8 sd spikes would lie nearer than 6 sd to the signal by the noise
// alone, and no test at sensitivity 6 could be sure of 99 %; that figure is
// shown too, for comparison, and is no target. Where a logger holds its
// readings, a reading's noise is not one sample's but the whole run's, and
// what the glitch replaces is the held reading: measured from the signal
// under the reading instead, the reading's noise would take as many below
// 6 sd from the run about them, for the same reason.
// spike_bench [SEED]
#include "Paired.h"

#include "examine/Spikes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace trevalon;

namespace {

constexpr int kSamples = 1000000;
constexpr int kPlanted = 1000;

struct Sample {
    double value;  // as recorded
    double clean;  // the signal under the sample's own noise
    double sigma;  // the noise standard deviation there
};

using Signal = std::function<Sample(int i, std::mt19937& rng)>;

struct Kind {
    const char* name;
    std::function<Signal()> make;  // a fresh generator, its state at the start
    double quantum;                // the texts' last-digit step
    double falseLimit;             // listed per 100,000 allowed without spikes
};

double Gauss(std::mt19937& rng) { return std::normal_distribution<double>(0, 1)(rng); }

// A signal plus Gaussian noise of sigma.
Signal Noisy(std::function<double(int)> clean, std::function<double(int)> sigma)
{
    return [=](int i, std::mt19937& rng) {
        const double c = clean(i), s = sigma(i);
        return Sample{c + s * Gauss(rng), c, s};
    };
}

std::vector<Kind> Kinds()
{
    return {
        {"Gaussian noise", [] { return Noisy([](int) { return 0.0; }, [](int) { return 0.1; }); }, 1e-4, 1},
        {"sine with noise",
         [] { return Noisy([](int i) { return 5 * std::sin(i / 500.0); }, [](int) { return 0.05; }); }, 1e-4, 1},
        {"slow drift", [] { return Noisy([](int i) { return i * 2e-5; }, [](int) { return 0.1; }); }, 1e-4, 1},
        {"zero-point jumps",
         [] { return Noisy([](int i) { return 3.0 * ((i / 25013) % 4); }, [](int) { return 0.1; }); }, 1e-4, 1},
        {"integer-quantised",
         [] {
             // Counts of a converter: noise of two steps, written as integers.
             return [](int i, std::mt19937& rng) {
                 const double c = 100 + 20 * std::sin(i / 3000.0);
                 return Sample{std::round(c + 2 * Gauss(rng)), c, 2};
             };
         },
         1, 1},
        {"runs of identical samples",
         [] {
             // A logger that holds each noisy reading for 1 to 30 samples.
             return [held = 0.0, left = 0](int i, std::mt19937& rng) mutable {
                 const double c = 2 * std::sin(i / 2000.0);
                 if (left-- <= 0) {
                     held = std::round((c + 0.1 * Gauss(rng)) * 100) / 100;
                     left = static_cast<int>(rng() % 30);
                 }
                 return Sample{held, held, 0.1};
             };
         },
         0.01, 1},
        {"noise level x10 halfway",
         [] { return Noisy([](int) { return 0.0; }, [](int i) { return i < kSamples / 2 ? 0.05 : 0.5; }); }, 1e-4,
         1},
        {"random walk",
         [] {
             // All signal, no noise beside it: a spike replaces the walk's
             // value, its height counted in steps.
             return [walk = 0.0](int, std::mt19937& rng) mutable {
                 walk += 0.1 * Gauss(rng);
                 return Sample{walk, walk, 0.1};
             };
         },
         1e-4, 25},
    };
}

// Places apart from each other and from the ends.
std::set<int> Places(std::mt19937& rng)
{
    std::set<int> planted;
    while (static_cast<int>(planted.size()) < kPlanted) {
        const int i = 100 + static_cast<int>(rng() % (kSamples - 200));
        if (planted.lower_bound(i - 20) != planted.lower_bound(i + 21)) continue;
        planted.insert(i);
    }
    return planted;
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
    const double sensitivity = kSpikeSensitivities[kDefaultSensitivity];
    const int halfWidth = kSpikeHalfWidths[kDefaultHalfWidth];
    std::printf("defaults: sensitivity %.0f, half-width %d; %d samples per kind, %d spikes planted per size, seed %u\n",
                sensitivity, halfWidth, kSamples, kPlanted, seed);
    std::printf("%-26s %13s %13s %14s %6s   %s\n", "kind", "8 sd found", "10 sd found", "false/100,000", "limit",
                "(8 sd added to the noise)");
    bool met = true;
    for (const Kind& kind : Kinds()) {
        std::mt19937 rng(seed);
        const Signal signal = kind.make();
        std::vector<Sample> samples(kSamples);
        std::vector<double> recorded(kSamples);
        for (int i = 0; i < kSamples; ++i) {
            samples[static_cast<size_t>(i)] = signal(i, rng);
            recorded[static_cast<size_t>(i)] = samples[static_cast<size_t>(i)].value;
        }
        const size_t falses = FindSpikesIn(recorded, sensitivity, halfWidth, kind.quantum).entries.size();
        // 8 and 10 sd in place of the sample, then 8 sd on top of it.
        int found[3] = {};
        for (int size = 0; size < 3; ++size) {
            const double sds = size == 1 ? 10 : 8;
            std::vector<double> v = recorded;
            const std::set<int> planted = Places(rng);
            for (int i : planted) {
                const Sample& s = samples[static_cast<size_t>(i)];
                const double height = (rng() % 2 ? 1 : -1) * sds * s.sigma;
                const double wrong = (size == 2 ? s.value : s.clean) + height;
                v[static_cast<size_t>(i)] = std::round(wrong / kind.quantum) * kind.quantum;
            }
            for (const SpikeEntry& e : FindSpikesIn(v, sensitivity, halfWidth, kind.quantum).entries)
                found[size] += planted.count(e.data - 1) > 0;
        }
        const double falseRate = static_cast<double>(falses) * 100000.0 / kSamples;
        const bool ok = found[0] >= 0.99 * kPlanted && found[1] == kPlanted && falseRate <= kind.falseLimit;
        met = met && ok;
        std::printf("%-26s %6d / %4d %6d / %4d %14.1f %6.0f   (%4d / %4d)%s\n", kind.name, found[0], kPlanted,
                    found[1], kPlanted, falseRate, kind.falseLimit, found[2], kPlanted, ok ? "" : "  not met");
    }

    // 10,000,000 samples of one channel.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<double> big(10000000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = std::sin(static_cast<double>(i) / 700.0) + noise(rng);
    size_t listed = 0;
    std::vector<double> copy;
    const auto r = bench::Paired(
        5, [&] { listed = FindSpikesIn(big, sensitivity, halfWidth, 1e-4).entries.size(); },
        [&] { copy.assign(big.begin(), big.end()); });
    std::printf("10,000,000 samples tested: %.3f s of processor time, %.3f s elapsed (target < 1 s; %zu listed); "
                "a plain copy of them %.4f s\n",
                r.a, r.aWall, listed, r.b);
    std::printf("quality targets %s\n", met ? "met" : "NOT met");
    return 0;
}
