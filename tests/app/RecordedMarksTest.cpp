// A corrected file opened again with its correction record beside it: the
// marks, counts, going through the changes and the summary are those the
// session had before saving, held against the original the record names;
// a record that does not fit (its original changed, of another file, cut
// short) is not used: no marks, a note, the file loaded as usual.
#include "ProgramFixture.h"

#include "app/UOpen.h"
#include "data/ShiftJis.h"
#include "editor/ChangeBrowser.h"
#include "editor/RecordedChanges.h"
#include "editor/UDatalist.h"
#include "toolkit/Controls.h"

#include <QCoreApplication>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>

namespace trevalon {
namespace {

namespace fs = std::filesystem;
using test::RecordText;

// What the marks show, all of it, as a reviewer sees it.
struct Seen {
    // Keyed with the data number first, the reverse of the (channel, data) order that Changed and
    // Origin take.
    std::map<std::pair<int, int>, std::string> values;  // (data, channel) → original text
    std::map<int, std::tuple<int, int, int>> deletions;  // data → count, first, last as in the original
    std::vector<std::pair<int, int>> forward, backward;  // Next from the start, Previous from the end
    std::vector<std::pair<int, int>> drawn;              // the changed rows a drawing is given (data, channel)
    int64_t count = 0, deleted = 0;
    std::vector<std::tuple<int64_t, int64_t, int, int, int, std::string, std::string, double, double>> summaries;
    // Compares every member, the means included, and doubles exactly: figures rebuilt from the
    // correction record must equal the session's to the last bit.
    bool operator==(const Seen&) const = default;
};

Seen SeenIn(const TChangeMarks& marks, const TMeasureSet& set)
{
    Seen s;
    // Runs one past the last data number, since a deletion at the end of the record has no row
    // after it and is kept before DataCount() + 1.
    for (int k = 1; k <= set.DataCount() + 1; ++k) {
        for (int c = 1; c <= set.ChannelCount(); ++c)
            if (marks.Changed(c, k)) s.values[{k, c}] = std::string(marks.Origin(c, k).original);
        const TDeletedRun run = marks.DeletedBefore(k);
        if (run.count) s.deletions[k] = {run.count, run.firstLoaded, run.lastLoaded};
    }
    marks.ForEachChangedRow(1, set.DataCount(), [&](int k, const TChannelSet& channels) {
        // Channels count from 1, so After(0) gives the first one, and a result of 0 ends the walk.
        for (int c = channels.After(0); c != 0; c = channels.After(c)) s.drawn.emplace_back(k, c);
    });
    s.count = marks.Count();
    s.deleted = marks.DeletedCount();
    // {0, 0} is no cell: Next goes from it to the first change and Previous to the last. Both are
    // stepped Count() times, so the count and the walks have to agree.
    TCellPlace at{0, 0}, back{0, 0};
    for (int64_t i = 0; i < s.count; ++i) {
        at = marks.Next(at).value();
        back = marks.Previous(back).value();
        s.forward.emplace_back(at.data, at.channel);
        s.backward.emplace_back(back.data, back.channel);
    }
    for (const TChannelSummary& c : marks.Summaries())
        s.summaries.emplace_back(c.changed, c.deleted, c.firstData, c.largestData, c.largestLoaded, c.largestBefore,
                                 c.largestAfter, c.meanBefore, c.meanAfter);
    return s;
}

class RecordedMarksTest : public test::ProgramTest {
protected:
    std::string original, saved, record;
    Seen before;

