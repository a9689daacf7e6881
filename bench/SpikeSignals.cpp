/*
 * Makes artificial channels whose truth is known, to measure a spike test against. Each generator
 * fills the clean signal, the noise level and the recorded value; SignalKinds pairs the generators
 * with the formats they are written in. PlantSpikes or PutDropouts then overwrites recorded values
 * and returns the samples it touched, while the clean signal stays as it was. Texts has to come
 * after them, because it writes the values as they stand. All randomness comes from the engine
 * passed in, so the order of the calls decides the numbers.
 */
#include "SpikeSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace trevalon::bench {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The distribution is built anew for each call, so it keeps nothing between calls and the result
// depends on the state of rng alone.
double Gauss(Rng& rng) { return std::normal_distribution<double>(0, 1)(rng); }
double Uniform(Rng& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
// Both ends can come out, and a must not exceed b.
int Between(Rng& rng, int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

// Generators rely on these defaults: StudentT leaves clean at 0, and Bursts, Held and RandomWalk
// leave sigma at 1.
Channel Empty(int n, const Format& f)
{
    Channel c;
    c.clean.assign(static_cast<size_t>(n), 0);
    c.value.assign(static_cast<size_t>(n), 0);
    c.sigma.assign(static_cast<size_t>(n), 1);
    c.burst.assign(static_cast<size_t>(n), 0);
    c.format = f;
    return c;
}

// value = clean + sigma × Gaussian noise.
void AddNoise(Channel& c, Rng& rng)
{
    for (size_t i = 0; i < c.clean.size(); ++i) c.value[i] = c.clean[i] + c.sigma[i] * Gauss(rng);
}

template <typename F>
Channel Noisy(Rng& rng, int n, const Format& f, double sigma, F signal)
{
    // signal is evaluated for all samples before the first noise number is drawn. Generators with
    // a random signal draw it into a vector beforehand, so signal numbers come first and noise
    // numbers after them.
    Channel c = Empty(n, f);
    for (int i = 0; i < n; ++i) c.clean[static_cast<size_t>(i)] = signal(i), c.sigma[static_cast<size_t>(i)] = sigma;
    AddNoise(c, rng);
    return c;
}

Channel Noise(Rng& rng, int n, const Format& f) { return Noisy(rng, n, f, 1, [](int) { return 0.0; }); }
Channel NoiseAt100(Rng& rng, int n, const Format& f) { return Noisy(rng, n, f, 3, [](int) { return 100.0; }); }

Channel Drift(Rng& rng, int n, const Format& f)
{
    double level = 0;
    std::vector<double> walk(static_cast<size_t>(n));
    // A running sum: each step has an sd of 0.02, so after 10,000 samples the level has typically
    // moved by 0.02 × 100 = 2 noise sd.
    for (double& w : walk) w = level += 0.02 * Gauss(rng);
    return Noisy(rng, n, f, 1, [&](int i) { return walk[static_cast<size_t>(i)]; });
}

// The slope is a template argument so that each ramp is a plain function fitting the make pointer
// of SignalKind; it is given in tenths, so Ramp<15> climbs 1.5 per sample.
template <int Tenths>
Channel Ramp(Rng& rng, int n, const Format& f)
{
    return Noisy(rng, n, f, 1, [](int i) { return Tenths / 10.0 * i; });
}

// Legs up and down of random slopes between lo and hi sd per sample.
template <int Lo, int Hi>
Channel Triangles(Rng& rng, int n, const Format& f)
{
    std::vector<double> s(static_cast<size_t>(n));
    double level = 0, sign = 1;
    // The inner loop advances i, and its test against n cuts the last leg short. The level carries
    // over from leg to leg, so only the slope changes at a corner. Lo and Hi count halves:
    // Triangles<1, 4> has slopes of 0.5 to 2.
    for (int i = 0; i < n;) {
        const double slope = sign * Uniform(rng, Lo / 2.0, Hi / 2.0);
        for (int k = Between(rng, 50, 1000); k > 0 && i < n; --k) s[static_cast<size_t>(i++)] = level += slope;
        sign = -sign;
    }
    return Noisy(rng, n, f, 1, [&](int i) { return s[static_cast<size_t>(i)]; });
}

Channel Sawtooth(Rng& rng, int n, const Format& f)
{
    std::vector<double> s(static_cast<size_t>(n));
    for (int i = 0; i < n;) {
        const double slope = Uniform(rng, 0.5, 4);
        // Starting every tooth from 0 makes the sudden fall: a slope of 2 over 500 samples reaches
        // 1000, and the next sample is back at about one slope's height. These edges are why the
        // kind is not marked gentle.
        double level = 0;
        for (int k = Between(rng, 100, 1000); k > 0 && i < n; --k) s[static_cast<size_t>(i++)] = level += slope;
    }
    return Noisy(rng, n, f, 1, [&](int i) { return s[static_cast<size_t>(i)]; });
}

// Mains hum of amplitude A (noise sd) and period P (samples) on a slow
// thermocouple reading.
template <int A, int P>
Channel Hum(Rng& rng, int n, const Format& f)
{
    const double phase = Uniform(rng, 0, 2 * kPi);
    // The steepest change per sample is about 2π × A / P: 0.94 for <3, 20>, 1.26 for <10, 50> and
    // 3.14 for <10, 20>. Only the last exceeds 2 noise sd, hence its gentle flag is false.
    return Noisy(rng, n, f, 1, [=](int i) { return 20 + 5 * std::sin(i / 40000.0) + A * std::sin(2 * kPi * i / P + phase); });
}

// Sweeps of amplitude 10 from a period of 5,000 samples down to 40, each
// over 100,000 samples.
Channel Chirp(Rng& rng, int n, const Format& f)
{
    std::vector<double> s(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = (i % 100000) / 100000.0, period = 5000 * std::pow(40.0 / 5000, t);
        // The phase is summed step by step, so the wave stays continuous while the period changes,
        // even where a sweep starts again. Halfway through a sweep the period is 5000 × √0.008,
        // about 447 samples; at its end the slope is about 2π × 10 / 40 = 1.57 per sample, still
        // gentle.
        phase += 2 * kPi / period;
        s[static_cast<size_t>(i)] = 10 * std::sin(phase);
    }
    return Noisy(rng, n, f, 1, [&](int i) { return s[static_cast<size_t>(i)]; });
}

// A sine of Tenths / 10 times the rails, read exactly as the rail where it
// is cut.
template <int Period, int Tenths = 15>
Channel Clipped(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    const double rail = 100;
    for (size_t i = 0; i < c.clean.size(); ++i) {
        const double s = Tenths / 10.0 * rail * std::sin(2 * kPi * static_cast<double>(i) / Period);
        c.clean[i] = std::clamp(s, -rail, rail);
        // The unclipped s decides, and the next line reads this sigma, so the order matters. With
        // Tenths = 15 the sine is cut where |sin| ≥ 2/3, a little over half of the samples.
        // Elsewhere the noisy value is clamped too, so no reading passes a rail.
        c.sigma[i] = std::fabs(s) >= rail ? 0 : 1;
        c.value[i] = c.sigma[i] == 0 ? c.clean[i] : std::clamp(s + Gauss(rng), -rail, rail);
    }
    return c;
}

// 0 / 5 V, 100 samples each, noise a fifth of the last digit's step.
Channel Square(Rng& rng, int n, const Format& f)
{
    return Noisy(rng, n, f, 0.02, [](int i) { return (i / 100) % 2 ? 5.0 : 0.0; });
}

Channel Pulses(Rng& rng, int n, const Format& f)
{
    std::vector<double> s(static_cast<size_t>(n), 0);
    // A pulse lasts at most 50 samples and the next starts at least 300 later, so pulses never
    // overlap. The width is drawn once, as the inner loop starts.
    for (int i = Between(rng, 100, 500); i < n; i += Between(rng, 300, 1000))
        for (int k = i, w = Between(rng, 20, 50); k < std::min(n, i + w); ++k) s[static_cast<size_t>(k)] = 3;
    return Noisy(rng, n, f, 0.05, [&](int i) { return s[static_cast<size_t>(i)]; });
}

// Noise of 1 / Ratio and of 1 by turns, each for Lo to Hi samples.
template <int Lo, int Hi, int Ratio = 10>
Channel Switching(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    const double quiet = 1.0 / Ratio;
    double sigma = quiet;
    for (int i = 0; i < n;) {
        for (int k = Between(rng, Lo, Hi); k > 0 && i < n; --k) c.sigma[static_cast<size_t>(i++)] = sigma;
        // The exact comparison works because sigma is only ever a copy of quiet or 1. A Ratio of
        // 10 switches between 0.1 and 1, starting with the quiet stretch.
        sigma = sigma == quiet ? 1 : quiet;
    }
    AddNoise(c, rng);
    return c;
}

// Noise of a fraction of the last digit's step (0.1): about a whole 5.0,
// or about a level that wanders over several steps.
template <int Hundredths>
Channel QuantisedAtFive(Rng& rng, int n, const Format& f)
{
    // Hundredths of a step of 0.1, hence the division by 1000: 30 gives an sd of 0.03, which is
    // 0.3 of a step. The figure holds only for a format with one decimal.
    return Noisy(rng, n, f, Hundredths / 1000.0, [](int) { return 5.0; });
}

Channel QuantisedWandering(Rng& rng, int n, const Format& f)
{
    return Noisy(rng, n, f, 0.03, [](int i) { return 2.3 + 0.5 * std::sin(i / 30000.0); });
}

Channel Counts(Rng& rng, int n, const Format& f)
{
    return Noisy(rng, n, f, 2, [](int i) { return 100 + 20 * std::sin(i / 3000.0); });
}

Channel Poisson(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    std::poisson_distribution<int> p(20);
    // The variance of a Poisson distribution equals its mean, so the sd is √20, about 4.47. The
    // counts are drawn directly, without AddNoise.
    for (size_t i = 0; i < c.clean.size(); ++i) c.clean[i] = 20, c.sigma[i] = std::sqrt(20.0), c.value[i] = p(rng);
    return c;
}

Channel StudentT(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    std::student_t_distribution<double> t(3);
    // With 3 degrees of freedom the variance is 3 / (3 - 2) = 3, which gives the sd of √3.
    for (size_t i = 0; i < c.clean.size(); ++i) c.sigma[i] = std::sqrt(3.0), c.value[i] = t(rng);
    return c;
}

// Impacts: damped oscillations of 20 to 50 noise sd, periods of 8 to 40
// samples dying away over 2 to 5 periods, every 3,000 to 8,000 samples.
Channel Bursts(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    for (int i = Between(rng, 1000, 3000); i < n; i += Between(rng, 3000, 8000)) {
        const double a = Uniform(rng, 20, 50), p = Uniform(rng, 8, 40), tau = p * Uniform(rng, 2, 5);
        // A burst ends once its envelope has fallen to 1 noise sd: a = 30 and tau = 60 last about
        // 60 × ln 30 = 204 samples. The longest possible is about 200 × ln 50 = 782, well under
        // the smallest distance of 3,000, so bursts do not run into each other.
        for (int t = 0; i + t < n && a * std::exp(-t / tau) > 1; ++t) {
            c.clean[static_cast<size_t>(i + t)] = a * std::exp(-t / tau) * std::sin(2 * kPi * t / p);
            c.burst[static_cast<size_t>(i + t)] = 1;
        }
    }
    AddNoise(c, rng);
    return c;
}

// A level, flat or noisy, whose dropouts the kind puts in itself.
Channel FlatThree(Rng&, int n, const Format& f)
{
    // Only the level is made here and rng is not used; PutDropouts overwrites samples afterwards.
    // With sigma 0 the level has no noise at all.
    Channel c = Empty(n, f);
    for (size_t i = 0; i < c.clean.size(); ++i) c.clean[i] = c.value[i] = 3, c.sigma[i] = 0;
    return c;
}

Channel NoisyFive(Rng& rng, int n, const Format& f) { return Noisy(rng, n, f, 0.05, [](int) { return 5.0; }); }
Channel NoisyCounts(Rng& rng, int n, const Format& f) { return Noisy(rng, n, f, 3, [](int) { return 1000.0; }); }

// A value in one row of ten, regularly or at random.
Channel SparseRegular(Rng& rng, int n, const Format& f)
{
    // Only the value is emptied, at all rows but 3, 13, 23 and so on; clean and sigma stay filled
    // in.
    Channel c = Noise(rng, n, f);
    for (size_t i = 0; i < c.value.size(); ++i)
        if (i % 10 != 3) c.value[i] = kNaN;
    return c;
}

Channel SparseRandom(Rng& rng, int n, const Format& f)
{
    Channel c = Drift(rng, n, f);
    for (double& v : c.value)
        if (rng() % 10 != 0) v = kNaN;
    return c;
}

// A logger holding each noisy reading for 1 to 30 samples.
Channel Held(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    for (int i = 0; i < n;) {
        // The noise of a reading belongs to clean here, since the whole hold repeats it. The sine
        // is taken at the first sample of the hold and sigma keeps the default of 1.
        const double s = 2 * std::sin(i / 2000.0), v = s + Gauss(rng);
        for (int k = Between(rng, 1, 30); k > 0 && i < n; --k, ++i) c.clean[static_cast<size_t>(i)] = v, c.value[static_cast<size_t>(i)] = v;
    }
    return c;
}

Channel RandomWalk(Rng& rng, int n, const Format& f)
{
    Channel c = Empty(n, f);
    double w = 0;
    // Each step has an sd of 1, and clean equals value, so the walk itself counts as signal.
    for (size_t i = 0; i < c.clean.size(); ++i) c.clean[i] = c.value[i] = w += Gauss(rng);
    return c;
}

Format Fixed(int digits, bool trim = false) { return {Format::Kind::Fixed, digits, trim}; }
Format Integer() { return {Format::Kind::Integer, 0, false}; }
Format Exponent(int digits, bool trim = false) { return {Format::Kind::Exponent, digits, trim}; }

}  // namespace

std::string Format::Name() const
{
    char buf[32];
    // The doubled percent signs leave a printf pattern as the name: Fixed(1, true) becomes "%.1f
    // trim". Integer ignores digits.
    std::snprintf(buf, sizeof buf, kind == Kind::Integer ? "%%d" : kind == Kind::Fixed ? "%%.%df" : "%%.%de", digits);
    return std::string(buf) + (trim ? " trim" : "");
}

// NaN, the mark of an empty cell, gives an empty text. The rounding is printf's, so a small
// negative keeps its sign: -0.01 with one decimal is written -0.0.
std::string Format::Text(double v) const
{
    if (std::isnan(v)) return {};
    char buf[400];
    if (kind == Kind::Integer) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    std::snprintf(buf, sizeof buf, kind == Kind::Fixed ? "%.*f" : "%.*e", digits, v);
    std::string t = buf;
    if (trim) {
        const size_t e = t.find('e'), point = t.find('.');
        const size_t end = e == std::string::npos ? t.size() : e;
        // Zeros are cut from the end of the fraction, before any exponent, and the point goes too
        // when nothing is left behind it: 5.0 becomes 5, and 2.5000e-01 becomes 2.5e-01. The cut
        // is measured from the point, so trim needs at least one digit.
        size_t cut = end;
        while (cut > point + 1 && t[cut - 1] == '0') --cut;
        if (cut == point + 1) --cut;
        t.erase(cut, end - cut);
    }
    return t;
}

double Format::Step(double v) const
{
    if (kind == Kind::Integer) return 1;
    if (kind == Kind::Fixed) return std::pow(10.0, -digits);
    char buf[64];
    // The exponent is read from the formatted text so that rounding up to the next power of ten
    // counts: with 4 digits 123.4 gives 10^(2-4) = 0.01, while 9.99999 is written 1.0000e+01 and
    // gives 0.001. v has to be finite.
    std::snprintf(buf, sizeof buf, "%.*e", digits, v);
    const char* e = std::strchr(buf, 'e');
    return std::pow(10.0, std::atoi(e + 1) - digits);
}

std::vector<SignalKind> SignalKinds()
{
    using T = Target;
    // Names repeat where one signal is written in several formats, as noise is, so a kind is told
    // apart by its name together with Format::Name.
    return {
        {"noise", T::Stationary, true, Fixed(4), 0, Noise},
        {"noise", T::Stationary, true, Fixed(1), 0, Noise},
        {"noise", T::Stationary, true, Integer(), 0, NoiseAt100},
        {"noise", T::Stationary, true, Exponent(4), 0, Noise},
        {"noise", T::Stationary, true, Exponent(4, true), 0, Noise},
        {"drift", T::Stationary, true, Fixed(4), 0, Drift},
        {"ramp 0.5 sd/sample", T::Stationary, true, Fixed(4), 0, Ramp<5>},
        {"ramp 1.5 sd/sample", T::Stationary, true, Fixed(4), 0, Ramp<15>},
        {"ramp 4 sd/sample", T::Stationary, false, Fixed(4), 0, Ramp<40>},
        {"triangles 0.5-2 sd/sample", T::Stationary, true, Fixed(4), 0, Triangles<1, 4>},
        {"triangles 2-4 sd/sample", T::Stationary, false, Fixed(4), 0, Triangles<4, 8>},
        {"sawtooth 0.5-4 sd/sample", T::Stationary, false, Fixed(4), 0, Sawtooth},
        {"hum 3x noise, period 20", T::Stationary, true, Fixed(4), 0, Hum<3, 20>},
        {"hum 10x noise, period 50", T::Stationary, true, Fixed(4), 0, Hum<10, 50>},
        {"hum 10x noise, period 20", T::Stationary, false, Fixed(4), 0, Hum<10, 20>},
        {"chirp 10x noise, period 5000-40", T::Stationary, true, Fixed(4), 0, Chirp},
        // The rails have no noise: entering them the signal changes by
        // more than 2 sd of theirs per sample, as at the edges of squares
        // and pulses, and a spike of 20 "sd" of a rail is a few steps of
        // the last digit there.
        {"sine clipped at rails, period 1000", T::Stationary, false, Fixed(4), 0, Clipped<1000>},
        {"sine clipped at rails, period 200", T::Stationary, false, Fixed(4), 0, Clipped<200>},
        {"square 5 V, noise 0.2 step", T::Stationary, false, Fixed(1), 0, Square},
        {"pulses", T::Stationary, false, Fixed(4), 0, Pulses},
        {"noise x10 by turns, 100-500", T::Stationary, true, Fixed(4), 0, Switching<100, 500>},
        {"noise x10 by turns, 1000-10000", T::Stationary, true, Fixed(4), 0, Switching<1000, 10000>},
        {"noise 0.3 step about 5.0", T::Stationary, true, Fixed(1), 0, QuantisedAtFive<30>},
        {"noise 0.3 step about 5.0", T::Stationary, true, Fixed(1, true), 0, QuantisedAtFive<30>},
        {"noise 0.1 step about 5.0", T::Stationary, true, Fixed(1), 0, QuantisedAtFive<10>},
        {"noise 0.3 step, wandering", T::Stationary, true, Fixed(1), 0, QuantisedWandering},
        {"integer counts, noise 2", T::Stationary, true, Integer(), 0, Counts},
        {"Poisson counts, mean 20", T::Stationary, true, Integer(), 0, Poisson},
        {"Student t, 3 degrees", T::HeavyTails, true, Fixed(4), 0, StudentT},
        {"impact bursts", T::Bursts, false, Fixed(4), 0, Bursts},
        {"one row in ten", T::Stationary, true, Fixed(4), 0, SparseRegular},
        {"one row in ten at random, drift", T::Stationary, true, Fixed(4), 0, SparseRandom},
        {"flat 3.0, dropouts to 0", T::Dropouts, true, Fixed(1), 0, FlatThree},
        {"flat 3.0, dropouts to 0", T::Dropouts, true, Fixed(1, true), 0, FlatThree},
        {"flat 3, dropouts to 0", T::Dropouts, true, Integer(), 0, FlatThree},
        {"noisy 5, dropouts to 0", T::Dropouts, true, Fixed(4), 0, NoisyFive},
        {"noisy 5, dropouts to rail 10", T::Dropouts, true, Fixed(4), 10, NoisyFive},
        {"noisy counts, dropouts to 0", T::Dropouts, true, Integer(), 0, NoisyCounts},
        {"noisy counts, dropouts to rail 4095", T::Dropouts, true, Integer(), 4095, NoisyCounts},
        {"held readings 1-30 samples", T::None, true, Fixed(2), 0, Held},
        {"random walk", T::None, true, Fixed(4), 0, RandomWalk},
        // Further clippings and switchings (after the others, so that each
        // kind above keeps its numbers for a seed).
        {"sine 1.2x clipped at rails, period 200", T::Stationary, false, Fixed(4), 0, Clipped<200, 12>},
        {"sine 3x clipped at rails, period 200", T::Stationary, false, Fixed(4), 0, Clipped<200, 30>},
        {"sine 1.5x clipped at rails, period 100", T::Stationary, false, Fixed(4), 0, Clipped<100>},
        {"sine 1.5x clipped at rails, period 500", T::Stationary, false, Fixed(4), 0, Clipped<500>},
        {"sine 3x clipped at rails, period 1000", T::Stationary, false, Fixed(4), 0, Clipped<1000, 30>},
        {"sine 1.5x clipped, period 200", T::Stationary, false, Fixed(1), 0, Clipped<200>},
        {"noise x3 by turns, 100-500", T::Stationary, true, Fixed(4), 0, Switching<100, 500, 3>},
        {"noise x10 by turns, 200-1000", T::Stationary, true, Fixed(4), 0, Switching<200, 1000>},
        {"noise x10 by turns, 500-2000", T::Stationary, true, Fixed(4), 0, Switching<500, 2000>},
        {"noise x10 by turns, 100-500", T::Stationary, true, Fixed(2), 0, Switching<100, 500>},
        {"noise x30 by turns, 1000-10000", T::None, true, Fixed(4), 0, Switching<1000, 10000, 30>},
    };
}

std::vector<std::string> Texts(const Channel& c)
{
    std::vector<std::string> t(c.value.size());
    for (size_t i = 0; i < t.size(); ++i) t[i] = c.format.Text(c.value[i]);
    return t;
}

// Works on the samples that have values, so in a sparse channel a run covers neighbouring
// readings, such as samples 13, 23 and 33, rather than neighbouring rows. Fewer runs than asked
// can come back, because the search stops after 100 tries per run.
Planted PlantSpikes(Channel& c, Rng& rng, double height, int runs, int apart)
{
    std::vector<int> rows;  // the samples that have values
    for (size_t i = 0; i < c.value.size(); ++i)
        if (!std::isnan(c.value[i])) rows.push_back(static_cast<int>(i));
    Planted p;
    std::set<int> taken;  // indices into rows
    const int m = static_cast<int>(rows.size());
    for (int tries = 0; static_cast<int>(p.runs.size()) < runs && tries < 100 * runs; ++tries) {
        // The upper limit leaves room for a run of 3 and the distance to the end. The range is
        // valid only with at least 2 × apart + 4 samples that have values.
        const int at = Between(rng, apart, m - apart - 4);
        // The two bounds differ when an earlier start lies between at - apart and at + apart + 2.
        // With apart = 50 and a run at 1000, starts from 948 to 1050 are refused; the extra 2
        // allows for a new run of 3 in front of an old one.
        if (taken.lower_bound(at - apart) != taken.lower_bound(at + apart + 3)) continue;
        // The length follows the number of runs accepted, so refused tries do not disturb the
        // cycle 1, 2, 3, 1.
        const int length = 1 + static_cast<int>(p.runs.size() % 3);
        const double sign = rng() % 2 ? 1 : -1;
        std::vector<int> run;
        for (int k = 0; k < length; ++k) {
            const auto i = static_cast<size_t>(rows[static_cast<size_t>(at + k)]);
            const double step = c.format.Step(c.clean[i]);
            // The spike is set from clean, so the sample's own noise is dropped. The rounding term
            // keeps it visible where sigma is 0: a step of 0.1 gives 0.1 / √12 = 0.029, and a
            // height of 20 moves the value by 0.58.
            c.value[i] = c.clean[i] + sign * height * std::sqrt(c.sigma[i] * c.sigma[i] + step * step / 12);
            run.push_back(static_cast<int>(i));
        }
        taken.insert(at);
        p.runs.push_back(std::move(run));
    }
    return p;
}

std::vector<int> PutDropouts(Channel& c, Rng& rng, double rate, double to)
{
    std::vector<int> at;
    std::bernoulli_distribution drop(rate);
    // The first and last samples are never dropped, so a dropout has a sample on either side.
    // Writing i + 1 < size also keeps an empty channel from wrapping below zero. Neighbouring
    // samples can both drop, and the list is in ascending order.
    for (size_t i = 1; i + 1 < c.value.size(); ++i)
        if (drop(rng)) c.value[i] = to, at.push_back(static_cast<int>(i));
    return at;
}

}  // namespace trevalon::bench
