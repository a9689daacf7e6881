/*
 * Compares ChannelStatsOf with a slow reference, Plain, that works in long double, and checks
 * which cell texts ReadChannelNumbers takes as numbers. NaN stands for a cell without a number on
 * the way in and for a figure that cannot be formed on the way out, so ExpectNear has to treat it
 * as a value to be matched. Normal supplies repeatable noise, with holes where a case asks for
 * them.
 */
#include "examine/ChannelStats.h"
#include "examine/Spikes.h"

#include "data/MeasureSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace trevalon {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plain way, in long double and two passes.
TChannelStats Plain(const std::vector<double>& values)
{
    TChannelStats s;
    long double sum = 0;
    s.minimum = kNaN, s.maximum = kNaN;
    for (const double x : values) {
        if (std::isnan(x)) {
            ++s.nonNumbers;
            continue;
        }
        ++s.numbers;
        sum += x;
        // A comparison with NaN is false, so the negated form lets the first number replace the
        // NaN start; written as x < s.minimum it would leave NaN in place for good.
        if (!(x >= s.minimum)) s.minimum = x;
        if (!(x <= s.maximum)) s.maximum = x;
    }
    const long double mean = sum / s.numbers;
    long double squares = 0;
    for (const double x : values)
        if (!std::isnan(x)) squares += (x - mean) * (x - mean);
    s.mean = s.numbers > 0 ? static_cast<double>(mean) : kNaN;
    // Divides by one less than the count, hence the two numbers needed: for 1 and 4 the mean is
    // 2.5, the squares add up to 4.5, and the deviation is the root of 4.5, about 2.1213.
    s.deviation = s.numbers > 1 ? static_cast<double>(std::sqrt(squares / (s.numbers - 1))) : kNaN;
    return s;
}

std::vector<double> Normal(size_t n, double mean, double sd, unsigned seed, int everyNaN = 0)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(mean, sd);
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = everyNaN > 0 && i % static_cast<size_t>(everyNaN) == 3 ? kNaN : d(rng);
    return v;
}

void ExpectNear(double got, double want, double relative)
{
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        EXPECT_NEAR(got, want, std::fabs(want) * relative + 1e-300) << "relative " << (got - want) / want;
    }
}

TEST(ChannelStats, AgreeWithThePlainComputation)
{
    struct Case {
        const char* name;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"none", {}},
        {"only cells without a number", {kNaN, kNaN}},
        {"one number", {kNaN, -2.5, kNaN}},
        {"two numbers", {1, 4}},
        {"all alike", std::vector<double>(1500, 7.25)},
        {"noise", Normal(10000, 0, 1, 1)},
        // A naive sum of squares loses every digit of the spread here.
        {"a large offset, a small spread", Normal(100000, 1e9, 1e-3, 2)},
        {"negative, with holes", Normal(3000, -40, 5, 3, 7)},
        {"one short of a block", Normal(511, 3, 1, 4)},
        {"a block and one", Normal(513, 3, 1, 5)},
        {"holes filling whole blocks", [] {
             std::vector<double> v = Normal(2048, 10, 2, 6);
             for (size_t i = 512; i < 1536; ++i) v[i] = kNaN;
             return v;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TChannelStats got = ChannelStatsOf(c.values), want = Plain(c.values);
        EXPECT_EQ(got.numbers, want.numbers);
        EXPECT_EQ(got.nonNumbers, want.nonNumbers);
        // Minimum and maximum are picked from the input, not computed, so no tolerance is given.
        ExpectNear(got.minimum, want.minimum, 0);
        ExpectNear(got.maximum, want.maximum, 0);
        ExpectNear(got.mean, want.mean, 1e-14);
        // At an offset of 1e9 the mean may differ by about 1e-5, but a deviation near 1e-3 by no
        // more than about 1e-15.
        ExpectNear(got.deviation, want.deviation, 1e-12);
    }
}

TEST(ChannelStats, ReadTheNumbersStrictNumberTakes)
{
    TMeasureSet set;
    set.SetChannelCount(1);
    const std::vector<std::string> texts = {"1", "", " 3 ", "x", "1e400", ".", "-2e0", "\t"};
    set.SetDataCount(static_cast<int>(texts.size()));
    for (int k = 1; k <= set.DataCount(); ++k) set.SetValueText(1, k, texts[static_cast<size_t>(k - 1)]);
    const std::vector<double> values = ReadChannelNumbers(set, 1).values;
    const std::vector<bool> numbers = {true, false, true, false, false, true, true, false};
    ASSERT_EQ(values.size(), numbers.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(!std::isnan(values[i]), numbers[i]) << texts[i];
    const TChannelStats s = ChannelStatsOf(values);
    EXPECT_EQ(s.numbers, 4);
    EXPECT_EQ(s.nonNumbers, 4);
    EXPECT_EQ(s.minimum, -2);
    EXPECT_EQ(s.maximum, 3);
    // Four numbers with a mean of 0.5 add up to 2, so "." must have been read as 0: 1 + 3 + 0 - 2.
    EXPECT_DOUBLE_EQ(s.mean, 0.5);
}

}  // namespace
}  // namespace trevalon
