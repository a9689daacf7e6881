#include "Spikes.h"

#include "SpikeJudge.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trevalon {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Values beyond this are brought down by a power of two (exactly) before
// the test, so that sums of a few of them stay finite.
constexpr int kLargest = 1000;

// The power of ten of the step TextStep tells; false for a text that tells
// none.
bool TextPower(std::string_view text, long& power)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool nonzero = false;
    for (; i < text.size() && Digit(text[i]); ++i) nonzero |= text[i] != '0';
    long decimals = 0;
    if (i < text.size() && text[i] == '.') {
        for (long d = 1; ++i < text.size() && Digit(text[i]); ++d)
            if (text[i] != '0') nonzero = true, decimals = d;
    }
    if (!nonzero) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        for (; i < text.size() && Digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        if (negative) exponent = -exponent;
    }
    power = std::min(exponent - decimals, 0L);
    return power >= -300;
}

}  // namespace

double TextStep(std::string_view text)
{
    long power = 0;
    return TextPower(text, power) ? std::pow(10.0, static_cast<double>(power)) : 0;
}

void TextSteps::Add(std::string_view text)
{
    long power = 0;
    if (TextPower(text, power) && (finestPower_ > 0 || power < finestPower_)) finestPower_ = power;
}

double TextSteps::Step() const { return finestPower_ > 0 ? 0 : std::pow(10.0, static_cast<double>(finestPower_)); }

SpikeFindings FindSpikesIn(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum)
{
    SpikeFindings found;
    double largest = 0;
    size_t numbers = 0;
    for (double v : values)
        if (std::isfinite(v)) ++numbers, largest = std::max(largest, std::fabs(v));
    found.values = static_cast<int>(numbers);
    found.notNumbers = static_cast<int>(values.size() - numbers);
    if (!(quantum > 0) || !std::isfinite(quantum)) quantum = 0;
    if (!(sensitivity > 0)) sensitivity = 0;
    // Power-of-two scaling is exact: the deviations are the same, the
    // references are scaled back.
    const int shift = largest > std::ldexp(1.0, kLargest) ? kLargest - std::ilogb(largest) : 0;
    // The values alone, where there are gaps or they are scaled; the data
    // number of each.
    std::vector<double> compact;
    std::vector<int> data;
    if (numbers < values.size() || shift != 0) {
        compact.reserve(numbers);
        data.reserve(numbers);
        for (size_t k = 0; k < values.size(); ++k) {
            if (!std::isfinite(values[k])) continue;
            compact.push_back(std::ldexp(values[k], shift));
            data.push_back(static_cast<int>(k) + 1);
        }
    }
    const std::vector<double>& x = data.empty() && numbers == values.size() ? values : compact;
    int run = 0;
    size_t last = std::numeric_limits<size_t>::max() - 1;
    for (const spikes::Judged& j : spikes::JudgeValues(x, std::ldexp(quantum, shift), sensitivity, halfWidth)) {
        if (j.at != last + 1) ++run;
        last = j.at;
        const int k = data.empty() ? static_cast<int>(j.at) + 1 : data[j.at];
        // Carried along a steep slope from values near the largest, the
        // reference can lie beyond it: told as the largest.
        constexpr double kMax = std::numeric_limits<double>::max();
        const double reference = std::clamp(std::ldexp(j.reference, -shift), -kMax, kMax);
        found.entries.push_back({k, values[static_cast<size_t>(k - 1)], reference, j.deviation, run});
    }
    return found;
}

namespace {

template <typename Text>
ChannelNumbers ReadNumbers(size_t count, Text text)
{
    ChannelNumbers numbers;
    numbers.values.assign(count, std::numeric_limits<double>::quiet_NaN());
    TextSteps steps;
    for (size_t k = 0; k < count; ++k) {
        const std::string_view t = text(k);
        double v = 0;
        if (Blank(t) || !TryStrictNumber(t, v) || !std::isfinite(v)) continue;
        numbers.values[k] = v;
        steps.Add(t);
    }
    numbers.quantum = steps.Step();
    return numbers;
}

}  // namespace

ChannelNumbers NumbersOfTexts(const std::vector<std::string_view>& texts)
{
    return ReadNumbers(texts.size(), [&](size_t k) { return texts[k]; });
}

ChannelNumbers ReadChannelNumbers(const TMeasureSet& data, int channel)
{
    const auto n = static_cast<size_t>(std::max(data.DataCount(), 0));
    return ReadNumbers(n, [&](size_t k) { return data.ValueText(channel, static_cast<int>(k) + 1); });
}

SpikeFindings FindSpikes(const TMeasureSet& data, int channel, double sensitivity, int halfWidth)
{
    const ChannelNumbers numbers = ReadChannelNumbers(data, channel);
    return FindSpikesIn(numbers.values, sensitivity, halfWidth, numbers.quantum);
}

}  // namespace trevalon
