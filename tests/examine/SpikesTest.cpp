#include "examine/Spikes.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    {
        // Louder from data 1,001; from 1,201 to 2,000 ten numbers in every
        // hundred, too few to read a level from.
        auto v = Noise(0, 4000);
        for (size_t i = 1000; i < v.size(); ++i) v[i] *= 10;
        for (size_t i = 1200; i < 2000; ++i)
            if (i % 100 >= 10) v[i] = kGap;
        cases.push_back({"a few numbers among gaps beside a change of level", v, {}});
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

// A logger holding noisy readings (0.1, in steps of 0.01) for runs of 1 to
// 30 samples, about a slow sine.
std::vector<double> Held(int n, unsigned seed = 5)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.1);
    std::vector<double> v;
    while (static_cast<int>(v.size()) < n) {
        const double level = std::round((std::sin(static_cast<double>(v.size()) / 2000.0) + noise(rng)) * 100) / 100;
        v.insert(v.end(), 1 + rng() % 30, level);
    }
    v.resize(static_cast<size_t>(n));
    return v;
}

// The scale that judges a sample is the noise's standard deviation, however
// the signal is written (a median absolute residual reads a little low on
// plain noise).
TEST(FindSpikes, TheScaleIsTheNoiseOfTheSignalAsWritten)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int at;        // data number of a spike of 10 sd
        double sigma;  // the noise there
        double quantum;
    };
    std::vector<Case> cases;
    {
        auto v = Noise(0, 5000);
        v[2999] = 1;
        cases.push_back({"plain noise", v, 3000, 0.1, 0.0001});
    }
    {
        // Integer counts with noise of two steps: the median of rounded
        // distances alone reads three quarters of it.
        std::mt19937 rng(6);
        std::normal_distribution<double> noise(0, 2);
        std::vector<double> v(5000);
        for (double& x : v) x = std::round(100 + noise(rng));
        v[2999] = 120;
        cases.push_back({"integer counts", v, 3000, 2, 1});
    }
    {
        // Readings held for runs: most residuals are 0, and the readings'
        // noise is what a glitch in a run stands out from.
        auto v = Held(20000);
        size_t at = 12000;
        while (v[at - 6] != v[at + 6]) ++at;  // inside a run
        v[at] += 1;
        cases.push_back({"held readings", v, static_cast<int>(at) + 1, 0.1, 0.01});
    }
    {
        // Ten times louder from data 5,551: either side is judged by its
        // own level, 60 samples from the change.
        auto v = Noise(0, 10000, 3);
        for (size_t i = 5550; i < v.size(); ++i) v[i] *= 10;
        auto quiet = v, loud = v;
        quiet[5489] = 1;
        loud[5609] = 10;
        cases.push_back({"quiet beside a louder stretch", quiet, 5490, 0.1, 0.0001});
        cases.push_back({"loud beside a quieter stretch", loud, 5610, 1, 0.0001});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpikeFindings f = FindSpikesIn(c.values, 6, 5, c.quantum);
        const auto e = std::find_if(f.entries.begin(), f.entries.end(), [&](const SpikeEntry& x) { return x.data == c.at; });
        ASSERT_NE(e, f.entries.end());
        const double scale = (e->value - e->reference) / e->deviation;
        EXPECT_GE(scale, 0.78 * c.sigma);
        EXPECT_LE(scale, 1.15 * c.sigma);
    }
}

// Spike-free signals of the kinds that fooled simpler scales list nothing.
TEST(FindSpikes, SpikeFreeSignalsListNothing)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double quantum;
        int ends = 0;  // samples at either end not judged here
    };
    std::vector<Case> cases;
    {
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0, 2);
        std::vector<double> v(300000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = std::round(100 + 20 * std::sin(i / 3000.0) + noise(rng));
        cases.push_back({"integer counts", v, 1});
    }
    cases.push_back({"held readings", Held(200000), 0.01});
    {
        // A steady climb with noise of a third of a sample's rise: most
        // samples are their window's median, their residuals 0.
        std::mt19937 rng(9);
        std::normal_distribution<double> noise(0, 0.01);
        std::vector<double> v(20000);
        for (size_t i = 0; i < v.size(); ++i) v[i] = std::round((100 + 0.03 * static_cast<double>(i) + noise(rng)) * 1000) / 1000;
        // Within the half-width of either end the window, cut there, is
        // off the climb by more than the noise.
        cases.push_back({"steady climb", v, 0.001, 5});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> listed = Listed(c.values, c.quantum);
        const int n = static_cast<int>(c.values.size());
        std::erase_if(listed, [&](int k) { return k <= c.ends || k > n - c.ends; });
        EXPECT_EQ(listed, std::vector<int>{});
    }
}

// Most samples repeat the one before in both, but only held readings have
// their noise in the steps between runs: integers rounded alike are judged
// as they are, and ten steps among values one step apart is a spike.
TEST(FindSpikes, ValuesRoundedAlikeAreNotHeldReadings)
{
    std::mt19937 rng(4);
    std::vector<double> v(3000);
    for (double& x : v) x = 100 + (rng() % 10 == 0 ? (rng() % 2 ? 1 : -1) : 0);
    v[1500] = 110;
    EXPECT_EQ(Listed(v, 1), std::vector<int>{1501});
}

// The reference is the median of the samples within the half-width, cut at
// the ends and passing over gaps, whatever the ties: every sample that is
// not its own reference is listed at sensitivity 0 with it.
TEST(FindSpikes, ReferencesAreTheMediansOfTheWindows)
{
    std::mt19937 rng(12);
    std::vector<double> v(9000);
    for (double& x : v) x = rng() % 40 == 0 ? kGap : static_cast<double>(rng() % 7);
    for (int h : kSpikeHalfWidths) {
        SCOPED_TRACE(h);
        const SpikeFindings f = FindSpikesIn(v, 0, h, 0);
        size_t next = 0;
        for (int i = 0; i < static_cast<int>(v.size()); ++i) {
            if (std::isnan(v[static_cast<size_t>(i)])) continue;
            std::vector<double> window;
            for (int j = std::max(0, i - h); j <= std::min<int>(static_cast<int>(v.size()) - 1, i + h); ++j)
                if (!std::isnan(v[static_cast<size_t>(j)])) window.push_back(v[static_cast<size_t>(j)]);
            std::sort(window.begin(), window.end());
            const size_t m = window.size() / 2;
            const double median = window.size() % 2 ? window[m] : (window[m - 1] + window[m]) / 2;
            if (next < f.entries.size() && f.entries[next].data == i + 1) {
                ASSERT_EQ(f.entries[next++].reference, median) << "data " << i + 1;
            } else {
                ASSERT_EQ(v[static_cast<size_t>(i)], median) << "data " << i + 1;
            }
        }
        EXPECT_EQ(next, f.entries.size());
    }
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
