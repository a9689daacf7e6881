/*
 * Checks the correction record from its parts up to the whole file: CSV fields and lines, change
 * texts, path and time texts, then the record written and read back. The full test loads a record
 * into a TEditSession, edits it, and has WriteCorrectionRecord turn the edited set and some facts
 * into bytes. Those bytes go to a file that is read twice, once as plain CSV through ReadCsv and
 * once through CorrectionRecordReader. The last test writes a record before the saved file's hash
 * is known and puts the hash in afterwards at the offset the writer gives.
 */
#include "data/CorrectionRecord.h"

#include "data/CorrectionRecordReader.h"
#include "data/Csv.h"
#include "data/Differences.h"
#include "data/Record.h"
#include "data/Sha256.h"
#include "data/ShiftJis.h"
#include "editor/EditSession.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace trevalon {
namespace {

// Copies the fields of each line into strings, because Next hands out views that own no text; the
// result thus outlives the reader.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path)
{
    CsvReader csv(path);
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string_view> fields;
    while (csv.Next(fields)) lines.emplace_back(fields.begin(), fields.end());
    return lines;
}

TEST(Csv, FieldsQuotedWhereAReaderNeedsItAndReadBackInPlace)
{
    // A comma, a quote, a line break, or a blank at either end brings quotes, and a quote inside
    // is doubled; a blank in the middle does not.
    const struct {
        std::string field, written;
    } fields[] = {
        {"", ""},
        {"12.5", "12.5"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"in side", "in side"},
        {"\x95\x5c\x8e\xa6", "\x95\x5c\x8e\xa6"},  // Shift-JIS: a second byte 0x5C passes as it is
    };
    test::TempDir dir;
    std::string line;
    std::vector<std::string> expected;
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        std::string one;
        AppendCsvField(one, f.field);
        EXPECT_EQ(one, f.written);
        // The comma hangs on expected, not on line: the first field is empty, so line is still
        // empty when the second one comes, and a test of line would lose the comma between them.
        line += (expected.empty() ? "" : ",") + one;
        expected.push_back(f.field);
    }
    const auto back = ReadCsv(dir.Write("f.csv", line + "\r\n"));
    // One line must come back although a field holds CR LF, and the check stops the test before
    // back[0] is touched on an empty result.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], expected);
}

TEST(Csv, LinesOfEveryShapeAndAcrossTheReadBlocks)
{
    const std::string big(size_t{5} << 20, 'x');  // longer than one read block
    // An empty line is a line of one empty field, while an empty file has no line at all. A quote
    // opens a quoted field only at the field's start: in ab"c it is a character, and what follows
    // the closing quote in "a"b is joined on, giving ab. A quote left open takes everything to the
    // end of the file, commas and line ends included.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> lines;
    } cases[] = {
        {"LF and CR LF, the last line without either", "a,b\nc\r\nd", {{"a", "b"}, {"c"}, {"d"}}},
        {"empty lines", "\r\n\na\r\n", {{""}, {""}, {"a"}}},
        {"a quoted line end", "\"x\r\ny\",z\r\nw\r\n", {{"x\r\ny", "z"}, {"w"}}},
        {"a quote inside an unquoted field is a character", "ab\"c,d\r\ne\r\n", {{"ab\"c", "d"}, {"e"}}},
        {"text after a closing quote", "\"a\"b,c\r\n", {{"ab", "c"}}},
        {"a quote never closed", "\"a,b\r\nc", {{"a,b\r\nc"}}},
        {"a line longer than a block", "1," + big + ",2\r\n3\r\n", {{"1", big, "2"}, {"3"}}},
        {"nothing", "", {}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadCsv(dir.Write("l.csv", c.bytes)), c.lines);
    }
}

TEST(ChangeText, TheDifferenceWithTheTextsDecimals)
{
    // The result has as many decimals as the text with more of them: 1.5 to 2.25 gives 0.75, and
    // 1.00 to 1.0 gives 0.00, not 0. Written as 1e3, a number counts as having none, so 1001.5
    // alone sets the one decimal of 1.5. Blanks around a number are ignored, and a text that is no
    // number on either side gives an empty result.
    const struct {
        const char* before;
        const char* after;
        const char* text;
    } cases[] = {
        {"1.5", "2.25", "0.75"},   {"10", "9.5", "-0.5"},       {"1.00", "1.0", "0.00"},
        {"-0.0001", "0.0001", "0.0002"}, {" 2 ", "3", "1"},     {"1e3", "1001.5", "1.5"},
        {"x", "1", ""},            {"1", "", ""},               {"120.6070", "98.1234", "-22.4836"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        EXPECT_EQ(ChangeText(c.before, c.after), c.text);
    }
}

TEST(CorrectionRecordPath, BesideTheRecordUnderItsName)
{
    // Only the last extension of the file name is replaced, so run.2024.csv keeps its .2024. In
    // /d.x/run the dot belongs to the folder and must not be taken for the start of an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/d/run.csv", "/d/run.修正記録.csv"},
        {"/d/run.txt", "/d/run.修正記録.csv"},
        {"/d.x/run", "/d.x/run.修正記録.csv"},
        {"run.2024.csv", "run.2024.修正記録.csv"},
    };
    for (const auto& [record, path] : cases) EXPECT_EQ(CorrectionRecordPath(record), path);
}

