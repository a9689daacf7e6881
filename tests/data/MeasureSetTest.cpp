#include "data/MeasureSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace trevalon {
namespace {

TEST(MeasureSet, StartsEmpty)
{
    TMeasureSet set;
    EXPECT_EQ(set.ChannelCount(), 0);
    EXPECT_EQ(set.DataCount(), 0);
    EXPECT_FALSE(set.Loaded());
    EXPECT_FALSE(set.Modified());
    EXPECT_EQ(set.FileName(), "");
    EXPECT_EQ(set.Cell(0, 0), "");
}

TEST(MeasureSet, ChannelColoursRepeatEveryTen)
{
    TMeasureSet set;
    const std::pair<int, TColor> cases[] = {{1, RGBColor(0, 255, 255)}, {11, RGBColor(0, 255, 255)},
                                            {10, RGBColor(0, 0, 128)},  {100, RGBColor(0, 0, 128)},
                                            {3, RGBColor(0, 0, 255)},   {13, RGBColor(0, 0, 255)},
                                            {5, RGBColor(255, 128, 64)}};
    for (const auto& [channel, colour] : cases) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(set.Colour(channel), colour);
    }
    EXPECT_EQ(Red(RGBColor(255, 128, 64)), 255);
    EXPECT_EQ(RGBColor(255, 128, 64), 0x4080FFu);
}

TEST(MeasureSet, TableLayoutAndCells)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(2);
    EXPECT_EQ(set.Cell(0, 4), "   1");
    EXPECT_EQ(set.Cell(0, 5), "   2");
    EXPECT_EQ(set.Cell(2, 4), "");  // never written
    set.SetCell(2, 4, " 12.5 ");
    set.SetValueText(3, 2, "x");
    EXPECT_EQ(set.ValueText(2, 1), " 12.5 ");
    EXPECT_EQ(set.Cell(3, 5), "x");
    EXPECT_EQ(set.DataLine(1), ", 12.5 ,");
    EXPECT_EQ(set.Cell(4, 4), "");  // beyond the last column
    set.SetCell(0, 4, "zzz");       // the number column follows the data number
    EXPECT_EQ(set.Cell(0, 4), "   1");
    set.SetCell(1, 0, "header text longer than any slot");
    EXPECT_EQ(set.Cell(1, 0), "header text longer than any slot");
}

TEST(MeasureSet, DeletingDataRenumbersAndKeepsRows)
{
    TMeasureSet set;
    set.SetChannelCount(2);
    set.SetDataCount(6);
    for (int k = 1; k <= 6; ++k) set.SetValueText(1, k, std::to_string(k * 10));
    set.DeleteData(2, 3);  // data 2..4 go
    ASSERT_EQ(set.DataCount(), 3);
    const std::pair<int, const char*> expected[] = {{1, "10"}, {2, "50"}, {3, "60"}};
    for (const auto& [k, value] : expected) {
        EXPECT_EQ(set.Cell(0, k + 3), "   " + std::to_string(k));
        EXPECT_EQ(set.ValueText(1, k), value);
    }
    EXPECT_EQ(set.Cell(0, 7), "");  // exactly N + 4 rows
}

TEST(MeasureSet, ChangingCountsReshapesTheTable)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(1);
    set.SetValueText(1, 1, "a");
    set.SetValueText(3, 1, "c");
    set.SetChannelCount(2);
    EXPECT_EQ(set.DataLine(1), "a,");
    set.SetChannelCount(4);
    EXPECT_EQ(set.DataLine(1), "a,,,");
    set.SetChannelCount(0);  // no channel: no field left in any row
    EXPECT_EQ(set.DataLine(1), "");
    EXPECT_EQ(set.Cell(0, 0), "");
    set.SetChannelCount(4);
    EXPECT_EQ(set.DataLine(1), ",,,");
    set.SetDataCount(3);
    EXPECT_EQ(set.DataLine(3), ",,,");
    set.SetDataCount(1);
    EXPECT_EQ(set.DataCount(), 1);
    EXPECT_THROW(set.SetChannelCount(101), std::out_of_range);
}

}  // namespace
}  // namespace trevalon

