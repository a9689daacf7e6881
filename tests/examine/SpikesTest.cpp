#include "examine/Choices.h"
#include "examine/Spikes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace trevalon {
namespace {

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

std::vector<int> DataOf(const SpikeFindings& f)
{
    std::vector<int> data;
    for (const SpikeEntry& e : f.entries) data.push_back(e.data);
    return data;
}

std::vector<int> Listed(const std::vector<double>& values, double quantum = 0.01, int halfWidth = 5)
{
    return DataOf(FindSpikesIn(values, 6, halfWidth, quantum));
}

// Values written as a logger would: a printf format ("%d": the value
// rounded), NaN an empty cell.
std::vector<std::string> Written(const std::vector<double>& values, const std::string& format)
{
    std::vector<std::string> texts;
    for (double v : values) {
        char buf[400] = "";
        if (!std::isnan(v)) std::snprintf(buf, sizeof buf, format == "%d" ? "%.0f" : format.c_str(), v);
        texts.emplace_back(buf);
    }
    return texts;
}

SpikeFindings FromTexts(const std::vector<std::string>& texts, int halfWidth = 5)
{
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const ChannelNumbers numbers = NumbersOfTexts(views);
    return FindSpikesIn(numbers.values, 6, halfWidth, numbers.quantum);
}

std::vector<int> ListedTexts(const std::vector<std::string>& texts) { return DataOf(FromTexts(texts)); }

// Gaussian noise of sd about a signal, the same every time.
template <typename Signal>
std::vector<double> Noisy(int n, double sd, Signal signal, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sd);
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = signal(i) + noise(rng);
    return v;
}

std::vector<double> Noise(double level = 0, int n = 2000, unsigned seed = 1)
{
    return Noisy(n, 0.1, [=](int) { return level; }, seed);
}

