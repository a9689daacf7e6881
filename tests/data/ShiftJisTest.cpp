#include "data/ShiftJis.h"

#include "TempDir.h"
#include "data/CellError.h"
#include "data/Record.h"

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


// The encoding by the header lines alone. A UTF-8 name may be Shift-JIS
// too ("温度" in UTF-8 reads as a kanji and half-width kana): well-formed
// UTF-8 with a character of several bytes is UTF-8 all the same.
TEST(RecordEncoding, TheHeaderLinesTellIt)
{
    using E = TextEncoding;
    const struct {
        const char* name;
        std::vector<std::string_view> lines;
        E encoding;
    } cases[] = {
        {"plain ASCII", {"1,2", "p,t", "x,y", "kPa,C"}, E::ShiftJis},
        {"Shift-JIS names", {"1,2", "\x89\xB7\x93\x78,\x88\xB3\x97\xCD", "", "\x81\x8E,kPa"}, E::ShiftJis},
        {"UTF-8 names that are no Shift-JIS", {"1,2", "圧力,流量", "", "kPa,L/min"}, E::Utf8},
        {"UTF-8 names that are Shift-JIS too", {"1", "温度", "", "℃"}, E::Utf8},
        {"a UTF-8 unit only", {"1,2", "p,t", "x,y", "kPa,°C"}, E::Utf8},
        {"a byte order mark", {"\xEF\xBB\xBF" "1,2", "p,t", "", ""}, E::Utf8},
        {"UTF-8 and one Shift-JIS line", {"1,2", "圧力,流量", "", "\x81\x8E,kPa"}, E::ShiftJis},
        {"a cut UTF-8 character", {"1", "\xE5\x9C", "", ""}, E::ShiftJis},
        {"an overlong form", {"1", "\xC0\xAF", "", ""}, E::ShiftJis},
        {"a surrogate", {"1", "\xED\xA0\x80", "", ""}, E::ShiftJis},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodingOfHeader(c.lines), c.encoding) << c.name;
}

TEST(RecordEncoding, TextsBothWaysAndCutsInEachEncoding)
{
    EXPECT_EQ(RecordTextToUtf8(TextEncoding::Utf8, "温度 [℃]"), "温度 [℃]");
    EXPECT_EQ(RecordTextToUtf8(TextEncoding::Utf8, "a\xE5\x9C,\xFFz"), "a\xEF\xBF\xBD\xEF\xBF\xBD,\xEF\xBF\xBDz");
    EXPECT_EQ(RecordTextToUtf8(TextEncoding::ShiftJis, "\x89\xB7\x93\x78"), "温度");
    EXPECT_EQ(Utf8ToRecordText(TextEncoding::Utf8, "欠測😀"), "欠測😀");
    EXPECT_EQ(Utf8ToRecordText(TextEncoding::ShiftJis, "欠"), "\x8C\x87");
    EXPECT_THROW(Utf8ToRecordText(TextEncoding::ShiftJis, "😀"), EncodingError);
    const struct {
        std::string text;
        size_t max;
        size_t kept;
    } cuts[] = {
        {"温度計測値", 9, 9},     // three whole characters
        {"温度計測値", 10, 9},    // the fourth would be cut
        {"a温度計測値", 9, 7},
        {"ab\xFF\xFE" "cd", 4, 4},  // bytes that are no UTF-8 count one each
        {"温度", 19, 6},
    };
    for (const auto& c : cuts) EXPECT_EQ(FitText(TextEncoding::Utf8, c.text, c.max), c.text.substr(0, c.kept)) << c.text;
    EXPECT_EQ(FitText(TextEncoding::ShiftJis, "\x89\xB7\x93\x78", 3), "\x89\xB7");
}

// The reader finds the encoding and cuts each header text at a whole
// character of it; the record's lines stay as read.
TEST(RecordEncoding, TheReaderTellsAUtf8RecordAndKeepsItsBytes)
{
    test::TempDir dir;
    const std::string utf8 = "1,2\r\n温度,非常に長い名前の流量計\r\n,\r\n℃,L/min\r\n20.5,欠測\r\n";
    const std::string sjis = "1,2\r\n\x89\xB7\x93\x78,q\r\n,\r\n\x81\x8E,L\r\n20.5,1\r\n";
    TMeasureSet a, b;
    ReadRecord(dir.Write("u.csv", utf8), a);
    ReadRecord(dir.Write("s.csv", sjis), b);
    EXPECT_EQ(a.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(b.Encoding(), TextEncoding::ShiftJis);
    EXPECT_EQ(a.Header(1).nameText, "温度");
    EXPECT_EQ(a.Header(2).nameText, "非常に長い名");  // 19 bytes hold 6 characters
    EXPECT_EQ(a.Header(1).unitText, "℃");
    EXPECT_EQ(a.ToUtf8(a.ValueText(2, 1)), "欠測");
    EXPECT_EQ(b.ToUtf8(b.Header(1).nameText), "温度");
    // Taken into another data set, the encoding goes with the record.
    TMeasureSet shown;
    shown.TakeRecord(std::move(a));
    EXPECT_EQ(shown.Encoding(), TextEncoding::Utf8);
    EXPECT_EQ(shown.DataLine(1), "20.5,欠測");
}

// A cell that is no number is named by its data number, its channel with
// the name as the record's encoding shows it (none where blank), its text.
TEST(CellConversionError, NamesWhereTheCellLies)
{
    test::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        int channel, data;
        const char* said;
    } cases[] = {
        {"Shift-JIS", "1,2\r\n\x89\xB7\x93\x78,q\r\n,\r\n,\r\n1,2\r\n3,\x8C\x87\r\n", 2, 2,
         "データ番号 2，チャンネル 2「q」の '欠' は浮動小数点数ではありません"},
        {"UTF-8", "1,2\r\n温度,q\r\n,\r\n℃,\r\n欠測,2\r\n", 1, 1,
         "データ番号 1，チャンネル 1「温度」の '欠測' は浮動小数点数ではありません"},
        {"a blank name", "1,2\r\n  ,q\r\n,\r\n,\r\n1,2\r\n,4\r\n", 1, 2,
         "データ番号 2，チャンネル 1 の '' は浮動小数点数ではありません"},
    };
    for (const auto& c : cases) {
        TMeasureSet data;
        ReadRecord(dir.Write("r.csv", c.bytes), data);
        try {
            CellNumber(data, c.channel, c.data);
            ADD_FAILURE() << c.name;
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.said) << c.name;
            EXPECT_EQ(e.text(), data.ValueText(c.channel, c.data)) << c.name;
        }
    }
    TMeasureSet data;
    ReadRecord(dir.Write("r.csv", "1\r\nn\r\n\r\n\r\n 2.5 \r\n"), data);
    EXPECT_EQ(CellNumber(data, 1, 1), 2.5);
}

}  // namespace
}  // namespace trevalon
