/*
 * Tests the text form of recipes in both directions. Small builders make the expected rules,
 * ParseRecipe turns text into rules or a list of problems, and RecipeText with the file functions
 * goes the other way. A text with any problem yields no rules at all, so a recipe is taken whole
 * or refused. The rest pins the line, key and wording of each problem, and that very deep, long or
 * odd input ends in a plain answer.
 */
#include "recipe/RecipeFile.h"

#include "recipe/RecipeShape.h"

#include "TempDir.h"
#include "examine/Choices.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace trevalon {
namespace {

// A channel is referred to by number or by name: here the name stays empty, in Named the number is
// 0.
TChannelRef Number(int n) { return {n, {}}; }
TChannelRef Named(std::string name) { return {0, std::move(name)}; }

// tolerance is the place in the list of choices and not the fraction: "1/200" is 0, "1/500" is 1,
// "1/1000" is 2 and "1/2000" is 3.
TRule Identical(TChannelRef c, int tolerance, int run)
{
    TRule r;
    r.kind = TRuleKind::RemoveIdenticalRuns;
    r.channels = {std::move(c)};
    r.tolerance = tolerance;
    r.maximumRun = run;
    return r;
}
TRule Spikes(std::vector<TChannelRef> channels, int sensitivity, int halfWidth)
{
    TRule r;
    r.kind = TRuleKind::RepairSpikes;
    // An empty list stands for "all". This has to be read before the list is moved into the rule,
    // as the moved list can no longer be relied on.
    r.allChannels = channels.empty();
    r.channels = std::move(channels);
    r.sensitivity = sensitivity;
    r.halfWidth = halfWidth;
    return r;
}
TRule Gaps(std::vector<TChannelRef> channels, int longest)
{
    TRule r;
    r.kind = TRuleKind::FillGaps;
    // Read before the move, as in Spikes.
    r.allChannels = channels.empty();
    r.channels = std::move(channels);
    r.longestGap = longest;
    return r;
}
// Interpolation keeps its before and after in the same two fields, first and last.
TRule Ranged(TRuleKind kind, std::vector<TChannelRef> channels, int first, int last)
{
    TRule r;
    r.kind = kind;
    r.channels = std::move(channels);
    r.first = first;
    r.last = last;
    return r;
}
// An automatic constant is written with constant 0, as the reader leaves it when the text says
// "auto".
TRule Addition(TChannelRef c, int first, int last, double constant, bool automatic = false)
{
    TRule r = Ranged(TRuleKind::AddConstant, {std::move(c)}, first, last);
    r.constant = constant;
    r.automatic = automatic;
    return r;
}

// Joins the problems into one text, to be shown when a check fails.
std::string Problems(const TRecipeRead& read)
{
    std::string out;
    for (const TRecipeProblem& p : read.problems) out += ProblemText("r.toml", p) + "\n";
    return out;
}

TEST(RecipeFile, ReadsEveryKindOfRule)
{
    const char* text = R"(# A person's recipe
[[rule]]
kind = "remove-identical-runs"
channel = 3
tolerance = "1/1000"
max-run = 2

[[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5

[[rule]]
kind = "repair-spikes"
channels = "温度"
sensitivity = 10
half-width = 25

[[rule]]
kind = "fill-gaps"
channels = [1, "温度", 7]
longest-gap = 3

[[rule]]
kind = "add-constant"
channel = "圧力"
first = 100
last = 200
constant = "auto"

[[rule]]
kind = "add-constant"
channel = 2
first = 1
last = 2
constant = -0.25

[[rule]]
kind = "add-constant"
channel = 2
first = 1
last = 2
constant = 3

[[rule]]
kind = "delete-rows"
first = 5
last = 5

[[rule]]
kind = "interpolate-rows"
channel = 4
before = 10
after = 20
)";
    const TRecipeRead read = ParseRecipe(text);
    ASSERT_TRUE(read.Ok()) << Problems(read);
    // The third rule gives a single name without an array and must read as a list of one. The
    // constant 3 is an integer in TOML and must be taken as a number like -0.25.
    const TRecipe expected{{
        Identical(Number(3), 2, 2),
        Spikes({}, 6, 5),
        Spikes({Named("温度")}, 10, 25),
        Gaps({Number(1), Named("温度"), Number(7)}, 3),
        Addition(Named("圧力"), 100, 200, 0, true),
        Addition(Number(2), 1, 2, -0.25),
        Addition(Number(2), 1, 2, 3),
        Ranged(TRuleKind::DeleteRows, {}, 5, 5),
        Ranged(TRuleKind::InterpolateRows, {Number(4)}, 10, 20),
    }};
    // The builders set no line, yet these rules compare equal to those read from text, so equality
    // leaves the line out and it is checked on its own below.
    EXPECT_EQ(read.recipe, expected);
    std::vector<int> lines;
    for (const TRule& r : read.recipe.rules) lines.push_back(r.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 8, 14, 20, 25, 32, 39, 46, 51}));
}

