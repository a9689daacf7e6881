#include "data/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace trevalon {
namespace {

struct Accepted {
    const char* text;
    double value;
};

TEST(StrictNumber, AcceptsTheNumberForms)
{
    const Accepted cases[] = {
        {"12.5", 12.5},  {" 12.5 ", 12.5}, {"   -3", -3},   {"+4", 4},     {".5", 0.5},     {"5.", 5},
        {".", 0},        {"-.", -0.0},     {"1e3", 1000},  {"1E+3", 1000}, {"2.5e-1", 0.25}, {"007", 7},
        {".e2", 0},      {"1.5E2  ", 150}, {"1e-400", 0},  {"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(StrictNumber(c.text), c.value);
    }
}

TEST(StrictNumber, RefusesEverythingElse)
{
    const char* refused[] = {"", " ", "   ", "a", "1a", "1.2.3", "1,5", "\t1", "1\t", "1e", "1e+", "e5", "+",
                             "-", "--1", "1 2", "0x10", "inf", "nan", "1e999", "１"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StrictNumber(text), ConversionError);
    }
}

TEST(StrictInteger, AcceptsAndRefuses)
{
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
        EXPECT_STREQ(e.what(), "'テ' は浮動小数点数ではありません");
    }
}

TEST(StrictNumber, IgnoresTheProcessLocale)
{
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_DOUBLE_EQ(StrictNumber("12.5"), 12.5);
    EXPECT_THROW(StrictNumber("12,5"), ConversionError);
    EXPECT_DOUBLE_EQ(LeadingNumber("1.5"), 1.5);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace trevalon