TEST(LocalTimeText, LocalTimeWithItsOffset)
{
    const char* old = std::getenv("TZ");
    // The text is copied before setenv, which may overwrite or free what getenv points to. The
    // pointer itself is later tested only for null, to tell a TZ that was not set from one set to
    // an empty text.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    // The quarter second shows how the second argument sets the digits: 3 gives .250, 9 gives
    // .250000000, and 0 drops the point too. Tokyo is nine hours ahead, so midnight UTC reads
    // 09:00.
    const int64_t ns = int64_t{1735689600} * 1000000000 + 250000000;  // 2025-01-01T00:00:00.25Z
    EXPECT_EQ(LocalTimeText(ns, 3), "2025-01-01T09:00:00.250+09:00");
    EXPECT_EQ(LocalTimeText(ns, 9), "2025-01-01T09:00:00.250000000+09:00");
    EXPECT_EQ(LocalTimeText(ns, 0), "2025-01-01T09:00:00+09:00");
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// A record written for a few changes and read back: Shift-JIS lines with
// CR LF, each named by its first field, the texts in place (quoted where
// they must be), the summary's figures, the detail as the differences.
TEST(CorrectionRecord, WrittenAndReadBack)
{
    test::TempDir dir;
    const std::string original = dir.Write(
        "r.csv", "1,2\r\n" + Utf8ToSjis("温度,圧力") + "\r\nx,y\r\n" + Utf8ToSjis("℃,kPa") + "\r\n1.0,10.00\r\n2.0,20.00\r\n"
                 "3.0,30.00\r\n4.0,40.00\r\n");
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    ReadRecord(original, fresh);
    session.TakeRecord(std::move(fresh));
    // The three values are typed before the deletion, while the data still have their loaded
    // numbers. Deleting data 2 then moves data 3 and 4 to 2 and 3, which is why the detail below
    // gives both numbers, such as 3 and 2 for the value 25.
    session.Type(2, 1, "12.5");
    session.Type(2, 3, "25");
    session.Type(1, 4, "say \"hi\"");
    session.DeleteRows(2, 2);
    TCorrectionFacts facts;
    facts.original = {"/data/元の記録.csv", 88, std::string(64, 'a'), 0};
    facts.saved = {"/data/保存.csv", 77, std::string(64, 'b'), 0};
    facts.login = "技師";
    facts.host = "host";
    facts.program = "TREVALON 5.0";
    facts.changes = {{1750000000000, "入力", 2, 1, 1, 1, "12.5", "単位の誤り, \"確認済み\"\n二行目"}};
    // Two changes missing before the one listed make that one number 3 in the written list, though
    // the reader still counts one listed change.
    facts.missingChanges = 2;
    std::string bytes;
    // The writer may hand over its bytes in several pieces, so they are appended.
    WriteCorrectionRecord(facts, data, [&](std::string_view b) { bytes.append(b); });

    // Every line ends in CR LF; the reason's own line break stays inside its quotes.
    const std::string reason = "\n" + Utf8ToSjis("二行目") + "\"\r\n";
    // Without this stop, a reason not found would make the replace below throw instead of failing
    // with a message.
    ASSERT_NE(bytes.find(reason), std::string::npos);
    std::string lineEnds = bytes;
    // In a copy, the one line feed that may stand without a CR is overwritten, so the loop below
    // can demand a CR before every line feed it finds.
    lineEnds.replace(lineEnds.find(reason), 1, "\r");
    for (size_t at = 0; (at = lineEnds.find('\n', at)) != std::string::npos; ++at) {
        if (lineEnds.compare(at - 1, 1, "\r") != 0) FAIL() << "a line end without CR at " << at;
    }
    // These three bytes are U+FFFD in UTF-8, the replacement character, taken here as the sign of
    // bytes that did not decode.
    EXPECT_EQ(SjisToUtf8Lenient(bytes).find("\xEF\xBF\xBD"), std::string::npos) << "not Shift-JIS throughout";
    const std::string path = dir.Write("r.修正記録.csv", bytes);
    const auto lines = ReadCsv(path);
    auto utf8 = [](const std::vector<std::string>& line) {
        std::vector<std::string> out;
        for (const std::string& f : line) out.push_back(SjisToUtf8Lenient(f));
        return out;
    };
    std::vector<std::vector<std::string>> named;  // the lines that are no caption
    for (const auto& line : lines) {
        const std::vector<std::string> u = utf8(line);
        // Captions and blank lines are left out. A blank line comes back as one empty field, so
        // the size is tested as well as the text.
        if (u[0] != "見出し" && !(u.size() == 1 && u[0].empty())) named.push_back(u);
    }
    using V = std::vector<std::string>;
    // Channel 2 went from 10.00 to 12.5 and from 30.00 to 25, differences of 2.50 and -5.00, so
    // its summary gives the one larger in size, -5.00 at data 3, numbered as loaded. Channel 1 was
    // changed to a text that is no number, which leaves its difference empty. The closing line
    // counts 3 values changed, 1 row deleted and 0 added.
    const std::vector<V> expected = {
        {"修正記録", "形式", "1"},
        {"元のファイル", "パス", "/data/元の記録.csv"},
        {"元のファイル", "大きさ", "88"},
        {"元のファイル", "SHA-256", std::string(64, 'a')},
        {"元のファイル", "更新日時", LocalTimeText(0, 9)},
        {"保存したファイル", "パス", "/data/保存.csv"},
        {"保存したファイル", "大きさ", "77"},
        {"保存したファイル", "SHA-256", std::string(64, 'b')},
        {"保存", "日時", LocalTimeText(0, 3)},
        {"保存", "ユーザー", "技師"},
        {"保存", "ホスト", "host"},
        {"保存", "プログラム", "TREVALON 5.0"},
        {"概要", "1", "1", "温度", "℃", "1", "4", "4", "", "", "1", "3"},
        {"概要", "2", "2", "圧力", "kPa", "2", "1", "3", "-5.00", "3", "1", "3"},
        {"欠落", "2", "履歴の上限のため、最初の 2 件の変更は一覧にありません（詳細の値と行はすべてあります）"},
        {"変更", "3", LocalTimeText(int64_t{1750000000000} * 1000000, 3), "入力", "2", "1", "1", "1", "12.5",
         "単位の誤り, \"確認済み\"\n二行目"},
        {"値", "1", "1", "2", "10.00", "12.5"},
        {"削除", "2", "", "", "2.0", "20.00"},
        {"値", "3", "2", "2", "30.00", "25"},
        {"値", "4", "3", "1", "4.0", "say \"hi\""},
        {"終わり", "3", "1", "0"},
    };
    EXPECT_EQ(named, expected);

    CorrectionRecordReader reader(path);
    EXPECT_EQ(reader.Head().original.size, 88u);
    EXPECT_EQ(reader.Head().saved.sha256, std::string(64, 'b'));
    EXPECT_EQ(reader.Head().missing, 2);
    EXPECT_EQ(reader.Head().changes, 1);
    ASSERT_EQ(reader.Head().summary.size(), 2u);
    std::vector<std::string> detail;
    TDetailLine d;
    // Each line is turned into a string of its own before Next fills d again. Kind 0 is a changed
    // value; kind 1 is a deleted row, which has 0 as its present number and channel and gives its
    // whole line instead of two texts.
    while (reader.Next(d)) {
        detail.push_back(std::to_string(static_cast<int>(d.kind)) + " " + std::to_string(d.loadedData) + "/" +
                         std::to_string(d.data) + " " + std::to_string(d.channel) + " " + std::string(d.before) + ">" +
                         std::string(d.after) + "|" + std::string(d.line));
    }
    EXPECT_TRUE(reader.Ended());
    EXPECT_EQ(detail, (V{"0 1/1 2 10.00>12.5|", "1 2/0 0 >|2.0,20.00", "0 3/2 2 30.00>25|", "0 4/3 1 4.0>say \"hi\"|"}));
}

}  // namespace
}  // namespace trevalon

