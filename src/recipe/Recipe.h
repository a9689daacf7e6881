#pragma once
// A recipe ("修正手順"): correction rules applied to a record in the order
// written, kept as a TOML file that a person can read and edit. Each rule
// names its channels by number (1..100, the record's column) or by name
// (header line 2), so one recipe serves every record of a logger.
//
// The file holds one [[rule]] table per rule, its kind first:
//
//   # チャンネル 3 の同一データを削除する（同一性判定条件 1/1000、最大連続数 2）
//   [[rule]]
//   kind = "remove-identical-runs"
//   channel = 3
//   tolerance = "1/1000"
//   max-run = 2
//
// The keys are ASCII: TOML takes them bare, with no quotes and no input
// method to switch; the comment line before each rule says in Japanese
// what it does.

#include <string>
#include <vector>

namespace trevalon {

enum class TRuleKind {
    RemoveIdenticalRuns,  // channel, tolerance, maximumRun
    RepairSpikes,         // channels (or all), sensitivity, halfWidth
    FillGaps,             // channels (or all), longestGap
    AddConstant,          // channel, first, last, constant or automatic
    DeleteRows,           // first, last
    InterpolateRows,      // channel, first (the data before), last (the data after)
};

// A channel as a rule names it: by number, or by name when number is 0.
struct TChannelRef {
    int number = 0;    // 1..100
    std::string name;  // UTF-8, not empty
    bool operator==(const TChannelRef&) const = default;
};

// One rule. The fields its kind does not use (above) stay at their
// defaults; rules compare equal when their kind and fields do, wherever
// they were read.
struct TRule {
    TRuleKind kind = TRuleKind::DeleteRows;
    std::vector<TChannelRef> channels;  // one for the one-channel kinds
    bool allChannels = false;           // RepairSpikes, FillGaps: every channel of the record
    int tolerance = 0;                  // index into kToleranceChoices
    int maximumRun = 0;                 // one of kMaximumRunChoices
    int sensitivity = 0;                // one of kSensitivityChoices
    int halfWidth = 0;                  // one of kHalfWidthChoices
    int longestGap = 0;                 // one of kLongestGapChoices
    // Data numbers: the range first..last (AddConstant: last > first), or
    // for InterpolateRows the two data kept, those strictly between them
    // written (last − first ≥ 2).
    int first = 0, last = 0;
    double constant = 0;     // finite, within single precision
    bool automatic = false;  // AddConstant: the constant and a drift step taken from the data around the range
    int line = 0;            // where its [[rule]] stands in the file read (0: not read)

    bool operator==(const TRule& other) const;
};

struct TRecipe {
    std::vector<TRule> rules;
    bool operator==(const TRecipe&) const = default;
};

// The kind's name in the file ("repair-spikes") and in words (Japanese).
const char* RuleKindKey(TRuleKind kind);
const char* RuleKindWords(TRuleKind kind);

// What the rule does, in one line of Japanese: the comment the writer puts
// before it, and a heading for what it did to a record.
std::string DescribeRule(const TRule& rule);

// "規則 2（12 行目、repair-spikes）": the rule as a message names it;
// index from 1.
std::string RuleReference(const TRule& rule, int index);

}  // namespace trevalon
