#include "SpikeNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#ifdef SPIKE_DEBUG
#include <cstdio>
#include <cstdlib>
#endif

namespace trevalon::spikes {

namespace {

// A distance counts at most this many times the typical one about it, so
// that the faults to be found (a dropout every hundred values) barely move
// the scale, while the mean of what is left keeps the precision a median
// would lose, and the tails of heavy-tailed noise count.
constexpr double kClip = 7;
// Where the level changes is read from distances cut closer, so that a run
// of spikes (five cut distances in a window) does not read as a louder
// stretch.
constexpr double kCloseClip = 3;
// The mean clipped distance reads this much above the mean absolute
// value of the noise (measured over 10^8 values of Gaussian noise).
constexpr double kMeanBias = 1.005;
// Blocks each side of a block whose typical distances decide where to clip.
constexpr std::ptrdiff_t kPilotReach = 3;
// The distances read on each side of a value, within its stretch.
constexpr size_t kStretch = 64;
// A change of the noise's level: the windows of kChangeWindow distances
// before and after it (at least kMinWindow at the ends) differ this many
// times, more than anywhere within kApart.
constexpr size_t kChangeWindow = 24;
constexpr size_t kMinWindow = 8;
constexpr double kChange = 3;
constexpr size_t kApart = 12;
// Values this near a change vote on which side of it they lie.
constexpr size_t kNear = 8;
// The distances within this of a value take the value itself in: they do
// not vote on which side of a change it lies.
constexpr size_t kOwn = 1;
// Where the sides disagree, the quieter level must win the votes by this
// many: a few distances of the louder noise small by chance do not make
// its first values quiet, and a value with no distance of its own side
// beside it is judged by the louder.
constexpr int kLoudMargin = 2;
// The distances on each side of a value that tell how much faster than
// the noise the signal curves.
constexpr size_t kCurve = 32;
// The distances across the reference's reach count at least this share
// of their level.
constexpr double kFitShare = 0.7;
// The median and the mean absolute value of a standard Gaussian.
constexpr double kMedianAbs = 0.6745;
constexpr double kMeanAbs = 0.7979;
// A second difference has the noise of 6 values.
const double kSpread = std::sqrt(6.0);

static_assert(TestNoise::kMargin >= kStretch + kChangeWindow + kApart + (kPilotReach + 1) * kBlock);

// √(a² + b²), a, b ≥ 0, without overflow.
double Hypot(double a, double b) { return a < 1e150 && b < 1e150 ? std::sqrt(a * a + b * b) : std::hypot(a, b); }

// Distances cut at kClip times the typical one about them, with their
// running sums over the span.
class Clipped {
public:
    // d[k]: the distance of the span's value k, finite and ≥ 0, the span
    // starting on a block. floor: the least typical distance.
    Clipped(const std::vector<double>& d, double floor)
    {
        const size_t n = d.size(), span = (n + kBlock - 1) / kBlock;
        std::vector<double> typical(span);
        BlockMedians(d.data(), n, typical.data());
        const auto last = static_cast<std::ptrdiff_t>(span);
        // Each block's typical distance: that of the blocks about it, or of
        // it and its two neighbours where that is more, so that next to a
        // louder stretch the louder distances are not cut down to the
        // quieter one's, and a block that faults fill more than half is
        // still cut.
        std::vector<double> pilot(span);
        for (std::ptrdiff_t k = 0; k < last; ++k) {
            auto typicalOf = [&](std::ptrdiff_t reach) {
                const std::ptrdiff_t a = std::max<std::ptrdiff_t>(0, k - reach), e = std::min(last, k + reach + 1);
                std::array<double, 2 * kPilotReach + 1> around;
                std::copy(typical.begin() + a, typical.begin() + e, around.begin());
                return MedianOf(around.data(), static_cast<size_t>(e - a));
            };
            pilot[static_cast<size_t>(k)] = std::max({typicalOf(1), typicalOf(kPilotReach), floor});
        }
        // A distance is cut at kClip times the more of its block's and the
        // nearer neighbour's: a change of level within a block (a flank
        // meeting a rail) does not cut the louder side's distances down to
        // the quieter's.
        clipped_.resize(n);
        sums_.resize(n + 1);
        closeSums_.resize(n + 1);
        for (size_t j = 0; j < n; ++j) {
            const size_t b = j / kBlock, near = j % kBlock < kBlock / 2 ? b - std::min<size_t>(b, 1) : std::min(b + 1, span - 1);
            const double typical = std::max(pilot[b], pilot[near]);
            clipped_[j] = std::min(d[j], kClip * typical);
            sums_[j + 1] = sums_[j] + clipped_[j];
            closeSums_[j + 1] = closeSums_[j] + std::min(d[j], kCloseClip * typical);
        }
    }

