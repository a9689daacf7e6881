/*
 * Checks the conversion of record texts to numbers by WindowNumbers: several cores must give
 * exactly what one core gives, and each column's range must cover the right values. A record is
 * written to a temporary file and read into a TMeasureSet, and WindowNumbers prepares a window of
 * it for one common channel and some plotted ones. The one-core result is first checked against
 * the texts themselves, then serves as the reference for runs on two and three cores. The second
 * test uses tiny records whose ranges are written out by hand.
 */
#include "app/StepWindow.h"

#include "TempDir.h"
#include "data/Cores.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trevalon {
namespace {

// More lines than two cores convert at once, so the conversion goes in
// several rounds; not a whole number of the blocks lines are turned over
// in, nor the channels of the groups columns are.
constexpr int kLines = 140003;
// RecordText writes its header for exactly six channels, so the two must change together.
constexpr int kChannels = 6;
constexpr int kShortEvery = 97;  // such lines hold channel 1 only, the rest carried

using Cells = std::map<std::pair<int, int>, std::string>;  // (channel, data) → text

// Builds the file's text with a default for each cell not given: channel 2, data 3 reads 2003.3. A
// cell given for channel 2 or above on a short line is not written, so cases must avoid multiples
// of kShortEvery there.
std::string RecordText(const Cells& cells)
{
    std::string out = "1,2,3,4,5,6\r\nch1,ch2,ch3,ch4,ch5,ch6\r\nx,x,x,x,x,x\r\nu,u,u,u,u,u\r\n";
    for (int k = 1; k <= kLines; ++k) {
        for (int c = 1; c <= (k % kShortEvery ? kChannels : 1); ++c) {
            const auto it = cells.find({c, k});
            out += c > 1 ? "," : "";
            out += it != cells.end() ? it->second : std::to_string(c * 1000 + k % 1000) + "." + std::to_string(k % 7);
        }
        out += "\r\n";
    }
    return out;
}

// What one Prepare call shows from outside, kept so that runs on different numbers of cores can be
// compared field by field.
struct Outcome {
    bool complete;
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    uint64_t converted;
};

// Prepares the whole record and logs each progress report. The callback answers false at report
// number cancelAt, which asks for a stop; the count is at least 1 by then, so a cancelAt of 0
// never matches.
Outcome Prepare(WindowNumbers& numbers, const TMeasureSet& data, int common, const std::vector<int>& plotted,
                int cancelAt)
{
    Outcome o{};
    o.complete = numbers.Prepare(data, 1, kLines, common, plotted, [&](uint64_t done, uint64_t total) {
        o.reports.emplace_back(done, total);
        return static_cast<int>(o.reports.size()) != cancelAt;
    });
    o.converted = numbers.Converted();
    return o;
}

// Where the drawing stops: (channel, data), or (0, 0).
std::pair<int, int> StopOf(const WindowNumbers& numbers, int common, const std::vector<int>& plotted)
{
    // The stop is a count of usable data, so the first unusable one is one further: a refused text
    // in the last line gives 140002, hence data 140003. The common channel is asked first.
    if (const auto* c = numbers.Find(common); c && c->StopAsCommon(kLines) < kLines)
        return {common, c->StopAsCommon(kLines) + 1};
    // The first plotted channel with a stop wins, not the earliest datum: with x at (3, 100) and y
    // at (2, 100000), plotted as 2, 3, 4, the answer is (2, 100000).
    for (int r : plotted)
        if (const auto* c = numbers.Find(r); c && c->StopAsPlotted(kLines) < kLines) return {r, c->StopAsPlotted(kLines) + 1};
    return {0, 0};
}

// Conversion on several cores gives what it gives on one: the same
// numbers, the same stop, the same columns kept, the same reports.
TEST(WindowNumbers, SeveralCoresConvertAsOne)
{
    const struct {
        const char* name;
        Cells cells;
        int common;
        std::vector<int> plotted;
        std::pair<int, int> stop;
        int cancelAt;  // 0: not cancelled
    } cases[] = {
        {"every text a number",
         {{{2, 3}, "-98765.5"}, {{4, 20000}, " 7e4"}, {{3, 70000}, "-1e39"}, {{3, 70001}, "1e39"}, {{3, 130000}, "-0.25"}},
         1, {2, 3, 4}, {0, 0}, 0},
        {"all channels, infinities and extremes in the last lines",
         {{{6, kLines}, "-1e39"}, {{5, kLines - 1}, "123456.7"}, {{1, kLines - 2}, "-4321"}, {{2, kLines}, "1e39"}},
         1, {2, 3, 4, 5, 6}, {0, 0}, 0},
        {"channels read apart", {{{5, 77}, "x"}, {{3, 9000}, "-3.5"}}, 2, {5, 3}, {5, 77}, 0},
        {"a refused plotted text in each half", {{{3, 100}, "x"}, {{2, 100000}, "y"}}, 1, {2, 3, 4}, {2, 100000}, 0},
        {"the common channel's empty text", {{{4, 10}, "z"}, {{1, 90000}, ""}}, 1, {2, 3, 4}, {1, 90000}, 0},
        {"a plotted empty text counts 0", {{{2, 5}, ""}, {{2, 60000}, ""}, {{2, 120000}, "q"}}, 1, {2, 3, 4}, {2, 120000}, 0},
        {"refused in the last line", {{{4, kLines}, "1e"}}, 1, {2, 3, 4}, {4, kLines}, 0},
        {"refused where the second round starts", {{{3, 131073}, "r"}}, 1, {2, 3, 4}, {3, 131073}, 0},
        {"refused and carried into a short line", {{{4, 3 * kShortEvery - 1}, "c"}}, 2, {4, 1, 3}, {4, 3 * kShortEvery - 1}, 0},
        {"cancelled in the first round", {{{3, 100}, "x"}}, 1, {2, 3, 4}, {3, 100}, 2},
        {"cancelled in the second round", {}, 1, {2, 3, 4}, {0, 0}, 17},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet data;
        ASSERT_EQ(ReadRecord(dir.Write("r.csv", RecordText(c.cells)), data), ReadStatus::Done);
        // Values changed after reading: rows cut into pieces.
        for (int k = 500; k <= kLines; k += 5000) data.SetValueText(3, k, std::string(data.ValueText(3, k)));

        WindowNumbers one;
        Outcome expected;
        {
            ChosenCores cores(1);
            expected = Prepare(one, data, c.common, c.plotted, c.cancelAt);
        }
        // A refused text does not make Prepare incomplete; cancelling does.
        EXPECT_EQ(expected.complete, c.cancelAt == 0);
        EXPECT_EQ(StopOf(one, c.common, c.plotted), c.stop);
        // What one core holds is what the texts say, read one by one.
        for (int ch = 1; ch <= kChannels; ++ch) {
            SCOPED_TRACE(testing::Message() << "channel " << ch);
            const auto* column = one.Find(ch);
            // A channel without a column has nothing to check here; the comparison below still
            // requires the other runs to lack it too.
            if (!column) continue;
            // Indexes from 0, with -1 for none, while ValueText counts data from 1.
            int firstBad = -1, firstEmpty = -1;
            float largest = 0;
            float smallest = INFINITY, greatest = -INFINITY;
            // A cancelled run may hold fewer data than the window, so only the converted ones are
            // read.
            for (int i = 0; i < column->converted; ++i) {
                const std::string_view text = data.ValueText(ch, i + 1);
                double v = 0;
                const bool number = TryStrictNumber(text, v);
                // Empty and refused texts are tracked apart because an empty one stops the common
                // channel but counts as 0 in a plotted one.
                if (!number && text.empty() && firstEmpty < 0) firstEmpty = i;
                if (!number && !text.empty() && firstBad < 0) firstBad = i;
                // 1e39 is a number as a double but beyond a float's range, so it is held as an
                // infinity.
                const float f = number ? static_cast<float>(v) : 0;
                ASSERT_EQ(column->values[i], f) << "data " << i + 1;
                // One infinity would otherwise swallow the range of the whole column.
                if (std::isinf(f)) continue;
                largest = std::max(largest, std::fabs(f));
                smallest = std::min(smallest, f);
                greatest = std::max(greatest, f);
            }
            EXPECT_EQ(column->firstBad, firstBad);
            EXPECT_EQ(column->firstEmpty, firstEmpty);
            EXPECT_EQ(column->largest, largest);
            EXPECT_EQ(column->smallest, smallest);
            EXPECT_EQ(column->greatest, greatest);
        }

        for (int n : {2, 3}) {
            SCOPED_TRACE(testing::Message() << n << " cores");
            ChosenCores cores(n);
            WindowNumbers several;
            const Outcome got = Prepare(several, data, c.common, c.plotted, c.cancelAt);
            EXPECT_EQ(got.complete, expected.complete);
            // The sequence of reports must match as well, or cancelling at the 17th would leave a
            // different amount converted on each number of cores.
            EXPECT_EQ(got.reports, expected.reports);
            EXPECT_EQ(got.converted, expected.converted);
            EXPECT_EQ(several.HeldBytes(), one.HeldBytes());
            for (int ch = 1; ch <= kChannels; ++ch) {
                SCOPED_TRACE(testing::Message() << "channel " << ch);
                const auto* a = one.Find(ch);
                const auto* b = several.Find(ch);
                // Also guards the lines below: once a is known to exist, b does too.
                ASSERT_EQ(a == nullptr, b == nullptr);
                if (!a) continue;
                EXPECT_EQ(b->converted, a->converted);
                EXPECT_EQ(b->firstBad, a->firstBad);
                EXPECT_EQ(b->firstEmpty, a->firstEmpty);
                EXPECT_EQ(b->largest, a->largest);
                EXPECT_EQ(b->smallest, a->smallest);
                EXPECT_EQ(b->greatest, a->greatest);
                // Compares the converted values only; whatever lies beyond them is left out.
                EXPECT_TRUE(std::equal(a->values, a->values + a->converted, b->values));
            }
        }
    }
}

// The range of a column: the values known, an empty or refused text as
// the 0 it is held as, infinities left out.
TEST(WindowNumbers, RangeOfTheValuesKnown)
{
    const struct {
        const char* name;
        std::vector<std::string> texts;  // channel 2, one per line
        // The last is the greatest magnitude, not the greatest value: -3.5, -12 and -0.25 give
        // -12, -0.25 and 12.
        float smallest, greatest, largest;
    } cases[] = {
        {"positive values", {"3.5", "12", "0.25"}, 0.25f, 12, 12},
        {"negative values", {"-3.5", "-12", "-0.25"}, -12, -0.25f, 12},
        {"both signs", {"-7", "2", " 1e1 "}, -7, 10, 10},
        {"an empty text counts 0", {"4", "", "9"}, 0, 9, 9},
        {"a refused text counts 0", {"-4", "-9", "x"}, -9, 0, 9},
        {"infinities left out", {"1e39", "-2", "-1e39", "3"}, -2, 3, 3},
        {"no finite value", {"1e39", "-1e40"}, INFINITY, -INFINITY, 0},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "1,2\r\na,b\r\nx,x\r\nu,u\r\n";
        // Channel 1 is 1 in every line, so the common channel never stops the conversion and
        // channel 2 alone decides the result.
        for (const std::string& t : c.texts) text += "1," + t + "\r\n";
        TMeasureSet data;
        ASSERT_EQ(ReadRecord(dir.Write("r.csv", text), data), ReadStatus::Done);
        const int n = static_cast<int>(c.texts.size());
        for (int cores : {1, 2}) {
            ChosenCores chosen(cores);
            WindowNumbers numbers;
            // Plotted, so a refused text is converted past.
            numbers.Prepare(data, 1, n, 1, {2});
            const auto* column = numbers.Find(2);
            ASSERT_NE(column, nullptr);
            // The range is meaningful only if every text was reached, including those after a
            // refused one.
            ASSERT_EQ(column->converted, n);
            // Exact comparison works because the expected values are all exact as floats, and
            // equal infinities compare equal. With no finite value the range keeps its starting
            // ends, INFINITY and -INFINITY.
            EXPECT_EQ(column->smallest, c.smallest);
            EXPECT_EQ(column->greatest, c.greatest);
            EXPECT_EQ(column->largest, c.largest);
        }
    }
}

}  // namespace
}  // namespace trevalon