// Names in every kind of TOML string, wide characters among them, read as
// TOML reads them; the lines after a string of several lines stay right.
TEST(RecipeFile, NamesInEveryKindOfString)
{
    // Each name tests one rule of TOML: escapes count in double quotes but not in single ones, a
    // line break right after an opening triple quote is dropped, and up to two quotes may stand
    // directly before the closing three. So x"あ followed by five quotes ends in two quotes that
    // belong to the name.
    const std::string names = "[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\n"
                              "channels = [\"温度\\t°\", '圧\\力\"', \"\"\"\nx\"あ\"\"\"\"\", '''it's ''y''''', "
                              "\"\\u3042\\U0001F600\",\n'''\n振\n動''', 'ｶﾅ😀']\n";
    const TRecipeRead read = ParseRecipe(names);
    ASSERT_TRUE(read.Ok()) << Problems(read);
    std::vector<std::string> got;
    for (const TChannelRef& c : read.recipe.rules[0].channels) got.push_back(c.name);
    EXPECT_EQ(got, (std::vector<std::string>{"温度\t°", "圧\\力\"", "x\"あ\"\"", "it's ''y''", "あ😀", "振\n動", "ｶﾅ😀"}));
    const TRecipeRead later = ParseRecipe(names + "[[rule]]\nkind = \"delete-rows\"\nfirst = 3\nlast = 2\n");
    ASSERT_EQ(later.problems.size(), 1u);
    EXPECT_EQ(later.problems[0].line, 12);
}

TEST(RecipeFile, WrittenAndReadBackGivesTheSameRules)
{
    // Values that are easily lost in writing: quotes, backslashes, control characters and outer
    // blanks in names, and a channel that is really called "all" inside an array. Among the
    // constants, 12345678901234567e3 is beyond a 64-bit integer, so it cannot be written as one,
    // and 3.4028234e38 is just within single precision. The data numbers go up to the largest
    // 32-bit int.
    const std::vector<TRecipe> recipes = {
        {{Identical(Number(1), 0, 0), Identical(Named("振動 X"), 3, 20)}},
        {{Spikes({}, 4, 3), Spikes({Number(100), Named("all"), Named("a\"b\\c")}, 8, 10)}},
        {{Gaps({}, 25), Gaps({Named("tab\there"), Named("line\nend"), Named("del\x7f"), Named("  padded  ")}, 1)}},
        {{Addition(Number(2), 1, 2, 0.1), Addition(Number(2), 1, 2, -0.0), Addition(Number(2), 1, 2, 1e-7),
          Addition(Number(2), 1, 2, 3.4028234e38), Addition(Number(2), 1, 2, 12345678901234567e3),
          Addition(Number(2), 1, 2, 2), Addition(Named("圧力"), 9, 2147483647, 0, true)}},
        {{Ranged(TRuleKind::DeleteRows, {}, 1, 2147483647),
          Ranged(TRuleKind::InterpolateRows, {Named("＃全角")}, 2147483645, 2147483647)}},
        {},
    };
    for (const TRecipe& recipe : recipes) {
        const std::string text = RecipeText(recipe);
        SCOPED_TRACE(text);
        const TRecipeRead read = ParseRecipe(text);
        // A recipe without rules can be written, but reading it back is refused, so there is
        // nothing to compare.
        if (recipe.rules.empty()) {
            EXPECT_FALSE(read.Ok());
            continue;
        }
        ASSERT_TRUE(read.Ok()) << Problems(read);
        EXPECT_EQ(read.recipe, recipe);
        // A comment line in Japanese before every rule.
        std::istringstream lines(text);
        std::string line, previous;
        int rules = 0;
        while (std::getline(lines, line)) {
            // previous holds the line directly above, which must be the comment that describes
            // this rule. It begins with the channel, with all channels, or with the data when the
            // rule has no channel.
            if (line == "[[rule]]") {
                ++rules;
                EXPECT_EQ(previous.rfind("# チャンネル", 0) == 0 || previous.rfind("# 全チャンネル", 0) == 0 ||
                              previous.rfind("# データ", 0) == 0,
                          true)
                    << previous;
            }
            previous = line;
        }
        // Had the header been written in another form, the loop would have checked nothing; the
        // count rules that out.
        EXPECT_EQ(rules, static_cast<int>(recipe.rules.size()));
    }
}

