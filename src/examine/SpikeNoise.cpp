#include "SpikeNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace trevalon::spikes {

namespace {

// A distance counts at most this many times the typical one about it, so
// that the faults to be found (a dropout every hundred values) barely move
// the scale, while the mean of what is left keeps the precision a median
// would lose, and the tails of heavy-tailed noise count.
constexpr double kClip = 7;
// The mean clipped distance reads this much above the mean absolute
// value of the noise (measured over 10^8 values of Gaussian noise).
constexpr double kMeanBias = 1.005;
// Blocks each side of a block whose typical distances decide where to clip.
constexpr std::ptrdiff_t kPilotReach = 3;
// The centred window (blocks), and each side's (blocks, all of them needed).
constexpr std::ptrdiff_t kCentre = 7;
constexpr std::ptrdiff_t kSide = 4;
// The two sides disagree past this ratio: the noise level changes nearby.
constexpr double kAgree = 2;
// Where the level changes, the distances this far either side of a value
// tell where the change lies.
constexpr std::ptrdiff_t kReach = 64;
// The quieter level must win by this many votes: a few distances of the
// louder noise small by chance do not make its first values quiet.
constexpr int kLoudMargin = 1;
// The distances on each side of a value that its noise is never taken
// below (its own not counted) where one in kHeldShare of the windows' are
// 0: where a noisy stretch is shorter than the windows (the flank of a sine
// cut at the rails), the windows are partly the flat beside it.
constexpr std::ptrdiff_t kNear = 16;
constexpr unsigned kHeldShare = 16;
// Their median, over so few, reads this much above the noise in one
// window in a hundred: the noise is not taken above the windows' by that.
constexpr double kNearMargin = 1.3;
// Distances of this many steps of the texts or less are rounding.
constexpr double kHeldSteps = 4;
// The distances 0 are values held, not noise under a step, where those
// not 0 are kRailSteps steps of the texts or more on average (m) and the
// 0s kHeldExcess times as many as rounding to the step q would make of
// such noise (one in kRoundZero × m / q; above a few steps).
constexpr double kRailSteps = 8;
constexpr double kRoundZero = 1 / 0.318;
constexpr double kHeldExcess = 4;
// A block tells the typical of its distances not 0 from this many.
constexpr size_t kLiveLeast = 4;
// The distances on each side of a value, its own left out, that tell
// whether it lies among noise (all but one not 0) or among held values.
constexpr std::ptrdiff_t kBeside = 8;
// The distances across the reference's reach count at least this share
// of their level.
constexpr double kFitShare = 0.7;
// The median and the mean absolute value of a standard Gaussian.
constexpr double kMedianAbs = 0.6745;
constexpr double kMeanAbs = 0.7979;

// A value's block takes the sums of the blocks of its windows (kSide
// either side, or the centred window's), each clipped by the blocks kPilotReach
// about it.
static_assert(NoiseScale::kMargin >= (std::max(kSide, kCentre / 2) + kPilotReach + 1) * kBlock &&
              NoiseScale::kMargin >= static_cast<size_t>(kReach + kNear + 1));

// √(a² + b²), a, b ≥ 0, without overflow.
double Hypot(double a, double b) { return a < 1e150 && b < 1e150 ? std::sqrt(a * a + b * b) : std::hypot(a, b); }

}  // namespace

