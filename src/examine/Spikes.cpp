#include "Spikes.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace trevalon {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The noise scale is taken over stretches of this many samples and their
// neighbours on both sides, never over the short reference window: that
// would list far too many samples of plain noise.
constexpr int kStretch = 1000;
// The median absolute deviation of Gaussian noise times this is its
// standard deviation.
constexpr double kMadToSigma = 1.4826;
// Residuals that are not 0 needed to judge a stretch where most are: a lone
// odd sample on a flat line must not make its own scale.
constexpr size_t kEnoughMoves = 30;

double Median(std::vector<double>& v)
{
    if (v.empty()) return kNaN;
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double upper = v[m];
    if (v.size() % 2) return upper;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m)) + upper) / 2;
}

// The median of each sample's neighbourhood (its own value included, cut
// at the first and last data), by a sorted window moved along.
std::vector<double> References(const std::vector<double>& values, int h)
{
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    std::vector<double> reference(values.size(), kNaN);
    std::vector<double> window;
    window.reserve(static_cast<size_t>(2 * h + 1));
    auto add = [&](std::ptrdiff_t i) {
        if (i < 0 || i >= n || std::isnan(values[static_cast<size_t>(i)])) return;
        const double v = values[static_cast<size_t>(i)];
        window.insert(std::upper_bound(window.begin(), window.end(), v), v);
    };
    auto remove = [&](std::ptrdiff_t i) {
        if (i < 0 || i >= n || std::isnan(values[static_cast<size_t>(i)])) return;
        window.erase(std::lower_bound(window.begin(), window.end(), values[static_cast<size_t>(i)]));
    };
    for (std::ptrdiff_t i = 0; i < h && i < n; ++i) add(i);
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        remove(i - h - 1);
        add(i + h);
        if (std::isnan(values[static_cast<size_t>(i)]) || window.empty()) continue;
        const size_t m = window.size() / 2;
        reference[static_cast<size_t>(i)] = window.size() % 2 ? window[m] : (window[m - 1] + window[m]) / 2;
    }
    return reference;
}

// The smallest step between distinct values that each occur more than once
// in values[from, to); 0 when fewer than two such values: a lone odd
// sample on a flat line gives no step of its own.
double RepeatedStep(const std::vector<double>& values, size_t from, size_t to)
{
    std::vector<double> v;
    for (size_t i = from; i < to; ++i)
        if (!std::isnan(values[i])) v.push_back(values[i]);
    std::sort(v.begin(), v.end());
    double step = 0, last = kNaN;
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j < v.size() && v[j] == v[i]) ++j;
        if (j - i >= 2) {
            if (!std::isnan(last) && (step == 0 || v[i] - last < step)) step = v[i] - last;
            last = v[i];
        }
        i = j;
    }
    return step;
}

}  // namespace

SpikeFindings FindSpikesIn(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum)
{
    SpikeFindings found;
    const size_t n = values.size();
    for (double v : values) found.notNumbers += std::isnan(v);
    const std::vector<double> reference = References(values, std::max(halfWidth, 0));

    // Each stretch's median absolute residual.
    const size_t stretches = (n + kStretch - 1) / kStretch;
    std::vector<double> mad(stretches, kNaN), residuals;
    for (size_t s = 0; s < stretches; ++s) {
        residuals.clear();
        for (size_t i = s * kStretch; i < std::min(n, (s + 1) * kStretch); ++i)
            if (!std::isnan(reference[i])) residuals.push_back(std::fabs(values[i] - reference[i]));
        mad[s] = Median(residuals);
    }
    int run = 0;
    int lastListed = -2;
    for (size_t s = 0; s < stretches; ++s) {
        // The larger of the stretch's and its neighbours' estimates: where
        // the noise level changes, the quieter stretch does not judge the
        // louder one's samples.
        double scale = 0;
        for (size_t t = s == 0 ? 0 : s - 1; t <= s + 1 && t < stretches; ++t)
            if (!std::isnan(mad[t])) scale = std::max(scale, kMadToSigma * mad[t]);
        if (scale == 0) {
            // Most residuals are 0 (samples held for runs, or coarsely
            // quantised): the ones that are not tell the noise, when there
            // are enough of them; else one step of the stretch's values.
            const size_t from = (s == 0 ? 0 : s - 1) * kStretch, to = std::min(n, (s + 2) * kStretch);
            residuals.clear();
            for (size_t i = from; i < to; ++i) {
                const double r = std::fabs(values[i] - reference[i]);
                if (r > 0) residuals.push_back(r);
            }
            if (residuals.size() >= kEnoughMoves) {
                scale = kMadToSigma * Median(residuals);
            } else {
                scale = RepeatedStep(values, from, to);
                if (scale == 0) scale = quantum;
            }
        }
        const double limit = sensitivity * scale;
        for (size_t i = s * kStretch; i < std::min(n, (s + 1) * kStretch); ++i) {
            if (std::isnan(reference[i])) continue;
            const double r = values[i] - reference[i];
            if (!(std::fabs(r) > limit)) continue;
            const int data = static_cast<int>(i) + 1;
            if (data != lastListed + 1) ++run;
            lastListed = data;
            found.entries.push_back({data, values[i], reference[i], scale > 0 ? r / scale : HUGE_VAL * r, run});
        }
    }
    return found;
}

namespace {

// The step of a plain decimal text's last digit; 0 for other texts.
double LastDigitStep(std::string_view text)
{
    const size_t point = text.find('.');
    if (point == std::string_view::npos) {
        return text.find_first_of("eE") == std::string_view::npos ? 1 : 0;
    }
    int decimals = 0;
    for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++decimals;
    if (text.find_first_of("eE", point) != std::string_view::npos) return 0;
    return std::pow(10.0, -decimals);
}

bool Blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

SpikeFindings FindSpikes(const TMeasureSet& data, int channel, double sensitivity, int halfWidth)
{
    const int n = data.DataCount();
    std::vector<double> values(static_cast<size_t>(std::max(n, 0)), kNaN);
    double quantum = 0;
    for (int k = 1; k <= n; ++k) {
        const std::string_view text = data.ValueText(channel, k);
        double v = 0;
        if (Blank(text) || !TryStrictNumber(text, v) || !std::isfinite(v)) continue;
        values[static_cast<size_t>(k - 1)] = v;
        const double step = LastDigitStep(text);
        if (step > 0 && (quantum == 0 || step < quantum)) quantum = step;
    }
    return FindSpikesIn(values, sensitivity, halfWidth, quantum);
}

}  // namespace trevalon
