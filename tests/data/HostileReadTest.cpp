// Files made to hurt the reader: it must refuse them with its own Japanese
// reason or read them, never block, and stay within a small multiple of the
// file in memory.
#include "data/Record.h"

#include "InChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Set under AddressSanitizer, whose own memory would distort the measured peaks and whose huge
// address space reservation does not go with an address limit. The memory bounds and the test of
// memory running out are then left out.
#define TREVALON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of the feature is nested because a compiler without __has_feature could not parse it in
// one condition with the defined check.
#define TREVALON_ASAN 1
#endif
#endif

namespace trevalon {
namespace {

using test::TempDir;

// A decimal megabyte, not 2^20 bytes.
constexpr double kMB = 1e6;

// What a read gave: the refusal, or a few facts of the record read.
struct Outcome {
    std::string error;  // the reader's message, empty when the record was read
    int channels = 0;
    int data = 0;
    std::vector<std::string> cells;  // the cells a case asked for
    size_t held = 0;                 // bytes the row store holds
    long peakGrowth = -1;            // growth of the peak RSS while reading, bytes; -1 unknown
};

// Puts a reason where a refusal would stand, so the check that a record was read fails and prints
// it.
Outcome Failed(const char* why)
{
    Outcome out;
    out.error = why;
    return out;
}

// Rows count from 0 and take in the four header lines, so data k is in row k + 3: data 1 is row 4
// and data 200,001 is row 200,004. Column 0 shows the data number, and the channels start at
// column 1.
struct Cell {
    int col, row;
};

// Finds the line of /proc/self/status that starts with the key and returns its number in KiB, or
// -1 if the file or the line is not there. The key must include the colon, because atol starts
// right after it; it skips the blanks and stops at the unit.
long StatusKiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atol(line + std::strlen(key));
    }
    std::fclose(f);
    return value;
}

// Reads the file in blocks of the given size and turns a RecordError into the outcome's error
// text, leaving the counts at 0 and the cells empty. Any other exception passes through to the
// caller. Small blocks let a case choose where a block boundary falls.
Outcome Read(const std::string& path, const std::vector<Cell>& cells, const ReadProgress& progress = {},
             size_t blockBytes = 64u << 20)
{
    Outcome out;
    TMeasureSet set;
    try {
        detail::ReadRecordInBlocks(path, set, progress, blockBytes);
        out.channels = set.ChannelCount();
        out.data = set.DataCount();
        for (const Cell& c : cells) out.cells.push_back(set.Cell(c.col, c.row));
        out.held = set.Rows().HeldBytes();
    } catch (const RecordError& e) {
        out.error = e.what();
    }
    return out;
}

// Cuts one line out of the child's message and moves at past its line feed, so calls must come in
// the order in which the fields were written, each ended by a line feed.
std::string Field(const std::string& in, size_t& at)
{
    const size_t end = in.find('\n', at);
    std::string s = in.substr(at, end - at);
    at = end + 1;
    return s;
}

// The read in a child process, so that its peak memory can be measured
// alone (the peak is reset in the child before it reads).
Outcome ReadMeasured(const std::string& path, const std::vector<Cell>& cells, size_t blockBytes)
{
    const std::string msg = test::InChild([&] {
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);  // the peak starts again from here
            std::fclose(f);
        }
        // Taken after the peak was reset and just before the read, so the difference covers the
        // read and not what the process held already.
        const long before = StatusKiB("VmRSS:");
        const Outcome o = Read(path, cells, {}, blockBytes);
        const long peak = StatusKiB("VmHWM:");
        // The five fixed fields are in the order in which Field takes them out below. The growth
        // is turned from KiB into bytes, or is -1 if either figure could not be read.
        std::string msg = o.error + "\n" + std::to_string(o.channels) + "\n" + std::to_string(o.data) + "\n" +
                          std::to_string(o.held) + "\n" +
                          std::to_string(before < 0 || peak < 0 ? -1L : (peak - before) * 1024) + "\n";
        for (const std::string& c : o.cells) msg += c + "\n";
        return msg;
    });
    // With fewer than five line feeds the child did not deliver a whole outcome. What did arrive
    // becomes the error, since parsing it could make stoi throw and hide the cause.
    if (std::count(msg.begin(), msg.end(), '\n') < 5) return Failed(msg.c_str());
    Outcome out;
    size_t at = 0;
    out.error = Field(msg, at);
    out.channels = std::stoi(Field(msg, at));
    out.data = std::stoi(Field(msg, at));
    out.held = std::stoull(Field(msg, at));
    out.peakGrowth = std::stol(Field(msg, at));
    for (size_t i = 0; i < cells.size(); ++i) out.cells.push_back(Field(msg, at));
    return out;
}