namespace trevalon {
namespace {

std::string Line(const TMeasureSet& set, int k)
{
    return std::string(set.DataLine(k));
}

// Rows read short share the fields they carry; changing one row must not
// change the rows that carry the same bytes.
TEST(MeasureSet, EditsOfSharedRowsStayTheirOwn)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(1);
    RowStore& rows = set.Rows();
    static char kLines[] = "1,2,3|4||5,6";  // writable, as the blocks of a file read are
    // data 1 "1,2,3"; data 2 "4" carries 2,3; data 3 "" and data 4 "" carry 2,3; data 5 "5,6" carries 3
    rows.Resize(4, 3);
    rows.AppendRef(kLines, 5);
    rows.AppendShort(kLines + 6, 1, 1, 3, 4);
    rows.AppendShort(kLines + 8, 0, 1, 3, 5);
    rows.AppendShort(kLines + 8, 0, 1, 3, 6);
    rows.AppendShort(kLines + 9, 3, 2, 3, 7);
    const std::vector<std::string> before = {"1,2,3", "4,2,3", ",2,3", ",2,3", "5,6,3"};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Line(set, k), before[static_cast<size_t>(k - 1)]) << k;
    const struct {
        int c, k;
        const char* text;
    } edits[] = {{2, 1, "9"}, {2, 2, "20"}, {3, 3, "30"}, {1, 4, "x"}, {3, 5, ""}, {2, 1, "two"}, {2, 2, "2"}};
    for (const auto& e : edits) set.SetValueText(e.c, e.k, e.text);
    const std::vector<std::string> after = {"1,two,3", "4,2,3", ",2,30", "x,2,3", "5,6,"};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Line(set, k), after[static_cast<size_t>(k - 1)]) << k;
    EXPECT_THROW(set.SetValueText(1, 1, "1,5"), std::invalid_argument);
    EXPECT_EQ(Line(set, 1), "1,two,3");
}

