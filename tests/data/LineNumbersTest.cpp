#include "data/LineNumbers.h"

#include "data/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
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

// Every field of random lines, read in runs and in scattered choices, is
// what StrictNumber makes of its text: the same number as a float, or
// refused; and the empty text apart.
TEST(ReadLineNumbers, AgreesWithStrictNumberOnEveryField)
{
    std::mt19937 rng(11);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const char* odd[] = {"", " ", "1e5", "-2.5E-3", ".", "-.", "1.2.3", "x", "12a", "\t3", " 4 ", "+7", "1 2",
                         "99999999999999999999", "0.00000000000000000001", "9007199254740993", "-0"};
    auto text = [&] {
        if (pick(4) == 0) return std::string(odd[pick(std::size(odd))]);
        std::string t = pick(3) == 0 ? "-" : "";
        for (int d = 1 + pick(6); d > 0; --d) t += static_cast<char>('0' + pick(10));
        if (pick(3) > 0) {
            t += '.';
            for (int d = pick(5); d > 0; --d) t += static_cast<char>('0' + pick(10));
        }
        return t;
    };
    for (int n = 0; n < 20000; ++n) {
        std::vector<std::string> texts(static_cast<size_t>(1 + pick(12)));
        std::string line;
        for (size_t i = 0; i < texts.size(); ++i) {
            texts[i] = text();
            line += (i ? "," : "") + texts[i];
        }
        std::vector<int> fields;
        const int from = pick(14), to = from + pick(5);
        for (int f = from; f <= to; ++f)
            if (pick(4) > 0 || n % 2 == 0) fields.push_back(f);  // even lines: a run
        std::vector<float> values(fields.size());
        std::vector<FieldKind> kinds(fields.size());
        ReadLineNumbers(line, fields, values.data(), kinds.data());
        for (size_t j = 0; j < fields.size(); ++j) {
            const size_t f = static_cast<size_t>(fields[j]);
            const std::string_view t = f < texts.size() ? std::string_view(texts[f]) : std::string_view();
            double number = 0;
            const FieldKind kind = t.empty() ? FieldKind::Empty
                                   : TryStrictNumber(t, number) ? FieldKind::Number
                                                                : FieldKind::Bad;
            ASSERT_EQ(kinds[j], kind) << "'" << line << "' field " << f;
            ASSERT_EQ(values[j], kind == FieldKind::Number ? static_cast<float>(number) : 0.0f)
                << "'" << line << "' field " << f;
        }
    }
}

}  // namespace
}  // namespace trevalon
