// What may stand in the state folder: pipes, devices, links, huge files,
// files and folders of other users. Nothing there may hang the program,
// fill its memory, be followed to write elsewhere, or be replayed.
#include "editor/Journal.h"

#include "data/InChild.h"
#include "TempDir.h"
#include "data/MeasureSet.h"
#include "editor/EditSession.h"
#include "editor/JournalFolder.h"
#include "editor/JournalFormat.h"
#include "editor/Operations.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace trevalon {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

// The address space the child has now, in bytes.
rlim_t AddressSpace()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}

// Runs body in a child with 64 MiB of memory more than it has and 20
// seconds: a hang or a file read whole ends it, and the test fails.
std::string Bounded(const std::function<std::string()>& body)
{
    return test::InChild([&] {
        const rlim_t room = AddressSpace() + (rlim_t{64} << 20);
        struct rlimit memory {room, room};
        ::setrlimit(RLIMIT_AS, &memory);
        ::alarm(20);
        try {
            return body();
        } catch (const std::exception& e) {
            return std::string("threw: ") + e.what();
        }
    });
}

std::string RecordText(int n)
{
    std::string text = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu1,u2,u3\r\n";
    for (int k = 1; k <= n; ++k) text += std::to_string(k) + "," + std::to_string(k * 10) + ".0,c" + std::to_string(k) + "\r\n";
    return text;
}

// A journal's bytes: the header for the record, then the payloads.
std::string JournalBytes(const std::string& record, const TFileIdentity& base, const std::vector<std::string>& payloads)
{
    std::string bytes;
    journal::Frame(bytes, journal::HeaderPayload(record, base, 1000));
    for (const std::string& p : payloads) journal::Frame(bytes, p);
    return bytes;
}

class HostileState : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder = dir.path() + "/state/trevalon";
    std::string record = dir.Write("r.csv", RecordText(12));
    TFileIdentity identity;
    std::string journal;  // the record's journal in folder

    void SetUp() override
    {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        TMeasureSet fresh;
        ReadRecord(record, fresh, {}, &identity);
        journal = JournalPathFor(folder, identity);
    }
    std::string Stem() const { return journal::Stem(identity); }
    std::string Valid() const { return JournalBytes(record, identity, {journal::ChangePayload('E', 2000, op::Typed(1, 1, "x"))}); }
};

