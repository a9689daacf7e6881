/*
 * Checks how a recipe's channel references become channel numbers, and where the names they are
 * matched against come from. The first test resolves whole recipes against a fixed list of names,
 * expecting either one channel list per rule or a refusal text. The second reads such a list out
 * of a record's header row in both encodings.
 */
#include "recipe/Resolve.h"

#include "data/MeasureSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevalon {
namespace {

TRule Rule(TRuleKind kind, std::vector<TChannelRef> channels, bool all = false)
{
    TRule r;
    r.kind = kind;
    r.channels = std::move(channels);
    r.allChannels = all;
    r.line = 7;
    return r;
}

TEST(ResolveChannels, FindsNumbersAndNamesOrRefusesTheRecord)
{
    // Channels count from 1, so "圧力" is both 2 and 4; the nameless fifth still counts towards the
    // total.
    const std::vector<std::string> names = {"温度", "圧力", "流量", "圧力", ""};
    struct Case {
        const char* name;
        TRecipe recipe;
        std::vector<std::vector<int>> channels;
        std::string refusal;
    };
    const TRule all = Rule(TRuleKind::RepairSpikes, {}, true);
    // In a reference, number 0 means look up by name: {0, "温度"} gives 1.
    const Case cases[] = {
        {"numbers, names and every channel",
         {{Rule(TRuleKind::FillGaps, {{3, {}}, {0, "温度"}}), all, Rule(TRuleKind::DeleteRows, {})}},
         {{3, 1}, {1, 2, 3, 4, 5}, {}},
         ""},
        {"blanks around a name do not count", {{Rule(TRuleKind::AddConstant, {{0, " 流量\t"}})}}, {{3}}, ""},
        {"a number beyond the record",
         {{all, Rule(TRuleKind::InterpolateRows, {{6, {}}})}},
         {},
         "規則 2（7 行目、interpolate-rows）：チャンネル 6 はありません（このデータは 5 チャンネルです）．"},
        {"a name the record lacks", {{Rule(TRuleKind::FillGaps, {{1, {}}, {0, "湿度"}})}}, {},
         "規則 1（7 行目、fill-gaps）：チャンネル名 \"湿度\" のチャンネルはありません．"},
        {"a name of two channels", {{Rule(TRuleKind::RemoveIdenticalRuns, {{0, "圧力"}})}}, {},
         "規則 1（7 行目、remove-identical-runs）：チャンネル名 \"圧力\" のチャンネルが 2 つあります（チャンネル 2, 4）．"},
        {"one channel by number and by name", {{Rule(TRuleKind::RepairSpikes, {{1, {}}, {0, "温度"}})}}, {},
         "規則 1（7 行目、repair-spikes）：チャンネル 1 が 2 度指定されています．"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TResolvedChannels got = ResolveChannels(c.recipe, names);
        // A refusal leaves no channels at all, even for an earlier rule that resolved.
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.refusal, c.refusal);
        EXPECT_EQ(got.Ok(), c.refusal.empty());
    }
}

TEST(ResolveChannels, NamesAreTheRecordsHeaderFieldsInUtf8)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(1);
    // "温度" and a name longer than the header's 19-byte slot, in Shift-JIS.
    set.SetHeaderRow(1, {"\x89\xb7\x93\x78", " long-name-of-twenty-five ", "\x82\xa0\xff"});
    // Outer blanks go, and the invalid byte FF becomes U+FFFD.
    EXPECT_EQ(ChannelNames(set), (std::vector<std::string>{"温度", "long-name-of-twenty-five", "あ\xEF\xBF\xBD"}));
    // A UTF-8 record's names are its texts as they are.
    set.SetEncoding(TextEncoding::Utf8);
    set.SetHeaderRow(1, {"温度", " 圧力 ", "\xE3\x81"});
    // The cut-off sequence E3 81 gives two U+FFFD, one per byte.
    EXPECT_EQ(ChannelNames(set), (std::vector<std::string>{"温度", "圧力", "\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

}  // namespace
}  // namespace trevalon
