#pragma once
// The corrections of the data table on the data set alone: row deletion,
// single-point and range interpolation, constant addition with drift, and
// "戻す" (the revert buffer written back). Numbers taken from cells are rounded to single precision and every
// value written is the single-precision result as "%.4f" text.
//
// Each operation checks its arguments and reads every cell it needs before
// it writes the first one: a refusal (CorrectionRefused) or a cell that is
// not a number (ConversionError) leaves the table and the revert buffer as
// they were.

#include "editor/EditorState.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

enum class Refusal {
    NoChannel,           // no point picked yet (channel 0) or a channel the record lacks
    NoPoint,             // the picked sample is gone (deleted, or another record loaded)
    DeletionRange,       // not 1 <= first <= last <= N
    InterpolationRange,  // no sample strictly between the two ends
    AdditionRange,       // the last data is not after the first
    OutsideData,         // a data number outside 1..N
    MissingNeighbour,    // a neighbour needed is data 0 or N + 1
    BeyondSingle,        // a value or result beyond single precision
};

// A correction that was not made; the window words the reason (what() words
// it too, in Japanese, for where no window does).
class CorrectionRefused : public std::runtime_error {
public:
    explicit CorrectionRefused(Refusal reason);
    Refusal reason() const { return reason_; }

private:
    Refusal reason_;
};

// x rounded to the nearest single-precision float; refused (BeyondSingle)
// when it would round to infinity.
float Single(double x);
// "%.4f" of a single-precision value, independent of the locale.
std::string FourDecimals(float value);

// True when channel is one of the record's channels (1..C).
bool ChannelUsable(const TMeasureSet& set, int channel);

// True when 1 <= first <= last <= N.
bool DeletionRangeValid(const TMeasureSet& set, int first, int last);
// Removes data first..last; later data move up and N drops.
void DeleteDataRows(TMeasureSet& set, int first, int last);
void DeleteDataRow(TMeasureSet& set, int k);

// A correction worked out and not yet written: data first, first + 1, …
// of the channel get the values; old holds what they are now.
struct TCorrection {
    int channel = 0;
    int first = 0;
    std::vector<float> old;
    std::vector<float> values;
    float constant = 0;  // the constant an addition used
};

// The corrections below, worked out without writing; refusals and
// conversion errors are raised here.
TCorrection PlanInterpolatePoint(const TMeasureSet& set, int channel, int k);
// keepOld false: the data between are not read (nor kept in old), so they
// may be empty or no numbers (a gap filled).
TCorrection PlanInterpolateRows(const TMeasureSet& set, int channel, int before, int after, bool keepOld = true);
TCorrection PlanAddConstant(const TMeasureSet& set, int channel, int first, int last, std::string_view constantText,
                            bool automatic);
// The revert buffer written back; false (and nothing planned) when it is not
// ready or does not belong to this channel and to rows that exist.
bool PlanRevert(const TMeasureSet& set, const TRevertBuffer& buffer, int channel, TCorrection& plan);
// The "%.4f" texts of the planned values, joined in one buffer.
struct TFourDecimalTexts {
    std::string joined;
    std::vector<std::string_view> texts;
};
TFourDecimalTexts FormatValues(const std::vector<float>& values);
// The revert buffer holding the plan's old values.
void FillRevert(TRevertBuffer& buffer, const TCorrection& plan);

// Data k of the channel becomes the mean of data k - 1 and k + 1; the
// revert buffer gets the old value. Data 1 and N lack a neighbour.
void InterpolatePoint(TMeasureSet& set, TRevertBuffer& buffer, int channel, int k);
// The data strictly between before and after follow the straight line
// between those two; the revert buffer gets their old values.
void InterpolateRows(TMeasureSet& set, TRevertBuffer& buffer, int channel, int before, int after);
// Adds a constant to data first..last (last > first). Not automatic: the
// constant is the number in constantText. Automatic: the constant makes
// data first level with data first - 1 and grows by a drift step per
// sample so that data last ends one step short of data last + 1;
// constantText must still be a number. Returns the constant used; the
// revert buffer gets the old values.
float AddConstant(TMeasureSet& set, TRevertBuffer& buffer, int channel, int first, int last,
                  std::string_view constantText, bool automatic);
// Writes the revert buffer back ("%.4f" of the saved values) when it is ready
// and belongs to this channel and to rows that exist; true when it wrote.
// The buffer is not cleared here.
bool RestoreUndo(TMeasureSet& set, const TRevertBuffer& buffer, int channel);

}  // namespace trevalon