    void SetUp() override
    {
        // Values are channel * 100 + data number, so 107 is channel 1, data 7. Data 20 adds 60
        // instead of 20: channel 2 has 260 between 219 and 221, so interpolating there really
        // changes the value. On the plain slope it would give 220 again and leave no mark.
        original = Load("計測.csv", RecordText(3, 40, [](int c, int k) { return std::to_string(c * 100 + k * (k == 20 ? 3 : 1)); }));
        TEditSession& session = list.Session();
        // Row numbers are those at the time of each call. With data 2 and 3 gone, row 18 is
        // original data 20 and row 34 is 36; once 36 to 38 are gone too, row 35 is 35 + 2 + 3 =
        // 40. That leaves 34 rows, three changed values and six deleted rows.
        session.DeleteRows(2, 3);           // original data 2 and 3
        session.InterpolatePoint(2, 18);    // original data 20
        session.Type(1, 5, "9.5");          // original data 7
        session.Type(3, 30, "");            // original data 32
        session.DeleteRows(34, 36);         // original data 36 to 38
        session.DeleteRows(35, 35);         // original data 40, the last
        // Has to be taken before saving: this is the picture the reopened file is held against.
        before = SeenIn(Marks(), data);
        saved = dir.File("保存.csv");
        record = dir.File("保存.修正記録.csv");
        dialogs.files.push_back(QString::fromStdString(saved));
        list.Button2Click();
        ASSERT_TRUE(fs::exists(record));
        dialogs.shown.clear();
    }
    const TChangeMarks& Marks() { return list.Changes().Marks(); }
    void Open(const std::string& path)
    {
        dialogs.files.push_back(QString::fromStdString(path));
        open.LoadRecord();
        // Drops the open dialog itself, so whatever is left in shown is something the program said
        // about the file.
        dialogs.shown.removeIf([](const QString& s) { return s.startsWith("open|"); });
    }
    QString Note() const { return open.ReadNote->toolTip(); }
};

TEST_F(RecordedMarksTest, TheSavedFileWithItsRecordShowsWhatTheSessionShowedBeforeSaving)
{
    // The picture must hold something, or two empty ones would compare equal. 35 is one past the
    // last of the 34 rows, the place of the deletion at the end.
    ASSERT_EQ(before.count, 3);
    ASSERT_EQ(before.deleted, 6);
    ASSERT_EQ(before.deletions.count(35), 1);
    Open(saved);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
    ASSERT_NE(Marks().Recorded(), nullptr);
    EXPECT_TRUE(Note().contains(QString::fromUtf8("修正記録：元のファイル"))) << Note().toStdString();
    EXPECT_EQ(SeenIn(Marks(), data), before);
    EXPECT_EQ(OriginWords(Marks().Origin(1, 5)), "修正記録 元の値 107");
    EXPECT_EQ(OriginWords(Marks().Origin(3, 30)), "修正記録 元の値 332");
    EXPECT_EQ(DeletionWords(Marks().DeletedBefore(2)), "ここで 2 行削除（元データ番号 2 ～ 3）");
    EXPECT_EQ(DeletionWords(Marks().DeletedBefore(data.DataCount() + 1)), "ここで 1 行削除（元データ番号 40）");
    // The label is read only after pending events have run, so an update still waiting in the
    // queue is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.ChangeLabel->text(), QString::fromUtf8("変更 － / 3"));

    // Changed again in this session, a value keeps the record's original;
    // typed back to it, it has no mark; a deletion now joins the record's.
    TEditSession& session = list.Session();
    session.Type(1, 5, "1");
    // 107 comes from the original the record names; the opened file itself holds 9.5 there, which
    // would be the answer without the record.
    EXPECT_EQ(Marks().Origin(1, 5).original, "107");
    EXPECT_TRUE(Marks().Origin(1, 5).known);
    session.Type(1, 5, "107");
    EXPECT_FALSE(Marks().Changed(1, 5));
    EXPECT_EQ(Marks().Count(), 2);
    // Row 2 is original data 4 now, directly after the recorded deletion of 2 and 3, so the two
    // runs become one of three rows, and the total goes from six to seven.
    session.DeleteRows(2, 2);  // original data 4
    EXPECT_EQ(DeletionWords(Marks().DeletedBefore(2)), "ここで 3 行削除（元データ番号 2 ～ 4）");
    EXPECT_EQ(Marks().DeletedCount(), 7);
    // One undo for each of the two typed values and one for the deletion; the recorded marks must
    // come back, the one on channel 1, row 5 included.
    for (int i = 0; i < 3; ++i) session.Undo();
    EXPECT_EQ(SeenIn(Marks(), data), before);

    // Another record loaded: against itself again.
    Open(original);
    EXPECT_EQ(Marks().Recorded(), nullptr);
    EXPECT_EQ(Marks().Count(), 0);
    EXPECT_EQ(Marks().DeletedCount(), 0);
    EXPECT_TRUE(Note().isEmpty()) << Note().toStdString();
}

TEST_F(RecordedMarksTest, ARecordThatDoesNotFitIsNotUsedAndSaysWhy)
{
    const std::string bytes = [&] {
        std::ifstream in(record, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::string originalBytes = [&] {
        std::ifstream in(original, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    struct Case {
        const char* name;
        // Alters the files on disk and returns the path to open, so it must run after the intact
        // files are put back and before Open.
        std::function<std::string()> make;  // the file to open
        const char* why;
    };
    const std::vector<Case> cases = {
        {"the original changed by one byte",
         [&] {
             std::string changed = originalBytes;
             // Flips a single bit and keeps the length, so the file's size alone can't give the
             // change away.
             changed[changed.size() - 3] ^= 1;
             dir.Write("計測.csv", changed);
             return saved;
         },
         "記録の後で変わっています"},
        {"the original gone",
         [&] {
             fs::remove(original);
             return saved;
         },
         "が読めません"},
        {"the record of another file",
         [&] {
             // An intact record placed beside a file it wasn't made for: records are found by the
             // file's name, so the content has to show the mismatch. The new file has 35 rows
             // where the record's has 34.
             dir.Write("他.修正記録.csv", bytes);
             return dir.Write("他.csv", RecordText(3, 35, [](int c, int k) { return std::to_string(c + k); }));
         },
         "このファイルの記録ではありません"},
        {"the record cut short",
         [&] {
             dir.Write("保存.修正記録.csv", bytes.substr(0, bytes.size() - 40));
             return saved;
         },
         "途中で切れています"},
        {"a listed new value that is not the file's",
         [&] {
             std::string edited = bytes;
             // Original data 7, now row 5, channel 1, from 107 to 9.5, as typed in SetUp. The
             // record is in Shift_JIS, so the text searched for is converted first, and the line
             // ends on both sides make it match a whole line.
             const std::string line = Utf8ToSjis("\r\n値,7,5,1,107,9.5\r\n");
             const size_t at = edited.find(line);
             EXPECT_NE(at, std::string::npos);
             edited.replace(at, line.size(), Utf8ToSjis("\r\n値,7,5,1,107,9.6\r\n"));
             dir.Write("保存.修正記録.csv", edited);
             return saved;
         },
         "新しい値がこのファイルの値と違います"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils one of the two files, so both are restored first; otherwise a later
        // case could be refused for an earlier one's reason.
        dir.Write("計測.csv", originalBytes);
        dir.Write("保存.修正記録.csv", bytes);
        const std::string path = c.make();
        Open(path);
        // A refused record raises no dialog and doesn't stop the load: the path is shown as usual,
        // and only the note gives the reason.
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.shown.join("\n").toStdString();
        EXPECT_EQ(QString::fromStdString(path), open.Label4->text());
        EXPECT_EQ(Marks().Recorded(), nullptr);
        EXPECT_EQ(Marks().Count(), 0);
        EXPECT_EQ(Marks().DeletedCount(), 0);
        EXPECT_TRUE(Note().startsWith(QString::fromUtf8("修正記録は使いません："))) << Note().toStdString();
        EXPECT_TRUE(Note().contains(QString::fromUtf8(c.why))) << Note().toStdString();
    }
}

TEST_F(RecordedMarksTest, EveryCutOfTheRecordIsRefusedOrReadWhole)
{
    std::string bytes;
    {
        std::ifstream in(record, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    Open(saved);
    ASSERT_NE(Marks().Recorded(), nullptr);
    const std::string path = QFile::encodeName(QString::fromStdString(saved)).toStdString();
    // A reference into the marks of the open file. The loop reads the cut records directly and
    // loads nothing, so it stays valid throughout.
    const TRecordedChanges& whole = *Marks().Recorded();
    for (size_t n = 0; n < bytes.size(); n += 7) {
        dir.Write("保存.修正記録.csv", bytes.substr(0, n));
        const TRecordedRead read = ReadRecordedChanges(path, data);
        // A note is required for every cut, even one whose changes are accepted.
        EXPECT_FALSE(read.note.empty()) << n;
        if (!read.changes) continue;
        // Only the last line's end cut off.
        EXPECT_GE(n + 2, bytes.size());
        EXPECT_EQ(read.changes->Values(), whole.Values());
        EXPECT_EQ(read.changes->Deleted(), whole.Deleted());
    }
}

}  // namespace
}  // namespace trevalon