// Correcting the same values again and again reuses the arena's dead bytes:
// memory stays a small multiple of the record, whether rows are changed in
// many places (copied whole) or in one (cut into pieces).
TEST(MeasureSet, RepeatedCorrectionsDoNotGrowMemory)
{
    const std::string texts[] = {"1.0000", "-22.5000", "333.1250", "4"};
    const struct {
        const char* name;
        int everyNth;     // the rows corrected
        int channels;     // the channels corrected in each
        int passes;
    } cases[] = {{"all values of every third row", 3, 100, 40}, {"one value of every row", 1, 1, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        set.SetChannelCount(100);
        set.SetDataCount(1000);
        const size_t settled = set.Rows().HeldBytes();
        for (int pass = 0; pass < c.passes; ++pass) {
            for (int k = 1; k <= 1000; k += c.everyNth) {
                for (int ch = 1; ch <= c.channels; ++ch) set.SetValueText(ch, k, texts[(pass + ch) % 4]);
            }
        }
        // Without reuse the passes would leave about 20 and 200 MB behind.
        EXPECT_LE(set.Rows().HeldBytes(), settled + (16u << 20));
        for (int k = 1; k <= 1000; ++k) {
            for (int ch = 1; ch <= 100; ch += ch == 99 ? 1 : 7) {  // 1, 8, … 99 and the last
                const bool changed = (k - 1) % c.everyNth == 0 && ch <= c.channels;
                ASSERT_EQ(set.ValueText(ch, k), changed ? texts[(c.passes - 1 + ch) % 4] : "") << ch << " " << k;
            }
        }
        set.DeleteData(1, 500);  // old data 501 and 502 come first
        EXPECT_EQ(set.ValueText(1, 1), c.everyNth == 1 ? texts[(c.passes - 1 + 1) % 4] : "");
        EXPECT_EQ(set.ValueText(1, 2), texts[(c.passes - 1 + 1) % 4]);
    }
}

// Rows taken out by a deletion come back with their exact bytes, whatever
// they are made of (a file's bytes, a short line's carried fields, an
// edited row, a row cut around edits), also after the arena was compacted
// while they were out.
TEST(MeasureSet, TakenDataComeBackExactly)
{
    static char kLines[] = "1,2,3|4||5,6|7,8,9";
    auto build = [](TMeasureSet& set) {
        set.SetChannelCount(3);
        set.SetDataCount(0);
        RowStore& rows = set.Rows();
        rows.AppendRef(kLines, 5);                   // data 1: "1,2,3"
        rows.AppendShort(kLines + 6, 1, 1, 3, 4);    // data 2: "4,2,3"
        rows.AppendShort(kLines + 8, 0, 1, 3, 5);    // data 3: ",2,3"
        rows.AppendShort(kLines + 9, 3, 2, 3, 6);    // data 4: "5,6,3"
        rows.AppendRef(kLines + 13, 5);              // data 5: "7,8,9"
        for (int k = 6; k <= 12; ++k) rows.AppendRef(kLines + 13, 5);
        set.SetValueText(2, 5, "eight");             // cut around the edit
        rows.SetRow(6 + 3, "a,b,c");
        set.SetValueText(1, 6, "x");                 // data 6: copied whole, then changed
        set.SetValueText(3, 3, "thirty");            // a short line edited
    };
    auto lines = [](const TMeasureSet& set) {
        std::vector<std::string> out;
        for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
        return out;
    };
    const struct {
        const char* name;
        std::vector<int> taken;  // data numbers; a run when consecutive and `run`
        bool run;
    } cases[] = {{"a run from the first", {1, 2, 3}, true},
                 {"a run at the end", {10, 11, 12}, true},
                 {"scattered", {2, 3, 5, 6, 12}, false},
                 {"every one", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        build(set);
        const std::vector<std::string> before = lines(set);
        const RowStore::Parked id =
            c.run ? set.TakeOutData(c.taken.front(), static_cast<int>(c.taken.size())) : set.TakeOutDataNumbers(c.taken);
        std::vector<std::string> expected;
        for (int k = 1; k <= 12; ++k)
            if (std::find(c.taken.begin(), c.taken.end(), k) == c.taken.end()) expected.push_back(before[k - 1]);
        EXPECT_EQ(lines(set), expected);
        EXPECT_EQ(set.Store().ParkedRows(id), static_cast<int>(c.taken.size()));
        // Enough dead arena bytes to compact it, written into rows not taken
        // (and then put back as they were).
        if (set.DataCount() > 0) {
            const std::string saved(set.ValueText(1, 1));
            const std::string big(1 << 20, 'z');
            for (int pass = 0; pass < 20; ++pass) set.SetValueText(1, 1, big + std::to_string(pass));
            set.SetValueText(1, 1, saved);
            EXPECT_LT(set.Rows().DeadBytes(), size_t{8} << 20);  // it was compacted
        }
        set.PutBackData(id);
        EXPECT_EQ(lines(set), before);
        EXPECT_THROW(set.PutBackData(id), std::logic_error);  // spent
    }
    // Dropped rows give their edited bytes back.
    TMeasureSet set;
    build(set);
    const RowStore::Parked id = set.TakeOutData(5, 2);
    EXPECT_GT(set.Store().ParkedBytes(id), 16u);
    set.DropTakenData(id);
    EXPECT_EQ(set.DataCount(), 10);
    EXPECT_EQ(set.DataLine(5), "7,8,9");
}

// Released bytes of a mapped block read as zeros: exactly the whole pages
// inside the range, nothing around them; a small block keeps its bytes.
TEST(Bytes, ReleaseGivesBackTheWholePagesInside)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const size_t size : {size_t{3} << 20, size_t{1000}}) {
        SCOPED_TRACE(size);
        Bytes block(size);
        std::memset(block.get(), 0x5A, size);
        const size_t offset = 100, len = size / 2 + 3 * page;
        block.Release(offset, len);
        const bool mapped = size >= (1u << 20);
        const size_t from = (offset + page - 1) / page * page, to = std::min(size, offset + len) / page * page;
        for (size_t i = 0; i < size; ++i) {
            const bool released = mapped && i >= from && i < to;
            ASSERT_EQ(block.get()[i], released ? 0 : 0x5A) << "byte " << i;
        }
        block.Release(size - 10, 1000);  // reaching past the end
        EXPECT_EQ(block.get()[size - 1], 0x5A);
    }
}

}  // namespace
}  // namespace trevalon
