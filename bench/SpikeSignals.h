#pragma once
// Channels of the kinds loggers write, for judging the spike test: the
// signal under the noise, the noise's standard deviation at each sample,
// the values as recorded and the texts they are written as. Spikes are
// planted on top separately (SpikePlant), so that every kind is also
// judged without any.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace trevalon::bench {

using Rng = std::mt19937_64;

// How a value is written.
struct Format {
    enum class Kind { Fixed, Integer, Exponent } kind = Kind::Fixed;
    int digits = 4;     // after the point ("%.4f", "%.4e")
    bool trim = false;  // trailing zeros of the fraction dropped
    std::string Name() const;
    // The text of v; the step of its last digit.
    std::string Text(double v) const;
    double Step(double v) const;
};

// What a kind is held to.
enum class Target {
    Stationary,   // false listings ≤ 10 per 100,000
    HeavyTails,   // ≤ 300
    Bursts,       // ≤ 1 % of the bursts' samples
    Dropouts,     // the planted faults are the kind's own dropouts: found ≥ 99 %
    None,         // shown, held to nothing
};

struct Channel {
    std::vector<double> clean;   // the signal under the noise
    std::vector<double> value;   // as recorded, before writing; NaN: an empty cell
    std::vector<double> sigma;   // the noise's standard deviation (0 on a rail)
    std::vector<uint8_t> burst;  // 1 where a burst is under way (kind Bursts)
    Format format;
};

struct SignalKind {
    std::string name;
    Target target = Target::Stationary;
    // Signal changing by less than 2 noise sd per sample (but for rare
    // edges): spikes of 10 sd must be found ≥ 95 %, of 20 sd all.
    bool gentle = true;
    Format format;
    double dropTo = 0;  // kind Dropouts: the value a dropout reads
    // Makes n samples.
    Channel (*make)(Rng& rng, int n, const Format& format) = nullptr;
};

std::vector<SignalKind> SignalKinds();

// The texts of a channel (empty for an empty cell).
std::vector<std::string> Texts(const Channel& c);

// Planted spikes: runs of 1, 2 or 3 samples replaced by the signal ± height
// times the local noise with the rounding (sqrt(sd² + step² / 12)), the
// same sign within a run, runs apart from each other and from the ends.
struct Planted {
    std::vector<std::vector<int>> runs;  // the samples (0-based) of each
};
Planted PlantSpikes(Channel& c, Rng& rng, double height, int runs, int apart);

// Dropouts to a value at each sample with probability rate; their samples.
std::vector<int> PutDropouts(Channel& c, Rng& rng, double rate, double to);

}  // namespace trevalon::bench
