// Every kind of change of the table of kinds, made, undone, redone, written
// as its operation and made again from it on a fresh copy of the record,
// directly and through a journal file; and operations as the input they
// are: bytes that are no change, changes the windows would not make, and
// sealed changes that would write otherwise than they did.
#include "editor/ChangeKinds.h"

#include "TempDir.h"
#include "editor/SessionFixture.h"
#include "data/InChild.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "editor/Journal.h"
#include "editor/Operations.h"
#include "editor/OpBytes.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace trevalon {
namespace {

using test::DataLines;
using test::Lines;

// A record read from its file into a session of its own.
struct Copy {
    // Declared before the session, which is constructed on it; swapping the two members would hand
    // the session a record not yet constructed.
    TMeasureSet data;
    TEditSession session{data};
    // Filled by the read in the constructor; the journal is opened with it together with the path.
    TFileIdentity identity;
    explicit Copy(const std::string& path)
    {
        TMeasureSet fresh;
        // EXPECT, because gtest's ASSERT macros return from the function and cannot stand in a
        // constructor. A failed read is reported, but the test goes on with whatever the record
        // holds.
        EXPECT_EQ(ReadRecord(path, fresh, {}, &identity), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
    }
};

// What the round trip needs to know of one kind. make must add exactly one entry and change the
// data, since the test checks both; whatever has to exist first belongs in before.
struct KindCase {
    std::function<void(TEditSession&)> before;  // entries it needs first (none: empty)
    std::function<void(TEditSession&)> make;    // one entry of the kind
    // The entry's title in the history, compared for the entry as made and as replayed.
    const char* title;
    // The parameters as op::ParameterText words them, empty where that text is empty.
    const char* words;
};

// Keyed by kind, so that a kind in the table with no case here is found missing. The ranges in the
// titles name the data written, not the arguments: rows between 2 and 9 gives 3 ～ 8, and the gaps
// {7, 10} and {2, 5}, passed in descending order, give 3 ～ 9.
const std::map<EditKind, KindCase>& Cases()
{
    static const std::map<EditKind, KindCase> cases = {
        {EditKind::Typed, {{}, [](TEditSession& s) { s.Type(3, 4, "欠"); }, "値の入力 4（3 チャンネル）", "欠"}},
        {EditKind::Point, {{}, [](TEditSession& s) { s.InterpolatePoint(2, 6); }, "補間 6（2 チャンネル）", ""}},
        {EditKind::Rows,
         {{}, [](TEditSession& s) { s.InterpolateRows(1, 2, 9); }, "行間補間 3 ～ 8（1 チャンネル）", "前=2 後=9"}},
        {EditKind::Addition,
         {{}, [](TEditSession& s) { s.AddConstant(2, 3, 7, "0.25", false); }, "定数加算 3 ～ 7（2 チャンネル）",
          "定数=0.25 自動=いいえ"}},
        {EditKind::Revert,
         {[](TEditSession& s) { s.AddConstant(2, 3, 5, "1", true); }, [](TEditSession& s) { s.Revert(2); },
          "戻す 3 ～ 5（2 チャンネル）", ""}},
        {EditKind::DeleteRows, {{}, [](TEditSession& s) { s.DeleteRows(5, 7); }, "行削除 5 ～ 7", ""}},
        {EditKind::RemoveListed,
         {{}, [](TEditSession& s) { s.RemoveListed({12, 2, 6}, {2, 500, 1}); }, "同一データ削除 3 行",
          "判定チャンネル=2 許容=1/500 最大連続=1"}},
        {EditKind::Spikes,
         {{}, [](TEditSession& s) { s.RepairSpikes(2, {3, 7, 8, 9, 12}, {6, 5}); }, "スパイク補間 3 ～ 9（2 チャンネル）",
          "感度=6 半幅=5"}},
        {EditKind::GapFill,
         {{}, [](TEditSession& s) { s.FillGaps(2, {{7, 10}, {2, 5}}, 3); }, "欠測補間 3 ～ 9（2 チャンネル）",
          "欠測=2 最長=3"}},
        {EditKind::Group,
         {{},
          [](TEditSession& s) {
              // Four changes that must count as one entry. Each member numbers the data as the one
              // before left them: once 5 and 6 are deleted, ten data remain, and the 9 removed
              // last is data 11 as loaded.
              TChangeGroup group(s, "まとめて修正");
              s.InterpolatePoint(2, 3);
              s.DeleteRows(5, 6);
              s.Type(1, 2, "x");
              s.RemoveListed({1, 9});
              group.End();
          },
          "まとめて修正", "変更=4"}},
    };
    return cases;
}

TEST(ChangeKinds, EveryKindIsMadeUndoneRedoneAndMadeAgainExactly)
{
    test::TempDir dir;
    const std::string path = dir.Write("r.csv", test::TwelveDataText());
    for (const TKindInfo& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // Looked up with find and not at(), so a missing case fails with its message under the
        // kind's trace instead of throwing.
        const auto found = Cases().find(kind.kind);
        ASSERT_NE(found, Cases().end()) << "a kind without its case here";
        const KindCase& c = found->second;

        // Made, with every change written to a journal as the program does.
        const std::string folder = dir.path() + "/state-" + std::to_string(kind.tag);
        Copy a(path);
        TJournal journal(folder);
        ASSERT_EQ(journal.Open(path, a.identity), TJournal::OpenResult::Opened);
        // Attached before the preparing entries are made, so the journal holds them too; replaying
        // a Revert from it needs the addition that came first.
        a.session.SetLog(&journal);
        if (c.before) c.before(a.session);
        const Lines before = DataLines(a.data);
        // The index the next entry will get: 0 for most cases, 1 for Revert, whose addition is
        // already in the history.
        const int at = a.session.Position();
        c.make(a.session);
        const Lines after = DataLines(a.data);
        // Fatal, because the lines below read the entry at this index.
        ASSERT_EQ(a.session.Position(), at + 1);
        EXPECT_NE(after, before);
        const THistoryInfo info = a.session.Entry(at);
        EXPECT_EQ(info.kind, kind.kind);
        EXPECT_EQ(HistoryTitle(info), c.title);
        // For a single change, moving rows has to agree with a changed number of data. A group is
        // expected to answer false although this one takes the record from twelve data to eight.
        EXPECT_EQ(MovesRows(kind.kind), after.size() != before.size() && kind.kind != EditKind::Group);
        // Both steps go through the attached journal as well, which is what the replay from the
        // file relies on further down.
        a.session.Undo();
        EXPECT_EQ(DataLines(a.data), before);
        a.session.Redo();
        EXPECT_EQ(DataLines(a.data), after);

        // Its operation: the kind's tag, sealed, its parameters in words.
        const std::string op = a.session.EntryOp(at);
        ASSERT_FALSE(op.empty());
        // The top bit of the first byte is not part of the tag, so it is masked off before the
        // comparison.
        EXPECT_EQ(static_cast<unsigned char>(op[0]) & 0x7F, kind.tag);
        EXPECT_EQ(op::KindOf(op), kind.kind);
        EXPECT_EQ(op::ParameterText(op), c.words);

        // Made again on a fresh copy of the record from the operations.
        Copy b(path);
        // All entries from the first, not just the one under test, so that a Revert finds its
        // addition again.
        for (int i = 0; i < a.session.HistorySize(); ++i) op::Replay(b.session, a.session.EntryOp(i));
        EXPECT_EQ(DataLines(b.data), after);
        ASSERT_EQ(b.session.HistorySize(), a.session.HistorySize());
        EXPECT_EQ(HistoryTitle(b.session.Entry(at)), c.title);
        // Byte for byte the same operation: replaying and writing out again must lose nothing.
        EXPECT_EQ(b.session.EntryOp(at), op);
        // Takes back the last entry alone, so the preparing entries stay and the lines equal those
        // taken before make.
        b.session.Undo();
        EXPECT_EQ(DataLines(b.data), before);

        // And from the journal file, its undo and redo too.
        const TJournalInfo written = ReadJournal(JournalPathFor(folder, path));
        Copy j(path);
        std::string why;
        // The return value is compared with the number of payloads, so a replay that stops partway
        // fails here and prints its reason.
        EXPECT_EQ(ReplayJournal(written, j.session, why), static_cast<int>(written.payloads.size())) << why;
        EXPECT_EQ(DataLines(j.data), after);
        EXPECT_EQ(j.session.Position(), a.session.Position());
        EXPECT_EQ(HistoryTitle(j.session.Entry(at)), c.title);
        // The journal was declared after the session and is destroyed before it; detaching it
        // first keeps the session from holding a pointer to a closed or destroyed log.
        a.session.SetLog(nullptr);
        journal.Close();
    }
}

TEST(ChangeKinds, TagsNameTheirKindAndNothingElse)
{
    for (const TKindInfo& kind : Kinds()) {
        ASSERT_NE(KindOfTag(kind.tag), nullptr);
        EXPECT_EQ(KindOfTag(kind.tag)->kind, kind.kind);
        // Compares addresses: KindInfo must return the table's own element, not an equal copy. The
        // loop variable has to stay a reference for this to hold.
        EXPECT_EQ(&KindInfo(kind.kind), &kind);
        EXPECT_FALSE(KindName(kind.kind).empty());
    }
    // Neither value is the tag of a kind. The strings below cover the same two as first bytes,
    // \xFF being 0x7F with the top bit set, and also the empty string, which has no first byte at
    // all.
    for (const uint8_t tag : {uint8_t{10}, uint8_t{0x7F}}) EXPECT_EQ(KindOfTag(tag), nullptr) << int{tag};
    for (const std::string& bytes : {std::string(), std::string(1, '\x0A'), std::string(1, '\xFF')})
        EXPECT_THROW(op::KindOf(bytes), OperationError);
}

// --- Operations are input ------------------------------------------------------------

class ReplayTest : public ::testing::Test {
protected:
    // These four members depend on each other in this order: the folder, the file in it, the
    // record read from the file, and its lines.
    test::TempDir dir;
    std::string path = dir.Write("r.csv", test::TwelveDataText());
    Copy copy{path};
    // What ExpectRefused compares with. A test that changes the record on purpose must take these
    // lines again before its next refusal.
    Lines loaded = DataLines(copy.data);