TEST(TextStep, TheLastSignificantDigitWhateverTheForm)
{
    struct Case {
        const char* text;
        double step;
    } cases[] = {
        {"5", 1}, {"5.0", 1}, {"5.0000e+00", 1}, {"5.000000E+00", 1}, {"2.50", 0.1}, {" -0.0125 ", 1e-4},
        {"1.5e-3", 1e-4}, {"1.5e+03", 1}, {"1500", 1}, {"+7.", 1}, {"0", 0}, {"-0.000", 0}, {"0.0e+05", 0},
        {"1e-301", 0}, {"1.5e308", 1}, {"1e99999999999", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(TextStep(c.text), c.step);
    }
    // A channel's step is the finest any of its texts shows.
    TextSteps steps;
    EXPECT_EQ(steps.Step(), 0);
    for (const char* t : {"3.0", "0.0", "3.00", "", "x"}) steps.Add(t);
    EXPECT_EQ(steps.Step(), 1);
    steps.Add("2.25");
    EXPECT_DOUBLE_EQ(steps.Step(), 0.01);
}

TEST(FindSpikes, WhatIsListedAndWhatIsNot)
{
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::vector<int> listed;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, const std::vector<double>& v, const char* format, std::vector<int> listed) {
        cases.push_back({name, Written(v, format), std::move(listed)});
    };
    {
        auto v = Noise();
        v[999] += 2;  // 20 standard deviations
        add("a lone spike", v, "%.4f", {1000});
        v[500] -= 2, v[501] -= 2.5, v[502] -= 2;
        add("a run of three beside it", v, "%.4f", {501, 502, 503, 1000});
    }
    {
        auto v = Noise();
        for (size_t i = 1000; i < v.size(); ++i) v[i] += 50;  // a zero-point jump
        v[1002] += 3;
        add("a spike next to a step, the step itself unlisted", v, "%.4f", {1003});
    }
    {
        std::vector<double> v(3000, 20.0);
        v[2900] = 20.01;  // one step of the last digit
        add("one step on a flat line", v, "%.2f", {});
        v[1500] = 20.05;
        add("five steps on a flat line", v, "%.2f", {1501});
    }
    // A climb of one noise sd per sample: every sample is its window's
    // median, and the first and last have neighbours on one side only.
    const auto ramp = Noisy(3000, 0.1, [](int i) { return 0.1 * i; });
    add("a ramp at the noise level", ramp, "%.4f", {});
    {
        const auto steep = Noisy(3000, 0.1, [](int i) { return 0.4 * i; });
        add("the first and last samples of a steep ramp", steep, "%.4f", {});
        auto spiked = steep;
        spiked.front() += 2, spiked.back() -= 2, spiked[1499] += 2;
        add("spikes at them and between", spiked, "%.4f", {1, 1500, 3000});
        // The spike moves the plain median of the samples four after it
        // by a step and a half of the climb.
        spiked[1503] += 0.05;
        add("a good sample four after a spike", spiked, "%.4f", {1, 1500, 3000});
    }
    {
        // A sine cut at rails of ±5, read exactly as the rail where it is
        // beyond.
        std::vector<double> v = Noisy(6000, 0.1, [](int i) { return 7.5 * std::sin(i / 150.0); });
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = std::fabs(7.5 * std::sin(static_cast<double>(i) / 150.0)) >= 5 ? std::copysign(5.0, v[i]) : std::clamp(v[i], -5.0, 5.0);
        add("a flat rail beside noise", v, "%.4f", {});
        v[4712] = 4.0;  // on a rail
        add("a spike on the rail", v, "%.4f", {4713});
    }
    {
        // 5 V and 0 V for 100 samples each, written to 0.1 V, the noise a
        // fifth of that.
        auto square = Noisy(4000, 0.02, [](int i) { return i / 100 % 2 ? 5.0 : 0.0; });
        add("a coarse square", square, "%.1f", {});
        square[2150] += 1.0;
        add("a lone spike on a coarse square", square, "%.1f", {2151});
    }
    {
        // 3.0 with a dropout to 0 in every hundred samples.
        std::vector<double> v(5000, 3.0);
        std::vector<int> dropouts;
        for (int k = 37; k < 5000; k += 100) v[static_cast<size_t>(k)] = 0, dropouts.push_back(k + 1);
        add("dropouts every 100 samples, decimal texts", v, "%.1f", dropouts);
        add("dropouts every 100 samples, integer texts", v, "%d", dropouts);
        add("dropouts every 100 samples, exponent texts", v, "%.6e", dropouts);
    }
    {
        // Texts of none to three decimals, as the shortest form writes
        // values on a grid of 0.001 (noise of five steps).
        auto v = Noisy(5000, 0.005, [](int i) { return 2 + 0.0001 * i; }, 5);
        v[3210] += 0.1;
        std::vector<std::string> texts;
        for (double x : v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", std::round(x * 1000) / 1000);
            texts.emplace_back(buf);
        }
        cases.push_back({"mixed decimals", texts, {3211}});
        cases.push_back({"mixed decimals written alike", Written(v, "%.3f"), {3211}});
    }
    {
        // A value in one row of ten: the half-width and the noise count the
        // values.
        auto v = Noise(0, 20000);
        for (size_t i = 0; i < v.size(); ++i)
            if (i % 10 != 4) v[i] = kGap;
        v[10004] = 2;
        add("a sparse channel", v, "%.4f", {10005});
    }
    {
        std::vector<double> v(500, 1.5e308);
        add("a constant 1.5e308", v, "%.4e", {});
        v[250] = -1.5e308;
        add("one sample at the other end of the range", v, "%.4e", {251});
    }
    {
        auto v = Noise(5, 3000);
        v[1700] = 7;
        add("exponent texts", v, "%.6e", {1701});
    }
    cases.push_back({"nothing to test", {}, {}});
    cases.push_back({"only gaps", {"", " ", "abc"}, {}});
    cases.push_back({"two values", {"1", "100"}, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpikeFindings f = FromTexts(c.texts);
        EXPECT_EQ(DataOf(f), c.listed);
        for (const SpikeEntry& e : f.entries) {
            EXPECT_TRUE(std::isfinite(e.reference)) << e.data;
            EXPECT_TRUE(std::isfinite(e.deviation)) << e.data;
        }
    }
}

// The same numbers, written with or without trailing zeros or in exponent
// form, are judged alike.
TEST(FindSpikes, TheSameNumbersWrittenOtherwise)
{
    // Noise under a step of 0.1 about 5.0: most texts are "5.0" (or "5").
    auto v = Noisy(20000, 0.03, [](int) { return 5.0; }, 3);
    for (double& x : v) x = std::round(x * 10) / 10;
    for (size_t k = 300; k < v.size(); k += 997) v[k] += (k % 2 ? 0.4 : -0.3);
    std::vector<std::string> trimmed;
    for (const std::string& t : Written(v, "%.1f")) trimmed.push_back(t.back() == '0' ? t.substr(0, t.size() - 2) : t);
    const std::vector<int> listed = ListedTexts(Written(v, "%.1f"));
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(ListedTexts(trimmed), listed);
    EXPECT_EQ(ListedTexts(Written(v, "%.4e")), listed);
    EXPECT_EQ(ListedTexts(Written(v, "%.1f")), listed);
}

TEST(FindSpikes, EntriesCarryReferenceDeviationAndRuns)
{
    auto v = Noise(5);
    v[99] += 2, v[100] += 2, v[300] -= 3;
    v[1234] = kGap;
    const SpikeFindings f = FindSpikesIn(v, 6, 5, 0.01);
    ASSERT_EQ(f.entries.size(), 3u);
    EXPECT_EQ(f.notNumbers, 1);
    EXPECT_EQ(f.values, 1999);
    const SpikeEntry& e = f.entries[2];
    EXPECT_EQ(e.data, 301);
    EXPECT_EQ(e.value, v[300]);
    EXPECT_NEAR(e.reference, 5, 0.1);
    EXPECT_LT(e.deviation, -20);  // about −30 noise standard deviations
    EXPECT_GT(e.deviation, -40);
    EXPECT_EQ(f.entries[0].run, 1);
    EXPECT_EQ(f.entries[1].run, 1);
    EXPECT_EQ(e.run, 2);

    // The reference of data 1 is its neighbours carried back along the
    // climb, not the median of a window cut at the first data.
    std::vector<double> ramp(50);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i);
    ramp[0] = 9;
    const SpikeFindings r = FindSpikesIn(ramp, 6, 5, 0.01);
    ASSERT_EQ(DataOf(r), std::vector<int>{1});
    EXPECT_EQ(r.entries[0].reference, 0);

    // A run goes on over the gaps between its values.
    std::vector<double> sparse(40, kGap);
    for (size_t i = 0; i < sparse.size(); i += 2) sparse[i] = static_cast<double>(i % 4);
    sparse[20] += 50, sparse[22] += 50;
    const SpikeFindings s = FindSpikesIn(sparse, 6, 5, 1);
    ASSERT_EQ(DataOf(s), (std::vector<int>{21, 23}));
    EXPECT_EQ(s.entries[0].run, s.entries[1].run);
}