TEST(RecipeFile, ProblemsNameTheLineAndTheKey)
{
    struct Case {
        const char* name;
        std::string text;
        // 0 means that the problem belongs to the file as a whole, as when it has no rules.
        int line;
        const char* key;
        const char* says;  // a part of the message
    };
    const std::string spikes = "[[rule]]\nkind = \"repair-spikes\"\n";
    const std::string ranged = "[[rule]]\nkind = \"delete-rows\"\n";
    std::string manyParts = "a";
    // One dot more than the limit allows.
    for (int i = 0; i < kMaxRecipeDots + 1; ++i) manyParts += ".a";
    // A wrong value is reported at its own line, a missing key at the rule's header, a range in
    // the wrong order at its second key, and a repeated channel at the line of the repetition. The
    // longest gap of 4294967299 is 2^32 + 3: cut to 32 bits it would become 3, which is a valid
    // choice, so it has to be checked before it is narrowed. The data number 2147483648 is one
    // above the largest int.
    const Case cases[] = {
        {"an unknown rule", "[[rule]]\nkind = \"repair-spike\"\n", 2, "kind",
         "規則の種類 \"repair-spike\" はありません（remove-identical-runs, repair-spikes,"},
        {"no kind", "[[rule]]\nchannel = 1\n", 1, "kind", "規則の種類 \"kind\" がありません"},
        {"a kind that is no text", "[[rule]]\nkind = 3\n", 2, "kind", "規則の種類 3 はありません"},
        {"an unknown key", spikes + "channels = 1\nsensitivity = 6\nhalf-width = 5\nsensitivty = 6\n", 6,
         "sensitivty", "キー \"sensitivty\" は repair-spikes の規則では使えません（使えるのは channels, sensitivity, half-width）"},
        {"a key of another kind", spikes + "channels = 1\nsensitivity = 6\nhalf-width = 5\nlongest-gap = 3\n", 6,
         "longest-gap", "使えません"},
        {"an unknown key at the top", "version = 2\n" + spikes + "channels = 1\nsensitivity = 6\nhalf-width = 5\n", 1,
         "version", "キー \"version\" は使えません"},
        {"a missing key", spikes + "channels = 1\nsensitivity = 6\n", 1, "half-width",
         "キー \"half-width\" がありません"},
        {"a sensitivity not offered", spikes + "channels = 1\nsensitivity = 7\nhalf-width = 5\n", 4, "sensitivity",
         "キー \"sensitivity\" の値 7 は選べません（選べるのは 4, 5, 6, 8, 10）"},
        {"a half-width not offered", spikes + "channels = 1\nsensitivity = 6\nhalf-width = 4\n", 5, "half-width",
         "選べるのは 3, 5, 10, 25"},
        {"a tolerance not offered", "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 1\ntolerance = \"1/100\"\nmax-run = 2\n",
         4, "tolerance", "キー \"tolerance\" の値 \"1/100\" は選べません（選べるのは \"1/200\", \"1/500\", \"1/1000\", \"1/2000\"）"},
        {"a tolerance as a number", "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 1\ntolerance = 0.001\nmax-run = 2\n",
         4, "tolerance", "キー \"tolerance\" の値は文字列（"},
        {"a maximum run not offered", "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 1\ntolerance = \"1/200\"\nmax-run = 3\n",
         5, "max-run", "選べるのは 0, 1, 2, 5, 10, 20"},
        {"a longest gap not offered", "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 4\n", 4,
         "longest-gap", "選べるのは 1, 2, 3, 5, 10, 25"},
        {"a longest gap beyond 32 bits", "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 4294967299\n",
         4, "longest-gap", "の値 4294967299 は選べません"},
        {"a setting as a float", spikes + "channels = 1\nsensitivity = 6.0\nhalf-width = 5\n", 4, "sensitivity",
         "キー \"sensitivity\" の値は整数（4, 5, 6, 8, 10 のどれか）で書いてください"},
        {"a setting as a text", spikes + "channels = 1\nsensitivity = \"6\"\nhalf-width = 5\n", 4, "sensitivity",
         "の値は整数"},
        {"channel 0", spikes + "channels = [0]\nsensitivity = 6\nhalf-width = 5\n", 3, "channels",
         "キー \"channels\" のチャンネル番号 0 は 1 ～ 100 ではありません"},
        {"channel 101", "[[rule]]\nkind = \"interpolate-rows\"\nchannel = 101\nbefore = 1\nafter = 3\n", 3, "channel",
         "チャンネル番号 101 は 1 ～ 100 ではありません"},
        {"an empty name", spikes + "channels = [\" \"]\nsensitivity = 6\nhalf-width = 5\n", 3, "channels",
         "チャンネル名が空です"},
        {"a channel twice", spikes + "channels = [2, \"a\",\n 2]\nsensitivity = 6\nhalf-width = 5\n", 4, "channels",
         "チャンネル 2 が 2 度あります"},
        {"a name twice", spikes + "channels = [\"a\", 1, \"a\"]\nsensitivity = 6\nhalf-width = 5\n", 3, "channels",
         "チャンネル \"a\" が 2 度あります"},
        {"no channels", spikes + "channels = []\nsensitivity = 6\nhalf-width = 5\n", 3, "channels",
         "チャンネルがありません"},
        {"a channel as a float", spikes + "channels = 1.0\nsensitivity = 6\nhalf-width = 5\n", 3, "channels",
         "の値は\"all\"、チャンネル番号（整数）、チャンネル名（文字列）かそれらの配列で書いてください"},
        {"a channel as a table", "[[rule]]\nkind = \"add-constant\"\nchannel = {n = 1}\nfirst = 1\nlast = 2\nconstant = 1\n",
         3, "channel", "チャンネル番号（整数）かチャンネル名（文字列）で書いてください"},
        {"data 0", ranged + "first = 0\nlast = 2\n", 3, "first", "キー \"first\" のデータ番号 0 は 1 ～ 2147483647 ではありません"},
        {"data beyond 32 bits", ranged + "first = 1\nlast = 2147483648\n", 4, "last", "データ番号 2147483648"},
        {"a data number as text", ranged + "first = \"1\"\nlast = 2\n", 3, "first", "キー \"first\" の値は整数で書いてください"},
        {"a deletion backwards", ranged + "first = 3\nlast = 2\n", 4, "last", "行削除の範囲は first ≦ last"},
        {"an addition of one data", "[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 2\nlast = 2\nconstant = 1\n",
         5, "last", "定数加算の範囲は first < last"},
        {"an interpolation with nothing between",
         "[[rule]]\nkind = \"interpolate-rows\"\nchannel = 1\nbefore = 1\nafter = 2\n", 5, "after",
         "行間補間は before と after の間にデータがあるように"},
        {"a constant beyond single precision",
         "[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 1\nlast = 2\nconstant = -3.5e38\n", 6, "constant",
         "キー \"constant\" の値 -3.5e+38 は単精度の数の範囲を超えています"},
        {"a constant not finite", "[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 1\nlast = 2\nconstant = nan\n",
         6, "constant", "単精度の数の範囲を超えています"},
        {"a constant as another text",
         "[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 1\nlast = 2\nconstant = \"0.5\"\n", 6, "constant",
         "キー \"constant\" の値は数か \"auto\"で書いてください"},
        {"malformed TOML", spikes + "channels = [1,\nsensitivity = 6\n", 4, "", "TOML として読めません："},
        {"a key twice", spikes + "channels = 1\nchannels = 2\n", 4, "", "TOML として読めません："},
        {"an integer beyond 64 bits", ranged + "first = 99999999999999999999\nlast = 2\n", 3, "",
         "TOML として読めません："},
        {"no rules", "# nothing\n", 0, "rule", "規則がありません"},
        {"rules as an empty array", "rule = []\n", 1, "rule", "規則がありません"},
        {"rules that are no tables", "rule = [1, 2]\n", 1, "rule", "キー \"rule\" は [[rule]] の表で書いてください"},
        {"a table in a rule", spikes + "channels = 1\nsensitivity = 6\nhalf-width = 5\n[rule.x]\n", 6, "x",
         "キー \"x\" は repair-spikes の規則では使えません"},
        {"a wide blank outside a string", ranged + "first = 1\u3000\nlast = 2\n", 3, "", "文字列とコメントの外に ASCII でない文字があります"},
        {"a character the TOML reader mistakes", "[[rule]] \xEF\xBB\xBE\n", 1, "", "ASCII でない文字"},
        {"Shift-JIS bytes", "# \x89\xb7\x93\x78\n", 1, "", "UTF-8 の文字として読めないバイトがあります"},
        {"a key of many parts", manyParts + " = 1\n", 1, "", "キーの段が深すぎます"},
        {"arrays nested deep", "\n\nrule = " + std::string(33, '[') + std::string(33, ']') + "\n", 3, "",
         "値の入れ子が深すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRecipeRead read = ParseRecipe(c.text);
        ASSERT_FALSE(read.Ok());
        // One problem is enough to leave no rules, so a caller cannot apply the valid part of a
        // faulty recipe.
        EXPECT_TRUE(read.recipe.rules.empty());
        // Only the first problem is compared; a text may give rise to more.
        const TRecipeProblem& p = read.problems.front();
        EXPECT_EQ(p.line, c.line) << p.message;
        EXPECT_EQ(p.key, c.key) << p.message;
        EXPECT_NE(p.message.find(c.says), std::string::npos) << p.message;
    }
}

TEST(RecipeFile, EveryProblemOfAFileAtOnceInLineOrder)
{
    const char* text = "[[rule]]\nkind = \"repair-spikes\"\nchannels = [0]\nsensitivity = 7\nhalf-width = 4\n"
                       "[[rule]]\nkind = \"nothing\"\n"
                       "[[rule]]\nkind = \"delete-rows\"\nfirst = 1\nlast = 2\n";
    const TRecipeRead read = ParseRecipe(text);
    std::vector<std::pair<int, std::string>> got;
    for (const TRecipeProblem& p : read.problems) got.emplace_back(p.line, p.key);
    EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{
                       {3, "channels"}, {4, "sensitivity"}, {5, "half-width"}, {7, "kind"}}));
    EXPECT_EQ(ProblemText("日々.toml", read.problems[1]),
              "日々.toml の 4 行目：キー \"sensitivity\" の値 7 は選べません（選べるのは 4, 5, 6, 8, 10）．");
    EXPECT_EQ(ProblemText("日々.toml", {0, "rule", "規則がありません．"}), "日々.toml：規則がありません．");

    // A thousand bad rules: the first problems and a word that there are more.
    std::string many;
    // One problem in each of the 1000 rules, to pass the limit on how many are listed.
    for (int i = 0; i < 1000; ++i) many += "[[rule]]\nkind = \"x\"\n";
    const TRecipeRead flood = ParseRecipe(many);
    // The one beyond the limit is the closing notice, not another problem from the text.
    EXPECT_EQ(flood.problems.size(), kMaxRecipeProblems + 1);
    EXPECT_EQ(flood.problems.back().message, "問題が多すぎるため、ここから先は調べていません．");
}