    // The operation fails and nothing changed.
    void ExpectRefused(std::string_view op)
    {
        const int entries = copy.session.HistorySize();
        // Any exception counts as a refusal; the checks after it matter as much, since an
        // operation may fail after part of it was done.
        EXPECT_ANY_THROW(op::Replay(copy.session, op));
        EXPECT_EQ(DataLines(copy.data), loaded);
        EXPECT_EQ(copy.session.HistorySize(), entries);
        // A refused sealed operation must not leave the session waiting for a digest that belonged
        // to it.
        EXPECT_FALSE(copy.session.ExpectingDigest());
    }
};

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (const int b : bytes) out += static_cast<char>(b);
    return out;
}

std::string Num(uint64_t v)
{
    std::string out;
    op::PutNumber(out, v);
    return out;
}

// An operation with a count and items of the caller's.
std::string WithCount(EditKind kind, std::string_view before, uint64_t count, std::string_view after)
{
    // The bare tag with the top bit clear, so these operations carry no seal. The count is written
    // as given and need not match the items after it, which is the point of this helper.
    std::string out(1, static_cast<char>(KindInfo(kind).tag));
    out += before;
    op::PutNumber(out, count);
    out += after;
    return out;
}

TEST_F(ReplayTest, WhatTheWindowsWouldNotDoIsRefused)
{
    const std::string top = Num(UINT64_MAX);  // 2^64 − 1: as a signed step, −1
    // Operations from the op:: builders are mostly well formed and fail for their values; those
    // put together by hand fail in their layout or counts. For 13 listed numbers, 16 bytes follow,
    // so it is the record's twelve data that rule them out, not a lack of bytes. The group with a
    // refused second member has a first one that would succeed and must be taken back.
    const struct {
        const char* name;
        std::string op;
    } cases[] = {
        {"a comma in a typed text", op::Typed(1, 1, "1,5")},
        {"a CR in a typed text", op::Typed(1, 1, "1\r")},
        {"an LF in a typed text", op::Typed(1, 1, "\n")},
        {"byte 26 in a typed text", op::Typed(1, 1, "\x1a")},
        {"a typed channel the record lacks", op::Typed(4, 1, "1")},
        {"a typed data number beyond the record", op::Typed(1, 13, "1")},
        {"channel 0", op::Point(0, 5)},
        {"an interpolation beyond the record", op::Rows(2, 10, 14)},
        {"a deletion beyond the record", op::DeleteRows(5, 13)},
        {"a deletion from data 0", op::DeleteRows(0, 2)},
        {"listed numbers beyond the record", op::RemoveListed({3, 13})},
        {"listed numbers not ascending", WithCount(EditKind::RemoveListed, "", 2, Bytes({3, 0, 0, 0, 0}))},
        {"listed steps of 2^64 − 1 and 2^63", WithCount(EditKind::RemoveListed, "", 2, top + Num(uint64_t{1} << 63) + Bytes({0, 0, 0}))},
        {"listed steps past 32 bits", WithCount(EditKind::RemoveListed, "", 3, Num(5) + Num(uint64_t{1} << 31) + Num(1) + Bytes({0, 0, 0}))},
        {"more listed numbers than the record holds", WithCount(EditKind::RemoveListed, "", 13, std::string(16, '\1'))},
        {"more listed numbers than bytes", WithCount(EditKind::RemoveListed, "", 1000000000, Bytes({1, 0, 0, 0}))},
        {"spikes of a channel the record lacks", op::Spikes(9, {3})},
        {"spike steps of 2^64 − 1", WithCount(EditKind::Spikes, Bytes({4}), 2, top + top + std::string(9, '\0'))},
        {"more reverted values than bytes", WithCount(EditKind::Revert, Bytes({4, 2}), 5, std::string(8, '\0'))},
        {"reverted values beyond the record", op::Revert({{1, 2, 3}, 3, 11, 2, true})},
        {"overlapping gaps", op::GapFill(2, {{2, 6}, {5, 9}})},
        {"no gap at all", op::GapFill(2, {})},
        {"more gaps than bytes", WithCount(EditKind::GapFill, Bytes({4}), 500, Bytes({4, 10, 0}))},
        {"an automatic flag that is no flag", Bytes({3, 4, 6, 10, 2, 1, '1'})},
        {"a data number beyond 32 bits", Bytes({1, 4}) + Num(uint64_t{1} << 40)},
        {"a group within a group", op::Group("g", {op::Group("h", {op::Point(2, 3)})})},
        {"a group whose member is no operation", op::Group("g", {op::Point(2, 3), "\x42"})},
        {"a group whose second member is refused", op::Group("g", {op::Point(2, 3), op::DeleteRows(0, 1)})},
        {"bytes after an operation", op::Point(2, 3) + "x"},
        {"an operation cut short", op::Rows(2, 3, 9).substr(0, 2)},
        {"no kind", "\x3F"},
    };
    // One record serves all the cases, because each refusal is checked to leave it as loaded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.op);
    }
}

