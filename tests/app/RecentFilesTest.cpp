/*
 * Holds the list of recently opened paths to its rules: newest first, no path twice, at most
 * eight, and only entries that could name a file. The first test drives the list through Add,
 * Remove and Clear, the second hands a kept list to the constructor, and the third puts single
 * paths to Usable.
 */
#include "app/RecentFiles.h"

#include <gtest/gtest.h>

namespace trevalon {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFilesTest, NewestFirstWithoutRepeatsAtMostEight)
{
    TRecentFiles recent;
    // Ten adds against a limit of eight: 1 and 2 fall off the end.
    for (int i = 1; i <= 10; ++i) recent.Add("/d/" + std::to_string(i) + ".csv");
    EXPECT_EQ(recent.Paths(), (Paths{"/d/10.csv", "/d/9.csv", "/d/8.csv", "/d/7.csv", "/d/6.csv", "/d/5.csv",
                                     "/d/4.csv", "/d/3.csv"}));
    recent.Add("/d/5.csv");  // opened again: up to the top, not twice
    EXPECT_EQ(recent.Paths().front(), "/d/5.csv");
    EXPECT_EQ(recent.Paths().size(), 8u);
    EXPECT_EQ(std::count(recent.Paths().begin(), recent.Paths().end(), "/d/5.csv"), 1);
    recent.Remove("/d/9.csv");
    EXPECT_EQ(recent.Paths(), (Paths{"/d/5.csv", "/d/10.csv", "/d/8.csv", "/d/7.csv", "/d/6.csv", "/d/4.csv",
                                     "/d/3.csv"}));
    recent.Clear();
    EXPECT_TRUE(recent.Paths().empty());
}

TEST(RecentFilesTest, AKeptListIsCleanedUp)
{
    // Of eleven entries the empty one and the second /a.csv go, leaving nine, and the limit of
    // eight then cuts /i.
    const TRecentFiles kept({"/a.csv", "", "/b.csv", "/a.csv", "/c", "/d", "/e", "/f", "/g", "/h", "/i"});
    EXPECT_EQ(kept.Paths(), (Paths{"/a.csv", "/b.csv", "/c", "/d", "/e", "/f", "/g", "/h"}));
}

// What can name a file at all: a kept entry that cannot is dropped.
TEST(RecentFilesTest, OnlyPathsThatCanNameAFileAreKept)
{
    // 510 bytes ending in a name of exactly 255, so one more "x" breaks the limit on a name and
    // not the one on a path.
    const std::string longest = "/" + std::string(253, 'd') + "/" + std::string(255, 'n');
    const struct {
        const char* name;
        std::string path;
        bool usable;
    } cases[] = {
        {"absolute", "/d/r.csv", true},
        {"empty", "", false},
        {"relative", "d/r.csv", false},
        {"a NUL byte", std::string("/d/r\0.csv", 9), false},
        {"a name of 255 bytes", longest, true},
        {"a name of 256 bytes", longest + "x", false},
        {"4095 bytes", "/" + std::string(4094, '/'), true},
        {"4096 bytes", "/" + std::string(4095, '/'), false},
        {"bytes that are not UTF-8", "/d/caf\xE9.csv", true},
    };
    for (const auto& c : cases) EXPECT_EQ(TRecentFiles::Usable(c.path), c.usable) << c.name;
}

}  // namespace
}  // namespace trevalon
