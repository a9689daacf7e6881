// The main window's graph of a record with a cell that is a number as text
// but infinite as a float ("1e39"): the picture is that of the same record
// without the row, since such a value is left out and bridged.
#include "ProgramFixture.h"

#include "graph/MyGraph.h"

#include <cmath>
#include <string>

namespace trevalon {
namespace {

using test::ProgramTest;
using test::RecordText;

using GraphValuesTest = ProgramTest;

// Channel 1 (common) runs from -3 upwards, channel 2 swings.
std::string Value(int c, int k)
{
    return std::to_string(c == 1 ? -3 + 0.5 * k : 4 * std::sin(k / 3.0));
}

TEST_F(GraphValuesTest, AnInfiniteCellIsLeftOutAndBridged)
{
    const struct {
        const char* name;
        int data;
        std::string common, plotted;  // the row's texts for channels 1 and 2
    } cases[] = {
        {"a plotted value", 17, "", "1e39"},
        {"a common value", 9, "-1e39", ""},
        {"both of one row", 25, "-1e39", "1e39"},
        {"the first row", 1, "", "-1e39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto draw = [&](bool withRow) {
            Load("r.csv", RecordText(2, withRow ? 40 : 39, [&](int ch, int k) {
                     if (!withRow && k >= c.data) ++k;
                     if (withRow && k == c.data && ch == 1 && !c.common.empty()) return c.common;
                     if (withRow && k == c.data && ch == 2 && !c.plotted.empty()) return c.plotted;
                     return Value(ch, k);
                 }));
            // Twice, so that the frame's horizontal scale is this record's.
            open.Button3Click();
            open.Button4Click();
            open.Button3Click();
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join(" / ").toStdString();
            EXPECT_TRUE(std::isfinite(open.MyGraph1->VValueX) && std::isfinite(open.MyGraph1->VValueY));
            return open.MyGraph1->Canvas().Image().copy();
        };
        const QImage with = draw(true);
        const QImage without = draw(false);
        EXPECT_TRUE(with == without);
        int plotted = 0;  // channel 2's colour is on the picture
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) plotted += with.pixel(x, y) == ToRgb(data.Colour(2));
        EXPECT_GT(plotted, 100);
    }
}

}  // namespace
}  // namespace trevalon
