#pragma once
// Spikes in one channel, in the manner of the Hampel identifier: a sample
// is listed when it lies further from the median of its neighbourhood than
// a number of robust standard deviations of the noise around it.

#include <vector>

namespace trevalon {

class TMeasureSet;

// The sensitivity choices "4" … "10" (robust standard deviations) and the
// reference half-widths "3" … "25" (samples), with their defaults.
inline constexpr int kSpikeSensitivities[] = {4, 5, 6, 8, 10};
inline constexpr int kDefaultSensitivity = 2;
inline constexpr int kSpikeHalfWidths[] = {3, 5, 10, 25};
inline constexpr int kDefaultHalfWidth = 1;

struct SpikeEntry {
    int data;          // data number of the listed sample
    double value;      // its value
    double reference;  // the median of the samples within the half-width
    double deviation;  // (value − reference) in robust standard deviations
    int run;           // consecutive listed samples share a run number, from 1
};

struct SpikeFindings {
    std::vector<SpikeEntry> entries;  // in data-number order
    int notNumbers = 0;               // empty cells and texts that are not numbers
};

// The test over plain values, sample i being data i + 1; NaN marks a cell
// that takes no part. quantum is the step of the texts' last digit (0 when
// unknown): the grid the values lie on, which the noise is read through.
SpikeFindings FindSpikesIn(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum);

// The test over channel c (1..C) of the data set.
SpikeFindings FindSpikes(const TMeasureSet& data, int channel, double sensitivity, int halfWidth);

}  // namespace trevalon
