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
    for (std::ptrdiff_t k = 0; k < last; ++k) {
        // The typical distance of the blocks about it, or of it and its
        // two neighbours where that is more: next to a louder stretch the
        // louder distances are not cut down to the quieter one's, and a
        // block that faults fill more than half is still cut.
        auto typicalOf = [&](std::ptrdiff_t reach) {
            const std::ptrdiff_t a = std::max<std::ptrdiff_t>(0, k - reach), e = std::min(last, k + reach + 1);
            std::array<double, 2 * kPilotReach + 1> around;
            std::copy(typical.begin() + a, typical.begin() + e, around.begin());
            return MedianOf(around.data(), static_cast<size_t>(e - a));
        };
        const double pilot = std::max({typicalOf(1), typicalOf(kPilotReach), quantum});
        const double clip = kClip * pilot;
        const size_t from = static_cast<size_t>(k) * kBlock, c = std::min(kBlock, d.size() - from);
        double sum = 0;
        unsigned zeros = 0;
        for (size_t j = from; j < from + c; ++j) sum += std::min(d[j], clip), zeros += d[j] == 0;
        sums_[static_cast<size_t>(k)] = sum;
        counts_[static_cast<size_t>(k)] = static_cast<unsigned>(c);
        zeros_[static_cast<size_t>(k)] = zeros;
    }
    centre_.resize(span);
    left_.resize(span);
    right_.resize(span);
    least_.resize(span);
    held_.resize(span);
    for (size_t k = 0; k < span; ++k) {
        const auto b = static_cast<std::ptrdiff_t>(block0_ + k);
        // The centred window kept whole at the ends, shifted inwards.
        const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(b - kCentre / 2, 0, std::max<std::ptrdiff_t>(0, blocks_ - kCentre));
        double mean = 0;
        Mean(from, from + kCentre, mean);
        centre_[k] = least_[k] = Sigma(mean);
        unsigned zeros = 0, all = 0;
        for (std::ptrdiff_t q = std::max(from, static_cast<std::ptrdiff_t>(block0_));
             q < std::min(from + kCentre, static_cast<std::ptrdiff_t>(block0_ + span)); ++q)
            zeros += zeros_[static_cast<size_t>(q) - block0_], all += counts_[static_cast<size_t>(q) - block0_];
        held_[k] = kHeldShare * zeros >= all;
        left_[k] = right_[k] = -1;
        if (b >= kSide && b + kSide < blocks_) {
            double l = 0, r = 0;
            Mean(b - kSide, b, l);
            Mean(b + 1, b + 1 + kSide, r);
            left_[k] = Sigma(l);
            right_[k] = Sigma(r);
            least_[k] = std::min({least_[k], left_[k], right_[k]});
        }
    }
}

bool NoiseScale::Mean(std::ptrdiff_t from, std::ptrdiff_t to, double& mean) const
{
    const auto b0 = static_cast<std::ptrdiff_t>(block0_);
    from = std::max(from, b0);
    to = std::min(to, b0 + static_cast<std::ptrdiff_t>(sums_.size()));
    double sum = 0;
    size_t count = 0;
    for (std::ptrdiff_t b = from; b < to; ++b) sum += sums_[static_cast<size_t>(b - b0)], count += counts_[static_cast<size_t>(b - b0)];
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
    return near_ && held_[i / kBlock - block0_] ? std::max(Level(i), Near(i)) : Level(i);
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

double NoiseScale::Level(size_t i) const
{
    const size_t k = i / kBlock - block0_;
    const double l = left_[k], r = right_[k];
    if (l < 0 || std::max(l, r) <= kAgree * std::min(l, r)) return centre_[k];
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
