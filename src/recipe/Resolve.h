#pragma once
// A recipe's channels found in one record: a number must be one of its
// channels, a name must be the name of exactly one. A record where a rule's
// channel cannot be found is refused whole, before anything is changed.

#include "recipe/Recipe.h"

#include <span>
#include <string>
#include <vector>

namespace trevalon {

class TMeasureSet;

// The names of channels 1..C (header line 2, the whole field) as UTF-8,
// blanks at either end dropped.
std::vector<std::string> ChannelNames(const TMeasureSet& data);

struct TResolvedChannels {
    // Per rule, its channels (1..C) in the order named ("all": 1..C); none
    // for row deletion. Empty when refused.
    std::vector<std::vector<int>> channels;
    int refusedRule = 0;  // from 1; 0 when resolved
    std::string refusal;  // Japanese, naming the rule and the channel
    bool Ok() const { return refusedRule == 0; }
};

// Names are compared as ChannelNames gives them, the recipe's with blanks
// at either end dropped too. The first rule refused ends the resolution.
TResolvedChannels ResolveChannels(const TRecipe& recipe, std::span<const std::string> names);

}  // namespace trevalon
