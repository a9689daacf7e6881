/*
 * Finds the runs of NaN in a channel's values and decides which can be filled by a straight line
 * in single precision. PlanGapFill walks the values once and gives each gap a fate, trying the
 * real fill through GapFillValues and InterpolationLine. A gap planned as filled is therefore one
 * whose every value fits a float.
 */
#include "Gaps.h"

#include "examine/Spikes.h"

#include <algorithm>
#include <cmath>

namespace trevalon {

namespace {

// As Single() of the corrections, without the exception: a gap that cannot
// be filled is a finding, not a failure. From halfway between the largest
// float and 2^128 on, x rounds to infinity.
bool ToSingle(double x, float& out)
{
    constexpr double kOverflow = 0x1.ffffffp127;
    // Written as a negated comparison so that NaN is refused too.
    if (!(std::fabs(x) < kOverflow)) return false;
    out = static_cast<float>(x);
    return true;
}

}  // namespace

bool InterpolationLine(double before, double after, int m, std::vector<float>& out)
{
    out.clear();
    float y0 = 0, y1 = 0, step = 0;
    // Refusing m below 2 also keeps the division below from meeting zero.
    if (m < 2 || !ToSingle(before, y0) || !ToSingle(after, y1)) return false;
    if (!ToSingle((double{y1} - double{y0}) / static_cast<double>(m), step)) return false;
    out.resize(static_cast<size_t>(m - 1));
    for (int s = 1; s < m; ++s) {
        // Each value is worked out from the start, not from the one before, so rounding does not
        // pile up. Before 1, after 4 and m = 3 give step 1 and the values 2 and 3.
        if (!ToSingle(double{y0} + s * double{step}, out[static_cast<size_t>(s - 1)])) {
            out.clear();
            return false;
        }
    }
    return true;
}

bool GapFillValues(std::span<const double> values, const TGap& g, std::vector<float>& out)
{
    out.clear();
    const int n = static_cast<int>(values.size());
    if (g.length < 1 || g.Before() < 1 || g.After() > n) return false;
    // Data numbers count from 1 and indexes from 0, hence the − 1.
    const double y0 = values[static_cast<size_t>(g.Before() - 1)];
    const double y1 = values[static_cast<size_t>(g.After() - 1)];
    if (std::isnan(y0) || std::isnan(y1)) return false;
    return InterpolationLine(y0, y1, g.length + 1, out);
}

TGapPlan PlanGapFill(std::span<const double> values, int longest)
{
    TGapPlan plan;
    const int n = static_cast<int>(values.size());
    std::vector<float> line;
    for (int i = 0; i < n;) {
        if (!std::isnan(values[static_cast<size_t>(i)])) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && std::isnan(values[static_cast<size_t>(j)])) ++j;
        // For 1, NaN, NaN, 4 the scan has i = 1 and j = 3: first is 2, length 2, and the numbers
        // around it are data 1 and 4.
        TGap g{i + 1, j - i, TGapFate::Filled};
        // The order of the tests matters: a long gap at an end counts as AtEnd, not TooLong, and
        // GapFillValues runs only for gaps short enough.
        if (i == 0 || j == n) {
            g.fate = TGapFate::AtEnd;
        } else if (g.length > longest) {
            g.fate = TGapFate::TooLong;
        } else if (!GapFillValues(values, g, line)) {
            g.fate = TGapFate::Beyond;
        }
        if (g.fate == TGapFate::Filled) {
            ++plan.filledGaps;
            plan.filledCells += g.length;
        } else {
            ++plan.leftGaps;
            plan.leftCells += g.length;
        }
        if (g.fate == TGapFate::TooLong) {
            ++plan.tooLongGaps;
            plan.tooLongCells += g.length;
        }
        // Gaps left unfilled count here as well.
        plan.longest = std::max(plan.longest, g.length);
        plan.gaps.push_back(g);
        i = j;
    }
    return plan;
}

TGapPlan PlanGapFill(const TMeasureSet& data, int c, int longest)
{
    return PlanGapFill(ReadChannelNumbers(data, c).values, longest);
}

}  // namespace trevalon
