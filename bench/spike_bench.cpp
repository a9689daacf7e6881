// The spike test's quality and speed on generated channels: for each kind
// of signal, 1,000,000 samples with spikes of 8 and of 10 noise standard
// deviations planted at random places (found / planted), and the same
// signal without them (false listings per 100,000); then 10,000,000 samples
// of one channel tested, against a plain copy of the values for scale.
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

struct Kind {
    const char* name;
    // The signal at sample i, with its noise standard deviation there.
    std::function<double(int i, std::mt19937& rng, double& sigma)> signal;
    double quantum;  // the texts' last-digit step
    double falseLimit;  // listed per 100,000 allowed without spikes
};

std::vector<Kind> Kinds()
{
    auto gauss = [](std::mt19937& rng) { return std::normal_distribution<double>(0, 1)(rng); };
    return {
        {"Gaussian noise", [=](int, std::mt19937& rng, double& s) { return (s = 0.1) * gauss(rng); }, 1e-4, 1},
        {"sine with noise",
         [=](int i, std::mt19937& rng, double& s) { return 5 * std::sin(i / 500.0) + (s = 0.05) * gauss(rng); }, 1e-4,
         1},
        {"slow drift", [=](int i, std::mt19937& rng, double& s) { return i * 2e-5 + (s = 0.1) * gauss(rng); }, 1e-4, 1},
        {"zero-point jumps",
         [=](int i, std::mt19937& rng, double& s) { return 3.0 * ((i / 25013) % 4) + (s = 0.1) * gauss(rng); }, 1e-4,
         1},
        {"integer-quantised",
         [=](int i, std::mt19937& rng, double& s) {
             s = 2;
             return std::round(100 + 20 * std::sin(i / 3000.0) + 2 * gauss(rng));
         },
         1, 1},
        {"runs of identical samples",
         [=](int i, std::mt19937& rng, double& s) {
             // A logger that holds its reading for runs of 1 to 30 samples.
             static double held = 0;
             static int left = 0;
             s = 0.1;
             if (i == 0) left = 0;
             if (left-- <= 0) {
                 held = std::round((2 * std::sin(i / 2000.0) + 0.1 * gauss(rng)) * 100) / 100;
                 left = 1 + static_cast<int>(rng() % 30);
             }
             return held;
         },
         0.01, 1},
        {"noise level x10 halfway",
         [=](int i, std::mt19937& rng, double& s) { return (s = i < kSamples / 2 ? 0.05 : 0.5) * gauss(rng); }, 1e-4,
         1},
        {"random walk",
         [=](int i, std::mt19937& rng, double& s) {
             static double walk = 0;
             if (i == 0) walk = 0;
             s = 0.1;
             return walk += 0.1 * gauss(rng);
         },
         1e-4, 25},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1;
    const double sensitivity = kSpikeSensitivities[kDefaultSensitivity];
    const int halfWidth = kSpikeHalfWidths[kDefaultHalfWidth];
    std::printf("defaults: sensitivity %.0f, half-width %d; %d samples per kind, %d spikes planted per size\n",
                sensitivity, halfWidth, kSamples, kPlanted);
    std::printf("%-28s %16s %16s %14s %8s\n", "kind", "8 sd found", "10 sd found", "false/100,000", "limit");
    bool met = true;
    for (const Kind& kind : Kinds()) {
        std::mt19937 rng(seed);
        std::vector<double> clean(kSamples), sigma(kSamples);
        for (int i = 0; i < kSamples; ++i) clean[static_cast<size_t>(i)] = kind.signal(i, rng, sigma[static_cast<size_t>(i)]);
        const size_t falses = FindSpikesIn(clean, sensitivity, halfWidth, kind.quantum).entries.size();
        int found[2] = {};
        for (int size = 0; size < 2; ++size) {
            const double sds = size == 0 ? 8 : 10;
            std::vector<double> v = clean;
            std::set<int> planted;
            // Apart from each other and from the ends; either sign.
            while (static_cast<int>(planted.size()) < kPlanted) {
                const int i = 100 + static_cast<int>(rng() % (kSamples - 200));
                if (planted.lower_bound(i - 20) != planted.lower_bound(i + 21)) continue;
                planted.insert(i);
            }
            for (int i : planted) v[static_cast<size_t>(i)] += (rng() % 2 ? 1 : -1) * sds * sigma[static_cast<size_t>(i)];
            for (const SpikeEntry& e : FindSpikesIn(v, sensitivity, halfWidth, kind.quantum).entries)
                found[size] += planted.count(e.data - 1) > 0;
        }
        const double falseRate = static_cast<double>(falses) * 100000.0 / kSamples;
        const bool ok = found[0] >= 0.99 * kPlanted && found[1] == kPlanted && falseRate <= kind.falseLimit;
        met = met && ok;
        std::printf("%-28s %9d / %4d %9d / %4d %14.1f %8.0f%s\n", kind.name, found[0], kPlanted, found[1], kPlanted,
                    falseRate, kind.falseLimit, ok ? "" : "  (not met)");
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
    std::printf("10,000,000 samples tested: %.3f s (target < 1 s; %zu listed); a plain copy of them %.4f s\n", r.aWall,
                listed, r.bWall);
    std::printf("quality targets %s\n", met ? "met" : "NOT met");
    return 0;
}
