/*
 * Checks reading a record file into a TMeasureSet, writing it back, and the reports and errors on
 * the way. Most tests write bytes to a file in a TempDir, read them with ReadRecord or, to choose
 * the block size, detail::ReadRecordInBlocks, and compare the Dump of the set, its report or the
 * bytes WriteRecord produces. Small tables of cases fix each rule; large random files are compared
 * with the plain versions in ReadingRulesDump and PlainReport. A change to the reading rules
 * therefore has to be made in those plain versions and the tables as well.
 */
#include "data/Record.h"

#include "ReadingRules.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace trevalon {
namespace {

using test::ReadBytes;
using test::TempDir;

// The table as text: header rows then data lines, one per line, cells
// joined by '|'.
std::string Dump(const TMeasureSet& set)
{
    std::string out;
    // Rows 0 to 3 are the header lines and data line k is row k + 3. Channels count from 1; column
    // 0 holds the line's number, which is not from the file, and is left out.
    for (int row = 0; row < set.DataCount() + 4; ++row) {
        for (int c = 1; c <= set.ChannelCount(); ++c) {
            if (c > 1) out += '|';
            out += set.Cell(c, row);
        }
        out += '\n';
    }
    return out;
}

TEST(SplitFields, FieldsBetweenCommas)
{
    // A line with n commas has n + 1 fields, so an empty line still has one, empty field. The line
    // end is not part of the last field, and quotes and spaces have no special meaning.
    const std::pair<const char*, std::vector<std::string_view>> cases[] = {
        {"", {""}},
        {"\n", {""}},
        {"a,b,c", {"a", "b", "c"}},
        {"a,b,\n", {"a", "b", ""}},
        {",", {"", ""}},
        {" \"x\" , y\n", {" \"x\" ", " y"}},
    };
    for (const auto& [line, fields] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(SplitFields(line), fields);
    }
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string table;  // Dump of the data set read
};

const std::string kHead = "1,2,3\r\nA,B,C\r\nx,y,z\r\nV,mV,A\r\n";
const std::string kHeadDump = "1|2|3\nA|B|C\nx|y|z\nV|mV|A\n";

std::vector<ReadCase> ReadCases()
{
    return {
        {"crlf", kHead + "1,2,3\r\n4,5,6\r\n", "1|2|3\nA|B|C\nx|y|z\nV|mV|A\n1|2|3\n4|5|6\n"},
        {"lf", "1,2,3\nA,B,C\nx,y,z\nV,mV,A\n1,2,3\n", "1|2|3\nA|B|C\nx|y|z\nV|mV|A\n1|2|3\n"},
        {"trailing comma adds a channel", "1,2,3,\nA,B,C,D\n,,,\nu,u,u,u\n", "1|2|3|\nA|B|C|D\n|||\nu|u|u|u\n"},
        {"empty third line", "1,2\nA,B\n\nu,v\n", "1|2\nA|B\n|\nu|v\n"},
        {"short name line takes line 1", "1,2,3\nA\nx,y,z\nu,v,w\n", "1|2|3\nA|2|3\nx|y|z\nu|v|w\n"},
        {"short third line takes empty texts", "1,2,3\nA,B,C\nx\nu\n", "1|2|3\nA|B|C\nx||\nu||\n"},
        {"short first data takes the units", "1,2,3\nA,B,C\nx,y,z\nU,V,W\n9\n", "1|2|3\nA|B|C\nx|y|z\nU|V|W\n9|V|W\n"},
        {"short data takes the line before", kHead + "1,2,3\n4\n,7\n", kHeadDump + "1|2|3\n4|2|3\n|7|3\n"},
        {"long data line loses extra fields", kHead + "1,2,3,4,5\n", kHeadDump + "1|2|3\n"},
        {"blank data line", kHead + "1,2,3\n\n4,5,6\n", kHeadDump + "1|2|3\n|2|3\n4|5|6\n"},
        {"last line without line end", kHead + "1,2,3\r\n4,5,6", kHeadDump + "1|2|3\n4|5|6\n"},
        {"CR inside a line is dropped", kHead + "1,2\r,3\r\n", kHeadDump + "1|2|3\n"},
        {"byte 26 ends the file", kHead + "1,2,3\r\n\x1a" "4,5,6\r\n", kHeadDump + "1|2|3\n"},
        {"byte 26 ends the last line", kHead + "1,2,3\x1a,4\r\n", kHeadDump + "1|2|3\n"},
        {"lone CR after the last line", kHead + "1,2,3\n\r", kHeadDump + "1|2|3\n"},
        {"quotes and spaces stay", kHead + "\" a\", b ,c \n", kHeadDump + "\" a\"| b |c \n"},
        {"four lines, no data", "1\n2\n3\n4", "1\n2\n3\n4\n"},
        {"one channel", "1\nA\nx\nV\n5\n6\n", "1\nA\nx\nV\n5\n6\n"},
    };
}

TEST(ReadRecord, ReadsTheFormat)
{
    TempDir dir;
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("r.csv", c.bytes);
        TMeasureSet set;
        ASSERT_EQ(ReadRecord(path, set), ReadStatus::Done);
        EXPECT_EQ(Dump(set), c.table);
        for (int k = 1; k <= set.DataCount(); ++k) EXPECT_EQ(set.Cell(0, k + 3), "   " + std::to_string(k));
        // Block boundaries anywhere in the file change nothing.
        for (size_t block : {1, 2, 3, 5, 8, 13}) {
            // With blocks of 1 byte every CR is parted from its LF and every line is spread over
            // several blocks, so the reader has to carry its unfinished line and its column texts
            // across.
            TMeasureSet small;
            detail::ReadRecordInBlocks(path, small, {}, block);
            EXPECT_EQ(Dump(small), c.table) << "block " << block;
        }
    }
}

