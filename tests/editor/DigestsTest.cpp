// The digests a journal holds of each change: a journal written by an
// earlier run is checked against them when its changes are made again, so
// the bytes they are taken of may not change (pinned values).
#include "editor/History.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace trevalon {
namespace {

TEST(DigestsTest, TheValuesJournalsHoldStayTheSame)
{
    std::vector<int> many(3000);  // past the digest's buffer
    std::iota(many.begin(), many.end(), 7);
    const std::vector<std::string_view> texts = {"1.25", "", "-0.5"};
    const struct {
        const char* name;
        uint64_t digest, pinned;
    } cases[] = {
        {"numbers, none", THistoryEntry::NumbersDigest({}), 0x6e2fe159ca45eacbULL},
        {"numbers, a few", THistoryEntry::NumbersDigest({3, 5, 100000}), 0x8937959a1d2474bfULL},
        {"numbers, many", THistoryEntry::NumbersDigest(many), 0xeab2eb4e2cdf1e79ULL},
        {"a run", THistoryEntry::RunDigest(5, 9), 0x27e9c22da2c70b3eULL},
        {"values", THistoryEntry::ValuesDigest(2, {{9, 1}, {20, 2}}, texts), 0xf4e413b8cf849381ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.digest, c.pinned) << std::hex << c.digest;
    }
}

}  // namespace
}  // namespace trevalon
