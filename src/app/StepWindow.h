#pragma once
// The main window's display state: the window of data drawn last and its
// values, which point picking reads.

#include <cstddef>
#include <vector>

namespace trevalon {

struct TStepWindow {
    int commonChannel = 0;
    int firstData = 0;
    int lastData = 0;
    int firstChannel = 0;
    int lastChannel = 0;
    int count = 0;  // data drawn; 0 after a load until the next drawing
    std::vector<float> x;           // the channel plotted last
    std::vector<float> y;           // the common channel
    std::vector<float> magnitudes;  // work array for the scale selection

    // N zeros in each array and nothing drawn: the state after a load.
    void Reset(int n)
    {
        x.assign(static_cast<std::size_t>(n), 0.0f);
        y.assign(static_cast<std::size_t>(n), 0.0f);
        magnitudes.assign(static_cast<std::size_t>(n), 0.0f);
        count = 0;
    }
};

// The channels a drawing covers: single mode takes one channel, range mode
// item 0 all of them and item i the ten from 10·i − 9. ok is false when the
// range starts beyond the channel count (first and last keep the range).
struct ChannelChoice {
    int first;
    int last;
    bool ok;
};
ChannelChoice ChooseChannels(bool single, int singleChannel, int rangeItem, int channelCount);

}  // namespace trevalon