// The reading rules written plainly, to check the vectorised reader on
// files large enough for its fast path.
std::string ReferenceDump(const std::string& bytes)
{
    // "refused" holds no line end, while a Dump ends each row with one, so the two can never be
    // equal by chance.
    return test::ReadingRulesDump(bytes, '|').value_or("refused");
}

TEST(ReadRecord, AgreesWithThePlainRulesOnALargeMessyFile)
{
    TempDir dir;
    std::mt19937 rng(7);
    // Four of the 20 characters are commas, about one in five, so long lines usually have more
    // than the 7 channels and short ones fewer. The CR makes some fall inside lines.
    const std::string alphabet = "0123456789.- \"a,,,,\r";
    std::string bytes = "1,2,3,4,5,6,7\r\nA,B,C,D,E,F,G\r\nx,y\r\nu,v,w,x,y,z,q\r\n";
    for (int line = 0; line < 3000; ++line) {
        // One line in 20 is empty on average, one is 2000 to 4999 bytes long, and one ends in LF
        // alone; the others have up to 119 bytes.
        const int kind = static_cast<int>(rng() % 20);
        const size_t length = kind == 0 ? 0 : kind == 1 ? 2000 + rng() % 3000 : rng() % 120;
        for (size_t i = 0; i < length; ++i) bytes += alphabet[rng() % alphabet.size()];
        bytes += kind == 2 ? "\n" : "\r\n";
    }
    bytes += "1,2,3";  // no line end at the very end
    const std::string path = dir.Write("messy.csv", bytes);
    const std::string expected = ReferenceDump(bytes);
    // The same with a byte 26 deep inside, where the fast path meets it.
    std::string cut = bytes;
    cut.insert(cut.size() * 2 / 3, "\x1a" "9,9,9\r\n");
    const std::string cutPath = dir.Write("cut.csv", cut);
    const std::string cutExpected = ReferenceDump(cut);
    // Makes sure the byte 26 really shortens the table; otherwise the cut file would test nothing
    // that the whole one does not.
    ASSERT_LT(cutExpected.size(), expected.size());
    // 64 MiB takes the whole file in one block, since 3000 lines of at most 5001 bytes stay well
    // below it; the small sizes cut lines at many places.
    for (size_t block : {size_t{64} << 20, size_t{7}, size_t{100}, size_t{4096}}) {
        TMeasureSet set;
        detail::ReadRecordInBlocks(path, set, {}, block);
        EXPECT_EQ(Dump(set), expected) << "block " << block;
        TMeasureSet cutSet;
        detail::ReadRecordInBlocks(cutPath, cutSet, {}, block);
        EXPECT_EQ(Dump(cutSet), cutExpected) << "block " << block;
    }
}

