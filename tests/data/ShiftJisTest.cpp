#include "data/ShiftJis.h"

#include <gtest/gtest.h>

namespace trevalon {
namespace {

TEST(ShiftJis, ConvertsBothWays)
{
    const std::string sjis = "\x89\xB7\x93\x78\x82\x50 [\x81\x8E]";  // 温度１ [℃]
    EXPECT_EQ(SjisToUtf8Lenient(sjis), "温度１ [℃]");
    EXPECT_EQ(Utf8ToSjis("温度１ [℃]"), sjis);
    EXPECT_EQ(Utf8ToSjis("ｱ"), "\xB1");  // half-width katakana is one byte
    EXPECT_EQ(SjisToUtf8Lenient("a\x80z"), "a\xEF\xBF\xBDz");
}

TEST(ShiftJis, RefusesTextItCannotHold)
{
    try {
        Utf8ToSjis("ok😀");
        FAIL();
    } catch (const EncodingError& e) {
        EXPECT_NE(std::string(e.what()).find("😀"), std::string::npos);
    }
}

TEST(ShiftJis, FitCutsAtAWholeCharacter)
{
    const std::string kanji10 = "\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7";
    const struct {
        std::string text;
        size_t max;
        size_t kept;
    } cases[] = {
        {"abc", 19, 3},
        {std::string(19, 'x'), 19, 19},
        {std::string(20, 'x'), 19, 19},
        {kanji10, 19, 18},                // the tenth kanji would be cut in half
        {"a" + kanji10, 19, 19},          // 1 + 9 kanji fit exactly
        {"\xB1\xB2\xB3" + kanji10, 9, 9},  // half-width katakana count one byte
        {"ab" + kanji10, 9, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FitSjis(c.text, c.max), c.text.substr(0, c.kept));
    }
}

}  // namespace
}  // namespace trevalon
