// The SHA-256 of the file as loaded, taken beside the reader from the
// bytes where they lie: the file's own, whatever the blocks did meanwhile.
#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "data/Sha256.h"

#include <gtest/gtest.h>
#include <string>

namespace trevalon {
namespace {

std::string Lines(int n, const std::string& end = "\r\n")
{
    std::string text = "1,2\r\nA,B\r\nx,y\r\nu,v\r\n";
    for (int k = 1; k <= n; ++k) text += std::to_string(k) + "," + std::to_string(k * 7) + ".25" + end;
    return text;
}

TEST(LoadedHash, IsTheFilesWhateverTheBlocksDid)
{
    const struct {
        const char* name;
        std::string bytes;
        size_t block;
    } cases[] = {
        {"one block", Lines(50), 1 << 20},
        {"blocks kept, lines carried over", Lines(3000), 256},
        {"a line longer than a block grows it", Lines(2) + std::string(5000, '9') + "\r\n" + Lines(3), 64},
        {"no line end at the end", Lines(40).substr(0, Lines(40).size() - 2), 100},
        {"a byte 26 and bytes after it", Lines(20) + "\x1a" + "after the end, read for the hash only" + std::string(70000, 'z'), 128},
        {"a byte 26 first in a block", Lines(1) + std::string(1, '\x1a') + std::string(3000, 'q'), 26},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("r.csv", c.bytes);
        TMeasureSet set;
        TFileIdentity identity;
        ASSERT_EQ(detail::ReadRecordInBlocks(path, set, {}, c.block, &identity), ReadStatus::Done);
        EXPECT_EQ(set.LoadedSha256(), Sha256Hex(c.bytes));
        // Taken into the session's data set, the hash goes with the rows.
        TMeasureSet kept;
        kept.TakeRecord(std::move(set));
        EXPECT_EQ(kept.LoadedSha256(), Sha256Hex(c.bytes));
    }
}

}  // namespace
}  // namespace trevalon