    size_t Size() const { return clipped_.size(); }
    double At(size_t k) const { return clipped_[k]; }
    // Over the span's values [a, b).
    double Sum(size_t a, size_t b) const { return std::max(0.0, sums_[b] - sums_[a]); }
    // The same of the distances cut at kCloseClip times the typical.
    double CloseSum(size_t a, size_t b) const { return std::max(0.0, closeSums_[b] - closeSums_[a]); }

private:
    std::vector<double> clipped_, sums_, closeSums_;
};

class Reader {
public:
    Reader(const Clipped& d, double quantum) : d_(d), rounding_(quantum / std::sqrt(12.0)) {}

    // The noise of the values the distances [a, b) tell, the rounding not
    // counted; 0 for none.
    double Sigma(size_t a, size_t b) const { return Of(d_.Sum(a, b), a, b); }
    double Total(double sigma) const { return Hypot(sigma, rounding_); }

    // How many times the noise of one window is that of the other, the
    // rounding counted (1 where neither tells any).
    double Ratio(size_t a, size_t b, size_t c) const
    {
        const double l = Total(Of(d_.CloseSum(a, b), a, b)), r = Total(Of(d_.CloseSum(b, c), b, c)), lo = std::min(l, r), hi = std::max(l, r);
        return hi <= 0 ? 1 : lo <= 0 ? std::numeric_limits<double>::infinity() : hi / lo;
    }

private:
    static double Of(double sum, size_t a, size_t b)
    {
        return b > a ? sum / static_cast<double>(b - a) / (kMeanAbs * kMeanBias * kSpread) : 0;
    }

