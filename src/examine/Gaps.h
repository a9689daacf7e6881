#pragma once
// Gaps ("欠測"): runs of cells of one channel that hold no number (empty,
// blanks, or any text StrictNumber refuses), and the plan that fills the
// short ones whole by range interpolation between the numbers around them
// and leaves the rest whole. Pure functions: any number of threads may call
// them at once on the same data set while nothing changes it.

#include <span>
#include <vector>

namespace trevalon {

class TMeasureSet;

enum class TGapFate {
    Filled,   // at most the longest gap, numbers on both sides
    AtEnd,    // touches data 1 or N: nothing to interpolate from on one side
    TooLong,  // longer than the longest gap filled
    Beyond,   // a number around it, or the line between them, is beyond single precision
};

struct TGap {
    int first = 0;   // data number of its first cell
    int length = 0;  // cells
    TGapFate fate = TGapFate::Filled;
    // The numbers around it: data first − 1 and first + length.
    int Before() const { return first - 1; }
    int After() const { return first + length; }
};

struct TGapPlan {
    std::vector<TGap> gaps;  // every gap, in data-number order
    int longest = 0;         // the longest gap's length (0: none)
    int filledGaps = 0, filledCells = 0;
    int leftGaps = 0, leftCells = 0;    // every gap not filled
    int tooLongGaps = 0, tooLongCells = 0;  // of those, the ones too long
};

// The gaps of values (data k at index k − 1, NaN where the cell holds no
// number, as ChannelNumbers gives them), each with its fate when gaps of at
// most longest cells are filled (longest < 1 fills none). A gap touching
// an end is AtEnd whatever its length.
TGapPlan PlanGapFill(std::span<const double> values, int longest);
// The same for channel c (1..C) of the data set; a channel outside 1..C
// is one gap of every data, AtEnd.
TGapPlan PlanGapFill(const TMeasureSet& data, int c, int longest);

// The values range interpolation writes strictly between two numbers m
// data apart (m ≥ 2; m − 1 values): each end rounded to single precision,
// the step (after − before) ÷ m rounded to single precision, value s the
// single-precision before + s × step. False (and out empty) where an end
// or a value is beyond single precision.
bool InterpolationLine(double before, double after, int m, std::vector<float>& out);

// The values that fill gap g of values (m = g.length + 1); false as for
// InterpolationLine or for a gap that is not between two numbers.
bool GapFillValues(std::span<const double> values, const TGap& g, std::vector<float>& out);

}  // namespace trevalon
