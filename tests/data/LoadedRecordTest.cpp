// The rows as loaded, kept readable beside every change of the table.
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "data/RowStore.h"

#include "LoadedRowsModel.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace trevalon {
namespace {

// Random changes, deletions taken out, put back and dropped for good, rows
// erased, added and cut off, and edit-arena compactions on the way (a big
// text now and then): after every step each row knows its loaded row, a
// row not marked edited holds its loaded texts, and every loaded row reads
// as it was read and is found where it is.
TEST(LoadedRows, StayReadableThroughRandomStepsAsAPlainModelSays)
{
    const std::string big(size_t{2} << 20, 'B');
    int compactions = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const model::Choose below = [&](int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
        RowStore store;
        model::LoadedRows m;
        model::Load(store, m, below);
        ASSERT_EQ(model::Mismatch(store, m), "") << "as loaded";
        for (int step = 0; step < 150; ++step) {
            const size_t dead = store.DeadBytes();
            model::Step(store, m, below, big);
            compactions += store.DeadBytes() < dead && dead >= big.size();
            ASSERT_EQ(model::Mismatch(store, m), "") << "after step " << step;
        }
    }
    EXPECT_GT(compactions, 0);
}

// Rows added to a table that already had rows from nowhere (a data set
// sized before it was filled) are loaded rows all the same.
TEST(LoadedRows, RowsReadAfterRowsFromNowhereAreLoadedRows)
{
    static char kLines[] = "1,2|3,4";
    RowStore store;
    store.Resize(2, 2);
    store.AppendRef(kLines, 3);
    store.AppendRef(kLines + 4, 3);
    store.Resize(5, 2);
    std::string scratch;
    const struct {
        int row, loaded;
        bool edited;
    } expected[] = {{0, RowStore::kNowhere, true}, {1, RowStore::kNowhere, true}, {2, 0, false},
                    {3, 1, false},                 {4, RowStore::kNowhere, true}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(store.LoadedNumber(e.row), e.loaded);
        EXPECT_EQ(store.Edited(e.row), e.edited);
    }
    EXPECT_EQ(store.IndexOfLoaded(1), 3);
    store.Erase(0, 3);  // the first loaded row goes with the rows before it
    EXPECT_EQ(store.IndexOfLoaded(0), -1);
    EXPECT_EQ(store.IndexOfLoaded(1), 0);
    EXPECT_EQ(store.LoadedRow(0, scratch), "1,2");
    EXPECT_EQ(store.LoadedRow(2, scratch), "");  // no such loaded row
}

// The loaded rows cost nothing until the table first changes; then their
// entries are kept, 8 bytes a row, and a deletion adds a run or two.
TEST(LoadedRows, CostEightBytesARowFromTheFirstChangeOn)
{
    constexpr int kRows = 200000;
    std::string bytes;
    for (int k = 0; k < kRows; ++k) bytes += std::to_string(k) + ",x\n";
    RowStore store;
    size_t at = 0;
    for (int k = 0; k < kRows; ++k) {
        const size_t end = bytes.find('\n', at);
        store.AppendRef(bytes.data() + at, end - at);
        at = end + 1;
    }
    const size_t loaded = store.HeldBytes();
    const RowStore::Parked id = store.Park(1000, 50000);  // the first change
    const size_t parked = store.ParkedBytes(id);
    const size_t changed = store.HeldBytes() - parked;
    EXPECT_GE(changed, loaded + kRows * 8);
    EXPECT_LE(changed, loaded + kRows * 8 + 4096);
    store.DropParked(id);
    std::string scratch;
    EXPECT_EQ(store.LoadedRow(1000, scratch), "1000,x");
    EXPECT_EQ(store.IndexOfLoaded(1000), -1);
    EXPECT_EQ(store.IndexOfLoaded(51000), 1000);
}

// Through the data set: data numbered as loaded, the header lines not
// counted, moved along with the record.
TEST(LoadedRecord, DataNumbersAsLoadedThroughTheDataSet)
{
    test::TempDir dir;
    const std::string path = dir.Write("r.csv", "1,2\r\nA,B\r\nx,y\r\nV,mV\r\n10,11\r\n20\r\n30,31\r\n40,41\r\n");
    TMeasureSet read;
    ReadRecord(path, read);
    TMeasureSet set;
    set.TakeRecord(std::move(read));
    EXPECT_EQ(set.LoadedDataCount(), 4);
    set.SetValueText(2, 4, "99");
    const RowStore::Parked id = set.TakeOutData(2, 2);  // loaded data 2 and 3
    std::string scratch;
    EXPECT_EQ(set.DataCount(), 2);
    EXPECT_EQ(set.LoadedDataLine(2, scratch), "20,11");  // read short: its second field carried
    EXPECT_EQ(set.LoadedValueText(2, 4), "41");
    EXPECT_EQ(set.LoadedValueText(3, 4), "");  // no channel 3
    EXPECT_EQ(set.LoadedDataLine(5, scratch), "");
    const struct {
        int data, loaded;
        bool edited;
    } now[] = {{1, 1, false}, {2, 4, true}};
    for (const auto& e : now) {
        SCOPED_TRACE(e.data);
        EXPECT_EQ(set.LoadedDataNumber(e.data), e.loaded);
        EXPECT_EQ(set.DataNumberOfLoaded(e.loaded), e.data);
        EXPECT_EQ(set.DataEdited(e.data), e.edited);
    }
    EXPECT_EQ(set.DataNumberOfLoaded(2), 0);
    set.PutBackData(id);
    EXPECT_EQ(set.DataNumberOfLoaded(2), 2);
    EXPECT_EQ(set.LoadedDataNumber(4), 4);
    set.SetDataCount(5);  // a data added empty came from nowhere
    EXPECT_EQ(set.LoadedDataNumber(5), 0);
    EXPECT_TRUE(set.DataEdited(5));
}

}  // namespace
}  // namespace trevalon
