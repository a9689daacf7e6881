#include "ChannelStats.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace trevalon {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Small enough that a block stays in the first-level cache for its second
// pass.
constexpr size_t kBlock = 512;

// Count, mean and sum of squared deviations from the mean.
struct Moments {
    double n = 0, mean = 0, m2 = 0;

    // Chan, Golub and LeVeque's update: the two parts' sums about their
    // own means, joined.
    void Merge(const Moments& b)
    {
        if (b.n == 0) return;
        const double total = n + b.n;
        const double delta = b.mean - mean;
        mean += delta * (b.n / total);
        m2 += b.m2 + delta * delta * (n * b.n / total);
        n = total;
    }
};

}  // namespace

TChannelStats ChannelStatsOf(std::span<const double> values)
{
    // Every sum is taken of the values less the first number: block means
    // near 0 keep the digits the merges need, however far the values lie
    // from 0.
    double shift = 0;
    for (const double x : values) {
        if (!std::isnan(x)) {
            shift = x;
            break;
        }
    }
    Moments all;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (size_t start = 0; start < values.size(); start += kBlock) {
        const std::span<const double> block = values.subspan(start, std::min(kBlock, values.size() - start));
        Moments part;
        double sum = 0;
        for (const double x : block) {
            if (std::isnan(x)) continue;
            part.n += 1;
            sum += x - shift;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (part.n == 0) continue;
        part.mean = sum / part.n;
        for (const double x : block) {
            if (std::isnan(x)) continue;
            const double d = (x - shift) - part.mean;
            part.m2 += d * d;
        }
        all.Merge(part);
    }
    TChannelStats stats;
    stats.numbers = static_cast<int>(all.n);
    stats.nonNumbers = static_cast<int>(values.size()) - stats.numbers;
    stats.minimum = all.n > 0 ? lo : kNaN;
    stats.maximum = all.n > 0 ? hi : kNaN;
    stats.mean = all.n > 0 ? shift + all.mean : kNaN;
    stats.deviation = all.n > 1 ? std::sqrt(all.m2 / (all.n - 1)) : kNaN;
    return stats;
}

}  // namespace trevalon