TEST(ReadRecord, ReadsLongLinesWhole)
{
    TempDir dir;
    const std::string longValue(3000, '7');
    const std::string path = dir.Write("long.csv", kHead + "1," + longValue + ",3\r\n4,5,6\r\n");
    TMeasureSet set;
    ReadRecord(path, set);
    ASSERT_EQ(set.DataCount(), 2);
    // ValueText takes the channel first and then the data line, both counted from 1.
    EXPECT_EQ(set.ValueText(2, 1), longValue);
    EXPECT_EQ(set.ValueText(1, 2), "4");
}

TEST(ReadRecord, HeaderRecordsKeepWholeCharactersOfTheirSlots)
{
    TempDir dir;
    const std::string name19 = std::string(17, 'n') + "\x89\xB7";             // exactly 19 bytes
    // Ten characters of two bytes each, 20 bytes in all. The name slot holds 19, which would split
    // the tenth character, so nine characters or 18 bytes remain.
    const std::string kanji10 = "\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7\x89\xB7";
    const std::string unit9 = "\x81\x8E" "abcdefg";                                    // exactly 9 bytes
    // The unit slot holds 9 bytes and the ninth here is the first half of a character, so the
    // whole character goes and 8 bytes remain.
    const std::string unit10 = "abcdefgh\x81\x8E";                                     // 10 bytes
    const std::string path =
        dir.Write("h.csv", "1,2\r\n" + name19 + "," + kanji10 + "\r\nx,y\r\n" + unit9 + "," + unit10 + "\r\n");
    TMeasureSet set;
    ReadRecord(path, set);
    EXPECT_EQ(set.Header(1).nameText, name19);
    EXPECT_EQ(set.Header(2).nameText, kanji10.substr(0, 18));
    EXPECT_EQ(set.Header(1).unitText, unit9);
    EXPECT_EQ(set.Header(2).unitText, "abcdefgh");
    EXPECT_EQ(set.Cell(2, 1), kanji10);  // the table keeps the full text
    EXPECT_EQ(set.Cell(2, 3), unit10);
    // The writer takes names and units from the header records, not from the table, so the
    // shortened texts are what reaches the file.
    const std::string out = WriteRecord(dir.File("out.csv"), set);
    EXPECT_EQ(ReadBytes(out), "1,2\r\n" + name19 + "," + kanji10.substr(0, 18) + "\r\nx,y\r\n" + unit9 +
                                  ",abcdefgh\r\n");
}

