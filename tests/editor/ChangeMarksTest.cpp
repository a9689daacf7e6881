// The change marks: which values differ from the loaded record after each
// kind of change, undo and redo; the deletion marks; the change that made a
// value; going from change to change; the summary per channel. Checked
// against a plain comparison of every cell with a copy of the loaded texts.
#include "editor/ChangeMarks.h"

#include "editor/SessionFixture.h"

#include "data/Numbers.h"
#include "examine/CheckRepair.h"
#include "recipe/Apply.h"
#include "recipe/RecipeFile.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::SessionTest;
using Cells = std::set<std::pair<int, int>>;  // (data, channel)

std::vector<std::string> Split(std::string_view line)
{
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        out.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

// The loaded texts copied at load, and every cell compared with them.
struct Plain {
    std::vector<std::vector<std::string>> loaded;  // data k at k − 1

    explicit Plain(const TMeasureSet& set)
    {
        for (int k = 1; k <= set.DataCount(); ++k) loaded.push_back(Split(set.DataLine(k)));
    }
    struct Change {
        int data, channel;
        std::string before, after;
    };
    // Row by row, channel by channel.
    std::vector<Change> Changes(const TMeasureSet& set) const
    {
        std::vector<Change> out;
        for (int k = 1; k <= set.DataCount(); ++k) {
            const int l = set.LoadedDataNumber(k);
            for (int c = 1; c <= set.ChannelCount(); ++c) {
                const std::string before = l ? loaded[static_cast<size_t>(l - 1)][static_cast<size_t>(c - 1)] : "";
                const std::string after(set.ValueText(c, k));
                if (before != after) out.push_back({k, c, before, after});
            }
        }
        return out;
    }
    Cells Marked(const TMeasureSet& set) const
    {
        Cells out;
        for (const Change& c : Changes(set)) out.insert({c.data, c.channel});
        return out;
    }
};

Cells MarkedCells(const TChangeMarks& marks, const TMeasureSet& set)
{
    Cells out;
    for (int k = 0; k <= set.DataCount() + 1; ++k)
        for (int c = 0; c <= set.ChannelCount() + 1; ++c)
            if (marks.Changed(c, k)) out.insert({k, c});
    return out;
}

// Data with a deletion mark: data number → (count, first, last as loaded).
std::map<int, std::vector<int>> DeletionMarks(const TChangeMarks& marks, const TMeasureSet& set)
{
    std::map<int, std::vector<int>> out;
    for (int k = 0; k <= set.DataCount() + 2; ++k) {
        const TDeletedRun run = marks.DeletedBefore(k);
        if (run.count) out[k] = {run.count, run.firstLoaded, run.lastLoaded};
    }
    return out;
}

class ChangeMarksTest : public SessionTest {
public:
    TChangeMarks marks{session};
};

// --- Marks after each kind of change, its undo and its redo ----------------------------------

struct KindCase {
    const char* name;
    std::function<void(TEditSession&)> make;
    Cells values;                               // marked after it
    std::map<int, std::vector<int>> deletions;  // and the deletion marks
};

TEST_F(ChangeMarksTest, MarksFollowEveryKindOfChangeItsUndoAndRedo)
{
    const KindCase cases[] = {
        {"typed", [](TEditSession& s) { s.Type(2, 3, "99"); }, {{3, 2}}, {}},
        {"typed back to the loaded text", [](TEditSession& s) { s.Type(2, 3, "99"); s.Type(2, 3, "30.0"); }, {}, {}},
        {"typed on a short line's carried field", [](TEditSession& s) { s.Type(3, 6, "x"); }, {{6, 3}}, {}},
        {"point", [](TEditSession& s) { s.InterpolatePoint(2, 3); }, {{3, 2}}, {}},
        {"rows", [](TEditSession& s) { s.InterpolateRows(1, 2, 5); }, {{3, 1}, {4, 1}}, {}},
        {"addition", [](TEditSession& s) { s.AddConstant(2, 1, 3, "1.5", false); }, {{1, 2}, {2, 2}, {3, 2}}, {}},
        // "戻す" writes the kept numbers in four decimals: not the loaded texts.
        {"revert", [](TEditSession& s) { s.AddConstant(2, 1, 2, "1.5", false); s.Revert(2); }, {{1, 2}, {2, 2}}, {}},
        {"delete rows", [](TEditSession& s) { s.DeleteRows(5, 6); }, {}, {{5, {2, 5, 6}}}},
        {"delete the last rows", [](TEditSession& s) { s.DeleteRows(11, 12); }, {}, {{11, {2, 11, 12}}}},
        {"identical-run removal", [](TEditSession& s) { s.RemoveListed({1, 2, 9}); }, {}, {{1, {2, 1, 2}}, {7, {1, 9, 9}}}},
        {"spikes", [](TEditSession& s) { s.RepairSpikes(2, {3, 7}); }, {{3, 2}, {7, 2}}, {}},
        {"gaps", [](TEditSession& s) { s.FillGaps(2, {{3, 6}}); }, {{4, 2}, {5, 2}}, {}},
        {"values, then rows deleted before them",
         [](TEditSession& s) { s.Type(1, 9, "x"); s.DeleteRows(2, 3); s.Type(3, 1, "y"); },
         {{7, 1}, {1, 3}}, {{2, {2, 2, 3}}}},
        // One entry of the rules in turn: the values interpolated, then
        // rows before them deleted.
        {"a recipe", [](TEditSession& s) {
             const TRecipeRead read = ParseRecipe(R"([[rule]]
kind = "interpolate-rows"
channel = 2
before = 7
after = 10
[[rule]]
kind = "delete-rows"
first = 2
last = 4)");
             ASSERT_TRUE(read.problems.empty());
             ASSERT_TRUE(ApplyRecipe(s, read.recipe, "daily").changed);
         }, {{5, 2}, {6, 2}}, {{2, {3, 2, 4}}}},
        // データ点検's repair: spikes and gaps of a channel as one entry.
        {"the record check's repair", [](TEditSession& s) {
             TRepairPlan plan;
             plan.channels.push_back({2, {9}, {{3, 6}}});
             ApplyCheckRepair(s, plan, TCheckSettings{}, "データ点検");
         }, {{4, 2}, {5, 2}, {9, 2}}, {}},
        {"a group", [](TEditSession& s) {
             TChangeGroup g(s, "まとめて");
             s.InterpolatePoint(2, 3);
             s.DeleteRows(5, 6);
             s.Type(1, 5, "z");
             g.End();
         }, {{3, 2}, {5, 1}}, {{5, {2, 5, 6}}}},
    };
    const Plain plain(data);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(session);
        EXPECT_EQ(MarkedCells(marks, data), c.values);
        EXPECT_EQ(MarkedCells(marks, data), plain.Marked(data));
        EXPECT_EQ(DeletionMarks(marks, data), c.deletions);
        EXPECT_EQ(marks.Count(), static_cast<int64_t>(c.values.size()));
        session.GoTo(0);
        EXPECT_EQ(MarkedCells(marks, data), Cells{});
        EXPECT_TRUE(DeletionMarks(marks, data).empty());
        EXPECT_EQ(marks.Count(), 0);
        EXPECT_EQ(marks.DeletedCount(), 0);
        session.GoTo(session.HistorySize());
        EXPECT_EQ(MarkedCells(marks, data), c.values);
        EXPECT_EQ(DeletionMarks(marks, data), c.deletions);
        EXPECT_EQ(marks.Count(), static_cast<int64_t>(c.values.size()));
        session.GoTo(0);
        // Each case from the loaded record.
        session.TakeRecord([&] {
            TMeasureSet fresh;
            EXPECT_EQ(ReadRecord(dir.File("r.csv"), fresh), ReadStatus::Done);
            return fresh;
        }());
    }
}

