/*
 * Checks how differences between measurement records are found, for two records read from files
 * and for one data set against its own state as loaded. Small helpers build the data lines,
 * RecordText puts a fixed header before them, and ReadRecord loads the result from a temporary
 * file. The comparison reports to a Listing, which joins what it is told into one text, so a
 * single string comparison checks kind, numbers, texts and order together. Header differences come
 * back as a vector instead and are checked entry by entry.
 */
#include "data/Differences.h"

#include "data/Record.h"
#include "editor/EditSession.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace trevalon {
namespace {

// The differences as one text: "c 5/4 2 x>y" (value of loaded data 5, now
// data 4, channel 2), "d 5" (deleted), "+ 4" (added), space-separated.
class Listing : public TDifferenceSink {
public:
    // The loaded number comes before the present one; they part as soon as rows before the value
    // are deleted or added.
    void Changed(const TValueChange& c) override
    {
        Put("c " + std::to_string(c.loadedData) + "/" + std::to_string(c.data) + " " + std::to_string(c.channel) + " " +
            std::string(c.before) + ">" + std::string(c.after));
    }
    // The number is the one the row had in the first or loaded record, and its line follows an
    // equals sign, as in d 5=5.0,5.5.
    void Deleted(int k, std::string_view line) override { Put("d " + std::to_string(k) + "=" + std::string(line)); }
    // Here the number is the row's place in the second or present record.
    void Added(int k, std::string_view line) override { Put("+ " + std::to_string(k) + "=" + std::string(line)); }
    // Stays empty when no difference is reported, which is what the cases without a change expect.
    std::string text;

private:
    void Put(const std::string& s) { text += (text.empty() ? "" : " | ") + s; }
};

std::string RecordText(const std::vector<std::string>& lines)
{
    // Four header lines for two channels, so the first of the given lines becomes data 1.
    std::string out = "1,2\r\nA,B\r\nx,y\r\nV,V\r\n";
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Lines k.0,k.5 for the numbers given, 0 for 1..n.
std::vector<std::string> Rows(std::initializer_list<int> ks)
{
    std::vector<std::string> out;
    // Both values tell the row's number, so Rows({1, 3}) gives 1.0,1.5 and 3.0,3.5, and a row in
    // the wrong place shows in the listing.
    for (const int k : ks) out.push_back(std::to_string(k) + ".0," + std::to_string(k) + ".5");
    return out;
}

// Both ends are included: Range(4, 6) gives three lines. A start beyond the end gives none.
std::vector<std::string> Range(int from, int to)
{
    std::vector<std::string> out;
    for (int k = from; k <= to; ++k) out.push_back(std::to_string(k) + ".0," + std::to_string(k) + ".5");
    return out;
}

// Takes the first list by value and appends to that copy, so calls can be nested to put a changed
// line between two ranges.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two records read from files, aligned through what one of them lacks.
TEST(CompareRecords, AlignsThroughDeletedAndAddedData)
{
    const struct {
        const char* name;
        std::vector<std::string> a, b;
        const char* expected;
    } cases[] = {
        {"the same", Range(1, 5), Range(1, 5), ""},
        {"a value changed", Range(1, 3), Join(Rows({1}), Join({"2.0,9"}, Rows({3}))), "c 2/2 2 2.5>9"},
        {"a run deleted", Range(1, 10), Join(Range(1, 3), Range(7, 10)), "d 4=4.0,4.5 | d 5=5.0,5.5 | d 6=6.0,6.5"},
        {"a run deleted at the start", Range(1, 6), Range(4, 6), "d 1=1.0,1.5 | d 2=2.0,2.5 | d 3=3.0,3.5"},
        {"a run deleted at the end", Range(1, 6), Range(1, 4), "d 5=5.0,5.5 | d 6=6.0,6.5"},
        {"scattered rows deleted", Range(1, 10), Rows({1, 3, 4, 6, 7, 8, 10}), "d 2=2.0,2.5 | d 5=5.0,5.5 | d 9=9.0,9.5"},
        {"rows added", Range(1, 4), Join(Range(1, 2), Join({"x,y"}, Range(3, 4))), "+ 3=x,y"},
        {"a deletion and then a changed row", Range(1, 10), Join(Range(1, 2), Join({"6.0,0"}, Range(7, 10))),
         "d 3=3.0,3.5 | d 4=4.0,4.5 | d 5=5.0,5.5 | c 6/3 2 6.5>0"},
        {"a changed row and then a deletion", Range(1, 10), Join(Rows({1}), Join({"2.0,0"}, Range(6, 10))),
         "c 2/2 2 2.5>0 | d 3=3.0,3.5 | d 4=4.0,4.5 | d 5=5.0,5.5"},
        {"equal lines around a deletion", {"7,7", "7,7", "7,7", "1,2", "3,4"}, {"7,7", "1,2", "3,4"},
         "d 2=7,7 | d 3=7,7"},
        {"every row changed in one channel", Range(1, 3), {"1.0,0", "2.0,0", "3.0,0"},
         "c 1/1 2 1.5>0 | c 2/2 2 2.5>0 | c 3/3 2 3.5>0"},
        {"nothing alike", Range(1, 2), {"a,b", "c,d"}, "d 1=1.0,1.5 | + 1=a,b | d 2=2.0,2.5 | + 2=c,d"},
        {"no data on one side", {}, Range(1, 2), "+ 1=1.0,1.5 | + 2=2.0,2.5"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet a, b;
        ReadRecord(dir.Write("a.csv", RecordText(c.a)), a);
        ReadRecord(dir.Write("b.csv", RecordText(c.b)), b);
        Listing found;
        CompareRecords(a, b, found);
        EXPECT_EQ(found.text, c.expected);
    }
}

// One channel: a row that differs is no more like the one it faces than
// like any other, so the meeting place alone decides.
TEST(CompareRecords, OneChannelDeletionsAreFoundByWhereTheLinesMeet)
{
    test::TempDir dir;
    // The second text starts as a copy of the header alone; the loop then gives it the same lines
    // except 10, 11 and 12.
    std::string a = "1\r\nA\r\nx\r\nV\r\n", b = a;
    for (int k = 1; k <= 30; ++k) {
        a += std::to_string(k) + "\r\n";
        if (k < 10 || k > 12) b += std::to_string(k) + "\r\n";
    }
    TMeasureSet x, y;
    ReadRecord(dir.Write("a.csv", a), x);
    ReadRecord(dir.Write("b.csv", b), y);
    Listing found;
    CompareRecords(x, y, found);
    EXPECT_EQ(found.text, "d 10=10 | d 11=11 | d 12=12");
}

TEST(CompareHeaders, TheTextsAsWrittenOfTheChannelsBothHave)
{
    test::TempDir dir;
    TMeasureSet a, b;
    ReadRecord(dir.Write("a.csv", "1,2\r\nA,B\r\nx,y\r\nV,V\r\n"), a);
    ReadRecord(dir.Write("b.csv", "1,2,3\r\nA,C\r\nx,y\r\nV,mV\r\n"), b);
    const std::vector<THeaderChange> found = CompareHeaders(a, b);
    ASSERT_EQ(found.size(), 2u);  // channel 3 is b's alone
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].channel, 2);
    EXPECT_EQ(found[0].before + ">" + found[0].after, "B>C");
    EXPECT_EQ(found[1].line, 4);
    EXPECT_EQ(found[1].before + ">" + found[1].after, "V>mV");
}

// The data set against itself as loaded: every kind of change made through
// the session, with undo, the short line and a data added empty.
TEST(CompareWithLoaded, ListsWhatDiffersFromTheRecordAsLoaded)
{
    // The texts are compared, not the edits made: data 4 typed as y and then back as 4.0 is no
    // difference. After rows 2 and 3 are deleted, typing into data 3 reaches loaded data 5, hence
    // 5/3. Undo takes back just the latest deletion, so row 6 stays deleted, and its line shows
    // the value 5.5 it carried over from data 5.
    const struct {
        const char* name;
        std::function<void(TEditSession&)> change;
        const char* expected;
    } cases[] = {
        {"nothing", [](TEditSession&) {}, ""},
        {"a value typed and one typed back",
         [](TEditSession& s) {
             s.Type(2, 3, "x");
             s.Type(1, 4, "y");
             s.Type(1, 4, "4.0");
         },
         "c 3/3 2 3.5>x"},
        {"rows deleted, then a value after them",
         [](TEditSession& s) {
             s.DeleteRows(2, 3);
             s.Type(1, 3, "z");
         },
         "d 2=2.0,2.5 | d 3=3.0,3.5 | c 5/3 1 5.0>z"},
        {"the short line deleted, a deletion undone",
         [](TEditSession& s) {
             s.DeleteRows(6, 6);
             s.DeleteRows(1, 2);
             s.Undo();
         },
         "d 6=6.0,5.5"},
        {"listed rows removed", [](TEditSession& s) { s.RemoveListed({1, 7}); }, "d 1=1.0,1.5 | d 7=7.0,7.5"},
        {"a data added empty",
         [](TEditSession& s) {
             s.Data().SetDataCount(8);
             s.Data().SetValueText(2, 8, "new");
         },
         "+ 8=,new"},
    };
    test::TempDir dir;
    std::vector<std::string> lines = Range(1, 7);
    lines[5] = "6.0";  // short: its second value carried over from data 5
    const std::string path = dir.Write("r.csv", RecordText(lines));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMeasureSet data;
        TEditSession session(data);
        // The record is read into a set of its own and moved into the session, which keeps working
        // on data; the comparison then needs data alone and no second record.
        TMeasureSet fresh;
        ReadRecord(path, fresh);
        session.TakeRecord(std::move(fresh));
        c.change(session);
        Listing found;
        CompareWithLoaded(data, found);
        EXPECT_EQ(found.text, c.expected);
    }
}

}  // namespace
}  // namespace trevalon