TEST(ReadRecord, RefusesWhatItCannotRead)
{
    TempDir dir;
    std::string wide;
    for (int c = 1; c <= 101; ++c) wide += (c > 1 ? "," : "") + std::to_string(c);
    // The error's facts (kind, errno, line, count) let a command line tell
    // them apart; its message names the file and the reason.
    using Kind = RecordError::Kind;
    // What line and count mean depends on the kind: for missing headers count is the number of
    // lines found and line stays 0; for too many channels line is 1 and count the number of fields
    // there. err is set only for a system error.
    const struct {
        const char* name;
        std::string path;
        const char* reason;
        Kind kind;
        int err;
        uint64_t line, count;
    } cases[] = {
        {"missing", dir.File("none.csv"), "ありません", Kind::System, ENOENT, 0, 0},
        {"folder", dir.path(), "フォルダ", Kind::NotRegular, 0, 0, 0},
        {"empty", dir.Write("e.csv", ""), "4行", Kind::MissingHeaders, 0, 0, 0},
        {"one line", dir.Write("1.csv", "1,2\r\n"), "4行", Kind::MissingHeaders, 0, 0, 1},
        {"three lines", dir.Write("3.csv", "1\n2\n3\n"), "4行", Kind::MissingHeaders, 0, 0, 3},
        {"101 channels", dir.Write("w.csv", wide + "\n" + wide + "\n" + wide + "\n" + wide + "\n"), "100",
         Kind::TooManyChannels, 0, 1, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        try {
            ReadRecord(c.path, set);
            // Unlike FAIL, this does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const RecordError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.facts().path, c.path);
            EXPECT_EQ(e.facts().err, c.err);
            EXPECT_EQ(e.facts().line, c.line);
            EXPECT_EQ(e.facts().count, c.count);
            // The message must follow from the facts alone, so a caller holding only them can
            // build the same text.
            EXPECT_EQ(what, RecordErrorText(e.facts()));
        }
    }
    // Exactly 100 channels is a record.
    std::string hundred = wide.substr(0, wide.rfind(','));
    TMeasureSet set;
    // hundred is wide without its last field; the first four copies are the headers and the fifth
    // is the one data line.
    ReadRecord(dir.Write("100.csv", hundred + "\n" + hundred + "\n" + hundred + "\n" + hundred + "\n" + hundred),
               set);
    EXPECT_EQ(set.ChannelCount(), 100);
    EXPECT_EQ(set.DataCount(), 1);
}

// What a read reports beside the data: a tally is (how often, first line).
struct ReportCase {
    const char* name;
    std::string bytes;
    TReadReport::Tally longLines, shortLines, innerCrs;
    // bytesAfterEnd does not count the byte 26 itself. endLine is the line on which it stands and
    // 0 if there is none, which tells a byte 26 at the very end from no byte 26.
    uint64_t bytesAfterEnd = 0, endLine = 0;
};

TEST(ReadRecord, ReportsWhatItDidBesideTheData)
{
    const ReportCase cases[] = {
        {"nothing to say", kHead + "1,2,3\r\n4,5,6\n7,8,9", {}, {}, {}},
        {"long lines from the first", kHead + "1,2,3,4\r\n4,5,6\r\n7,8,9,\r\n", {2, 5}, {}, {}},
        {"a long header line", "1,2\nA,B,C\nx,y\nu,v\n", {1, 2}, {}, {}},
        {"short lines, headers and blank ones", "1,2,3\nA\nx,y,z\nu,v,w\n1,2,3\n\n4\n", {}, {3, 2}, {}},
        {"CRs inside lines, counted one by one", kHead + "1,2\r,3\r\n4,5,6\r\n7\r\r,8,9\r\n", {}, {}, {3, 5}},
        {"CR CR LF: the first is inside", kHead + "1,2,3\r\r\n", {}, {}, {1, 5}},
        {"a last line's CR ends it", kHead + "1,2,3\r", {}, {}, {}},
        {"CRs alone after the last line", kHead + "1,2,3\n\r\r", {}, {}, {2, 6}},
        {"byte 26 after a line end", kHead + "1,2,3\r\n\x1a" "4,5,6\r\n", {}, {}, {}, 7, 6},
        {"byte 26 inside a line", kHead + "1,2,3\x1a,4\r\n", {}, {}, {}, 4, 5},
        {"byte 26 last", kHead + "1,2,3\r\n\x1a", {}, {}, {}, 0, 6},
        {"all at once", kHead + "1,2,3,4\r\n5\r,6\r\n7\r\n\x1axyz", {1, 5}, {2, 6}, {1, 6}, 3, 8},
    };
    TempDir dir;
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("r.csv", c.bytes);
        TReadReport want;
        want.longLines = c.longLines;
        want.shortLines = c.shortLines;
        want.innerCrs = c.innerCrs;
        want.bytesAfterEnd = c.bytesAfterEnd;
        want.endLine = c.endLine;
        for (size_t block : {size_t{64} << 20, size_t{1}, size_t{3}, size_t{8}}) {
            TMeasureSet set;
            const TReadResult read = detail::ReadRecordInBlocks(path, set, {}, block);
            EXPECT_EQ(read.report.longLines, want.longLines) << "block " << block;
            EXPECT_EQ(read.report.shortLines, want.shortLines) << "block " << block;
            EXPECT_EQ(read.report.innerCrs, want.innerCrs) << "block " << block;
            EXPECT_EQ(read.report.bytesAfterEnd, want.bytesAfterEnd) << "block " << block;
            EXPECT_EQ(read.report.endLine, want.endLine) << "block " << block;
            // Clean must hold exactly when the report equals a default one, so a new kind of
            // finding has to be known to both.
            EXPECT_EQ(read.report.Clean(), want == TReadReport{});
        }
    }
}

