#include "examine/Spikes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace trevalon {
namespace {

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

std::vector<int> Listed(const std::vector<double>& values, double quantum = 0.01, int halfWidth = 5)
{
    std::vector<int> data;
    for (const SpikeEntry& e : FindSpikesIn(values, 6, halfWidth, quantum).entries) data.push_back(e.data);
    return data;
}

// Noise of 0.1 about level, 2,000 samples, the same every time.
std::vector<double> Noise(double level = 0, int n = 2000, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) x = level + noise(rng);
    return v;
}

TEST(FindSpikes, WhatIsListedAndWhatIsNot)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<int> listed;
        double quantum = 0.01;
    };
    std::vector<Case> cases;
    {
        auto v = Noise();
        v[999] += 2;  // 20 standard deviations
        cases.push_back({"a lone spike", v, {1000}});
    }
    {
        auto v = Noise();
        v[499] -= 2, v[500] -= 2.5;
        cases.push_back({"two adjacent", v, {500, 501}});
    }
    {
        auto v = Noise();
        for (size_t i = 1000; i < v.size(); ++i) v[i] += 50;  // a zero-point jump
        v[1002] += 3;
        cases.push_back({"a spike next to a step, the step itself unlisted", v, {1003}});
    }
    {
        std::vector<double> v(3000, 20.0);
        v[2900] = 20.01;  // one step of the last digit
        cases.push_back({"one step on a flat line", v, {}});
        v[1500] = 20.5;
        cases.push_back({"one odd sample on a flat line", v, {1501}});
    }
    {
        // Integers that mostly repeat: one step of the last digit is noise.
        std::mt19937 rng(4);
        std::vector<double> v(3000);
        for (double& x : v) x = 100 + (rng() % 10 == 0 ? (rng() % 2 ? 1 : -1) : 0);
        auto spiked = v;
        spiked[2000] = 110;
        cases.push_back({"quantised: one step unlisted", v, {}, 1});
        cases.push_back({"quantised: ten steps listed", spiked, {2001}, 1});
    }
    {
        // A logger holding noisy readings for runs of 5 to 20 samples: most
        // residuals are 0, and the steps between runs are noise.
        std::mt19937 rng(8);
        std::normal_distribution<double> noise(0, 0.1);
        std::vector<double> v;
        while (v.size() < 3000) v.insert(v.end(), 5 + rng() % 16, std::round(noise(rng) * 100) / 100);
        cases.push_back({"held readings", v, {}});
    }
    {
        auto v = Noise();
        v.front() += 3, v.back() -= 3;
        cases.push_back({"spikes at data 1 and N", v, {1, 2000}});
    }
    {
        auto v = Noise();
        v[10] = kGap, v[11] = kGap, v[700] = kGap;
        v[12] += 3;
        cases.push_back({"cells that are not numbers take no part", v, {13}});
    }
    cases.push_back({"nothing to test", {}, {}});
    cases.push_back({"only gaps", {kGap, kGap}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Listed(c.values, c.quantum), c.listed);
    }
}

TEST(FindSpikes, EntriesCarryReferenceDeviationAndRuns)
{
    auto v = Noise(5);
    v[99] += 2, v[100] += 2, v[300] -= 3;
    v[1234] = kGap;
    const SpikeFindings f = FindSpikesIn(v, 6, 5, 0.01);
    ASSERT_EQ(f.entries.size(), 3u);
    EXPECT_EQ(f.notNumbers, 1);
    const SpikeEntry& e = f.entries[2];
    EXPECT_EQ(e.data, 301);
    EXPECT_EQ(e.value, v[300]);
    EXPECT_NEAR(e.reference, 5, 0.1);
    EXPECT_LT(e.deviation, -20);  // about −30 noise standard deviations
    EXPECT_GT(e.deviation, -40);
    EXPECT_EQ(f.entries[0].run, 1);
    EXPECT_EQ(f.entries[1].run, 1);
    EXPECT_EQ(e.run, 2);

    // The reference is cut at the first data: data 1's is the median of
    // data 1 to 6.
    std::vector<double> ramp(50);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    ramp[0] = 9;
    const SpikeFindings r = FindSpikesIn(ramp, 6, 5, 0.01);
    ASSERT_FALSE(r.entries.empty());
    EXPECT_EQ(r.entries[0].data, 1);
    EXPECT_EQ(r.entries[0].reference, 3.5);
}

// The noise scale comes from a long stretch: on plain noise the short
// window alone would list about 150 per 100,000; a tenfold louder second
// half is judged on its own level.
TEST(FindSpikes, PlainAndChangingNoiseListAlmostNothing)
{
    auto v = Noise(0, 200000, 9);
    EXPECT_LE(Listed(v).size(), 4u);
    for (size_t i = 100500; i < v.size(); ++i) v[i] *= 10;
    EXPECT_LE(Listed(v).size(), 4u);
}

}  // namespace
}  // namespace trevalon
