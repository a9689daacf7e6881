#include "StepWindow.h"

#include <algorithm>

namespace trevalon {

ChannelChoice ChooseChannels(bool single, int singleChannel, int rangeItem, int channelCount)
{
    if (single) return {singleChannel, singleChannel, true};
    ChannelChoice choice = rangeItem == 0 ? ChannelChoice{1, channelCount, true}
                                          : ChannelChoice{10 * rangeItem - 9, 10 * rangeItem, true};
    if (choice.first > channelCount) {
        choice.ok = false;
        return choice;
    }
    choice.last = std::min(choice.last, channelCount);
    return choice;
}

}  // namespace trevalon