namespace trevalon {
namespace {

// Written while the saved file still is: its hash is filled in afterwards
// where the writer says.
TEST(CorrectionRecord, TheSavedFilesHashFilledInAfterwards)
{
    test::TempDir dir;
    TMeasureSet data;
    ReadRecord(dir.Write("r.csv", "1\r\nA\r\nx\r\nV\r\n1\r\n2\r\n"), data);
    data.SetValueText(1, 2, "3");
    TCorrectionFacts facts;
    facts.original.sha256 = std::string(64, 'c');
    std::string bytes;
    uint64_t at = 0;
    WriteCorrectionRecord(facts, data, [&](std::string_view b) { bytes.append(b); }, &at);
    // Stops the test before substr and replace are used with an offset outside the bytes.
    ASSERT_LT(at + 64, bytes.size());
    EXPECT_EQ(bytes.substr(at, 64), std::string(64, '0'));
    const std::string hash = Sha256Hex("the saved file");
    // The 64 zeros held in place are as long as a SHA-256 in hex, so the replacement moves no
    // other byte.
    bytes.replace(at, 64, hash);
    CorrectionRecordReader reader(dir.Write("r.修正記録.csv", bytes));
    EXPECT_EQ(reader.Head().saved.sha256, hash);
    // The original's hash is 64 characters long too; finding it untouched shows that the offset
    // pointed at the right one of the two.
    EXPECT_EQ(reader.Head().original.sha256, facts.original.sha256);
}

}  // namespace
}  // namespace trevalon
