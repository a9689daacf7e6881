#pragma once
// Spikes in one channel: values further from the median of their
// neighbours (carried along their slope) than a number of standard
// deviations of the noise about them, the noise read from second
// differences, in which slopes cancel, with the rounding of the texts
// added (SpikeNoise). A value that carries on the line of the values on one
// side of it is not listed: the edge of a step, the corner of a triangle.
//
// Every function here is pure: it reads only its arguments and keeps
// nothing between calls, so channels may be tested on several threads at
// once.

#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

struct SpikeEntry {
    int data;          // data number of the listed sample
    double value;      // its value
    double reference;  // what the h values on either side tell of it (finite)
    double deviation;  // (value − reference) in standard deviations of the noise there
    int run;           // listed samples with no value between them share a run number, from 1
};

struct SpikeFindings {
    std::vector<SpikeEntry> entries;  // in data-number order
    int values = 0;                   // the values judged
    int notNumbers = 0;               // empty cells and texts that are not numbers
};

// The numbers of one channel: NaN for a cell that is not a finite number.
struct ChannelNumbers {
    std::vector<double> values;  // value k − 1 is data k's
    double quantum = 0;          // the step of the texts' last digit, 0 when they tell none
};

// The step of a number text's last significant digit: trailing zeros of
// the fraction do not count, and the units are the coarsest step, so "5",
// "5.0" and "5.0000e+00" all tell 1 and "2.50" tells 0.1. 0 for a text
// that tells none (a zero, a step under 1e-300, or not a number).
double TextStep(std::string_view text);

// The steps of many texts: the channel's is the finest any of them shows.
class TextSteps {
public:
    void Add(std::string_view text);
    double Step() const;

private:
    // The step as a power of ten, taken only when asked: a power per text
    // cost as much as the spike test itself.
    long finestPower_ = 1;  // 1: none yet
};

// The test over plain values, value i being data i + 1; NaN marks a cell
// that takes no part, and neither the half-width nor the noise's windows
// count it. quantum: the step of the texts (0 when unknown). halfWidth is
// bounded to 1 … 64.
SpikeFindings FindSpikesIn(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum);

// Texts as numbers (blank, not a number or not finite: NaN), and the step
// they show.
ChannelNumbers NumbersOfTexts(const std::vector<std::string_view>& texts);

// Channel c (1..C) of the data set as numbers; the test over it.
ChannelNumbers ReadChannelNumbers(const TMeasureSet& data, int channel);
SpikeFindings FindSpikes(const TMeasureSet& data, int channel, double sensitivity, int halfWidth);

}  // namespace trevalon
