#include "SpikeJudge.h"

#include "SpikeBlocks.h"
#include "SpikeDistances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trevalon::spikes {

namespace {

constexpr int kMaxHalfWidth = 64;
// The quick count, along the blocks' slope, lets through every value whose
// neighbours lie this share of the threshold away: along their own slope
// (which follows the signal closer) they may lie further.
constexpr double kLoose = 0.7;
// Values read at a time, and counted at a time (multiples of kBlock).
constexpr size_t kPiece = 1 << 14;
constexpr size_t kChunk = 256;
static_assert(kPiece % kChunk == 0 && kChunk % kBlock == 0);
// A line explains a value only if the value lies this much closer to it
// than to its reference: a spike lies as far from both.
constexpr double kCloser = 0.5;

// The least noise any value can have: a few units of the last place of
// the numbers beside it, so that every deviation stays finite.
double Floor(double a, double b)
{
    return std::max({std::fabs(a), std::fabs(b), std::numeric_limits<double>::min()}) * 0x1p-50;
}

// Siegel's repeated median slope through (t[j], y[j]), j < c (c ≥ 2): each
// point's median slope to the others, the median of those. Up to half the
// points may be wild.
double RepeatedMedianSlope(const double* t, const double* y, size_t c)
{
    std::array<double, 4 * kMaxHalfWidth> slopes, medians;
    for (size_t j = 0; j < c; ++j) {
        size_t s = 0;
        for (size_t k = 0; k < c; ++k)
            if (k != j) slopes[s++] = (y[k] - y[j]) / (t[k] - t[j]);
        medians[j] = MedianOf(slopes.data(), s);
    }
    return MedianOf(medians.data(), c);
}

// A robust line through y[from, to) (repeated medians), told as its value
// at any index: a level through one value, none through none.
class SideLine {
public:
    SideLine(const std::vector<double>& y, std::ptrdiff_t from, std::ptrdiff_t to)
    {
        from = std::max<std::ptrdiff_t>(from, 0);
        to = std::min(to, static_cast<std::ptrdiff_t>(y.size()));
        origin_ = from;
        const auto c = static_cast<size_t>(std::max<std::ptrdiff_t>(to - from, 0));
        if (c == 0) return;
        any_ = true;
        std::array<double, 4 * kMaxHalfWidth> t, v;
        for (size_t j = 0; j < c; ++j) t[j] = static_cast<double>(j), v[j] = y[static_cast<size_t>(from) + j];
        if (c >= 2) slope_ = RepeatedMedianSlope(t.data(), v.data(), c);
        for (size_t j = 0; j < c; ++j) v[j] -= slope_ * t[j];
        level_ = MedianOf(v.data(), c);
    }
    bool Fits(double value, std::ptrdiff_t at, double tolerance) const
    {
        return any_ && std::fabs(value - (level_ + slope_ * static_cast<double>(at - origin_))) <= tolerance;
    }

private:
    bool any_ = false;
    std::ptrdiff_t origin_ = 0;
    double slope_ = 0, level_ = 0;
};

struct Candidate {
    size_t at;
    double reference, deviation, sigma;
};

}  // namespace

double ReferenceOf(const std::vector<double>& x, size_t i, int h)
{
    const size_t n = x.size(), others = std::min<size_t>(2 * static_cast<size_t>(h), n - 1);
    const size_t from = std::min(i - std::min<size_t>(i, static_cast<size_t>(h)), n - others - 1);
    std::array<double, 2 * kMaxHalfWidth> t, v;
    size_t c = 0;
    for (size_t j = from; j <= from + others; ++j)
        if (j != i) t[c] = static_cast<double>(j) - static_cast<double>(i), v[c++] = x[j];
    // Carried along their own slope, the neighbours of a value on a climb
    // or a flank tell it as on a flat line: a spike among them moves their
    // median by a fraction of the noise, not by a step of the climb.
    const double slope = c >= 2 ? RepeatedMedianSlope(t.data(), v.data(), c) : 0;
    for (size_t k = 0; k < c; ++k) v[k] -= slope * t[k];
    return MedianOf(v.data(), c);
}

