/*
 * Checks the conversions from text to number: StrictNumber and StrictInteger, which throw
 * ConversionError on a text they refuse, and LeadingNumber, which reads a number off the front of
 * a text and gives 0 if there is none. Tables fix the accepted and refused forms, and
 * ExpectSameAsGeneral compares TryStrictNumber with TryStrictNumberGeneral on chosen and random
 * texts. The locale test changes state of the whole process and sets it back at its end.
 */
#include "data/Numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace trevalon {
namespace {

struct Accepted {
    const char* text;
    double value;
};

TEST(StrictNumber, AcceptsTheNumberForms)
{
    // Spaces may stand on both sides, and a point without digits counts as 0, even before an
    // exponent (".e2"). A value too small for a double, as in "1e-400", is accepted as 0.
    const Accepted cases[] = {
        {"12.5", 12.5},  {" 12.5 ", 12.5}, {"   -3", -3},   {"+4", 4},     {".5", 0.5},     {"5.", 5},
        {".", 0},        {"-.", -0.0},     {"1e3", 1000},  {"1E+3", 1000}, {"2.5e-1", 0.25}, {"007", 7},
        {".e2", 0},      {"1.5E2  ", 150}, {"1e-400", 0},  {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // EXPECT_DOUBLE_EQ takes -0.0 and 0 as equal; ExpectSameAsGeneral is where the sign of
        // zero counts.
        EXPECT_DOUBLE_EQ(StrictNumber(c.text), c.value);
    }
}

TEST(StrictNumber, RefusesEverythingElse)
{
    // A tab is no blank here, an exponent needs digits after it and a digit or point before it,
    // and overflow ("1e999") is refused although underflow is not. The last text is a full-width
    // digit.
    const char* refused[] = {"", " ", "   ", "a", "1a", "1.2.3", "1,5", "\t1", "1\t", "1e", "1e+", "e5", "+",
                             "-", "--1", "1 2", "0x10", "inf", "nan", "1e999", "１"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrictNumber(text), ConversionError);
    }
}

// The shortcut for plain decimals must give the general conversion's result
// bit for bit (the sign of zero too) and refuse exactly what it refuses.
void ExpectSameAsGeneral(const std::string& text)
{
    double general = 0, strict = 0;
    const bool generalOk = TryStrictNumberGeneral(text, general);
    const bool strictOk = TryStrictNumber(text, strict);
    ASSERT_EQ(strictOk, generalOk) << "'" << text << "'";
    if (generalOk) {
        ASSERT_EQ(std::bit_cast<uint64_t>(strict), std::bit_cast<uint64_t>(general)) << "'" << text << "'";
        ASSERT_EQ(std::bit_cast<uint64_t>(StrictNumber(text)), std::bit_cast<uint64_t>(general)) << "'" << text << "'";
    } else {
        ASSERT_THROW(StrictNumber(text), ConversionError) << "'" << text << "'";
    }
}

TEST(StrictNumber, ShortcutAgreesWithTheGeneralConversion)
{
    // 9007199254740992 is 2^53; the integer after it has no exact double, so rounding starts to
    // matter there. The longer texts have 19 and 20 digits, some of them only leading zeros, which
    // add length but no value.
    const char* edges[] = {"-0", "+0", "0.", "-0.0", ".5", "-.5", "5.", " 1 ", "  -2.50  ", "9007199254740992",
                           "9007199254740993", "900719925474099.3", "1234567890123456789", "12345678901234567890",
                           "0.1", "0.3", "2.675", "1.0000000000000001", "0.0000000000000000001", "0000000000000000001",
                           "00000000000000000001", "1.5e3", "1 2", "1..2", "1.2.", "-", "+-1", "1-", "1,", "12a", " "};
    // An ASSERT in a helper only leaves the helper, so this wrapper is needed to stop the test at
    // the first text that differs.
    for (const char* text : edges) ASSERT_NO_FATAL_FAILURE(ExpectSameAsGeneral(text));
    // Random texts of the forms records hold: sign, digits, point, blanks.
    std::mt19937 rng(7);
    // The fixed seed gives the same texts on every run with the same library. coin runs from 0 to
    // 3, so a test for 0 holds one time in four.
    std::uniform_int_distribution<int> digitCount(0, 20), digit(0, 9), coin(0, 3);
    for (int n = 0; n < 200000; ++n) {
        std::string text(static_cast<size_t>(coin(rng) == 0), ' ');
        if (coin(rng) == 0) text += coin(rng) < 2 ? '-' : '+';
        const int digits = digitCount(rng);
        // -1 means no point. Otherwise the point goes before digit number point: with 3 digits, 0
        // gives ".ddd" and 3 gives "ddd.", which the loop never reaches and the line after it
        // writes.
        const int point = coin(rng) == 0 ? -1 : std::uniform_int_distribution<int>(0, digits)(rng);
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + digit(rng));
        }
        if (point == digits) text += '.';
        if (coin(rng) == 0) text += ' ';
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsGeneral(text));
    }
}

TEST(StrictInteger, AcceptsAndRefuses)
{
    // Leading spaces are accepted, but unlike StrictNumber a trailing one is refused. Both ends of
    // the 32-bit range belong to the accepted values; one step beyond either is refused.
    const std::pair<const char*, int> accepted[] = {{"1000", 1000},         {"  -5", -5},          {"+7", 7},
                                                    {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"007", 7}};
    for (const auto& [text, value] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StrictInteger(text), value);
    }
    const char* refused[] = {"", " ", "1 ", "1a", "1.0", "2147483648", "-2147483649", "99999999999999999999", "+",
                             "1e3", "\t1"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrictInteger(text), ConversionError);
    }
}

TEST(LeadingNumber, ReadsTheLeadingNumberOrZero)
{
    // Reading stops at the first character that cannot continue the number. An exponent without
    // digits is left out, so "1e" gives 1 and "2E+" gives 2; leading tabs are skipped here, though
    // StrictNumber refuses them.
    const Accepted cases[] = {{"", 0},        {"abc", 0},     {"12abc", 12},  {" \t-3.5x", -3.5}, {"1e3z", 1000},
                              {"1e", 1},      {"2E+", 2},     {".", 0},       {"-.5", -0.5},      {"7,8", 7},
                              {"  +.25", 0.25}, {"1.2.3", 1.2}, {".e5", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value);
    }
}

TEST(ConversionError, MessageNamesTheText)
{
    try {
        StrictInteger("1a");
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1a' は整数ではありません");
        EXPECT_EQ(e.text(), "1a");
    }
    try {
        StrictNumber("\x83\x65");  // a Shift-JIS katakana
        FAIL();
    } catch (const ConversionError& e) {
        // The two Shift-JIS bytes must come out as the readable character, so the message is
        // converted and not just pasted together from the raw text.
        EXPECT_STREQ(e.what(), "'テ' は浮動小数点数ではありません");
    }
}

TEST(StrictNumber, IgnoresTheProcessLocale)
{
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // setlocale returns null and changes nothing when a locale is not installed, so the next
        // spelling can be tried.
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_DOUBLE_EQ(StrictNumber("12.5"), 12.5);
    EXPECT_THROW(StrictNumber("12,5"), ConversionError);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.5"), 1.5);
    // The locale belongs to the process, so later tests in the same run would otherwise inherit
    // the decimal comma.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace trevalon