// Hostile texts: refused with a problem, never a crash, a hang or memory
// beyond the text's few times.
TEST(RecipeFile, HostileTextsAreRefusedOrReadWithoutHarm)
{
    std::string deepKey = "a";
    // 50000 levels, enough to exhaust the stack of a reader that calls itself once for each part.
    for (int i = 0; i < 50000; ++i) deepKey += ".a";
    std::string deepHeader = "[" + deepKey + "]\n";
    // 200 bytes are left for the lines around the name, so the whole text stays within the size
    // limit and must be read.
    std::string longName(kMaxRecipeBytes - 200, 'x');
    std::string manyChannels = "[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = [";
    // All names differ, so the search for repeated channels has to go through the whole list.
    // Comparing each with each other would take about 1.25 thousand million steps, which would
    // show here as a very slow test.
    for (int i = 0; i < 50000; ++i) manyChannels += "\"c" + std::to_string(i) + "\",";
    manyChannels += "]\n";
    // The flag says whether the text is a valid recipe. The text with a zero byte is given its
    // length of 8, because a string made from the bare literal would end at that byte. The data
    // numbers at the ends of the 64-bit range are valid TOML but no valid data numbers, and 1e308
    // is a finite double that single precision cannot hold.
    const std::vector<std::pair<std::string, bool>> texts = {
        {deepKey + " = 1\n", false},
        {deepHeader, false},
        {"a = " + std::string(100000, '[') + "\n", false},
        {"a = " + std::string(100000, '{') + "\n", false},
        {"[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = \"" + longName + "\"\n", true},
        {manyChannels, true},
        // Wide characters where the TOML reader looks ahead past a quote.
        {"[[rule]]\nkind = \"delete-rows\"\nfirst = 1\"あ°﻾\"\nlast = 2\n", false},
        {"[[rule]]\nkind = \"delete-rows\"\nfirst = 0001'あ°﻾'\nlast = 2\n", false},
        {"[[rule]]\nkind = \"delete-rows\"\nfirst = 9223372036854775807\nlast = -9223372036854775808\n", false},
        {"[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 1\nlast = 2\nconstant = 1e308\n", false},
        {"[[rule]]\nkind = \"add-constant\"\nchannel = 1\nfirst = 1\nlast = 2\nconstant = -inf\n", false},
        {std::string("a = \"\0\"\n", 8), false},
        // Full stops inside strings are no key's parts.
        {"[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = \"\"\"\n" + std::string(100, '.') + "\n\"\"\"\n", true},
        {"[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = \'\'\'it\'s" + std::string(100, '.') + "\'\'\'\n", true},
        {"[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = \"a\\\"" + std::string(100, '.') + "\"\n", true},
        // Any character in strings and comments, a byte order mark first.
        {"\xEF\xBB\xBF# \xEF\xBB\xBE\u3000\n[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = [\"\xEF\xBB\xBE\", '\u3000']\n", true},
        {"[[rule]]\nkind = \"fill-gaps\"\nlongest-gap = 3\nchannels = '" + std::string(100, '.') + "'\n", true},
    };
    for (const auto& [text, ok] : texts) {
        // Cut to 60 bytes, since some of these texts are 100000 bytes and longer.
        SCOPED_TRACE(text.substr(0, 60));
        const TRecipeRead read = ParseRecipe(text);
        EXPECT_EQ(read.Ok(), ok) << Problems(read);
    }
}