// The scale that judges a sample is the noise's standard deviation, with
// the rounding of the texts, however the signal is written and wherever the
// level changes.
TEST(FindSpikes, TheScaleIsTheNoiseOfTheSignalAsWritten)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int at;        // data number of a spike of 10 sd
        double sigma;  // the noise there, with the rounding
        double quantum;
    };
    std::vector<Case> cases;
    {
        auto v = Noise(0, 5000);
        v[2999] = 1;
        cases.push_back({"plain noise", v, 3000, 0.1, 0.0001});
    }
    {
        auto v = Noisy(5000, 2, [](int) { return 100.0; }, 6);
        for (double& x : v) x = std::round(x);
        v[2999] = 121;
        cases.push_back({"integer counts", v, 3000, std::sqrt(4 + 1.0 / 12), 1});
    }
    {
        // Flat, the rounding alone: one step is 3.5 of it.
        std::vector<double> v(3000, 7.0);
        v[1499] = 7.3;
        cases.push_back({"a flat line", v, 1500, 0.1 / std::sqrt(12.0), 0.1});
    }
    {
        // Ten times louder from data 5,551: either side is judged by its
        // own level, 20 samples from the change.
        auto v = Noise(0, 10000, 3);
        for (size_t i = 5550; i < v.size(); ++i) v[i] *= 10;
        auto quiet = v, loud = v;
        quiet[5529] = 1;
        loud[5569] = 10;
        cases.push_back({"quiet beside a louder stretch", quiet, 5530, 0.1, 0.0001});
        cases.push_back({"loud beside a quieter stretch", loud, 5570, 1, 0.0001});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SpikeFindings f = FindSpikesIn(c.values, 6, 5, c.quantum);
        const auto e = std::find_if(f.entries.begin(), f.entries.end(), [&](const SpikeEntry& x) { return x.data == c.at; });
        ASSERT_NE(e, f.entries.end());
        const double scale = (e->value - e->reference) / e->deviation;
        EXPECT_GE(scale, 0.8 * c.sigma);
        EXPECT_LE(scale, 1.25 * c.sigma);
    }
}

