// A file renamed into place must be on the disk first: the journal written
// anew and the saved record are flushed before their rename, and the
// folder after it. The program's calls of fdatasync, fsync and renameat
// pass through this file's own definitions, which note them in order.
#include "editor/Journal.h"

#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"

#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex noted;
std::vector<std::string> calls;  // "sync PATH", "rename FROM TO"

std::string PathOf(int fd)
{
    char path[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : "?";
}

void Note(const std::string& call)
{
    std::lock_guard<std::mutex> hold(noted);
    calls.push_back(call);
}

std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> hold(noted);
    return calls;
}

}  // namespace

extern "C" int fdatasync(int fd)
{
    Note("sync " + PathOf(fd));
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd)
{
    Note("sync " + PathOf(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    Note("rename " + std::string(from) + " " + std::string(to));
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, 0));
}

namespace trevalon {
namespace {

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The calls noted since start, about the rename whose target ends in
// renamedTo: a file flushed before it (flushed(path)), and the folder after.
std::string Order(size_t start, const std::function<bool(const std::string&)>& flushed, const std::string& renamedTo,
                  const std::string& folder)
{
    const std::vector<std::string> all = Calls();
    size_t rename = all.size();
    for (size_t i = start; i < all.size(); ++i) {
        if (all[i].rfind("rename ", 0) == 0 && EndsWith(all[i], renamedTo)) rename = i;
    }
    if (rename == all.size()) return "no rename";
    bool before = false, after = false;
    for (size_t i = start; i < rename; ++i) before |= all[i].rfind("sync ", 0) == 0 && flushed(all[i].substr(5));
    for (size_t i = rename + 1; i < all.size(); ++i) after |= all[i] == "sync " + folder;
    if (!before) return "renamed before it was flushed";
    if (!after) return "the folder not flushed after the rename";
    return "ok";
}

TEST(SyncOrderTest, FilesAreFlushedBeforeTheyAreRenamedIntoPlace)
{
    test::TempDir dir;
    const std::string folder = dir.path() + "/state";
    std::string text = "1,2\r\na,b\r\nx,y\r\nu,v\r\n";
    for (int k = 1; k <= 20; ++k) text += std::to_string(k) + ",0\r\n";
    const std::string record = dir.Write("r.csv", text);
    TMeasureSet data, fresh;
    TFileIdentity identity;
    ReadRecord(record, fresh, {}, &identity);
    TEditSession session(data);
    session.TakeRecord(std::move(fresh));
    TJournal journal(folder);
    ASSERT_EQ(journal.Open(record, identity), TJournal::OpenResult::Opened);
    session.SetLog(&journal);

    size_t start = Calls().size();
    session.Type(1, 1, "a");  // the journal written anew
    const std::string name = journal.JournalPath().substr(folder.size() + 1);
    EXPECT_EQ(Order(start, [&](const std::string& p) { return EndsWith(p, "/" + name + ".new"); }, " " + name, folder),
              "ok");

    start = Calls().size();
    WriteRecord(record, data);
    // The temporary file: unnamed, or named in the record's folder.
    auto temporary = [&](const std::string& p) { return p.rfind(dir.path() + "/", 0) == 0 && !EndsWith(p, "/r.csv"); };
    EXPECT_EQ(Order(start, temporary, " r.csv", dir.path()), "ok");
}

}  // namespace
}  // namespace trevalon
