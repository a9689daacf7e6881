/*
 * Replaces values of one channel by calculated ones, or removes whole rows. Work on values has two
 * stages: a Plan function checks, reads and calculates, throwing while nothing has been altered,
 * and returns a TCorrection; Apply then saves its old values in the revert buffer and writes the
 * new ones. RestoreUndo runs from the buffer back to the table through PlanRevert. Numbers travel
 * as float, narrowed by Single, and reach the cells as text from FourDecimalsText.
 */
#include "Corrections.h"

#include "data/CellError.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace trevalon {

namespace {

// In words, for whoever shows a refusal no window words (a change made
// again from the journal).
const char* ReasonText(Refusal reason)
{
    switch (reason) {
    case Refusal::NoChannel: return "修正するチャンネルが決まっていないか，記録にないチャンネルです";
    case Refusal::NoPoint: return "補間するデータが決まっていません";
    case Refusal::DeletionRange: return "削除する行の範囲がデータの外です";
    case Refusal::InterpolationRange: return "補間する範囲の間にデータがありません";
    case Refusal::AdditionRange: return "定数加算の範囲が 2 データに足りません";
    case Refusal::OutsideData: return "データ番号がデータの範囲の外です";
    case Refusal::MissingNeighbour: return "前後のデータがそろっていません";
    case Refusal::BeyondSingle: return "値が単精度浮動小数点数の範囲を超えます";
    }
    // Reached just by a value that is none of the enumerators. The switch has no default, so a
    // compiler can warn when a new Refusal lacks its words.
    return "修正できません";
}

// Data k of the channel as a single-precision number.
float Read(const TMeasureSet& set, int channel, int k)
{
    return Single(CellNumber(set, channel, k));
}

// The largest float has 39 digits before the point.
struct FourDecimalsText {
    // A sign, 39 digits, the point and 4 decimals make 45 characters, so 64 always suffice and the
    // result's error code needs no test.
    char buf[64];
    std::string_view text;
    // text points into this object's own buf; a copy would point into the buffer of the original.
    FourDecimalsText(const FourDecimalsText&) = delete;
    explicit FourDecimalsText(float value)
    {
        // Widening float to double is exact, so the digits are those of the float itself. to_chars
        // ignores the locale and adds no terminating zero, hence the length taken from res.ptr.
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 4);
        text = std::string_view(buf, static_cast<size_t>(res.ptr - buf));
    }
};

void Write(TMeasureSet& set, int channel, int k, float value)
{
    const FourDecimalsText formatted(value);
    set.SetValueText(channel, k, formatted.text);
}

void RequireChannel(const TMeasureSet& set, int channel)
{
    if (!ChannelUsable(set, channel)) throw CorrectionRefused(Refusal::NoChannel);
}

// Takes 64 bits so that callers can pass k + 1 or first + count − 1 without overflowing int.
bool Inside(const TMeasureSet& set, int64_t k) { return k >= 1 && k <= set.DataCount(); }

// The old values of data first, first + 1, … (count of them), read before
// anything is written; they become the revert buffer once the new values are
// known.
std::vector<float> ReadRun(const TMeasureSet& set, int channel, int first, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) values[static_cast<size_t>(i)] = Read(set, channel, first + i);
    return values;
}

// Writes data first, first + 1, … at once: the texts go to one buffer, the
// rebuilt rows to one block.
void WriteRun(TMeasureSet& set, int channel, int first, const std::vector<float>& values)
{
    if (values.size() == 1) {
        Write(set, channel, first, values.front());
        return;
    }
    // The texts are views into the temporary that FormatValues returns, which lives until this
    // statement ends. Keeping just the texts in a variable would leave them dangling.
    set.SetValueTexts(channel, first, FormatValues(values).texts);
}

void Apply(TMeasureSet& set, TRevertBuffer& buffer, const TCorrection& plan)
{
    // Saved before the first write, so the old values are at hand even if writing stops partway.
    FillRevert(buffer, plan);
    WriteRun(set, plan.channel, plan.first, plan.values);
}

}  // namespace

CorrectionRefused::CorrectionRefused(Refusal reason) : std::runtime_error(ReasonText(reason)), reason_(reason) {}