// The report by the reading rules written plainly: lines end at LF, the
// text at byte 26, every CR goes (but one before the LF, or ending the text).
TReadReport PlainReport(const std::string& bytes)
{
    TReadReport report;
    std::string text = bytes;
    if (const size_t end = text.find('\x1a'); end != std::string::npos) {
        report.bytesAfterEnd = text.size() - end - 1;
        report.endLine = std::count(text.begin(), text.begin() + static_cast<long>(end), '\n') + 1;
        text.resize(end);
    }
    size_t channels = 0;
    uint64_t line = 0;
    // A text that ends in LF leaves at equal to the size, so no empty line is counted after it.
    // Without a last LF, lf is the size and at goes one past it, which ends the loop too.
    for (size_t at = 0; at < text.size();) {
        size_t lf = text.find('\n', at);
        const bool ended = lf != std::string::npos;
        if (!ended) lf = text.size();
        std::string l = text.substr(at, lf - at);
        at = lf + 1;
        if (!ended && std::count(l.begin(), l.end(), '\r') == static_cast<long>(l.size())) {
            if (!l.empty()) report.innerCrs.Add(line + 1, l.size());  // no line: CRs alone at the end
            break;
        }
        // Just one CR belongs to the line end: "1,2,3\r\r\n" keeps one, which counts as an inner
        // CR.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        const size_t crs = static_cast<size_t>(std::count(l.begin(), l.end(), '\r'));
        ++line;
        if (crs > 0) report.innerCrs.Add(line, crs);
        const size_t fields = static_cast<size_t>(std::count(l.begin(), l.end(), ',')) + 1;
        if (line == 1) {
            channels = fields;
        } else if (fields > channels) {
            report.longLines.Add(line);
        } else if (fields < channels) {
            report.shortLines.Add(line);
        }
    }
    return report;
}

TEST(ReadRecord, ReportAgreesWithThePlainRulesOnAMessyFile)
{
    TempDir dir;
    std::mt19937 rng(11);
    const std::string alphabet = "0123456789.-,,,,\r";
    for (int file = 0; file < 20; ++file) {
        SCOPED_TRACE(file);
        std::string bytes = "1,2,3,4,5\r\nA,B,C,D,E\r\nx,y\r\nu,v,w,x,y\r\n";
        for (int line = 0; line < 400; ++line) {
            const size_t length = rng() % 12 == 0 ? 300 + rng() % 500 : rng() % 40;
            for (size_t i = 0; i < length; ++i) bytes += alphabet[rng() % alphabet.size()];
            bytes += rng() % 3 == 0 ? "\n" : "\r\n";
        }
        // Every second file gets a byte 26 somewhere in its second half or as its very last byte,
        // well behind the header lines, so it can still be read.
        if (file % 2) bytes.insert(bytes.size() - rng() % (bytes.size() / 2), "\x1a");
        const std::string path = dir.Write("m.csv", bytes);
        const TReadReport want = PlainReport(bytes);
        for (size_t block : {size_t{64} << 20, size_t{7}, size_t{100}, size_t{4096}}) {
            TMeasureSet set;
            EXPECT_TRUE(detail::ReadRecordInBlocks(path, set, {}, block).report == want) << "block " << block;
        }
    }
}

TEST(ReadRecord, ProgressCanCancel)
{
    TempDir dir;
    const std::string path = dir.Write("p.csv", kHead + "1,2,3\r\n");
    TMeasureSet set;
    uint64_t seenTotal = 0;
    // Returning false from the progress function cancels the read, and ReadRecord reports that by
    // its status, not by an exception.
    EXPECT_EQ(ReadRecord(path, set,
                         [&](uint64_t, uint64_t total) {
                             seenTotal = total;
                             return false;
                         }),
              ReadStatus::Cancelled);
    // The total is the size of the file in bytes: the header lines and the 7 bytes of "1,2,3\r\n".
    EXPECT_EQ(seenTotal, kHead.size() + 7);
}