// A deletion list that claims 10^9 numbers fails at once, in a few bytes of
// memory, not after 4 GB were asked for.
TEST_F(ReplayTest, HugeCountsFailBeforeAnythingIsAllocated)
{
    // Run in a child because the address space limit holds for a whole process and would otherwise
    // stay in force for the tests that follow.
    const std::string result = test::InChild([&]() -> std::string {
        long pages = 0;
        // The first field of statm is the total size of the process, in pages.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The present size plus 256 MiB: room for ordinary work, but far too little for 10^9
        // numbers of four bytes each. Just the soft limit is lowered; the hard one stays as
        // getrlimit gave it.
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        setrlimit(RLIMIT_AS, &limit);
        for (const EditKind kind : {EditKind::RemoveListed, EditKind::Revert, EditKind::GapFill, EditKind::Group}) {
            // The bytes that stand before the count in each kind. Without them the count would be
            // read from the wrong place and the refusal would prove nothing about it.
            const std::string before = kind == EditKind::Revert   ? Bytes({4, 2})
                                       : kind == EditKind::GapFill ? Bytes({4})
                                       : kind == EditKind::Group   ? Bytes({1, 'g'})
                                                                   : "";
            const std::string op = WithCount(kind, before, 1000000000, "\1\1\1\1");
            try {
                op::Replay(copy.session, op);
                return "replayed";
            } catch (const OperationError&) {
            } catch (const std::bad_alloc&) {
                // Refused too, but too late: the allocation was tried before the count was held
                // against the four bytes that follow.
                return "memory was asked for";
            }
        }
        return "ok";
    });
    EXPECT_EQ(result, "ok");
}