float Single(double x)
{
    // Halfway between the largest float and 2^128: from here on x rounds
    // to infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    // Written as a negated "less than" because every comparison with NaN is false: NaN is refused
    // here along with the infinities.
    if (!(std::fabs(x) < kOverflow)) throw CorrectionRefused(Refusal::BeyondSingle);
    return static_cast<float>(x);
}

std::string FourDecimals(float value)
{
    return std::string(FourDecimalsText(value).text);
}

bool ChannelUsable(const TMeasureSet& set, int channel)
{
    return channel >= 1 && channel <= set.ChannelCount();
}

bool DeletionRangeValid(const TMeasureSet& set, int first, int last)
{
    return first >= 1 && first <= last && last <= set.DataCount();
}

void DeleteDataRows(TMeasureSet& set, int first, int last)
{
    if (!DeletionRangeValid(set, first, last)) throw CorrectionRefused(Refusal::DeletionRange);
    // Both ends are included: 3 to 5 removes 5 − 3 + 1 = 3 rows. No revert buffer takes part in a
    // deletion.
    set.DeleteData(first, last - first + 1);
}

void DeleteDataRow(TMeasureSet& set, int k)
{
    DeleteDataRows(set, k, k);
}

TFourDecimalTexts FormatValues(const std::vector<float>& values)
{
    TFourDecimalTexts out;
    // Twelve characters per value is an estimate; longer texts make the string grow.
    out.joined.reserve(values.size() * 12);
    std::vector<size_t> ends(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        out.joined.append(FourDecimalsText(values[i]).text);
        ends[i] = out.joined.size();
    }
    // The views are made in a second pass because an append that grows joined would move the
    // characters under them. For 1.5 and 20, joined is "1.500020.0000" with ends 6 and 13, cut
    // into "1.5000" and "20.0000". They hold while joined is neither altered nor moved.
    out.texts.resize(values.size());
    size_t start = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        out.texts[i] = std::string_view(out.joined).substr(start, ends[i] - start);
        start = ends[i];
    }
    return out;
}

void FillRevert(TRevertBuffer& buffer, const TCorrection& plan)
{
    // Copied before the buffer is touched: if memory runs out here, the buffer still holds its
    // earlier contents whole.
    std::vector<float> old(plan.old);
    buffer.count = static_cast<int>(old.size());
    buffer.values = std::move(old);
    buffer.firstData = plan.first;
    buffer.channel = plan.channel;
    buffer.ready = true;
}

TCorrection PlanInterpolatePoint(const TMeasureSet& set, int channel, int k)
{
    RequireChannel(set, channel);
    // 0 stands for no point picked and gets its own reason, apart from a number outside the data.
    if (k == 0) throw CorrectionRefused(Refusal::NoPoint);
    if (!Inside(set, k)) throw CorrectionRefused(Refusal::OutsideData);
    if (!Inside(set, int64_t{k} - 1) || !Inside(set, int64_t{k} + 1)) throw CorrectionRefused(Refusal::MissingNeighbour);
    const float a = Read(set, channel, k - 1);
    const float b = Read(set, channel, k + 1);
    // The old value is needed for the revert buffer, so cell k must itself hold a number even
    // though the mean does not use it.
    const float old = Read(set, channel, k);
    // Summed in double, where two large floats can't overflow, and rounded to single once.
    const float mean = Single((double{a} + double{b}) * 0.5);
    return {channel, k, {old}, {mean}, 0};
}

TCorrection PlanInterpolateRows(const TMeasureSet& set, int channel, int before, int after, bool keepOld)
{
    RequireChannel(set, channel);
    // Taken in 64 bits, as the ends are not yet known to be in range. Ends that are equal,
    // adjacent or reversed all give m below 2.
    const int64_t m = int64_t{after} - before;
    if (m < 2) throw CorrectionRefused(Refusal::InterpolationRange);
    if (!Inside(set, before) || !Inside(set, after)) throw CorrectionRefused(Refusal::OutsideData);
    const int count = static_cast<int>(m - 1);
    // Without keepOld the plan has no old values; FillRevert would make a buffer of count 0 from
    // it, which PlanRevert turns down.
    std::vector<float> old = keepOld ? ReadRun(set, channel, before + 1, count) : std::vector<float>();
    const double y0 = Read(set, channel, before);
    const double y1 = Read(set, channel, after);
    const double d = Single((y1 - y0) / static_cast<double>(m));
    std::vector<float> line(static_cast<size_t>(count));
    // Each value is reckoned from y0, not from the one before, so rounding does not pile up. From
    // 1 at data 10 to 3 at data 14, m is 4 and d is 0.5, giving 1.5, 2 and 2.5 for data 11 to 13.
    for (int s = 1; s <= count; ++s) line[static_cast<size_t>(s - 1)] = Single(y0 + s * d);
    return {channel, before + 1, std::move(old), std::move(line), 0};
}