namespace {

// Candidates among values [from, to), h ≤ from, to + h ≤ x.size(): the
// median of the others can lie further than t below a value only if h of
// them do (along the block's slope, and so on). slopes[k]: of block
// first / kBlock + k.
template <typename Judge>
void QuickCount(const std::vector<double>& x, size_t from, size_t to, size_t first, const std::vector<double>& slopes,
                const TestNoise& noise, double sensitivity, size_t h, Judge judge)
{
    alignas(16) std::array<double, kChunk> lo, hi, rise, below, above;
    const auto need = static_cast<double>(h);
    for (size_t start = from; start < to; start += kChunk) {
        const size_t c = std::min(kChunk, to - start);
        size_t block = SIZE_MAX;
        double t = 0, s = 0;  // the block's bound and slope
        for (size_t k = 0; k < c; ++k) {
            if ((start + k) / kBlock != block) {
                block = (start + k) / kBlock;
                t = kLoose * sensitivity * noise.Least(start + k), s = slopes[block - first / kBlock];
            }
            lo[k] = x[start + k] - t;
            hi[k] = x[start + k] + t;
            rise[k] = s;
            below[k] = above[k] = 0;
        }
        for (size_t o = 1; o <= h; ++o) {
            const double* before = x.data() + start - o;
            const double* after = x.data() + start + o;
            const auto d = static_cast<double>(o);
            size_t k = 0;
#if defined(__SSE2__)
            const __m128d one = _mm_set1_pd(1), dd = _mm_set1_pd(d);
            for (; k + 2 <= c; k += 2) {
                const __m128d r = _mm_mul_pd(_mm_load_pd(&rise[k]), dd);
                const __m128d b = _mm_add_pd(_mm_loadu_pd(before + k), r), a = _mm_sub_pd(_mm_loadu_pd(after + k), r);
                const __m128d l = _mm_load_pd(&lo[k]), u = _mm_load_pd(&hi[k]);
                const __m128d down = _mm_add_pd(_mm_and_pd(_mm_cmplt_pd(b, l), one), _mm_and_pd(_mm_cmplt_pd(a, l), one));
                const __m128d up = _mm_add_pd(_mm_and_pd(_mm_cmpgt_pd(b, u), one), _mm_and_pd(_mm_cmpgt_pd(a, u), one));
                _mm_store_pd(&below[k], _mm_add_pd(_mm_load_pd(&below[k]), down));
                _mm_store_pd(&above[k], _mm_add_pd(_mm_load_pd(&above[k]), up));
            }
#endif
            for (; k < c; ++k) {
                const double b = before[k] + rise[k] * d, a = after[k] - rise[k] * d;
                below[k] += (b < lo[k]) + (a < lo[k]);
                above[k] += (b > hi[k]) + (a > hi[k]);
            }
        }
        for (size_t k = 0; k < c; ++k)
            if (below[k] >= need || above[k] >= need) judge(start + k);
    }
}

// The candidates among values [from, to): further from their reference
// than the sensitivity times the noise there.
void FindCandidates(const std::vector<double>& x, size_t from, size_t to, double quantum, double sensitivity, int h,
                    std::vector<Candidate>& found)
{
    const size_t n = x.size(), hh = static_cast<size_t>(h), reach = ReachOf(h);
    // A second difference has the noise of 6 values.
    const double spread = std::sqrt(6.0);
    const size_t first = from - std::min(from, NoiseScale::kMargin), last = std::min(n, to + NoiseScale::kMargin);
    std::vector<double> steps, across, slopes;
    SecondDifferences(x, 1, first, last, steps);
    SecondDifferences(x, reach, first, last, across);
    BlockSlopes(x, first / kBlock, (last + kBlock - 1) / kBlock, slopes);
    const NoiseScale stepNoise(steps, first, n, spread, quantum, 1, true);
    const NoiseScale reachNoise(across, first, n, spread, quantum, static_cast<std::ptrdiff_t>(reach), false);
    const TestNoise noise(stepNoise, reachNoise);
    auto judge = [&](size_t i) {
        const double reference = ReferenceOf(x, i, h), r = x[i] - reference;
        if (!(std::fabs(r) > sensitivity * noise.Least(i))) return;
        const double sigma = std::max(noise.At(i), Floor(x[i], reference));
        if (std::fabs(r) > sensitivity * sigma) found.push_back({i, reference, r / sigma, sigma});
    };
    // Where the window lies whole about the value, the quick count first.
    const size_t inFrom = std::max(from, std::min(hh, n)), inTo = std::max(inFrom, std::min(to, n - std::min(n, hh)));
    for (size_t i = from; i < inFrom; ++i) judge(i);
    QuickCount(x, inFrom, inTo, first, slopes, noise, sensitivity, hh, judge);
    for (size_t i = inTo; i < to; ++i) judge(i);
}

// A run of neighbouring candidates is held against lines through the 2h
// values before it and after it: the values from its start that carry on
// the line before it, and those up to its end that lead into the line
// after it, are signal (the two sides of a step, the legs of a corner).
// Only from the ends inwards: a spike that happens to lie on the far
// side's line, beyond its run, is still a spike.
void HoldAgainstSides(const std::vector<double>& x, const std::vector<Candidate>& found, double sensitivity, int h,
                      std::vector<Judged>& out)
{
    const std::ptrdiff_t side = 2 * h;
    auto fits = [&](const SideLine& line, size_t k) {
        const Candidate& c = found[k];
        return line.Fits(x[c.at], static_cast<std::ptrdiff_t>(c.at),
                          std::min(sensitivity * c.sigma, kCloser * std::fabs(x[c.at] - c.reference)));
    };
    for (size_t a = 0; a < found.size();) {
        size_t b = a + 1;
        while (b < found.size() && found[b].at == found[b - 1].at + 1) ++b;
        const auto first = static_cast<std::ptrdiff_t>(found[a].at), last = static_cast<std::ptrdiff_t>(found[b - 1].at);
        const SideLine before(x, first - side, first), after(x, last + 1, last + 1 + side);
        size_t from = a, to = b;
        while (from < to && fits(before, from)) ++from;
        while (to > from && fits(after, to - 1)) --to;
        for (size_t k = from; k < to; ++k) out.push_back({found[k].at, found[k].reference, found[k].deviation});
        a = b;
    }
}

}  // namespace

std::vector<Judged> JudgeValues(const std::vector<double>& x, double quantum, double sensitivity, int h)
{
    std::vector<Judged> out;
    h = std::clamp(h, 1, kMaxHalfWidth);
    if (x.size() < 3) return out;
    // A piece at a time, each read with its margins: the channel's
    // distances are never all held at once.
    std::vector<Candidate> found;
    for (size_t from = 0; from < x.size(); from += kPiece)
        FindCandidates(x, from, std::min(x.size(), from + kPiece), quantum, sensitivity, h, found);
    HoldAgainstSides(x, found, sensitivity, h, out);
    return out;
}

}  // namespace trevalon::spikes