// There is one field more than there are commas, so Commas(100) starts a line of 101 fields.
std::string Commas(size_t n) { return std::string(n, ','); }

std::string Channels(int n)
{
    std::string s;
    for (int c = 1; c <= n; ++c) s += (c > 1 ? "," : "") + std::to_string(c);
    return s + "\r\n";
}

// A data line of the given channel count, about width bytes long.
std::string LongLine(int channels, size_t width)
{
    std::string s;
    // The share of a channel includes its comma: 2000 bytes over 100 channels give 20 each, 19
    // letters and a comma. The width must be no less than the channel count, or each is 0 and each
    // - 1 wraps round to a huge length.
    const size_t each = width / static_cast<size_t>(channels);
    // The letter changes from channel to channel (b for channel 1, c for channel 2), so a field
    // carried into the wrong channel shows.
    for (int c = 1; c <= channels; ++c) s += (c > 1 ? "," : "") + std::string(each - 1, static_cast<char>('a' + c % 26));
    return s + "\r\n";
}

// One file and what reading it must give. With a refusal set, just the message is compared;
// without one, the counts are, and every entry of cells is matched with the text at the same place
// in texts.
struct HostileCase {
    const char* name;
    std::function<std::string(const TempDir&)> make;  // returns the path to read
    const char* refusal;                                // part of the message, or nullptr for a record
    int channels, data;
    std::vector<Cell> cells;
    std::vector<std::string> texts;
    double mbOverSize;  // peak growth and held bytes may pass 1.3 x the file by this many MB (0: not checked)
    size_t blockBytes = 64u << 20;
};

std::string Header100() { return Channels(100) + Channels(100) + Channels(100) + Channels(100); }

