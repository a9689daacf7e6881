#include "SpikeNoise.h"

#include "SpikeBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace trevalon::spikes {

namespace {

// A distance counts at most this many times the typical one about it, so
// that the faults to be found (a dropout every hundred values) barely move
// the scale, while the mean of what is left keeps most of the precision a
// median would lose.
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
// The distances on each side of a value that its noise is never taken
// below, its own not counted: where a noisy
// stretch is shorter than the windows (the flank of a sine cut at the
// rails), the windows are partly the flat beside it.
constexpr std::ptrdiff_t kNear = 16;
// Their median, over so few, reads this much above the noise in one
// window in a hundred: the noise is not taken above the windows' by that.
constexpr double kNearMargin = 1.3;
// The median and the mean absolute value of a standard Gaussian.
constexpr double kMedianAbs = 0.6745;
constexpr double kMeanAbs = 0.7979;
// The quieter level must win by this many votes: a few distances of the
// louder noise small by chance do not make its first values quiet.
constexpr int kLoudMargin = 2;

double Median(std::vector<double>& v) { return MedianOf(v.data(), v.size()); }

}  // namespace

NoiseScale::NoiseScale(const std::vector<double>& d, double spread, double quantum)
    : d_(d), spread_(spread), quantum_(quantum)
{
    const size_t n = d.size(), nb = (n + kBlock - 1) / kBlock;
    std::vector<double> typical(nb);
    std::array<double, kBlock> v;
    for (size_t b = 0; b < nb; ++b) {
        const size_t from = b * kBlock, c = std::min(kBlock, n - from);
        std::copy(d.begin() + static_cast<std::ptrdiff_t>(from), d.begin() + static_cast<std::ptrdiff_t>(from + c), v.begin());
        typical[b] = MedianOfBlock(v, c);
    }
    clip_.resize(nb);
    sums_.resize(nb);
    counts_.resize(nb);
    std::vector<double> around;
    const auto blocks = static_cast<std::ptrdiff_t>(nb);
    for (std::ptrdiff_t b = 0; b < blocks; ++b) {
        around.assign(typical.begin() + std::max<std::ptrdiff_t>(0, b - kPilotReach),
                      typical.begin() + std::min(blocks, b + kPilotReach + 1));
        // Its own where the level about it is lower: next to a louder
        // stretch its own distances are not cut down to the quieter one's.
        const double pilot = std::max({typical[static_cast<size_t>(b)], Median(around), quantum});
        const double clip = kClip * pilot;
        const size_t from = static_cast<size_t>(b) * kBlock, c = std::min(kBlock, n - from);
        double sum = 0;
        for (size_t j = from; j < from + c; ++j) sum += std::min(d[j], clip);
        clip_[static_cast<size_t>(b)] = clip;
        sums_[static_cast<size_t>(b)] = sum;
        counts_[static_cast<size_t>(b)] = static_cast<unsigned>(c);
    }
    centre_.resize(nb);
    left_.resize(nb);
    right_.resize(nb);
    least_.resize(std::max<size_t>(nb, 1));
    for (std::ptrdiff_t b = 0; b < blocks; ++b) {
        // The centred window kept whole at the ends, shifted inwards.
        const std::ptrdiff_t from = std::clamp<std::ptrdiff_t>(b - kCentre / 2, 0, std::max<std::ptrdiff_t>(0, blocks - kCentre));
        double mean = 0;
        Mean(from, from + kCentre, mean);
        const size_t k = static_cast<size_t>(b);
        centre_[k] = Sigma(mean);
        least_[k] = centre_[k];
        left_[k] = right_[k] = -1;
        if (b >= kSide && b + kSide < blocks) {
            double l = 0, r = 0;
            Mean(b - kSide, b, l);
            Mean(b + 1, b + 1 + kSide, r);
            left_[k] = Sigma(l);
            right_[k] = Sigma(r);
            least_[k] = std::min({least_[k], left_[k], right_[k]});
        }
    }
    if (nb == 0) least_[0] = Sigma(0);
}

bool NoiseScale::Mean(std::ptrdiff_t from, std::ptrdiff_t to, double& mean) const
{
    from = std::max<std::ptrdiff_t>(from, 0);
    to = std::min(to, static_cast<std::ptrdiff_t>(sums_.size()));
    double sum = 0;
    size_t count = 0;
    for (std::ptrdiff_t b = from; b < to; ++b) sum += sums_[static_cast<size_t>(b)], count += counts_[static_cast<size_t>(b)];
    if (count == 0) return false;
    mean = sum / static_cast<double>(count);
    return true;
}

double NoiseScale::Sigma(double mean) const
{
    // Rounding to the step adds noise spread evenly over one step.
    return std::hypot(mean / (kMeanAbs * kMeanBias * spread_), quantum_ / std::sqrt(12.0));
}

double NoiseScale::At(size_t i) const
{
    if (clip_.empty()) return Sigma(0);
    return std::max(Level(i), Near(i));
}

double NoiseScale::Near(size_t i) const
{
    const auto n = static_cast<std::ptrdiff_t>(d_.size()), at = static_cast<std::ptrdiff_t>(i);
    std::array<double, 2 * kNear> v;
    size_t c = 0;
    for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(at - kNear, 0); j <= std::min(at + kNear, n - 1); ++j)
        if (j != at) v[c++] = d_[static_cast<size_t>(j)];
    // Their median: the neighbours of a run of spikes are not raised by it.
    return c ? std::hypot(MedianOf(v.data(), c) / (kMedianAbs * spread_ * kNearMargin), quantum_ / std::sqrt(12.0)) : 0;
}

double NoiseScale::Level(size_t i) const
{
    const size_t b = i / kBlock;
    const double l = left_[b], r = right_[b];
    if (l < 0 || std::max(l, r) <= kAgree * std::min(l, r)) return centre_[b];
    // The level changes nearby: find where. Each distance about the value
    // votes for the louder level or the quieter (by which side of their
    // typical distances it lies), and the change lies where the votes for
    // the louder level, counted from the louder side, are most. Votes, not
    // likelihoods: a spike on the quieter side is one vote, not the weight
    // of a hundred quiet distances, and moves the change by no more.
    const double lo = std::min(l, r), hi = std::max(l, r);
    const double cut = kMedianAbs * spread_ * std::sqrt(lo * hi);
    const auto at = static_cast<std::ptrdiff_t>(i);
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(at - kReach, 0);
    const std::ptrdiff_t to = std::min<std::ptrdiff_t>(at + kReach + 1, static_cast<std::ptrdiff_t>(d_.size()));
    auto vote = [&](std::ptrdiff_t j) { return d_[static_cast<size_t>(j)] > cut ? 1 : -1; };
    // The most votes with the value on the louder side of the change, and
    // on the quieter side (no change within reach: 0).
    int sum = 0, loud = std::numeric_limits<int>::min(), quiet = 0;
    if (r > l) {
        for (std::ptrdiff_t j = to - 1; j >= from; --j) {
            sum += vote(j);  // the louder level from value j on
            (j <= at ? loud : quiet) = std::max(j <= at ? loud : quiet, sum);
        }
    } else {
        for (std::ptrdiff_t j = from; j < to; ++j) {
            sum += vote(j);  // the louder level up to value j
            (j >= at ? loud : quiet) = std::max(j >= at ? loud : quiet, sum);
        }
    }
    return loud + kLoudMargin >= quiet ? hi : lo;
}

}  // namespace trevalon::spikes
