// Saving over what a user's folder may hold: the old file stays whole or
// the new one is complete, links, owner and mode survive, nothing is left
// behind.
#include "data/Record.h"

#include "InChild.h"
#include "TempDir.h"
#include "data/PosixFiles.h"
#include "data/SafeSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace trevalon {
namespace {

using test::ReadBytes;
using test::TempDir;
namespace fs = std::filesystem;

const std::string kOld = "old content\r\n";
constexpr uid_t kNobody = 65534;

std::vector<std::string> Listing(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process (as an ordinary user when asked and the test
// runs as root, under a file size limit when one is given) and returns what
// it wrote to its pipe.
std::string InChild(bool ordinaryUser, rlim_t sizeLimit, const std::function<std::string()>& body)
{
    return test::InChild([&] {
        if (ordinaryUser && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                return std::string("could not become an ordinary user");
        }
        if (sizeLimit) {
            IgnoreFileSizeSignal();
            struct rlimit limit {sizeLimit, sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return body();
    });
}

struct SaveCase {
    const char* name;
    std::function<std::string(const std::string& dir)> setup;  // returns the name to save under
    bool ordinaryUser;
    rlim_t sizeLimit;
    const char* refusal;    // part of the message, nullptr when the save succeeds
    std::string checked;    // the file whose bytes are checked, empty for none
    bool newBytes;          // it holds the new record (else the old bytes)
    std::vector<std::string> listing;
    std::function<void(const std::string& dir)> more;
    bool needsRoot = false;
};

std::string Old(const std::string& dir, const std::string& name, mode_t mode = 0644)
{
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(kOld.c_str(), f);
    std::fclose(f);
    ::chmod(path.c_str(), mode);
    return path;
}

struct stat Stat(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<SaveCase> Cases()
{
    const std::string longName = std::string(251, 'x') + ".csv";
    return {
        {"a new file", [](const std::string& d) { return d + "/new"; }, false, 0, nullptr, "new.csv", true,
         {"new.csv"},
         [](const std::string& d) {
             const mode_t mask = ::umask(0);
             ::umask(mask);
             EXPECT_EQ(Stat(d + "/new.csv").st_mode & 07777, 0666 & ~mask);
         }},
        {"an old file keeps its mode", [](const std::string& d) { return Old(d, "r.csv", 0640); }, false, 0, nullptr,
         "r.csv", true, {"r.csv"}, [](const std::string& d) { EXPECT_EQ(Stat(d + "/r.csv").st_mode & 07777, 0640u); }},
        {"a symbolic link",
         [](const std::string& d) {
             Old(d, "real.csv");
             ::symlink("real.csv", (d + "/link.csv").c_str());
             return d + "/link.csv";
         },
         false, 0, nullptr, "real.csv", true, {"link.csv", "real.csv"},
         [](const std::string& d) { EXPECT_TRUE(S_ISLNK(Stat(d + "/link.csv").st_mode)); }},
        {"a link to no file yet",
         [](const std::string& d) {
             ::symlink("behind.csv", (d + "/link.csv").c_str());
             return d + "/link.csv";
         },
         false, 0, nullptr, "behind.csv", true, {"behind.csv", "link.csv"},
         [](const std::string& d) { EXPECT_TRUE(S_ISLNK(Stat(d + "/link.csv").st_mode)); }},
        {"a read-only file of the user's own",
         [](const std::string& d) {
             const std::string path = Old(d, "r.csv", 0444);
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
             }
             return path;
         },
         true, 0, "アクセス権", "r.csv", false, {"r.csv"}, {}},
        {"a file with a second name",
         [](const std::string& d) {
             Old(d, "a.csv");
             ::link((d + "/a.csv").c_str(), (d + "/b.csv").c_str());
             return d + "/a.csv";
         },
         false, 0, nullptr, "b.csv", true, {"a.csv", "b.csv"},
         [](const std::string& d) {
             EXPECT_EQ(Stat(d + "/a.csv").st_ino, Stat(d + "/b.csv").st_ino);
             EXPECT_EQ(Stat(d + "/a.csv").st_nlink, 2u);
         }},
        {"a writable file in a folder that is not",
         [](const std::string& d) {
             const std::string path = Old(d, "r.csv", 0666);
             ::chmod(d.c_str(), 0555);
             return path;
         },
         true, 0, nullptr, "r.csv", true, {"r.csv"}, {}},
        {"a new file in a folder that is not writable",
         [](const std::string& d) {
             ::chmod(d.c_str(), 0555);
             return d + "/new.csv";
         },
         true, 0, "アクセス権", "", false, {}, {}},
        {"a full disk", [](const std::string& d) { return Old(d, "r.csv"); }, false, 4096, "元のファイルはそのまま",
         "r.csv", false, {"r.csv"}, {}},
        {"a full disk while writing in place",
         [](const std::string& d) {
             Old(d, "a.csv");
             ::link((d + "/a.csv").c_str(), (d + "/b.csv").c_str());
             return d + "/a.csv";
         },
         false, 4096, "不完全", "", false, {"a.csv", "b.csv"}, {}},
        {"a name of 255 bytes", [=](const std::string& d) { return Old(d, longName); }, false, 0, nullptr,
         longName, true, {longName}, {}},
        {"a file of another owner and group",
         [](const std::string& d) {
             const std::string path = Old(d, "r.csv", 0604);
             EXPECT_EQ(::chown(path.c_str(), 4321, 4321), 0);
             return path;
         },
         false, 0, nullptr, "r.csv", true, {"r.csv"},
         [](const std::string& d) {
             const struct stat st = Stat(d + "/r.csv");
             EXPECT_EQ(st.st_uid, 4321u);
             EXPECT_EQ(st.st_gid, 4321u);
             EXPECT_EQ(st.st_mode & 07777, 0604u);
         },
         true},
        {"a named pipe",
         [](const std::string& d) {
             ::mkfifo((d + "/pipe.csv").c_str(), 0666);
             return d + "/pipe.csv";
         },
         false, 0, "名前付きパイプ", "", false, {"pipe.csv"}, {}},
    };
}

class Save : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(dir_.path().c_str(), 0755);  // an ordinary user works in the case folders
        std::string in = "ch1,ch2,ch3\r\nA,B,C\r\nx,y,z\r\nV,mV,A\r\n";
        for (int k = 0; k < 400; ++k) in += std::to_string(k) + ",12.5,-3\r\n";
        ReadRecord(dir_.Write("in.csv", in), set_);
        expected_ = in;
    }

    // A record of 30 MB, long enough to be caught while it is saved; its bytes.
    std::string Big(TMeasureSet& big)
    {
        std::string in = "1,2,3,4,5,6,7,8\r\na,b,c,d,e,f,g,h\r\n,,,,,,,\r\nu,u,u,u,u,u,u,u\r\n";
        const std::string line = "12.345,-0.5,3.25,100.0,7,8.125,0.001,42\r\n";
        while (in.size() < 30000000) in += line;
        ReadRecord(dir_.Write("big.csv", in), big);
        return in;
    }

    TempDir dir_;
    TMeasureSet set_;
    std::string expected_;
};

// Each case with the temporary file unnamed until complete, and as on a
// file system that has no such files (a named one, removed on every
// failure).
TEST_F(Save, KeepsTheOldFileOrWritesTheNewOne)
{
    int n = 0;
    for (const bool unnamed : {true, false})
    for (const SaveCase& c : Cases()) {
        SCOPED_TRACE(c.name + std::string(unnamed ? "" : " (no unnamed files)"));
        detail::UseUnnamedTemporaries(unnamed);
        if (c.needsRoot && ::geteuid() != 0) continue;
        const std::string dir = dir_.File("case" + std::to_string(++n));
        fs::create_directory(dir);
        ::chmod(dir.c_str(), 0777);
        const std::string target = c.setup(dir);
        const std::string result = InChild(c.ordinaryUser, c.sizeLimit, [&] {
            try {
                WriteRecord(target, set_);
                return std::string("saved");
            } catch (const RecordError& e) {
                return std::string(e.what());
            }
        });
        ::chmod(dir.c_str(), 0777);
        if (c.refusal) {
            EXPECT_NE(result.find(c.refusal), std::string::npos) << result;
        } else {
            EXPECT_EQ(result, "saved");
        }
        if (!c.checked.empty()) {
            EXPECT_EQ(ReadBytes(dir + "/" + c.checked), c.newBytes ? expected_ : kOld);
        }
        EXPECT_EQ(Listing(dir), c.listing);
        if (c.more) c.more(dir);
    }
    detail::UseUnnamedTemporaries(true);
}

// A save killed at any moment leaves the old file whole or the new one
// complete, and no other file.
TEST_F(Save, AKilledSaveLeavesNoFile)
{
    TMeasureSet big;
    const std::string in = Big(big);
    const std::string dir = dir_.File("kill");
    fs::create_directory(dir);
    for (const bool unnamed : {true, false})
    for (int delayMs : {1, 10, 40, 120, 400}) {
        SCOPED_TRACE(std::to_string(delayMs) + (unnamed ? " ms" : " ms (no unnamed files)"));
        detail::UseUnnamedTemporaries(unnamed);
        const std::string target = Old(dir, "r.csv");
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                WriteRecord(target, big);
            } catch (...) {
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = ReadBytes(target);
        EXPECT_TRUE(now == kOld || now == in) << now.size() << " bytes";
        if (!unnamed) {
            // A named temporary may be left; the next save there removes it.
            TMeasureSet small;
            ReadRecord(dir_.Write("small.csv", "1\r\na\r\nb\r\nu\r\n2\r\n"), small);
            WriteRecord(dir + "/other.csv", small);
            fs::remove(dir + "/other.csv");
        }
        EXPECT_EQ(Listing(dir), std::vector<std::string>{"r.csv"});
    }
    detail::UseUnnamedTemporaries(true);
}

// The folder moved while the record is written: the save goes with it and
// leaves nothing but the record, where the folder went.
TEST_F(Save, AFolderMovedMeanwhileTakesTheSaveWithIt)
{
    TMeasureSet big;
    const std::string in = Big(big);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "no unnamed files");
        const std::string before = dir_.File("before"), after = dir_.File("after");
        fs::create_directory(before);
        const std::string target = Old(before, "r.csv");
        detail::UseUnnamedTemporaries(unnamed);
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                WriteRecord(target, big);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        // Moved once the save has begun (its file, or its space, is there).
        for (int i = 0; i < 20000 && Listing(before).size() < 2 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        fs::rename(before, after);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
        EXPECT_EQ(Listing(after), std::vector<std::string>{"r.csv"});
        EXPECT_EQ(ReadBytes(after + "/r.csv").size(), in.size());
        EXPECT_FALSE(fs::exists(before));
        fs::remove_all(after);
    }
    detail::UseUnnamedTemporaries(true);
}

}  // namespace
}  // namespace trevalon