NoiseScale::NoiseScale(const std::vector<double>& d, size_t first, size_t total, double spread, double quantum,
                       std::ptrdiff_t lag, bool near)
    : d_(d), first_(first), total_(total), block0_(first / kBlock),
      blocks_(static_cast<std::ptrdiff_t>((total + kBlock - 1) / kBlock)), spread_(spread), quantum_(quantum), lag_(lag),
      near_(near)
{
    const size_t span = (d.size() + kBlock - 1) / kBlock;
    std::vector<double> typical(span);
    BlockMedians(d.data(), d.size(), typical.data());
    sums_.resize(span);
    counts_.resize(span);
    zeros_.resize(span);
    const auto last = static_cast<std::ptrdiff_t>(span);
    // The typical distance of the blocks about block k, of those that tell
    // one (≥ 0); 0 for none.
    auto typicalOf = [&](const std::vector<double>& t, std::ptrdiff_t k, std::ptrdiff_t reach) {
        const std::ptrdiff_t a = std::max<std::ptrdiff_t>(0, k - reach), e = std::min(last, k + reach + 1);
        std::array<double, 2 * kPilotReach + 1> around;
        size_t c = 0;
        for (std::ptrdiff_t q = a; q < e; ++q)
            if (t[static_cast<size_t>(q)] >= 0) around[c++] = t[static_cast<size_t>(q)];
        return c > 0 ? MedianOf(around.data(), c) : 0.0;
    };
    auto sumOf = [&](std::ptrdiff_t k, double clip) {
        const size_t from = static_cast<size_t>(k) * kBlock, c = std::min(kBlock, d.size() - from);
        double sum = 0;
        for (size_t j = from; j < from + c; ++j) sum += std::min(d[j], clip);
        return sum;
    };
    bool anyZero = false;
    for (std::ptrdiff_t k = 0; k < last; ++k) {
        // The typical distance of the blocks about it, or of it and its
        // two neighbours where that is more: next to a louder stretch the
        // louder distances are not cut down to the quieter one's, and a
        // block that faults fill more than half is still cut.
        // (Every block tells one here: a plain copy, on every channel.)
        auto plainOf = [&](std::ptrdiff_t reach) {
            const std::ptrdiff_t a = std::max<std::ptrdiff_t>(0, k - reach), e = std::min(last, k + reach + 1);
            std::array<double, 2 * kPilotReach + 1> around;
            std::copy(typical.begin() + a, typical.begin() + e, around.begin());
            return MedianOf(around.data(), static_cast<size_t>(e - a));
        };
        const double pilot = std::max({plainOf(1), plainOf(kPilotReach), quantum});
        const double clip = kClip * pilot;
        const size_t from = static_cast<size_t>(k) * kBlock, c = std::min(kBlock, d.size() - from);
        double sum = 0;
        unsigned zeros = 0;
        for (size_t j = from; j < from + c; ++j) sum += std::min(d[j], clip), zeros += d[j] == 0;
        sums_[static_cast<size_t>(k)] = sum;
        counts_[static_cast<size_t>(k)] = static_cast<unsigned>(c);
        zeros_[static_cast<size_t>(k)] = zeros;
        anyZero = anyZero || zeros > 0;
    }
    // Beside held values the distances not 0 are cut by their own typical:
    // the blocks of a short flank between rails are mostly 0.
    liveSums_ = sums_;
    if (anyZero) {
        std::vector<double> live(typical);  // −1: too few not 0 to tell
        for (size_t k = 0; k < span; ++k) {
            if (zeros_[k] == 0) continue;
            std::array<double, kBlock> v;
            size_t m = 0;
            for (size_t j = k * kBlock; j < k * kBlock + counts_[k]; ++j)
                if (d[j] > 0) v[m++] = d[j];
            live[k] = m >= kLiveLeast ? MedianOf(v.data(), m) : -1;
        }
        // Only the blocks whose pilot reaches a block with a 0 change.
        std::ptrdiff_t done = 0;
        for (std::ptrdiff_t z = 0; z < last; ++z) {
            if (zeros_[static_cast<size_t>(z)] == 0) continue;
            for (std::ptrdiff_t k = std::max(done, z - kPilotReach); k < std::min(last, z + kPilotReach + 1); ++k)
                liveSums_[static_cast<size_t>(k)] =
                    sumOf(k, kClip * std::max({typicalOf(live, k, 1), typicalOf(live, k, kPilotReach), quantum}));
            done = std::max(done, std::min(last, z + kPilotReach + 1));
        }
    }
    for (Windows* w : {&all_, &live_}) w->centre.resize(span), w->left.resize(span), w->right.resize(span);
    least_.resize(span);
    held_.resize(span);
    railed_.assign(span, 0);
    for (size_t k = 0; k < span; ++k) {
        const auto b = static_cast<std::ptrdiff_t>(block0_ + k);
        // The centred window kept whole at the ends, shifted inwards.
        const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(b - kCentre / 2, 0, std::max<std::ptrdiff_t>(0, blocks_ - kCentre));
        unsigned zeros = 0, all = 0;
        for (std::ptrdiff_t q = std::max(from, static_cast<std::ptrdiff_t>(block0_));
             q < std::min(from + kCentre, static_cast<std::ptrdiff_t>(block0_ + span)); ++q)
            zeros += zeros_[static_cast<size_t>(q) - block0_], all += counts_[static_cast<size_t>(q) - block0_];
        held_[k] = kHeldShare * zeros >= all;
        for (const bool live : {false, true}) {
            // The windows of the distances not 0 are needed only beside
            // held values.
            if (live && !held_[k]) break;
            Windows& w = live ? live_ : all_;
            double mean = 0;
            const bool some = Mean(from, from + kCentre, live, mean);
            w.centre[k] = Sigma(mean);
            if (live) railed_[k] = held_[k] && some && mean > kRailSteps * quantum &&
                                    zeros * kRoundZero * mean > kHeldExcess * quantum * all;
            w.left[k] = w.right[k] = -1;
            if (b >= kSide && b + kSide < blocks_) {
                double l = 0, r = 0;
                Mean(b - kSide, b, live, l);
                Mean(b + 1, b + 1 + kSide, live, r);
                w.left[k] = Sigma(l);
                w.right[k] = Sigma(r);
            }
        }
        least_[k] = all_.left[k] < 0 ? all_.centre[k] : std::min({all_.centre[k], all_.left[k], all_.right[k]});
    }
}

bool NoiseScale::Mean(std::ptrdiff_t from, std::ptrdiff_t to, bool live, double& mean) const
{
    const auto b0 = static_cast<std::ptrdiff_t>(block0_);
    from = std::max(from, b0);
    to = std::min(to, b0 + static_cast<std::ptrdiff_t>(sums_.size()));
    double sum = 0;
    size_t count = 0;
    const auto a = static_cast<size_t>(from - b0), e = static_cast<size_t>(std::max(from, to) - b0);
    if (live) {
        for (size_t q = a; q < e; ++q) sum += liveSums_[q], count += counts_[q] - zeros_[q];
    } else {
        for (size_t q = a; q < e; ++q) sum += sums_[q], count += counts_[q];
    }
    if (count == 0) return false;
    mean = sum / static_cast<double>(count);
    return true;
}