    const Clipped& d_;
    double rounding_;
};

// The changes of the noise's level among the distances: positions p where
// the windows of kChangeWindow distances before and after p differ more
// than kChange times, and more than at any position within kApart.
std::vector<size_t> Changes(const Reader& read, size_t n)
{
    std::vector<double> ratio(n + 1, 1);
    for (size_t p = kMinWindow; p + kMinWindow <= n; ++p) {
        const size_t a = p - std::min(p, kChangeWindow), c = std::min(n, p + kChangeWindow);
        ratio[p] = read.Ratio(a, p, c);
    }
    std::vector<size_t> changes;
#ifdef SPIKE_DEBUG
    if (const char* e = std::getenv("SPIKE_RATIO")) {
        const size_t at = static_cast<size_t>(std::atol(e));
        for (size_t p = at > 20 ? at - 20 : 0; p < std::min(n, at + 20); ++p) std::fprintf(stderr, "%zu:%.2f ", p, ratio[p]);
        std::fprintf(stderr, "\n");
    }
#endif
    for (size_t p = kMinWindow; p + kMinWindow <= n; ++p) {
        if (!(ratio[p] >= kChange)) continue;
        const size_t a = p - std::min(p, kApart), c = std::min(n, p + kApart);
        bool top = true;
        for (size_t q = a; q <= c && top; ++q) top = q == p || (q < p ? ratio[q] < ratio[p] : ratio[q] <= ratio[p]);
        if (top) changes.push_back(p);
    }
    return changes;
}

}  // namespace

TestNoise::TestNoise(const std::vector<double>& steps, const std::vector<double>& across, size_t first, size_t from,
                     size_t to, double quantum, size_t reach)
    : from_(from)
{
    const Clipped d(steps, quantum), far(across, quantum);
    const Reader read(d, quantum);
    const size_t n = d.Size();
    const double rounding = quantum / std::sqrt(12.0);
    const std::vector<size_t> changes = Changes(read, n);
    sigma_.resize(to - from);
    least_.assign((to - from + kBlock - 1) / kBlock, std::numeric_limits<double>::infinity());
    size_t next = 0;  // the first change after the value
    for (size_t i = from; i < to; ++i) {
        const size_t k = i - first;
        while (next < changes.size() && changes[next] <= k) ++next;
        // The stretch of the value between the changes about it, at most
        // kStretch distances either side.
        const size_t before = next > 0 ? changes[next - 1] : 0, after = next < changes.size() ? changes[next] : n;
        double sigma = read.Sigma(std::max(before, k - std::min(k, kStretch)), std::min(after, k + kStretch + 1));
        // Next to a change, the distances about the value (its own left
        // out) vote on which side of it the value lies. Each votes for the
        // louder level or the quieter (by which side of their typical
        // distances it lies), and the change lies where the votes for the
        // louder level, counted from the louder side, are most. Votes, not
        // likelihoods: a spike on the quieter side is a vote or three, not
        // the weight of a hundred quiet distances.
        const bool nearBefore = next > 0 && k - before < kNear, nearAfter = next < changes.size() && after - k <= kNear;
        if (nearBefore || nearAfter) {
            const size_t at = nearAfter && (!nearBefore || after - k <= k - before) ? next : next - 1;
            const size_t p = changes[at];
            const size_t a = std::max(at > 0 ? changes[at - 1] : 0, p - std::min(p, kStretch));
            const size_t c = std::min(at + 1 < changes.size() ? changes[at + 1] : n, p + kStretch);
            const double l = read.Sigma(a, p), r = read.Sigma(p, c);
            const double tl = read.Total(l), tr = read.Total(r);
            const bool rightLouder = tr > tl;
            const double cut = kMedianAbs * kSpread * std::sqrt(tl * tr);
            const size_t ownFrom = k - std::min(k, kOwn), ownTo = std::min(n, k + kOwn + 1);
            auto vote = [&](size_t j) { return j >= ownFrom && j < ownTo ? 0 : steps[j] > cut ? 1 : -1; };
            // The most votes with the value on the louder side of the
            // change, and on the quieter side.
            int sum = 0, loud = std::numeric_limits<int>::min(), quiet = 0;
            if (rightLouder) {
                for (size_t j = c; j-- > a;) {
                    sum += vote(j);  // the louder level from j on
                    int& best = j <= k ? loud : quiet;
                    best = std::max(best, sum);
                }
            } else {
                for (size_t j = a; j < c; ++j) {
                    sum += vote(j);  // the louder level up to j
                    int& best = j >= k ? loud : quiet;
                    best = std::max(best, sum);
                }
            }
            const bool isLoud = loud + kLoudMargin >= quiet;
#ifdef SPIKE_DEBUG
        if (std::getenv("SPIKE_AT") && static_cast<size_t>(std::atol(std::getenv("SPIKE_AT"))) == i)
            { std::fprintf(stderr, "vote p=%zu a=%zu c=%zu l=%.4f r=%.4f cut=%.5f loud=%d quiet=%d\n", p + first, a + first, c + first, l, r, cut, loud, quiet);
              for (size_t j = a; j < c; ++j) std::fprintf(stderr, "%zu:%.3g%s ", j + first, d.At(j), vote(j) > 0 ? "+" : vote(j) < 0 ? "-" : "o"); std::fprintf(stderr, "\n"); }
#endif
            sigma = isLoud == rightLouder ? r : l;
        }
        // How much faster than the noise the signal curves: the distances
        // across the reach against those across one value about it (the
        // value's own left out), the window kept whole at the ends.
        const size_t span = 2 * kCurve + 1;
        size_t a = k - std::min(k, kCurve);
        if (a + span > n) a = n - std::min(n, span);
        const size_t b = std::min(n, a + span);
        const size_t ownFrom = std::clamp(k - std::min(k, reach), a, b), ownTo = std::clamp(k + reach + 1, a, b);
        const double nearSum = d.Sum(a, b) - d.Sum(ownFrom, ownTo), farSum = far.Sum(a, b) - far.Sum(ownFrom, ownTo);
        const double curve = nearSum > 0 ? std::max(1.0, kFitShare * farSum / nearSum) : 1.0;
        const double s = Hypot(sigma * curve, rounding);
#ifdef SPIKE_DEBUG
        if (std::getenv("SPIKE_AT") && static_cast<size_t>(std::atol(std::getenv("SPIKE_AT"))) == i)
            std::fprintf(stderr, "i=%zu stretch [%zu, %zu) near %d%d sigma %.4f curve %.3f\n", i, before + first, after + first, nearBefore, nearAfter, sigma, curve);
#endif
        sigma_[i - from] = s;
        double& least = least_[(i - from) / kBlock];
        least = std::min(least, s);
    }
}

}  // namespace trevalon::spikes