// Each thing planted where the record's journal is: read at once, refused
// with why, never listed, offered or followed; the record's journal then
// written over it as usual.
TEST_F(HostileState, WhatStandsWhereTheJournalIsIsRefusedAtOnce)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<bool()> plant;  // false: cannot be made here
        const char* reason;
    } cases[] = {
        {"a named pipe", [this] { return ::mkfifo(journal.c_str(), 0600) == 0; }, "名前付きパイプ"},
        {"a link to /dev/zero", [this] { return ::symlink("/dev/zero", journal.c_str()) == 0; },
         "シンボリックリンク"},
        {"a device that reads as zeros",
         [this, root] { return root && ::mknod(journal.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
         "デバイス"},
        {"a link to a journal elsewhere",
         [this] {
             const std::string elsewhere = dir.Write("elsewhere.journal", Valid());
             return ::symlink(elsewhere.c_str(), journal.c_str()) == 0;
         },
         "シンボリックリンク"},
        {"a sparse file of 3 GB claiming a change of 3 GB",
         [this] {
             std::string bytes = Valid();
             const uint32_t huge = 0xC0000000u;
             for (int i = 0; i < 4; ++i) bytes += static_cast<char>((huge >> (8 * i)) & 0xFF);
             bytes += std::string(4, '\0');
             std::ofstream(journal, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             fs::resize_file(journal, uint64_t{3} << 30);
             return true;
         },
         "大きすぎます"},
        {"a journal of another user",
         [this, root] {
             std::ofstream(journal, std::ios::binary) << Valid();
             return root && ::chown(journal.c_str(), kNobody, kNobody) == 0;
         },
         "ほかのユーザー"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(journal);
        if (!c.plant()) {
            std::printf("  (%s: cannot be made here, left out)\n", c.name);
            continue;
        }
        const std::string result = Bounded([&] {
            std::string said;
            try {
                ReadJournal(journal);
                said += "read; ";
            } catch (const JournalError& e) {
                if (std::string(e.what()).find(c.reason) == std::string::npos) said += std::string("why: ") + e.what() + "; ";
            }
            if (!JournalsIn(folder).empty()) said += "listed; ";
            const TLeftJournal left = LookForLeftJournal(folder, record, identity);
            if (left.kind != TLeftJournal::Kind::Unreadable || left.found) said += "not refused by the search; ";
            TidyJournalFolder(folder);
            // The record opened and changed: its journal replaces the thing.
            TMeasureSet data;
            TEditSession session(data);
            TJournal writer(folder);
            TMeasureSet fresh;
            ReadRecord(record, fresh);
            if (writer.Open(record, identity) != TJournal::OpenResult::Opened) said += "not opened; ";
            session.TakeRecord(std::move(fresh));
            session.SetLog(&writer);
            session.Type(2, 3, "typed");
            if (ReadJournal(journal).payloads.size() != 1) said += "no journal written; ";
            return said.empty() ? std::string("ok") : said;
        });
        EXPECT_EQ(result, "ok");
    }
    EXPECT_EQ(test::ReadBytes(dir.File("r.csv")), RecordText(12));
}

// A change that claims a deletion list of 10^9 rows in a few bytes, or a
// text longer than the journal: refused before anything is allocated.
TEST_F(HostileState, CountsBeyondTheBytesLeftStopTheReplayAtOnce)
{
    std::string listed(1, static_cast<char>(EditKind::RemoveListed));
    for (uint64_t v = 1000000000; v >= 0x80; v >>= 7) listed += static_cast<char>((v & 0x7F) | 0x80);
    listed += static_cast<char>(1000000000u >> 28);
    listed += std::string(8, '\1');
    std::string typed = op::Typed(1, 1, "x");
    typed.back() = '\x7f';  // the text's bytes cut off
    typed[typed.size() - 2] = '\x7f';
    for (const std::string& op : {listed, typed}) {
        std::ofstream(journal, std::ios::binary | std::ios::trunc)
            << JournalBytes(record, identity, {journal::ChangePayload('E', 2000, op::Typed(2, 2, "a")),
                                               journal::ChangePayload('E', 3000, op)});
        const std::string result = Bounded([&] {
            const TJournalInfo info = ReadJournal(journal);
            TMeasureSet data;
            TEditSession session(data);
            TMeasureSet fresh;
            ReadRecord(record, fresh);
            session.TakeRecord(std::move(fresh));
            std::string why;
            const int made = ReplayJournal(info, session, why);
            // Refused by its count, not by the memory running out.
            const bool refused = !why.empty() && why.find("alloc") == std::string::npos;
            return made == 1 && refused && session.HistorySize() == 1 ? std::string("ok")
                                                                      : "made " + std::to_string(made) + ": " + why;
        });
        EXPECT_EQ(result, "ok");
    }
}

// Links planted for the files the journal writes: each name is replaced,
// what it leads to is never written or made.
TEST_F(HostileState, PlantedLinksAreNeverFollowed)
{
    const std::string victim = dir.Write("victim.txt", "the victim's own bytes\n");
    const std::string made = dir.File("made-by-the-lock");
    const struct {
        const char* name;
        std::string at;      // the name planted in the folder
        std::string target;  // what it leads to
    } cases[] = {
        {"the journal written anew", Stem() + ".journal.new", victim},
        {"the journal", Stem() + ".journal", victim},
        {"the lock, to a file not there", Stem() + ".lock", made},
        {"the lock, to a file there", Stem() + ".lock", victim},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::symlink(c.target.c_str(), (folder + "/" + c.at).c_str()), 0);
        const std::string result = Bounded([&] {
            TMeasureSet data;
            TEditSession session(data);
            TJournal writer(folder);
            std::vector<std::string> problems;
            writer.problem = [&](const std::string& m) { problems.push_back(m); };
            TMeasureSet fresh;
            ReadRecord(record, fresh);
            if (writer.Open(record, identity) != TJournal::OpenResult::Opened) return std::string("not opened");
            session.TakeRecord(std::move(fresh));
            session.SetLog(&writer);
            session.Type(2, 3, "typed");
            session.DeleteRows(4, 5);
            session.Undo();
            if (!problems.empty()) return "said: " + problems[0];
            return ReadJournal(journal).payloads.size() == 3 ? std::string("ok") : std::string("journal not whole");
        });
        EXPECT_EQ(result, "ok");
        EXPECT_EQ(test::ReadBytes(victim), "the victim's own bytes\n");
        EXPECT_FALSE(fs::exists(made));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
}

// A state folder another user owns, or others may write: not used at all,
// said once; editing goes on.
TEST_F(HostileState, AFolderOthersCanWriteIsNotUsed)
{
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<bool(const std::string&)> spoil;
    } cases[] = {
        {"writable by everyone", [](const std::string& f) { return ::chmod(f.c_str(), 0777) == 0; }},
        {"writable by its group", [](const std::string& f) { return ::chmod(f.c_str(), 0770) == 0; }},
        {"another user's", [root](const std::string& f) { return root && ::chown(f.c_str(), kNobody, kNobody) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(folder.c_str(), 0700);
        ::chown(folder.c_str(), ::geteuid(), ::getegid());
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << Valid();  // planted by the other user
        if (!c.spoil(folder)) {
            std::printf("  (%s: cannot be made here, left out)\n", c.name);
            continue;
        }
        EXPECT_TRUE(JournalsIn(folder).empty());
        EXPECT_EQ(LookForLeftJournal(folder, record, identity).kind, TLeftJournal::Kind::None);
        TMeasureSet data;
        TEditSession session(data);
        TJournal writer(folder);
        std::vector<std::string> problems;
        writer.problem = [&](const std::string& m) { problems.push_back(m); };
        TMeasureSet fresh;
        ReadRecord(record, fresh);
        EXPECT_EQ(writer.Open(record, identity), TJournal::OpenResult::Unavailable);
        session.TakeRecord(std::move(fresh));
        session.SetLog(&writer);
        session.Type(2, 3, "typed");
        EXPECT_EQ(data.ValueText(2, 3), "typed");
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("ほかのユーザー"), std::string::npos) << problems[0];
        EXPECT_EQ(test::ReadBytes(journal), Valid());  // nothing written there
        EXPECT_FALSE(fs::exists(folder + "/" + Stem() + ".lock"));
    }
}

TEST_F(HostileState, TheFolderIsMadeForTheUserAlone)
{
    const std::string fresh = dir.path() + "/new-state/trevalon";
    const mode_t mask = ::umask(0);  // the widest a process could ask for
    TJournal writer(fresh);
    EXPECT_EQ(writer.Open(record, identity), TJournal::OpenResult::Opened);
    ::umask(mask);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace trevalon