double NoiseScale::Sigma(double mean) const
{
    // Rounding to the step adds noise spread evenly over one step.
    return Hypot(mean / (kMeanAbs * kMeanBias * spread_), quantum_ / std::sqrt(12.0));
}

double NoiseScale::At(size_t i) const
{
    const size_t k = i / kBlock - block0_;
    const double level = Level(i, all_);
    if (!near_ || !held_[k]) return level;
    const double s = std::max(level, Near(i));
    // A value among noise beside held values (the flank of a sine cut at
    // the rails) has the noise of the values that are not held.
    return railed_[k] && Lively(i) ? std::max(s, Level(i, live_)) : s;
}

bool NoiseScale::Lively(size_t i) const
{
    // On one side all but one are not 0: a run of spikes and a value a
    // step off beside it on a square wave is not noise.
    const auto n = static_cast<std::ptrdiff_t>(total_), at = static_cast<std::ptrdiff_t>(i);
    for (const std::ptrdiff_t way : {-1, 1}) {
        std::ptrdiff_t live = 0;
        for (std::ptrdiff_t o = lag_ + 1; o <= lag_ + kBeside; ++o)
            if (const std::ptrdiff_t j = at + way * o; j >= 0 && j < n) live += Distance(j) > 0;
        if (live >= kBeside - 1) return true;
    }
    return false;
}

double NoiseScale::Near(size_t i) const
{
    const auto n = static_cast<std::ptrdiff_t>(total_), at = static_cast<std::ptrdiff_t>(i);
    std::array<double, 2 * kNear + 1> v;
    size_t c = 0, zeros = 0;
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(at - kNear, 0); j <= std::min(at + kNear, n - 1); ++j) {
        if (j == at || j == at - lag_ || j == at + lag_) continue;
        if (const double d = Distance(j); d > 0) v[c++] = d;
        else ++zeros;
    }
    if (c == 0 || c < zeros) return 0;
    // Their median: the neighbours of a run of spikes are not raised by
    // it. Distances of exactly 0 are values held (a flat rail beside a
    // short noisy flank, which would lower the flank's) unless the others
    // are a few steps of the texts, as where the noise is under a step.
    double typical = MedianOf(v.data(), c);
    if (typical <= kHeldSteps * quantum_) {
        std::fill(v.begin() + static_cast<std::ptrdiff_t>(c), v.begin() + static_cast<std::ptrdiff_t>(c + zeros), 0.0);
        typical = MedianOf(v.data(), c + zeros);
    }
    return Hypot(typical / (kMedianAbs * spread_ * kNearMargin), quantum_ / std::sqrt(12.0));
}

double NoiseScale::Level(size_t i, const Windows& w) const
{
    const size_t k = i / kBlock - block0_;
    const double l = w.left[k], r = w.right[k];
    if (l < 0 || std::max(l, r) <= kAgree * std::min(l, r)) return w.centre[k];
    // The level changes nearby: find where. Each distance about the value
    // votes for the louder level or the quieter (by which side of their
    // typical distances it lies), and the change lies where the votes for
    // the louder level, counted from the louder side, are most. Votes, not
    // likelihoods: a spike on the quieter side is a vote or three, not the
    // weight of a hundred quiet distances, and moves the change by no more.
    const double lo = std::min(l, r), hi = std::max(l, r);
    const double cut = kMedianAbs * spread_ * std::sqrt(lo * hi);
    const auto at = static_cast<std::ptrdiff_t>(i);
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(at - kReach, 0);
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(at + kReach + 1, static_cast<std::ptrdiff_t>(total_));
    // The value's own distances do not vote: a spike would pull the
    // change to itself.
    auto vote = [&](std::ptrdiff_t j) { return j == at || j == at - lag_ || j == at + lag_ ? 0 : Distance(j) > cut ? 1 : -1; };
    // The most votes with the value on the louder side of the change, and
    // on the quieter side (no change within reach: 0).
    int sum = 0, loud = std::numeric_limits<int>::min(), quiet = 0;
    if (r > l) {
        for (std::ptrdiff_t j = to - 1; j >= from; --j) {
            sum += vote(j);  // the louder level from value j on
            int& best = j <= at ? loud : quiet;
            best = std::max(best, sum);
        }
    } else {
        for (std::ptrdiff_t j = from; j < to; ++j) {
            sum += vote(j);  // the louder level up to value j
            int& best = j >= at ? loud : quiet;
            best = std::max(best, sum);
        }
    }
    return loud + kLoudMargin >= quiet ? hi : lo;
}

double TestNoise::At(size_t i) const { return std::max(steps_.At(i), kFitShare * fit_.At(i)); }

double TestNoise::Least(size_t i) const { return std::max(steps_.Least(i), kFitShare * fit_.Least(i)); }

}  // namespace trevalon::spikes