TEST(TakeRecord, SwapsTheRecordAndKeepsFlags)
{
    TempDir dir;
    TMeasureSet set;
    set.SetFileName("old.csv");
    set.SetLoaded(true);
    set.SetModified(true);
    TMeasureSet fresh;
    ReadRecord(dir.Write("t.csv", kHead + "1,2,3\r\n"), fresh);
    // Channels, headers and values come from fresh, while the file name and the modified flag stay
    // those of set. fresh has been moved from and is not used again.
    set.TakeRecord(std::move(fresh));
    EXPECT_EQ(set.ChannelCount(), 3);
    EXPECT_EQ(set.ValueText(3, 1), "3");
    EXPECT_EQ(set.Header(2).unitText, "mV");
    EXPECT_EQ(set.FileName(), "old.csv");
    EXPECT_TRUE(set.Modified());
}

TEST(WriteRecord, WritesEveryLineWithCrLf)
{
    TempDir dir;
    // The table is written, not the lines as they were read: carried texts become real fields and
    // fields beyond the channels are gone. With two channels, "A" after "1,2" is written as "A,2",
    // and "6,7,8" as "6,7".
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"lf becomes crlf", "1,2\nA,B\nx,y\nu,v\n1,2\n3,4", "1,2\r\nA,B\r\nx,y\r\nu,v\r\n1,2\r\n3,4\r\n"},
        {"carried and dropped fields", "1,2\nA\n\nu\n5\n6,7,8\n", "1,2\r\nA,2\r\n,\r\nu,\r\n5,\r\n6,7\r\n"},
        {"blank data line", "1,2\nA,B\nx,y\nu,v\n1,2\n\n", "1,2\r\nA,B\r\nx,y\r\nu,v\r\n1,2\r\n,2\r\n"},
        {"one channel has no commas", "1\nA\nx\nu\n5\n", "1\r\nA\r\nx\r\nu\r\n5\r\n"},
        {"no data", "1\n2\n3\n4\n", "1\r\n2\r\n3\r\n4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet set;
        ReadRecord(dir.Write("in.csv", c.in), set);
        EXPECT_EQ(ReadBytes(WriteRecord(dir.File("out.csv"), set)), c.out);
    }
}

