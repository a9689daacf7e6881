#include "data/LineNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trevalon {
namespace {

constexpr FieldKind N = FieldKind::Number, E = FieldKind::Empty, B = FieldKind::Bad;

struct Case {
    const char* name;
    std::string line;
    std::vector<int> fields;
    std::vector<float> values;
    std::vector<FieldKind> kinds;
};

// Fields 0 .. 39 holding their own index: far fields are found past many commas.
std::string Counting()
{
    std::string line;
    for (int i = 0; i < 40; ++i) line += (i ? "," : "") + std::to_string(i);
    return line;
}

TEST(ReadLineNumbers, ReadsTheChosenFields)
{
    const Case cases[] = {
        {"first, middle, last", "1.5,-2,3e2,  4 ", {0, 1, 3}, {1.5f, -2, 4}, {N, N, N}},
        {"general conversion", "1.5,-2,3e2,.", {2, 3}, {300, 0}, {N, N}},
        {"skips over unread fields", Counting(), {0, 17, 18, 39}, {0, 17, 18, 39}, {N, N, N, N}},
        {"empty fields", ",5,,", {0, 1, 2, 3}, {0, 5, 0, 0}, {E, N, E, E}},
        {"fields the line lacks", "7,8", {1, 2, 30}, {8, 0, 0}, {N, E, E}},
        {"empty line", "", {0, 3}, {0, 0}, {E, E}},
        {"refused texts", "abc,1a,\t1, ,1 2,9", {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 9}, {B, B, B, B, B, N}},
        {"refused after a plain start", "12x,1.2.3,5-", {0, 1, 2}, {0, 0, 0}, {B, B, B}},
        {"a float, not a double", "0.1,16777217", {0, 1}, {0.1f, 16777216.0f}, {N, N}},
        {"a run past the line's end", "1,2", {1, 2, 3}, {2, 0, 0}, {N, E, E}},
        {"a run beyond the line", "1,2", {4, 5}, {0, 0}, {E, E}},
        {"a run ending on the last field", "9,8,7", {1, 2}, {8, 7}, {N, N}},
        {"a run with blanks, signs and points", " 1 ,+2., -.5,,x,", {0, 1, 2, 3, 4, 5}, {1, 2, -0.5f, 0, 0, 0},
         {N, N, N, E, B, E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values(c.fields.size(), -1);
        std::vector<FieldKind> kinds(c.fields.size(), N);
        const bool all = ReadLineNumbers(c.line, c.fields, values.data(), kinds.data());
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(all, std::count(c.kinds.begin(), c.kinds.end(), N) == static_cast<long>(c.kinds.size()));
    }
}

}  // namespace
}  // namespace trevalon
