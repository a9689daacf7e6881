#include "app/RecentFiles.h"

#include <gtest/gtest.h>

namespace trevalon {
namespace {

using Paths = std::vector<std::string>;

TEST(RecentFilesTest, NewestFirstWithoutRepeatsAtMostEight)
{
    TRecentFiles recent;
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
    const TRecentFiles kept({"/a.csv", "", "/b.csv", "/a.csv", "/c", "/d", "/e", "/f", "/g", "/h", "/i"});
    EXPECT_EQ(kept.Paths(), (Paths{"/a.csv", "/b.csv", "/c", "/d", "/e", "/f", "/g", "/h"}));
}

}  // namespace
}  // namespace trevalon
