#include "SpikeJudge.h"

#include "SpikeBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace trevalon::spikes {

namespace {

constexpr int kMaxHalfWidth = 64;
// Values judged at a time by the quick count.
constexpr size_t kChunk = 256;
// The slope is read over this many values (each slope across 2 × kSpan),
// and taken as the median over the blocks this far either side.
constexpr size_t kSpan = 4;
constexpr std::ptrdiff_t kSlopeReach = 3;
// The quick count, along the blocks' slope, lets through every value whose
// neighbours lie this share of the threshold away: along their own slope
// (which follows the signal closer) they may lie further.
constexpr double kLoose = 0.5;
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

// A robust curve through y[from, to), told as its value at any index: a
// parabola by least squares, values further than 3 sigma from it left out
// and fitted again; a repeated-median line through fewer than 4 values, a
// level through one, none through none.
class SideCurve {
public:
    SideCurve(const std::vector<double>& y, std::ptrdiff_t from, std::ptrdiff_t to, double sigma)
    {
        from = std::max<std::ptrdiff_t>(from, 0);
        to = std::min(to, static_cast<std::ptrdiff_t>(y.size()));
        const auto c = static_cast<size_t>(std::max<std::ptrdiff_t>(to - from, 0));
        if (c == 0) return;
        any_ = true;
        // Positions about the middle, so that the sums stay well scaled.
        centre_ = static_cast<double>(from) + static_cast<double>(c - 1) / 2;
        std::array<double, 4 * kMaxHalfWidth> t, v;
        for (size_t j = 0; j < c; ++j) t[j] = static_cast<double>(from) + static_cast<double>(j) - centre_, v[j] = y[static_cast<size_t>(from) + j];
        if (c < 4) {
            if (c >= 2) b_ = RepeatedMedianSlope(t.data(), v.data(), c);
            for (size_t j = 0; j < c; ++j) v[j] -= b_ * t[j];
            a_ = MedianOf(v.data(), c);
            return;
        }
        std::array<bool, 4 * kMaxHalfWidth> in;
        in.fill(true);
        for (int pass = 0; pass < 3; ++pass) {
            if (!Fit(t.data(), v.data(), in.data(), c)) break;
            bool changed = false;
            for (size_t j = 0; j < c; ++j) {
                const bool keep = std::fabs(v[j] - At(t[j] + centre_)) <= 3 * sigma;
                changed |= keep != in[j];
                in[j] = keep;
            }
            if (!changed) break;
        }
    }
    bool Fits(double value, std::ptrdiff_t at, double tolerance) const
    {
        return any_ && std::fabs(value - At(static_cast<double>(at))) <= tolerance;
    }

private:
    double At(double at) const
    {
        const double t = at - centre_;
        return a_ + t * (b_ + t * c_);
    }
    // Least squares through the points kept; false (the fit as it was)
    // where fewer than 4 are kept.
    bool Fit(const double* t, const double* v, const bool* in, size_t c)
    {
        double s[5] = {}, r[3] = {};
        for (size_t j = 0; j < c; ++j) {
            if (!in[j]) continue;
            const double t2 = t[j] * t[j];
            s[0] += 1, s[1] += t[j], s[2] += t2, s[3] += t2 * t[j], s[4] += t2 * t2;
            r[0] += v[j], r[1] += v[j] * t[j], r[2] += v[j] * t2;
        }
        if (s[0] < 4) return false;
        // [s0 s1 s2; s1 s2 s3; s2 s3 s4] (a b c) = r, by Cramer's rule.
        auto det = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
            return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        };
        const double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
        if (!(std::fabs(d) > 0)) return false;
        a_ = det(r[0], s[1], s[2], r[1], s[2], s[3], r[2], s[3], s[4]) / d;
        b_ = det(s[0], r[0], s[2], s[1], r[1], s[3], s[2], r[2], s[4]) / d;
        c_ = det(s[0], s[1], r[0], s[1], s[2], r[1], s[2], s[3], r[2]) / d;
        return true;
    }

    bool any_ = false;
    double centre_ = 0, a_ = 0, b_ = 0, c_ = 0;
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

std::vector<Judged> JudgeValues(const std::vector<double>& x, const std::vector<double>& residuals,
                                const NoiseScale& noise, double sensitivity, int h)
{
    std::vector<Judged> out;
    const size_t n = x.size();
    h = std::clamp(h, 1, kMaxHalfWidth);
    if (n < 3) return out;
    std::vector<Candidate> found;
    for (size_t i = 0; i < n; ++i) {
        if (!(residuals[i] > kLoose * sensitivity * noise.Least(i / kBlock))) continue;
        const double reference = ReferenceOf(x, i, h), r = x[i] - reference;
        const double sigma = std::max(noise.At(i), Floor(x[i], reference));
        if (std::fabs(r) > sensitivity * sigma) found.push_back({i, reference, r / sigma, sigma});
    }

    // A run of neighbouring candidates is held against the lines of the h
    // values before it and after it: the values from its start that carry
    // on the line before it, and those up to its end that lead into the
    // line after it, are signal (the two sides of a step, the legs of a
    // corner). Only from the ends inwards: a spike that happens to lie on
    // the far side's line, beyond its run, is still a spike.
    const std::ptrdiff_t side = 2 * h;
    auto fits = [&](const SideCurve& line, size_t k) {
        const Candidate& c = found[k];
        return line.Fits(x[c.at], static_cast<std::ptrdiff_t>(c.at),
                         std::min(sensitivity * c.sigma, kCloser * std::fabs(x[c.at] - c.reference)));
    };
    for (size_t a = 0; a < found.size();) {
        size_t b = a + 1;
        while (b < found.size() && found[b].at == found[b - 1].at + 1) ++b;
        const auto first = static_cast<std::ptrdiff_t>(found[a].at), last = static_cast<std::ptrdiff_t>(found[b - 1].at);
        const double sigma = found[a].sigma;
        const SideCurve before(x, first - side, first, sigma), after(x, last + 1, last + 1 + side, sigma);
        size_t from = a, to = b;
        while (from < to && fits(before, from)) ++from;
        while (to > from && fits(after, to - 1)) --to;
        for (size_t k = from; k < to; ++k) out.push_back({found[k].at, found[k].reference, found[k].deviation});
        a = b;
    }
    return out;
}

}  // namespace trevalon::spikes
