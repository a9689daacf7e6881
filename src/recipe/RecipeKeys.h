#pragma once
// The keys of each kind of rule, in the order the writer puts them: the
// one table the reader checks a rule against and the writer writes from.

#include "recipe/Recipe.h"

#include <span>
#include <string_view>

namespace trevalon::recipe_keys {

// Which field of TRule a key fills.
enum class Slot { Channel, Channels, Tolerance, MaximumRun, Sensitivity, HalfWidth, LongestGap, First, Last, Constant };

struct Key {
    std::string_view name;
    Slot slot;
};

inline constexpr std::string_view kKind = "kind";
inline constexpr std::string_view kRule = "rule";
// The value of "channels" for every channel of the record.
inline constexpr std::string_view kAll = "all";
// The value of "constant" for the automatic constant and drift.
inline constexpr std::string_view kAuto = "auto";

inline constexpr Key kIdenticalKeys[] = {
    {"channel", Slot::Channel}, {"tolerance", Slot::Tolerance}, {"max-run", Slot::MaximumRun}};
inline constexpr Key kSpikeKeys[] = {
    {"channels", Slot::Channels}, {"sensitivity", Slot::Sensitivity}, {"half-width", Slot::HalfWidth}};
inline constexpr Key kGapKeys[] = {{"channels", Slot::Channels}, {"longest-gap", Slot::LongestGap}};
inline constexpr Key kAdditionKeys[] = {
    {"channel", Slot::Channel}, {"first", Slot::First}, {"last", Slot::Last}, {"constant", Slot::Constant}};
inline constexpr Key kDeletionKeys[] = {{"first", Slot::First}, {"last", Slot::Last}};
// The two data kept; those between them are written.
inline constexpr Key kInterpolationKeys[] = {
    {"channel", Slot::Channel}, {"before", Slot::First}, {"after", Slot::Last}};

inline constexpr TRuleKind kKinds[] = {TRuleKind::RemoveIdenticalRuns, TRuleKind::RepairSpikes,
                                       TRuleKind::FillGaps,            TRuleKind::AddConstant,
                                       TRuleKind::DeleteRows,          TRuleKind::InterpolateRows};

constexpr std::span<const Key> KeysOf(TRuleKind kind)
{
    switch (kind) {
    case TRuleKind::RemoveIdenticalRuns: return kIdenticalKeys;
    case TRuleKind::RepairSpikes: return kSpikeKeys;
    case TRuleKind::FillGaps: return kGapKeys;
    case TRuleKind::AddConstant: return kAdditionKeys;
    case TRuleKind::DeleteRows: return kDeletionKeys;
    case TRuleKind::InterpolateRows: return kInterpolationKeys;
    }
    return {};
}

}  // namespace trevalon::recipe_keys