std::vector<HostileCase> Cases()
{
    const std::string wide = LongLine(100, 2000);
    const std::string first = wide.substr(0, wide.find(','));
    const std::string second = wide.substr(first.size() + 1, wide.find(',', first.size() + 1) - first.size() - 1);
    // The 3 stands for the last comma and the CR LF after the field.
    const std::string last = wide.substr(wide.rfind(',') + 1, wide.size() - wide.rfind(',') - 3);
    std::vector<HostileCase> cases = {
        {"carried fields of 200,000 empty lines are stored once",
         [=](const TempDir& d) {
             std::string s = Header100() + wide;
             // Every empty line has an empty first field and carries the other 99 over from the
             // line before. Copied for each line, 99 x 19 bytes would come to about 376 MB over
             // 200,000 lines, while the file has some 0.2 MB and the bound is a little over 4 MB.
             s.append(200000, '\n');
             return d.Write("empty-lines.csv", s);
         },
         nullptr, 100, 200001, {{1, 4}, {2, 200004}, {100, 200004}, {1, 200004}},
         {first, second, last, ""}, 4},
        {"alternating short lines share their carried fields",
         [=](const TempDir& d) {
             std::string s = Header100() + wide;
             // Even i writes 2,x and odd i writes 1, which carries x over from the line before.
             // The last line, i = 99,999 in row 100,004, therefore still shows x in channel 2 and
             // the fields of the wide line from channel 3 on.
             for (int i = 0; i < 100000; ++i) s += i % 2 ? "1\n" : "2,x\n";
             return d.Write("alternating.csv", s);
         },
         nullptr, 100, 100001, {{1, 100003}, {2, 100003}, {2, 100004}, {3, 100004}, {100, 100004}},
         {"2", "x", "x", wide.substr(wide.find(',', wide.find(',') + 1) + 1, 19), last}, 12},
        {"a name line of 4,000,000 commas",
         [](const TempDir& d) { return d.Write("name-commas.csv", "a,b,c\n" + Commas(4000000) + "\nx\nu\n1,2,3\n"); },
         nullptr, 3, 1, {{1, 1}, {3, 1}, {2, 4}}, {"", "", "2"}, 2},
        {"a first line of 4,000,000 commas",
         [](const TempDir& d) { return d.Write("first-commas.csv", Commas(4000000) + "\na\nb\nc\n"); },
         "チャンネル数が", 0, 0, {}, {}, 2},
        {"a first line of 101 fields in the first of many pieces",
         [](const TempDir& d) { return d.Write("first-commas-long.csv", Commas(100) + std::string(12000000, 'x') + "\n"); },
         "101以上", 0, 0, {}, {}, 0},
        {"header bytes up to a block boundary, then short lines",
         [](const TempDir& d) {
             // The bytes add up to one block: 2 for the first line, 2^20 - 7 letters and their
             // line feed, and 4 for the last two header lines make 2^20. The first data line thus
             // begins exactly with the second block.
             std::string s = "1\n" + std::string((1u << 20) - 7, 'n') + "\n3\n4\n";  // ends the first block
             for (int i = 0; i < 20000; ++i) s += "5\n";
             return d.Write("long-header.csv", s);
         },
         nullptr, 1, 20000, {{1, 20003}, {1, 3}}, {"5", "4"}, 1, 1u << 20},
        {"a stored empty row",  // 31 0a 32 0a 33 0a 34 0a 0d 0d 0a
         [](const TempDir& d) { return d.Write("empty-row.csv", "1\n2\n3\n4\n\r\r\n"); },
         nullptr, 1, 1, {{1, 4}, {0, 4}}, {"", "   1"}, 0},
        {"a folder", [](const TempDir& d) { return d.path(); }, "フォルダ", 0, 0, {}, {}, 0},
        {"the zero device", [](const TempDir&) { return std::string("/dev/zero"); }, "デバイス", 0, 0, {}, {}, 0},
        {"a named pipe without a writer",
         [](const TempDir& d) {
             // Opening a pipe to read it normally waits until someone opens it for writing, and
             // here nobody does; the reader has to refuse it without waiting.
             const std::string path = d.File("pipe.csv");
             ::mkfifo(path.c_str(), 0600);
             return path;
         },
         "名前付きパイプ", 0, 0, {}, {}, 0},
        {"a socket",
         [](const TempDir& d) {
             // Binding creates the socket's entry in the folder, and closing the descriptor does
             // not remove it, so the path is still there to be read.
             const std::string path = d.File("sock.csv");
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
             ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
             ::close(fd);
             return path;
         },
         "ソケット", 0, 0, {}, {}, 0},
    };
    return cases;
}

TEST(HostileRead, RefusesOrReadsWithinMemory)
{
    TempDir dir;
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(dir);
        // Never blocks: a reader stuck on its file fails the case.
        auto pending = std::async(std::launch::async, [&] { return ReadMeasured(path, c.cells, c.blockBytes); });
        if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the read did not end";
            ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // let a pipe reader go
            // The future of std::async waits in its destructor for the task to end, so even a case
            // that has failed needs its read to finish before the loop can go on. That is why the
            // pipe's reader is released first.
            continue;
        }
        const Outcome out = pending.get();
        if (c.refusal) {
            EXPECT_NE(out.error.find(c.refusal), std::string::npos) << out.error;
            // A refusal must name the file as well as the reason.
            EXPECT_NE(out.error.find(path), std::string::npos) << out.error;
        } else {
            // Prints the reader's message if the file was refused, and ends the whole test, not
            // just this case.
            ASSERT_EQ(out.error, "");
            EXPECT_EQ(out.channels, c.channels);
            EXPECT_EQ(out.data, c.data);
            EXPECT_EQ(out.cells, c.texts);
        }
