/*
 * Matches the channel references of a recipe's rules to the channel numbers of one record.
 * ChannelNames reads the names from the record; ResolveChannels takes them, looks references up
 * with Find and gathers the numbers rule by rule. Find reports failure through the refusal string,
 * and a refusal that is not empty ends the whole resolution. Names from both sides must be trimmed
 * alike, so ChannelNames and Find share Trimmed.
 */
#include "Resolve.h"

#include "data/MeasureSet.h"
#include "data/ShiftJis.h"
#include "recipe/RecipeValues.h"

#include <algorithm>
#include <string_view>

namespace trevalon {

namespace {

namespace text {
const char* const kNoNumber = "チャンネル %1 はありません（このデータは %2 チャンネルです）．";
const char* const kNoName = "チャンネル名 %1 のチャンネルはありません．";
const char* const kTwoNames = "チャンネル名 %1 のチャンネルが %2 つあります（チャンネル %3）．";
const char* const kTwice = "チャンネル %1 が 2 度指定されています．";
}  // namespace text

std::string_view Trimmed(std::string_view s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    // For "  ab " a is 2 and the last non-blank is at 3, so the length is 3 - 2 + 1 = 2.
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The channel c names, or 0 and a refusal.
int Find(const TChannelRef& c, std::span<const std::string> names, std::string& refusal)
{
    const int count = static_cast<int>(names.size());
    // A number above 0 decides alone; the name counts only without one.
    if (c.number > 0) {
        if (c.number <= count) return c.number;
        refusal = Format(text::kNoNumber, {std::to_string(c.number), std::to_string(count)});
        return 0;
    }
    const std::string_view wanted = Trimmed(c.name);
    // The search goes on past the first match, so that the refusal can list the channels sharing
    // the name.
    std::vector<int> found;
    for (int i = 0; i < count; ++i)
        if (names[static_cast<size_t>(i)] == wanted) found.push_back(i + 1);
    if (found.size() == 1) return found.front();
    const std::string shown = QuotedString(Shortened(c.name));
    if (found.empty()) {
        refusal = Format(text::kNoName, {shown});
    } else {
        std::string list;
        for (const int f : found) list += (list.empty() ? "" : ", ") + std::to_string(f);
        refusal = Format(text::kTwoNames, {shown, std::to_string(found.size()), list});
    }
    return 0;
}

}  // namespace

std::vector<std::string> ChannelNames(const TMeasureSet& data)
{
    std::vector<std::string> names;
    for (int c = 1; c <= data.ChannelCount(); ++c)
        names.emplace_back(Trimmed(data.ToUtf8(data.Cell(c, 1))));
    return names;
}

TResolvedChannels ResolveChannels(const TRecipe& recipe, std::span<const std::string> names)
{
    TResolvedChannels out;
    for (size_t r = 0; r < recipe.rules.size(); ++r) {
        const TRule& rule = recipe.rules[r];
        std::vector<int> channels;
        if (rule.allChannels) {
            for (int c = 1; c <= static_cast<int>(names.size()); ++c) channels.push_back(c);
        }
        std::string refusal;
        for (const TChannelRef& ref : rule.channels) {
            const int c = Find(ref, names, refusal);
            // A rule for all channels that also names one is refused here too, since channels then
            // holds 1..C already.
            if (c > 0 && std::find(channels.begin(), channels.end(), c) != channels.end())
                refusal = Format(text::kTwice, {std::to_string(c)});
            // After a refusal c is 0 or a repeat and must not be pushed.
            if (!refusal.empty()) break;
            channels.push_back(c);
        }
        if (!refusal.empty()) {
            // The rules resolved before this one are dropped too, so the caller finds no
            // half-resolved list.
            out.channels.clear();
            out.refusedRule = static_cast<int>(r) + 1;
            out.refusal = RuleReference(rule, out.refusedRule) + "：" + refusal;
            return out;
        }
        out.channels.push_back(std::move(channels));
    }
    return out;
}

}  // namespace trevalon