TEST(RecipeFile, ReadsOnlyARegularFileOfBoundedSize)
{
    test::TempDir dir;
    const std::string good = dir.Write("good.toml", "[[rule]]\nkind = \"delete-rows\"\nfirst = 1\nlast = 2\n");
    const TRecipeRead read = ReadRecipeFile(good);
    EXPECT_TRUE(read.Ok()) << Problems(read);
    EXPECT_EQ(read.recipe.rules.size(), 1u);

    // A pipe that nobody writes to: opening it to read in the usual way would hang the test, so
    // its type has to be found out first.
    const std::string fifo = dir.File("pipe.toml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One byte above the limit. The content is a single comment, so the size is what has to be
    // reported.
    const std::string big = dir.Write("big.toml", std::string(kMaxRecipeBytes + 1, '#'));
    const std::pair<std::string, std::string> refused[] = {
        {dir.File("missing.toml"), "開けません：ファイルまたはフォルダがありません"},
        {dir.path(), "通常のファイルではありません"},
        {fifo, "通常のファイルではありません"},
        {big, "大きすぎます"},
    };
    for (const auto& [path, says] : refused) {
        SCOPED_TRACE(path);
        const TRecipeRead r = ReadRecipeFile(path);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].line, 0);
        EXPECT_NE(r.problems[0].message.find(says), std::string::npos) << r.problems[0].message;
    }
}

TEST(RecipeFile, WrittenWholeOrNotAtAll)
{
    test::TempDir dir;
    const TRecipe recipe{{Gaps({}, 3)}};
    const std::string path = dir.File("手順.toml");
    WriteRecipeFile(path, recipe);
    // The file holds just the bytes of RecipeText, with nothing added before or after.
    EXPECT_EQ(test::ReadBytes(path), RecipeText(recipe));
    EXPECT_EQ(ReadRecipeFile(path).recipe, recipe);
    // The folder none does not exist, so writing must throw. Reaching FAIL means that the call
    // returned as if it had worked; an exception of another type is not caught here and fails the
    // test too.
    try {
        WriteRecipeFile(dir.File("none/x.toml"), recipe);
        FAIL() << "written into a folder that is not there";
    } catch (const RecipeWriteError& e) {
        // Only the part up to the colon is compared, which has to name the full path; the reason
        // that follows is left open.
        EXPECT_NE(std::string(e.what()).find("修正手順 " + dir.File("none/x.toml") + " を書けません："),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace trevalon
