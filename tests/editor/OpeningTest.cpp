// Opening and saving a record without a window: what the services do and
// return, which the windows and a command line both stand on.
#include "editor/Opening.h"
#include "editor/Saving.h"

#include "TempDir.h"
#include "editor/EditSession.h"
#include "editor/Journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace trevalon {
namespace {

namespace fs = std::filesystem;

const std::string kRecord = "1,2\r\nA,B\r\nx,y\r\nu,v\r\n1,2\r\n3\r\n5,6\r\n";

class OpeningTest : public ::testing::Test {
protected:
    // Declaration order matters here: members are built top to bottom, so the directory must exist
    // before the record is written into it, the folder path before the journal that takes it, and
    // the data before the session that refers to it.
    test::TempDir dir;
    std::string folder = dir.path() + "/state";
    std::string record = dir.Write("r.csv", kRecord);
    TJournal journal{folder};
    TMeasureSet data;
    TEditSession session{data};
};

TEST_F(OpeningTest, ReadsTakesTheLockAndIsTakenOnlyWhenAsked)
{
    // Through a link: the record is known by its real path, named as opened.
    const std::string link = dir.File("link.csv");
    fs::create_symlink(record, link);
    TRecordOpening opening(&journal);
    const TOpened opened = opening.Open(link);
    ASSERT_EQ(opened.outcome, TOpened::Outcome::Read);
    EXPECT_EQ(opened.realPath, fs::canonical(record).string());
    EXPECT_EQ(opened.identity.size, kRecord.size());
    EXPECT_EQ(opened.report.shortLines.count, 1u);
    EXPECT_EQ(opened.report.shortLines.firstLine, 6u);
    EXPECT_EQ(opened.left.kind, TLeftJournal::Kind::None);
    EXPECT_EQ(journal.RecordPath(), opened.realPath);  // the lock is this record's
    // Open leaves the session's data alone; the record reaches it only through TakeInto, so a
    // caller can still look at the outcome first.
    EXPECT_EQ(data.ChannelCount(), 0);                 // not yet the session's
    opening.TakeInto(session);
    EXPECT_EQ(data.DataCount(), 3);
    // The short line has no second value, so the one above it stands in: the rows read 1,2 then
    // 3,2 then 5,6.
    EXPECT_EQ(data.ValueText(2, 2), "2");
    EXPECT_EQ(data.FileName(), "link.csv");
    EXPECT_TRUE(data.Loaded());
    EXPECT_FALSE(session.Modified());
}

TEST_F(OpeningTest, SaysWhatKeepsARecordFromBeingOpened)
{
    TJournal other(folder);  // another running copy has it open
    int reads = 0;           // a busy record is not read at all
    // Returning true lets the reading go on, and false cancels it, as the "cancelled" case does.
    // This one counts its calls and never cancels.
    const ReadProgress counting = [&](uint64_t, uint64_t) { return ++reads > 0; };
    const struct {
        const char* name;
        std::string path;
        std::function<void()> before;
        ReadProgress progress;
        TOpened::Outcome outcome;
    } cases[] = {
        {"missing", dir.File("none.csv"), [] {}, {}, TOpened::Outcome::Refused},
        {"no record", dir.Write("two.csv", "1,2\r\n3,4\r\n"), [] {}, {}, TOpened::Outcome::Refused},
        {"cancelled", record, [] {}, [](uint64_t, uint64_t) { return false; }, TOpened::Outcome::Cancelled},
        {"busy", record,
         [&] {
             TFileIdentity id;
             ASSERT_TRUE(FileIdentityOf(record, id));
             other.Open(fs::canonical(record).string(), id);
         },
         counting, TOpened::Outcome::Busy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        TRecordOpening opening(&journal);
        const TOpened opened = opening.Open(c.path, c.progress);
        EXPECT_EQ(opened.outcome, c.outcome);
        // Only a refusal carries an error; cancelled and busy are told by the outcome alone.
        EXPECT_EQ(opened.error.has_value(), c.outcome == TOpened::Outcome::Refused);
        EXPECT_TRUE(journal.RecordPath().empty());  // no lock taken
        opening.TakeInto(session);  // nothing to take: an empty record
        EXPECT_EQ(data.ChannelCount(), 0);
    }
    EXPECT_EQ(reads, 0);
    TRecordOpening opening(&journal);
    const TOpened missing = opening.Open(dir.File("none.csv"));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->kind(), RecordError::Kind::System);
    EXPECT_EQ(missing.error->facts().err, ENOENT);
}

TEST_F(OpeningTest, TellsOfAJournalLeftAndNeedsNoJournalAtAll)
{
    const std::string real = fs::canonical(record).string();
    // An ofstream creates a file but not its folders, so the state folder has to be there first.
    fs::create_directories(folder);
    // The stream is a temporary, so it is closed and its text is on file before Open looks for it.
    // The text is no real journal, hence the check below asks only for something other than None.
    std::ofstream(JournalPathFor(folder, real)) << "left by a run that died";
    TRecordOpening opening(&journal);
    EXPECT_NE(opening.Open(record).left.kind, TLeftJournal::Kind::None);
    // A command line's own record: read, nothing locked, no journal looked for.
    TRecordOpening alone(nullptr);
    const TOpened opened = alone.Open(record);
    EXPECT_EQ(opened.outcome, TOpened::Outcome::Read);
    EXPECT_EQ(opened.left.kind, TLeftJournal::Kind::None);
}

// What the session's log hears.
struct CleanLog : IChangeLog {
    std::vector<std::string> told;
    void Changed(const TEditSession&, TChange::Cause) override { told.push_back("changed"); }
    // The identity may be null, so the entry notes whether one was given.
    void Clean(const TEditSession&, const std::string& file, const TFileIdentity* identity) override
    {
        told.push_back("clean " + file + (identity ? " with identity" : ""));
    }
};

TEST_F(OpeningTest, SaveTargetFollowsThePathRule)
{
    dir.Write("taken.csv", "x");
    // The dot in this folder's name must not pass for an extension: "a.d/result" still gets ".csv"
    // added.
    fs::create_directories(dir.File("a.d"));
    const struct {
        std::string path, file;
        bool replacesOther;
    } cases[] = {
        {dir.File("result"), dir.File("result.csv"), false},
        {dir.File("taken"), dir.File("taken.csv"), true},
        {dir.File("taken.csv"), dir.File("taken.csv"), false},  // the dialog asked about that one
        {dir.File("result.txt"), dir.File("result.txt"), false},
        {dir.File("a.d/result"), dir.File("a.d/result.csv"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TSaveTarget target = SaveTargetOf(c.path);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.file, c.file);
        EXPECT_EQ(target.replacesOther, c.replacesOther);
    }
}

TEST_F(OpeningTest, SaveWritesMarksSavedAndTellsTheLog)
{
    TRecordOpening opening(nullptr);
    opening.Open(record);
    opening.TakeInto(session);
    CleanLog log;
    // Set after TakeInto, so the log hears nothing of the loading and its first entry is the edit.
    session.SetLog(&log);
    // Channel 1, row 2: the 3 on the short line becomes 9.
    session.Type(1, 2, "9");
    ASSERT_TRUE(session.Modified());
    // A folder that is not there: refused, still modified, the log not told.
    EXPECT_THROW(SaveRecord(session, dir.File("none/out")), RecordError);
    EXPECT_TRUE(session.Modified());
    // Compared as a whole list, so a "clean" entry from the failed save would show up here.
    EXPECT_EQ(log.told, std::vector<std::string>{"changed"});
    const TSaved saved = SaveRecord(session, dir.File("out"));
    EXPECT_EQ(saved.file, dir.File("out.csv"));
    // Row 2 is written out in full as "9,2": the typed 9, and the 2 that filled the gap on
    // reading. The other lines come back byte for byte.
    EXPECT_EQ(test::ReadBytes(saved.file), "1,2\r\nA,B\r\nx,y\r\nu,v\r\n1,2\r\n9,2\r\n5,6\r\n");
    EXPECT_EQ(saved.identity.size, fs::file_size(saved.file));
    EXPECT_FALSE(session.Modified());
    EXPECT_EQ(log.told.back(), "clean " + saved.file + " with identity");
}

}  // namespace
}  // namespace trevalon