TCorrection PlanAddConstant(const TMeasureSet& set, int channel, int first, int last, std::string_view constantText,
                            bool automatic)
{
    RequireChannel(set, channel);
    if (last <= first) throw CorrectionRefused(Refusal::AdditionRange);
    if (!Inside(set, first) || !Inside(set, last)) throw CorrectionRefused(Refusal::OutsideData);
    if (automatic && (!Inside(set, first - 1) || !Inside(set, int64_t{last} + 1)))
        throw CorrectionRefused(Refusal::MissingNeighbour);
    const int n = last - first + 1;
    std::vector<float> old = ReadRun(set, channel, first, n);
    // Read in automatic mode too, where the value is then replaced: a text that is no number stops
    // the correction either way.
    float c = Single(StrictNumber(constantText));
    double d = 0;
    if (automatic) {
        // Example: data 4, 5, 6 between neighbours 10 and 15. c = 10 − 4 = 6, t = 15 − 6 = 9 and d
        // = (9 − 6) / 3 = 1, so the results are 10, 12 and 14, one step short of 15.
        c = Single(double{Read(set, channel, first - 1)} - double{old.front()});
        const float t = Single(double{Read(set, channel, last + 1)} - double{c});
        d = Single((double{t} - double{old.back()}) / n);
    }
    std::vector<float> added(old.size());
    for (int q = 0; q < n; ++q) {
        const double v = old[static_cast<size_t>(q)];
        added[static_cast<size_t>(q)] = automatic ? Single((v + c) + q * d) : Single(v + c);
    }
    return {channel, first, std::move(old), std::move(added), c};
}

bool PlanRevert(const TMeasureSet& set, const TRevertBuffer& buffer, int channel, TCorrection& plan)
{
    // Besides the channel, the count must agree with the stored values, since count sets the range
    // checked below while the values are what gets written.
    if (!buffer.ready || buffer.channel != channel || !ChannelUsable(set, channel) || buffer.count < 1 ||
        static_cast<size_t>(buffer.count) != buffer.values.size())
        return false;
    if (!Inside(set, buffer.firstData) || !Inside(set, int64_t{buffer.firstData} + buffer.count - 1)) return false;
    // old stays empty: a revert does not record what it overwrites.
    plan = {channel, buffer.firstData, {}, buffer.values, 0};
    return true;
}

void InterpolatePoint(TMeasureSet& set, TRevertBuffer& buffer, int channel, int k)
{
    Apply(set, buffer, PlanInterpolatePoint(set, channel, k));
}

void InterpolateRows(TMeasureSet& set, TRevertBuffer& buffer, int channel, int before, int after)
{
    Apply(set, buffer, PlanInterpolateRows(set, channel, before, after));
}

float AddConstant(TMeasureSet& set, TRevertBuffer& buffer, int channel, int first, int last,
                  std::string_view constantText, bool automatic)
{
    const TCorrection plan = PlanAddConstant(set, channel, first, last, constantText, automatic);
    Apply(set, buffer, plan);
    return plan.constant;
}

bool RestoreUndo(TMeasureSet& set, const TRevertBuffer& buffer, int channel)
{
    TCorrection plan;
    if (!PlanRevert(set, buffer, channel, plan)) return false;
    // Calls WriteRun and not Apply, which would refill the buffer from the plan's empty old
    // values. The buffer stays as it is, so a second call writes the same values again.
    WriteRun(set, channel, plan.first, plan.values);
    return true;
}

}  // namespace trevalon
