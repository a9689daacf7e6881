#include "data/LineNumbers.h"

#include "data/Numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

// Texts of every kind a field holds: plain decimals of every layout that
// fits the wide reading (a sign, up to 8 bytes of digits with a point
// anywhere) and some just too long for it, decimals near a tie between two
// floats, exponents, overflow and underflow, blanks, empty and refused.
class Texts {
public:
    explicit Texts(unsigned seed) : rng_(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    std::string Digits(int n)
    {
        std::string t;
        for (int i = 0; i < n; ++i) t += static_cast<char>('0' + Pick(10));
        return t;
    }

    // Sign, before digits, point (when point), after digits.
    std::string Decimal(int sign, int before, bool point, int after)
    {
        std::string t = sign == 1 ? "-" : sign == 2 ? "+" : "";
        t += Digits(before);
        if (point) t += '.' + Digits(after);
        return t;
    }

    // A decimal of up to 9 significant digits next to the midpoint of two
    // neighbouring floats: where rounding to a float is closest to a tie.
    std::string NearTie()
    {
        const float f = std::ldexp(static_cast<float>(1 + Pick(1 << 23)) / (1 << 23), Pick(60) - 30);
        const double mid = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        char buf[64];
        std::snprintf(buf, sizeof buf, Pick(2) ? "%.*f" : "%.*g", 1 + Pick(9), Pick(4) == 0 ? -mid : mid);
        return buf;
    }

    std::string Any()
    {
        static const char* odd[] = {"", " ", " 7 ", "1e5", "-2.5E-3", "3e39", "-3e39", "1e-50", ".", "-.", "+.", "-",
                                    "+", "1.2.3", "..5", "--1", "+-1", "1-", "12a", "a1", "\t3", "1 2", "x", "5.",
                                    "-0", "+0", "-0.0", "00000000", "99999999", "-99999999", "9999999.9",
                                    "0.0000001", "16777217", "-16777217.", "1234567890123", "0.30000001"};
        switch (Pick(10)) {
        case 0: return odd[Pick(std::size(odd))];
        case 1: return NearTie();
        case 2:
            switch (Pick(3)) {
            case 0: return std::string("1\0", 2);
            case 1: return std::string("\0", 1);
            default: return Digits(20 + Pick(300));  // longer than any short field
            }
        default: {
            const int before = Pick(7), after = Pick(7);
            return Decimal(Pick(3) == 0 ? 1 : Pick(20) == 0 ? 2 : 0, before ? before : 1, Pick(4) > 0, after);
        }
        }
    }

private:
    std::mt19937 rng_;
};

// The number of a field's text by the general conversion alone, as a
// float, or what the text is when not a number.
FieldKind Reference(std::string_view text, float& value)
{
    double number = 0;
    value = 0;
    if (text.empty()) return FieldKind::Empty;
    if (!TryStrictNumberGeneral(text, number)) return FieldKind::Bad;
    value = static_cast<float>(number);
    return FieldKind::Number;
}

// Reads the chosen fields of a line both ways and checks every value bit for bit (the sign of zero too) against
// the reading one field at a time and against the general conversion.
void ExpectSameReadings(LineReader& wide, LineReader& plain, const std::vector<std::string>& texts,
                        const std::vector<int>& fields)
{
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) line += (i ? "," : "") + texts[i];
    const size_t n = fields.size();
    std::vector<float> a(n, -1), b(n, -1);
    std::vector<FieldKind> ka(n), kb(n);
    const bool allA = wide.Read(line, fields, a.data(), ka.data());
    const bool allB = plain.Read(line, fields, b.data(), kb.data());
    ASSERT_EQ(allA, allB) << "'" << line << "'";
    for (size_t j = 0; j < n; ++j) {
        const size_t f = static_cast<size_t>(fields[j]);
        const std::string_view text = f < texts.size() ? std::string_view(texts[f]) : std::string_view();
        float expected = 0;
        const FieldKind kind = Reference(text, expected);
        SCOPED_TRACE(testing::Message() << "'" << text << "' (field " << f << " of " << texts.size() << ")");
        ASSERT_EQ(kb[j], kind);
        ASSERT_EQ(std::bit_cast<uint32_t>(b[j]), std::bit_cast<uint32_t>(expected));
        ASSERT_EQ(ka[j], kind);
        ASSERT_EQ(std::bit_cast<uint32_t>(a[j]), std::bit_cast<uint32_t>(expected));
    }
}

// Every layout a field of up to 8 bytes can have (sign, digits before and
// after the point), and one byte more, each with several digit strings, at
// every place in a line: near its start, in the middle, near and at its end.
TEST(LineReader, SeveralAtATimeReadsEveryLayoutAsOneAtATime)
{
    Texts gen(3);
    LineReader wide(true), plain(false);
    if (!wide.ReadsSeveral()) GTEST_SKIP() << "no reading of several fields at a time on this processor";
    for (int sign = 0; sign < 3; ++sign)
        for (int before = 0; before <= 9; ++before)
            for (int after = -1; after <= 9; ++after) {  // -1: no point
                const int bytes = (sign > 0) + before + (after >= 0 ? 1 + after : 0);
                if (bytes == 0 || bytes > 9) continue;
                for (int k = 0; k < 6; ++k) {
                    std::vector<std::string> texts;
                    const int count = 1 + gen.Pick(24);
                    for (int i = 0; i < count; ++i) texts.push_back(gen.Decimal(sign, before, after >= 0, after));
                    std::vector<int> all(static_cast<size_t>(count));
                    for (int i = 0; i < count; ++i) all[static_cast<size_t>(i)] = i;
                    const uint64_t alone = wide.ReadAlone();
                    ASSERT_NO_FATAL_FAILURE(ExpectSameReadings(wide, plain, texts, all));
                    // A minus or none, at most 8 bytes and a digit: none of
                    // them read alone, wherever they stand on the line.
                    const bool shortDecimal = sign < 2 && bytes <= 8 && before + std::max(after, 0) > 0;
                    if (shortDecimal) ASSERT_EQ(wide.ReadAlone(), alone) << texts[0];
                }
            }
}

// Random lines of random texts, short and long, read in runs (also past the
// line's last field), in scattered choices and one field alone.
TEST(LineReader, SeveralAtATimeReadsRandomLinesAsOneAtATime)
{
    Texts gen(5);
    LineReader wide(true), plain(false);
    if (!wide.ReadsSeveral()) GTEST_SKIP() << "no reading of several fields at a time on this processor";
    for (int n = 0; n < 6000; ++n) {
        std::vector<std::string> texts(static_cast<size_t>(gen.Pick(4) == 0 ? 1 + gen.Pick(6) : 1 + gen.Pick(130)));
        for (std::string& t : texts) t = gen.Any();
        const int size = static_cast<int>(texts.size());
        std::vector<int> fields;
        switch (n % 4) {
        case 0:  // all of them
            for (int f = 0; f < size; ++f) fields.push_back(f);
            break;
        case 1: {  // a run, which may go past the last field
            const int from = gen.Pick(size + 2), to = from + gen.Pick(size + 8);
            for (int f = from; f <= to; ++f) fields.push_back(f);
            break;
        }
        case 2:  // a scattered choice
            for (int f = 0; f < size + 3; ++f)
                if (gen.Pick(3) == 0) fields.push_back(f);
            break;
        default:
            fields.push_back(gen.Pick(size + 1));
        }
        if (fields.empty()) fields.push_back(0);
        ASSERT_NO_FATAL_FAILURE(ExpectSameReadings(wide, plain, texts, fields));
    }
}

}  // namespace
}  // namespace trevalon
