/*
 * Puts correction rules into Japanese text and compares them. DescribeRule picks a sentence by the
 * rule's kind and fills it with the wording from ChannelWords and Range, while RuleReference joins
 * the rule's index, line and key into a short label. The functions share no state and do not check
 * that a rule is valid.
 */
#include "Recipe.h"

#include "examine/Choices.h"
#include "recipe/RecipeValues.h"

#include <string_view>

namespace trevalon {

namespace {

// One line of a comment: no control character (TOML allows none but the
// tab in a comment, and a line end would end it).
std::string OneLine(std::string_view text)
{
    // Each control byte is replaced by one "?", so the length stays the same. The cast matters
    // where char is signed: without it the bytes of UTF-8 Japanese would be negative, count as
    // below 0x20 and be replaced.
    std::string out(text);
    for (char& c : out)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
    return out;
}

// "チャンネル 3, 5 の", "チャンネル「温度」の", "全チャンネルの" (or another
// particle after them).
std::string ChannelWords(const TRule& rule, const std::string& particle = "の")
{
    if (rule.allChannels) return "全チャンネル" + particle;
    std::string out = "チャンネル";
    // Tells whether the channel last added was a number, which decides the separator before it and
    // the space before the particle. Channel 3 followed by the name 温度 gives "チャンネル 3、「温度」の",
    // while 3 and 5 give "チャンネル 3, 5 の".
    bool number = false;
    for (size_t i = 0; i < rule.channels.size(); ++i) {
        const TChannelRef& c = rule.channels[i];
        number = c.number > 0;
        out += i > 0 ? (number ? ", " : "、") : (number ? " " : "");
        out += number ? std::to_string(c.number) : "「" + OneLine(c.name) + "」";
    }
    return out + (number ? " " : "") + particle;
}

std::string Range(int first, int last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + " ～ " + std::to_string(last);
}

}  // namespace

// Written out because line must not count, which a defaulted comparison would include. A field
// added to TRule has to be added here by hand, or rules differing only in it compare equal.
bool TRule::operator==(const TRule& o) const
{
    return kind == o.kind && channels == o.channels && allChannels == o.allChannels && tolerance == o.tolerance &&
           maximumRun == o.maximumRun && sensitivity == o.sensitivity && halfWidth == o.halfWidth &&
           longestGap == o.longestGap && first == o.first && last == o.last && constant == o.constant &&
           automatic == o.automatic;
}

const char* RuleKindKey(TRuleKind kind)
{
    switch (kind) {
    case TRuleKind::RemoveIdenticalRuns: return "remove-identical-runs";
    case TRuleKind::RepairSpikes: return "repair-spikes";
    case TRuleKind::FillGaps: return "fill-gaps";
    case TRuleKind::AddConstant: return "add-constant";
    case TRuleKind::DeleteRows: return "delete-rows";
    case TRuleKind::InterpolateRows: return "interpolate-rows";
    }
    // Reached only for a value outside the enumeration. The switch has no default, so compilers
    // can warn when a new kind lacks a case.
    return "";
}

const char* RuleKindWords(TRuleKind kind)
{
    switch (kind) {
    case TRuleKind::RemoveIdenticalRuns: return "同一データ削除";
    case TRuleKind::RepairSpikes: return "スパイク補間";
    case TRuleKind::FillGaps: return "欠測補間";
    case TRuleKind::AddConstant: return "定数加算";
    case TRuleKind::DeleteRows: return "行削除";
    case TRuleKind::InterpolateRows: return "行間補間";
    }
    return "";
}

std::string DescribeRule(const TRule& r)
{
    switch (r.kind) {
    case TRuleKind::RemoveIdenticalRuns: {
        // tolerance is used as an array index below, so a value outside the table is shown as "?"
        // instead of reading past its end.
        const bool known = r.tolerance >= 0 && r.tolerance < static_cast<int>(std::size(kToleranceChoices));
        return ChannelWords(r, "で") + "判定した同一データの行を削除する（同一性判定条件 " +
               std::string(known ? kToleranceChoices[r.tolerance].text : "?") + "、最大連続数 " +
               std::to_string(r.maximumRun) + "）";
    }
    case TRuleKind::RepairSpikes:
        return ChannelWords(r) + "スパイクを補間する（感度 " + std::to_string(r.sensitivity) + "、参照幅 " +
               std::to_string(r.halfWidth) + "）";
    case TRuleKind::FillGaps:
        return ChannelWords(r) + " " + std::to_string(r.longestGap) +
               " 個以下の欠測を前後のデータで補間する（長い欠測と端の欠測は残す）";
    case TRuleKind::AddConstant:
        // The automatic wording leaves out r.constant, as the amount is not taken from the rule.
        if (r.automatic)
            return ChannelWords(r) + "データ " + Range(r.first, r.last) +
                   " に前後のデータから決めた定数を加え、ゼロ点変動を補正する";
        return ChannelWords(r) + "データ " + Range(r.first, r.last) + " に定数 " + ConstantText(r.constant) +
               " を加える";
    case TRuleKind::DeleteRows: return "データ " + Range(r.first, r.last) + " の行を削除する";
    case TRuleKind::InterpolateRows:
        // first and last are the data kept, so the range written lies strictly between them: 10
        // and 15 give "11 ～ 14", and 10 and 12 give just "11".
        return ChannelWords(r) + "データ " + Range(r.first + 1, r.last - 1) + " をデータ " +
               std::to_string(r.first) + " と " + std::to_string(r.last) + " の間の直線で補間する";
    }
    return "";
}

std::string RuleReference(const TRule& rule, int index)
{
    std::string out = "規則 " + std::to_string(index) + "（";
    if (rule.line > 0) out += std::to_string(rule.line) + " 行目、";
    return out + RuleKindKey(rule.kind) + "）";
}

}  // namespace trevalon