#ifndef TREVALON_ASAN
        if (c.mbOverSize > 0) {
            struct stat st {};
            ::stat(path.c_str(), &st);
            // The bound grows with the file and adds a fixed allowance in decimal megabytes. It is
            // applied both to what the row store holds at the end and to the peak on the way
            // there.
            const double bound = 1.3 * static_cast<double>(st.st_size) + c.mbOverSize * kMB;
            EXPECT_LE(static_cast<double>(out.held), bound) << "held bytes, file " << st.st_size;
            // A growth that is negative, such as the -1 for unknown, is not compared.
            if (out.peakGrowth >= 0) {
                EXPECT_LE(static_cast<double>(out.peakGrowth), bound) << "peak RSS growth";
            }
        }
#endif
    }
}

// A file changed while it is read is refused, not taken as a partial or
// mixed record.
TEST(HostileRead, RefusesAFileChangedWhileRead)
{
    TempDir dir;
    std::string body = "1,2\nA,B\nx,y\nu,v\n";
    // Makes 14,016 bytes, 14 blocks of the 1,024 bytes used below, so the read goes on in many
    // steps and gives the change room to come in between.
    for (int i = 0; i < 2000; ++i) body += "12.5,7\n";
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"truncated", [](const std::string& p) { ::truncate(p.c_str(), 100); }},
        {"grown",
         [](const std::string& p) {
             FILE* f = std::fopen(p.c_str(), "ab");
             std::fputs(std::string(20000, '9').c_str(), f);
             std::fclose(f);
         }},
        {"rewritten in place",
         [&](const std::string& p) {
             // Opened so that the file is not cut, and 9,9 takes up exactly the bytes of the first
             // line: the size stays the same, and only the content and the time of change differ.
             FILE* f = std::fopen(p.c_str(), "r+b");
             std::fputs("9,9\n", f);
             std::fclose(f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("changing.csv", body);
        // A fixed time long past. A file written and then changed within one tick of the file
        // system's clock could otherwise keep the same time.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), old, 0);  // a change is then seen in the time too
        bool changed = false;
        const Outcome out = Read(
            path, {},
            [&](uint64_t, uint64_t) {
                // The change is made at the first report only; repeated, the growing case would
                // add to the file at every report. Returning true lets the read go on, so the
                // error cannot come from a cancel.
                if (!changed) c.change(path);
                changed = true;
                return true;
            },
            1024);
        EXPECT_NE(out.error.find("変更されました"), std::string::npos) << out.error;
    }
}

#ifndef TREVALON_ASAN
// Memory running out is the reader's own error, not an escaping
// std::bad_alloc.
TEST(HostileRead, MemoryRunningOutIsAReadError)
{
    TempDir dir;
    std::string big = "1,2\nA,B\nx,y\nu,v\n";
    while (big.size() < 40 * kMB) big += "12.500,-3.25\n";
    const std::string path = dir.Write("big.csv", big);
    // Run in a child because the hard limit is lowered too, and an ordinary process cannot raise
    // it again; the other tests must not run under it.
    const std::string msg = test::InChild([&] {
        struct rlimit limit {};
        const long vm = StatusKiB("VmSize:");
        // Leaves 16 MiB of address space above what the process has mapped already, against a file
        // of 40 MB. The status gives KiB, hence the factor of 1024.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(vm) * 1024 + 16 * 1024 * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            TMeasureSet set;
            ReadRecord(path, set);
            return std::string("read");
        } catch (const RecordError& e) {
            // RecordError is caught ahead of the general handler, so an exception that is not the
            // reader's own, such as std::bad_alloc, comes back marked as escaped and fails the
            // check on the message.
            return std::string(e.what());
        } catch (const std::exception& e) {
            return std::string("escaped: ") + e.what();
        }
    });
    EXPECT_NE(msg.find("メモリが足りません"), std::string::npos) << msg;
}
#endif

}  // namespace
}  // namespace trevalon