// Spike-free signals of the kinds that fooled simpler scales list nothing,
// or (where noise alone makes a rare value look like one) no more than one
// value in 10,000; impact bursts no more than one in a hundred of theirs.
TEST(FindSpikes, SpikeFreeSignalsListNothing)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        double quantum;
        size_t most = 0;
    };
    std::vector<Case> cases;
    {
        auto v = Noisy(300000, 2, [](int i) { return 100 + 20 * std::sin(i / 3000.0); }, 7);
        for (double& x : v) x = std::round(x);
        cases.push_back({"integer counts", v, 1});
    }
    {
        // A steady climb with noise of a third of a sample's rise.
        auto v = Noisy(20000, 0.01, [](int i) { return 100 + 0.03 * i; }, 9);
        for (double& x : v) x = std::round(x * 1000) / 1000;
        cases.push_back({"steady climb", v, 0.001});
    }
    // Triangles and a sawtooth of 4 and 3 sd per sample.
    cases.push_back({"triangles", Noisy(50000, 1, [](int i) { return 4.0 * std::abs(i % 400 - 200); }, 2), 1e-4, 5});
    cases.push_back({"sawtooth", Noisy(50000, 1, [](int i) { return 3.0 * (i % 300); }, 3), 1e-4, 5});
    // Mains hum ten times the noise at 20 samples a period: the median
    // cannot follow its peaks.
    cases.push_back({"fast hum", Noisy(100000, 1, [](int i) { return 10 * std::sin(i * 0.314159); }, 4), 1e-4, 10});
    {
        // Noise ten times louder by turns, every 150 to 400 samples.
        std::mt19937 rng(5);
        auto v = Noise(0, 100000, 6);
        double factor = 1;
        for (size_t i = 0; i < v.size();) {
            for (auto k = 150 + rng() % 250; k > 0 && i < v.size(); --k) v[i++] *= factor;
            factor = 11 - factor;
        }
        cases.push_back({"noise switching tenfold", v, 1e-4, 10});
    }
    {
        // Impacts: damped oscillations of 40 noise sd and 12 samples a
        // period, some 200 samples each.
        auto v = Noisy(60000, 1, [](int i) { const int t = i % 6000; return 40 * std::exp(-t / 40.0) * std::sin(t * 0.5236); }, 8);
        cases.push_back({"impact bursts", v, 1e-4, 10 * 200 / 100});
    }
    for (const double step : {1e-4, 0.1}) {
        // A sine cut at the rails whose noisy flanks, 46 samples long, are
        // shorter than the noise's windows: every window is partly rail.
        // Written with one decimal, the flanks' distances are some 20
        // steps, and the rails' zeros still far more than rounding makes.
        std::mt19937 rng(13);
        std::normal_distribution<double> noise(0, 1);
        std::vector<double> v(100000);
        for (size_t i = 0; i < v.size(); ++i) {
            const double s = 150 * std::sin(static_cast<double>(i) * 0.0314159);
            v[i] = std::round((std::fabs(s) >= 100 ? std::copysign(100.0, s) : std::clamp(s + noise(rng), -100.0, 100.0)) / step) * step;
        }
        cases.push_back({step < 0.01 ? "short flanks between rails" : "short flanks between rails, one decimal", v, step, 10});
    }
    {
        // Readings held for runs longer than the reference's window.
        std::mt19937 rng(8);
        std::normal_distribution<double> noise(0, 0.1);
        std::vector<double> v;
        while (v.size() < 50000) v.insert(v.end(), 12 + rng() % 20, std::round(noise(rng) * 100) / 100);
        cases.push_back({"held readings", v, 0.01});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> listed = Listed(c.values, c.quantum);
        if (c.most == 0) {
            EXPECT_EQ(listed, std::vector<int>{});
        } else {
            EXPECT_LE(listed.size(), c.most);
        }
    }
}