TEST(WriteRecord, RoundTripIsByteForByte)
{
    TempDir dir;
    // Two-byte characters, quotes, spaces, empty fields and number forms such as "1e3" must return
    // unchanged. That works byte for byte only because every line has exactly three fields and
    // ends in CRLF, and the names and units fit their slots.
    const std::string bytes = std::string("ch1,ch2,ch3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                              "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,-3,\r\n1e3, ,\"x\"\r\n";
    const std::string in = dir.Write("in.csv", bytes);
    TMeasureSet set;
    ReadRecord(in, set);
    EXPECT_EQ(ReadBytes(WriteRecord(dir.File("out.csv"), set)), bytes);
    // Values edited and then written keep every other byte.
    set.SetValueText(2, 1, "4.0000");
    EXPECT_EQ(ReadBytes(WriteRecord(dir.File("out.csv"), set)),
              std::string("ch1,ch2,ch3\r\n\x89\xB7\x93\x78,\x88\xB3\x97\xCD, \"q\" \r\n") +
                  "a,,c\r\n\x81\x8E,kPa,\r\n 12.5 ,4.0000,\r\n1e3, ,\"x\"\r\n");
}

TEST(WriteRecord, AppendsCsvToANameWithoutExtension)
{
    // Only a dot in the last part of the path counts, so the one in "/a.b/result" does not stop
    // ".csv" from being added. A dot at the end or the start of the name is enough to leave it
    // alone.
    const std::pair<const char*, const char*> cases[] = {
        {"result", "result.csv"},         {"result.txt", "result.txt"},     {"result.", "result."},
        {"/a.b/result", "/a.b/result.csv"}, {"/tmp/x/r.csv", "/tmp/x/r.csv"}, {".hidden", ".hidden"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RecordPath(in), out) << in;
    TempDir dir;
    TMeasureSet set;
    ReadRecord(dir.Write("in.csv", "1\n2\n3\n4\n"), set);
    // WriteRecord returns the path it really wrote to, which a caller needs because it can differ
    // from the one passed in.
    EXPECT_EQ(WriteRecord(dir.File("result"), set), dir.File("result.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("result.csv")));
}

// Failures name the path, leave any previous file as it was and leave no
// temporary file behind.
TEST(WriteRecord, FailureLeavesThePreviousFile)
{
    TempDir dir;
    TMeasureSet set;
    // The value of 200000 digits makes the output far larger than the 4096 byte limit set below,
    // so the write must fail part of the way.
    ReadRecord(dir.Write("in.csv", kHead + std::string(200000, '1') + "\r\n"), set);
    const std::string previous = dir.Write("prev.csv", "old content\r\n");
    ::chmod(previous.c_str(), 0640);

    std::filesystem::create_directory(dir.File("folder.csv"));
    // One target is an existing folder, the other lies in a folder that does not exist.
    for (const std::string& target : {dir.File("folder.csv"), dir.File("missing/r.csv")}) {
        SCOPED_TRACE(target);
        try {
            WriteRecord(target, set);
            ADD_FAILURE() << "no error";
        } catch (const RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.csv")));

    // A full disk, simulated by a file size limit.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error the writer can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(WriteRecord(previous, set), RecordError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadBytes(previous), "old content\r\n");

    // A temporary file left by any of the three failed writes would show up as an extra entry.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3);  // in.csv, prev.csv, folder.csv

    // A successful write over it keeps its permissions.
    WriteRecord(previous, set);
    // These are the 0640 set on the file at the start, so a write that puts a new file in its
    // place has to carry the mode over.
    EXPECT_EQ(std::filesystem::status(previous).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
}

TEST(CellText, RefusesWhatWouldChangeTheFields)
{
    // CellTextProblem gives an empty text when there is no problem. A comma would split the cell
    // in two, LF would end the line, CR would be dropped and byte 26 would end the file on the
    // next read; quotes and spaces come back as they are.
    const std::pair<std::string, bool> cases[] = {{"12.5", true},     {" a \"b\" ", true}, {"", true},
                                                  {"\x89\xB7", true}, {"1,5", false},      {"a\nb", false},
                                                  {"a\rb", false},    {"a\x1a", false}};
    for (const auto& [text, ok] : cases) EXPECT_EQ(CellTextProblem(text).empty(), ok) << text;
}

// The identity's hash is of the file's bytes as they are on the disk,
// whatever the reader does to them in its blocks (inner CRs taken out), and
// whether it is taken beside the reading (large files) or in turn.
TEST(ReadRecord, IdentityHashesTheBytesOfTheFile)
{
    TempDir dir;
    // Hashes all bytes in a single Add, the value the reader has to reach however it divides the
    // file.
    const auto hashOf = [](const std::string& bytes) {
        ContentHash h;
        h.Add(bytes.data(), bytes.size());
        return h.Value();
    };
    const std::string head = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu,v,w\r\n";
    std::string big = head;
    // Grows the file to at least 24 MiB. Each line has a CR inside its second field, so hashing
    // the bytes after the reader has taken the CRs out would give another value.
    for (int k = 0; big.size() < (24u << 20); ++k)
        big += std::to_string(k) + ".25,1\r2." + std::to_string(k % 97) + ",3\r\n";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"small", head + "1,2,3\r\n"},
        {"small, inner CRs", head + "1,\r2,3\r\n4,5\r,6\r\n"},
        {"large, inner CRs on every line", big},
        {"large, ended by a byte 26", big + "\x1a" + "after,the,end\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("r.csv", c.bytes);
        TMeasureSet set;
        TFileIdentity identity;
        ASSERT_EQ(ReadRecord(path, set, {}, &identity), ReadStatus::Done);
        EXPECT_EQ(identity.size, c.bytes.size());
        // Size and hash cover the whole file, so in the last case also the bytes after the byte
        // 26, which never reach the table.
        EXPECT_EQ(identity.contentHash, hashOf(c.bytes));
    }
}

}  // namespace
}  // namespace trevalon