TEST_F(ChangeMarksTest, ADeletionMarkNamesItsRowsAsLoaded)
{
    session.DeleteRows(5, 7);
    session.DeleteRows(1, 1);
    EXPECT_EQ(marks.DeletedCount(), 4);
    const TDeletedRun three = marks.DeletedBefore(4);  // loaded data 8
    EXPECT_EQ(DeletionWords(three), "ここで 3 行削除（元データ番号 5 ～ 7）");
    EXPECT_EQ(DeletionWords(marks.DeletedBefore(1)), "ここで 1 行削除（元データ番号 1）");
    EXPECT_EQ(marks.DeletedBefore(3).count, 0);
    EXPECT_EQ(marks.DeletedBefore(data.DataCount() + 1).count, 0);
}

// --- Which change made a value ------------------------------------------------------

TEST_F(ChangeMarksTest, AValueNamesTheNewestDoneChangeThatWroteIt)
{
    setenv("TZ", "UTC", 1);
    tzset();
    session.Type(2, 6, "5");              // entry 0
    session.InterpolatePoint(2, 8);       // entry 1
    session.RepairSpikes(2, {4, 9});      // entry 2: its spans pass data 6 and 8 by
    session.DeleteRows(2, 3);             // entry 3: data 6 → 4, 8 → 6, 9 → 7
    session.RemoveListed({1});            // entry 4: → 3, 5, 6
    session.Type(1, 3, "77");             // entry 5
    session.Type(1, 3, "78");             // entry 6, undone below
    session.Undo();
    for (int i = 0; i < session.HistorySize(); ++i) session.SetEntryTime(i, (12 * 60 + 3) * 60000 + i * 60000);
    struct Case {
        int channel, data;
        const char* words;
    } const cases[] = {
        {2, 3, "値の入力 12:03 元の値 50.0"},  // data 6 as loaded, a short line's carried field
        {2, 5, "補間 12:04 元の値 80.0"},
        {2, 6, "スパイク補間 12:05 元の値 90.0"},
        {2, 1, "スパイク補間 12:05 元の値 40.0"},
        {1, 3, "値の入力 12:08 元の値  60.50"},
        {3, 3, "元の値 c5"},  // not changed: its text as loaded
        {3, 5, "元の値 （空欄）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(OriginWords(marks.Origin(c.channel, c.data)), c.words);
    }
}

TEST(ChangeMarksHistory, AChangeTheHistoryDroppedNamesTheOriginalAlone)
{
    test::TempDir dir;
    TMeasureSet data;
    TEditSession session(data, 1);  // keeps the newest entry alone
    TMeasureSet fresh;
    ASSERT_EQ(ReadRecord(dir.Write("r.csv", test::TwelveDataText()), fresh), ReadStatus::Done);
    session.TakeRecord(std::move(fresh));
    TChangeMarks marks(session);
    session.Type(2, 3, "x");
    session.Type(2, 4, "y");
    ASSERT_EQ(session.DroppedEntries(), 1);
    EXPECT_EQ(OriginWords(marks.Origin(2, 3)), "元の値 30.0");
    // An original of a UTF-8 record read as UTF-8, of a Shift-JIS one as Shift-JIS.
    TCellOrigin origin;
    origin.original = "温度";
    EXPECT_EQ(OriginWords(origin, TextEncoding::Utf8), "元の値 温度");
    origin.original = "\x89\xb7\x93\x78";
    EXPECT_EQ(OriginWords(origin), "元の値 温度");
    EXPECT_TRUE(marks.Origin(2, 4).known);
}

// --- From change to change ----------------------------------------------------------

TEST_F(ChangeMarksTest, NextAndPreviousGoRowByRowAcrossChannelsAndWrap)
{
    EXPECT_FALSE(marks.Next({1, 1}).has_value());
    session.Type(1, 2, "a");
    session.Type(3, 2, "b");
    session.Type(2, 5, "c");
    session.Type(1, 11, "d");
    ASSERT_EQ(marks.Count(), 4);
    struct Case {
        TCellPlace from;
        bool next;
        TCellPlace to;
        bool wrapped;
    } const cases[] = {
        {{1, 2}, true, {3, 2}, false},  {{3, 2}, true, {2, 5}, false},  {{2, 5}, true, {1, 11}, false},
        {{1, 11}, true, {1, 2}, true},  {{2, 2}, true, {3, 2}, false},  {{3, 12}, true, {1, 2}, true},
        {{0, 0}, true, {1, 2}, false},  {{1, 2}, false, {1, 11}, true}, {{1, 11}, false, {2, 5}, false},
        {{2, 5}, false, {3, 2}, false}, {{3, 2}, false, {1, 2}, false}, {{2, 2}, false, {1, 2}, false},
        {{0, 99}, false, {1, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.channel) + ":" + std::to_string(c.from.data) + (c.next ? " next" : " previous"));
        bool wrapped = !c.wrapped;
        const std::optional<TCellPlace> to = c.next ? marks.Next(c.from, &wrapped) : marks.Previous(c.from, &wrapped);
        ASSERT_TRUE(to.has_value());
        EXPECT_EQ(*to, c.to);
        EXPECT_EQ(wrapped, c.wrapped);
    }
    EXPECT_EQ(marks.Ordinal({1, 2}), 1);
    EXPECT_EQ(marks.Ordinal({2, 5}), 3);
    EXPECT_EQ(marks.Ordinal({3, 5}), 3);  // no change: the changes before it
    EXPECT_EQ(PositionWords(marks.Ordinal({1, 11}), marks.Count()), "変更 4 / 4");
    // A lone change: the next is itself, past the end.
    session.GoTo(1);
    bool wrapped = false;
    EXPECT_EQ(marks.Next({1, 2}, &wrapped), (TCellPlace{1, 2}));
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(marks.Previous({1, 2}, &wrapped), (TCellPlace{1, 2}));
    EXPECT_TRUE(wrapped);
}


// --- One line against another ------------------------------------------------------------

std::string Differing(std::string_view a, std::string_view b, bool between)
{
    std::string out;
    auto note = [&](int c, std::string_view x, std::string_view y) {
        out += std::to_string(c) + ":" + std::string(x) + ">" + std::string(y) + " ";
    };
    if (between) {
        ForEachDifferentFieldBetween(a, b, note);
    } else {
        ForEachDifferentField(a, b, note);
    }
    return out;
}

TEST(ChangedFields, OnlyTheFieldsBetweenTheEqualStartAndEndAreCompared)
{
    struct Case {
        const char* a;
        const char* b;
        const char* differing;
    } const cases[] = {
        {"1,2,3", "1,2,3", ""},
        {"1,2,3", "9,2,3", "1:1>9 "},
        {"1,2,3", "1,2,9", "3:3>9 "},
        {"2.00", "1000002.000000", "1:2.00>1000002.000000 "},  // the ends alike inside one field
        {"a,bc,c", "a,c,c", "2:bc>c "},
        {"x,1,11", "x,11,1", "2:1>11 3:11>1 "},  // the equal start and end would overlap
        {"a,a", "a,aa", "2:a>aa "},
        {"a,aa", "a,a", "2:aa>a "},
        {"1,11", "1,111", "2:11>111 "},
        {"b,a,b", "b,a,a,b", "3:b>a 4:>b "},
        {"5,,7", "5,6,7", "2:>6 "},
        {",,", ",x,", "2:>x "},
        {"12,34,56,78", "12,3,4,56,78", "2:34>3 3:56>4 4:78>56 5:>78 "},  // not the same field count: as the plain walk
        {"1.5,2.5,3.5", "1.5,2.50,3.5", "2:2.5>2.50 "},
        {"10,20", "1,20", "1:10>1 "},
        {"10,20", "10,2", "2:20>2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Differing(c.a, c.b, true), c.differing);
        EXPECT_EQ(Differing(c.a, c.b, false), c.differing);
    }
    // Lines of a few short fields from a small alphabet, every way round.
    uint32_t seed = 3;
    auto line = [&] {
        std::string out;
        for (int f = 0; f < 4; ++f) {
            if (f) out += ',';
            for (int n = 0, len = static_cast<int>((seed = seed * 1664525 + 1013904223) >> 30); n < len; ++n)
                out += "01"[(seed = seed * 1664525 + 1013904223) >> 31];
        }
        return out;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = line(), b = line();
        ASSERT_EQ(Differing(a, b, true), Differing(a, b, false)) << a << " / " << b;
    }
}

// --- Many data and channels, against the plain comparison ------------------------------

std::string GridText(int channels, int rows)
{
    std::string text;
    for (int line = 0; line < 4; ++line) {
        for (int c = 1; c <= channels; ++c) text += (c > 1 ? "," : "") + std::to_string(c);
        text += "\r\n";
    }
    char value[32];
    for (int k = 1; k <= rows; ++k) {
        for (int c = 1; c <= channels; ++c) {
            std::snprintf(value, sizeof value, "%s%.2f", c > 1 ? "," : "", k * 0.5 + c);
            text += value;
        }
        text += "\r\n";
    }
    return text;
}

// What the summary of channel c should say, counted plainly.
TChannelSummary PlainSummary(const std::vector<Plain::Change>& changes, int c, int64_t deleted, const TMeasureSet& set)
{
    TChannelSummary s;
    s.channel = c;
    s.deleted = deleted;
    double largest = -1, sumBefore = 0, sumAfter = 0;
    for (const Plain::Change& ch : changes) {
        if (ch.channel != c) continue;
        ++s.changed;
        if (!s.firstData) s.firstData = ch.data;
        double x = 0, y = 0;
        const bool a = TryStrictNumber(ch.before, x), b = TryStrictNumber(ch.after, y);
        if (a) ++s.numbersBefore, sumBefore += x;
        if (b) ++s.numbersAfter, sumAfter += y;
        if (a && b && std::fabs(y - x) > largest) {
            largest = std::fabs(y - x);
            s.largestData = ch.data;
            s.largestLoaded = set.LoadedDataNumber(ch.data);
            s.largestBefore = ch.before;
            s.largestAfter = ch.after;
        }
    }
    s.meanBefore = s.numbersBefore ? sumBefore / static_cast<double>(s.numbersBefore) : 0;
    s.meanAfter = s.numbersAfter ? sumAfter / static_cast<double>(s.numbersAfter) : 0;
    return s;
}

void ExpectAsPlain(const TChangeMarks& marks, const TMeasureSet& set, const Plain& plain)
{
    const std::vector<Plain::Change> changes = plain.Changes(set);
    ASSERT_EQ(marks.Count(), static_cast<int64_t>(changes.size()));
    // Every change in turn, forward and back, each with its number.
    TCellPlace at{0, 0}, back{0, 0};
    for (size_t i = 0; i < changes.size(); ++i) {
        bool wrapped = true;
        at = marks.Next(at, &wrapped).value();
        ASSERT_EQ(at, (TCellPlace{changes[i].channel, changes[i].data})) << i;
        ASSERT_FALSE(wrapped);
        ASSERT_EQ(marks.Ordinal(at), static_cast<int64_t>(i + 1));
        back = marks.Previous(back, &wrapped).value();
        const Plain::Change& from_end = changes[changes.size() - 1 - i];
        ASSERT_EQ(back, (TCellPlace{from_end.channel, from_end.data})) << i;
    }
    for (const Plain::Change& ch : changes) ASSERT_TRUE(marks.Changed(ch.channel, ch.data));
    // The changed data and their channels, as a drawing asks for them.
    std::map<int, std::set<int>> rows, want;
    for (const Plain::Change& ch : changes) want[ch.data].insert(ch.channel);
    marks.ForEachChangedRow(1, set.DataCount(), [&](int k, const TChannelSet& channels) {
        for (int c = 1; c <= set.ChannelCount(); ++c)
            if (channels.Has(c)) rows[k].insert(c);
    });
    ASSERT_EQ(rows, want);
    const std::vector<TChannelSummary>& summaries = marks.Summaries();
    ASSERT_EQ(summaries.size(), static_cast<size_t>(set.ChannelCount()));
    for (int c = 1; c <= set.ChannelCount(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const TChannelSummary want = PlainSummary(changes, c, marks.DeletedCount(), set);
        const TChannelSummary& got = summaries[static_cast<size_t>(c - 1)];
        EXPECT_EQ(got.changed, want.changed);
        EXPECT_EQ(got.deleted, want.deleted);
        EXPECT_EQ(got.firstData, want.firstData);
        EXPECT_EQ(got.largestData, want.largestData);
        EXPECT_EQ(got.largestLoaded, want.largestLoaded);
        EXPECT_EQ(got.largestBefore, want.largestBefore);
        EXPECT_EQ(got.largestAfter, want.largestAfter);
        EXPECT_EQ(got.numbersBefore, want.numbersBefore);
        EXPECT_EQ(got.numbersAfter, want.numbersAfter);
        EXPECT_NEAR(got.meanBefore, want.meanBefore, 1e-9 * (1 + std::fabs(want.meanBefore)));
        EXPECT_NEAR(got.meanAfter, want.meanAfter, 1e-9 * (1 + std::fabs(want.meanAfter)));
    }
}

// Channels and data.
class ManyChangesTest : public ::testing::TestWithParam<std::pair<int, int>> {};

// Blocks of counts, both words of a channel set, a one-channel record (no
// counts); values written, written back, rows deleted and brought back.
TEST_P(ManyChangesTest, CountsPlacesAndSummariesAreThePlainOnes)
{
    const auto [channels, rows] = GetParam();
    test::TempDir dir;
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    ASSERT_EQ(ReadRecord(dir.Write("g.csv", GridText(channels, rows)), fresh), ReadStatus::Done);
    session.TakeRecord(std::move(fresh));
    TChangeMarks marks(session);
    const Plain plain(data);
    ExpectAsPlain(marks, data, plain);
    // Blocks changed in one channel alone, then in another too.
    session.InterpolateRows(channels, 10, 700);
    ExpectAsPlain(marks, data, plain);
    session.Type(1, 300, "x");
    ExpectAsPlain(marks, data, plain);
    session.Undo();
    ExpectAsPlain(marks, data, plain);

    uint32_t seed = 7;
    auto next = [&](int n) {
        seed = seed * 1103515245 + 12345;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 300; ++i) {
        const int c = 1 + next(channels), k = 1 + next(data.DataCount());  // empty texts: none in channel 1, interpolated below
        session.Type(c, k, i % 7 == 0 && c != 1 ? "" : std::to_string(next(1000)) + ".5");
    }
    // The largest change of the last channel, and one as large further on
    // (on another thread where there are many data): the first stays.
    const auto plus = [&](int k) { return std::to_string(k * 0.5 + channels + 1e6); };
    session.Type(channels, 2, plus(2));
    session.Type(channels, rows - 1, plus(rows - 1));
    ExpectAsPlain(marks, data, plain);
    session.Type(1, 600, "1");
    session.Type(1, 900, "2");
    session.InterpolateRows(1, 600, 900);  // across the second block's end
    session.Type(1, 700, "600.50");        // back to its loaded text
    ExpectAsPlain(marks, data, plain);
    session.DeleteRows(400, 1000);
    ExpectAsPlain(marks, data, plain);
    session.Type(channels, 500, "x");
    session.RemoveListed({1, 3, 5, 200});
    ExpectAsPlain(marks, data, plain);
    session.Undo();
    session.Undo();
    session.Undo();
    ExpectAsPlain(marks, data, plain);
    session.GoTo(0);
    EXPECT_EQ(marks.Count(), 0);
    ExpectAsPlain(marks, data, plain);
}

// Three blocks of counts, the last one short; data for several threads.
INSTANTIATE_TEST_SUITE_P(Channels, ManyChangesTest,
                         ::testing::Values(std::pair{1, 1300}, std::pair{3, 9000}, std::pair{70, 1300}, std::pair{100, 1300}));

}  // namespace
}  // namespace trevalon