// A sealed operation replays only where its change writes what it wrote.
TEST_F(ReplayTest, ASealedChangeThatWouldWriteOtherwiseChangesNothing)
{
    test::TempDir other;
    // The same record but data 5 of channel 2 reads 51.0: every
    // interpolation across it writes other texts.
    std::string text = test::TwelveDataText();
    // Replaces the first match with a text of the same length, so this one value is all that
    // differs between the two records.
    text.replace(text.find("50.0"), 4, "51.0");
    Copy made(other.Write("o.csv", text));
    // Makes a change on the other record, keeps its sealed operation and undoes it, so each call
    // starts from that record as loaded.
    auto sealed = [&](const std::function<void(TEditSession&)>& change) {
        const int at = made.session.Position();
        change(made.session);
        EXPECT_EQ(made.session.Position(), at + 1);
        std::string op = made.session.EntryOp(at);
        made.session.Undo();
        return op;
    };
    // Each writes something else on the fixture's record. Data 4 interpolated between 30.0 and
    // 51.0 is 40.5, but between 30.0 and 50.0 it is 40. In the range from 5 to 9, data 6 becomes
    // 60.75 instead of 60.
    const struct {
        const char* name;
        std::string op;
    } cases[] = {
        {"an interpolation from other neighbours", sealed([](TEditSession& s) { s.InterpolatePoint(2, 4); })},
        {"a range from another value", sealed([](TEditSession& s) { s.InterpolateRows(2, 5, 9); })},
        {"an addition to another value", sealed([](TEditSession& s) { s.AddConstant(2, 4, 5, "1", false); })},
        {"a group whose last member writes otherwise", sealed([](TEditSession& s) {
             TChangeGroup group(s, "g");
             // Writes the same on both records, so the mismatch shows up in the second member,
             // after this deletion is done; the refusal has to bring the row back.
             s.DeleteRows(1, 1);
             s.InterpolatePoint(2, 3);  // data 4 as loaded, between 30.0 and 51.0
             group.End();
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.op);
    }

    // Where the record is the same, the same operations replay; a digest
    // changed by one bit, or a change that now writes nothing, does not.
    std::string point = sealed([](TEditSession& s) { s.InterpolatePoint(2, 9); });
    // Data 9 lies between 80.0 and 100.0 in both records, so the digest sealed on the other one
    // fits here.
    op::Replay(copy.session, point);
    EXPECT_EQ(copy.session.HistorySize(), 1);
    EXPECT_EQ(copy.data.ValueText(2, 9), "90.0000");
    // The replay succeeded, so the record with 90.0000 in it is now the state a refusal must
    // preserve.
    loaded = DataLines(copy.data);
    ExpectRefused(point);  // 90.0000 is there already: nothing to write
    copy.session.Undo();
    loaded = DataLines(copy.data);
    // The kind, the channel and the data number take one byte each here, which puts index 3 in the
    // digest. A larger data number could need more bytes and move it.
    point[3] ^= 1;
    // The undone entry still counts in HistorySize, so this also checks that a refused replay does
    // not drop it.
    ExpectRefused(point);
    // Sealed anew with the right digest it replays again; an operation not
    // sealed replays as asked.
    op::Seal(point, THistoryEntry::ValuesDigest(2, {{9, 1}}, {"90.0000"}));
    op::Replay(copy.session, point);
    EXPECT_EQ(copy.data.ValueText(2, 9), "90.0000");
    // The same interpolation that was refused above when sealed on the other record. Without a
    // digest to meet, it writes what this record gives: 40, halfway between 30.0 and 50.0.
    op::Replay(copy.session, op::Point(2, 4));
    EXPECT_EQ(copy.data.ValueText(2, 4), "40.0000");
}

}  // namespace
}  // namespace trevalon