// Integers that mostly repeat, one step apart: ten steps among them is a
// spike.
TEST(FindSpikes, ValuesRoundedAlikeAreNotHeldReadings)
{
    std::mt19937 rng(4);
    std::vector<double> v(3000);
    for (double& x : v) x = 100 + (rng() % 10 == 0 ? (rng() % 2 ? 1 : -1) : 0);
    v[1500] = 110;
    EXPECT_EQ(Listed(v, 1), std::vector<int>{1501});
}

// The median of a's values, even count: the mean of the middle two.
double MedianOf(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    const size_t m = a.size() / 2;
    return a.size() % 2 ? a[m] : (a[m - 1] + a[m]) / 2;
}

// The reference is what the 2h values about a sample (itself left out, the
// window shifted inwards at the ends, gaps passed over) tell of it: their
// median, each carried along their repeated-median slope.
TEST(FindSpikes, ReferencesAreTheNeighboursCarriedAlongTheirSlope)
{
    std::mt19937 rng(12);
    std::vector<double> v(3000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = rng() % 40 == 0 ? kGap : static_cast<double>(rng() % 7) + 0.01 * static_cast<double>(i);
    std::vector<size_t> at;  // the samples that have values
    for (size_t i = 0; i < v.size(); ++i)
        if (!std::isnan(v[i])) at.push_back(i);
    for (int h : kHalfWidthChoices) {
        SCOPED_TRACE(h);
        const SpikeFindings f = FindSpikesIn(v, 0.5, h, 0);
        ASSERT_FALSE(f.entries.empty());
        for (const SpikeEntry& e : f.entries) {
            const auto k = static_cast<size_t>(std::find(at.begin(), at.end(), static_cast<size_t>(e.data - 1)) - at.begin());
            const size_t from = std::min(k - std::min<size_t>(k, static_cast<size_t>(h)), at.size() - 2 * static_cast<size_t>(h) - 1);
            std::vector<double> t, y, slopes;
            for (size_t j = from; j <= from + 2 * static_cast<size_t>(h); ++j)
                if (j != k) t.push_back(static_cast<double>(j) - static_cast<double>(k)), y.push_back(v[at[j]]);
            for (size_t a = 0; a < t.size(); ++a) {
                std::vector<double> s;
                for (size_t b = 0; b < t.size(); ++b)
                    if (b != a) s.push_back((y[b] - y[a]) / (t[b] - t[a]));
                slopes.push_back(MedianOf(s));
            }
            const double slope = MedianOf(slopes);
            for (size_t a = 0; a < t.size(); ++a) y[a] -= slope * t[a];
            ASSERT_NEAR(e.reference, MedianOf(y), 1e-9) << "data " << e.data;
        }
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

// A long channel is read a piece at a time: where the pieces fall changes
// nothing, and spikes at their edges are found.
TEST(FindSpikes, ThePiecesChangeNothing)
{
    auto v = Noisy(70000, 0.1, [](int i) { return std::sin(i / 300.0) + (i > 40000 ? 2 : 0); }, 10);
    for (size_t i = 32000; i < 34000; ++i) v[i] *= 5;  // louder across a piece's edge
    const std::vector<size_t> spikes = {0, 16383, 16384, 32767, 32768, 39999, 40000, 49151, 69999};
    for (size_t i : spikes) v[i] += i / 1000 == 32 ? 6 : 3;
    std::vector<int> expected;
    for (size_t i : spikes) expected.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(Listed(v, 1e-4), expected);
    // Other values before it move every piece's edge by half a piece.
    std::vector<double> longer = Noise(0, 8192, 11);
    longer.insert(longer.end(), v.begin(), v.end());
    std::vector<int> shifted = Listed(longer, 1e-4);
    std::erase_if(shifted, [](int k) { return k <= 8192; });
    for (int& k : shifted) k -= 8192;
    EXPECT_EQ(shifted, expected);
}

// Any numbers at all: no crash, every deviation finite and every reference
// no further out than the neighbours' slope can carry it.
TEST(FindSpikes, HostileNumbers)
{
    std::mt19937 rng(14);
    const double pool[] = {0, -0.0, 1, -1, 1e308, -1e308, 1.7976931348623157e308, 4.9e-324, -2.2e-308, 1e-300,
                           kGap, std::numeric_limits<double>::infinity(), 3.5, 1e15, -7};
    for (int round = 0; round < 300; ++round) {
        std::vector<double> v(rng() % 200);
        for (double& x : v) x = pool[rng() % std::size(pool)] * (rng() % 4 == 0 ? 1 + 1e-9 * (rng() % 1000) : 1);
        const double quantum = round % 3 == 0 ? 0 : round % 3 == 1 ? 1 : 1e300;
        const int h = kHalfWidthChoices[round % 4];
        const SpikeFindings f = FindSpikesIn(v, kSensitivityChoices[round % 5], h, quantum);
        double largest = 0;
        for (double x : v)
            if (std::isfinite(x)) largest = std::max(largest, std::fabs(x));
        for (const SpikeEntry& e : f.entries) {
            ASSERT_TRUE(std::isfinite(e.deviation)) << round;
            ASSERT_TRUE(std::isfinite(e.reference)) << round;
            ASSERT_LE(std::fabs(e.reference) / (4 * h + 1), largest) << round;
        }
    }
}

// The test is a pure function of its arguments: channels judged on
// several threads at once find what each finds alone.
TEST(FindSpikes, ThreadsFindWhatOneThreadFinds)
{
    std::vector<std::vector<double>> channels;
    for (unsigned c = 0; c < 6; ++c) {
        auto v = Noise(c, 40000, 20 + c);
        for (size_t i = 100 + c; i < v.size(); i += 1777) v[i] += 2 + 0.1 * c;
        channels.push_back(v);
    }
    std::vector<std::vector<int>> alone;
    for (const auto& v : channels) alone.push_back(Listed(v, 1e-4));
    std::vector<std::future<std::vector<int>>> together;
    for (const auto& v : channels) together.push_back(std::async(std::launch::async, [&v] { return Listed(v, 1e-4); }));
    for (size_t c = 0; c < channels.size(); ++c) EXPECT_EQ(together[c].get(), alone[c]) << "channel " << c;
}

}  // namespace
}  // namespace trevalon
