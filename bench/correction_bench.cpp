// The save with its correction record, and the check, on a big record
// (100 channels x 1,000,000 data) after a 100,000-value correction, 10 range
// interpolations and a 500,000-row deletion:
//   - writing the record alone against writing it with the SHA-256 taken
//     beside the writer (a thread fed with the bytes it writes, copied in
//     4 MB buffers) and the correction record, one after the other or side
//     by side (the record's hash of the saved file filled in at the end);
//   - verify of the two files against a warm read of one;
//   - the growth of the peak resident memory of each, in a child process.
//   - reading the file in blocks as the reader does, with the SHA-256 taken
//     beside it from the bytes where they lie, against the same without;
// Pairs alternate which side goes first; figures are medians, the ratio the
// median of the pairs' ratios (wall and processor time).
//   correction_bench FILE [PAIRS]        as above
//   correction_bench FILE full [PAIRS]   no deletion: two files of the whole size
#include "Paired.h"
#include "Resident.h"

#include "cli/Commands.h"
#include "data/CorrectionRecord.h"
#include "data/Record.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace trevalon;
using bench::Paired;
using bench::PairedResult;
using bench::StatusKiB;
namespace fs = std::filesystem;

namespace {

using HeaderText = std::string TChannelHeader::*;
constexpr HeaderText kHeaderTexts[] = {&TChannelHeader::numberText, &TChannelHeader::nameText,
                                       &TChannelHeader::thirdText, &TChannelHeader::unitText};

// The bytes the writer writes, handed over in 4 MB buffers as it fills them.
template <typename Hand>
void ForEachBuffer(const TMeasureSet& set, Hand hand)
{
    std::string buf;
    auto add = [&](std::string_view b) {
        buf.append(b);
        if (buf.size() >= (4u << 20)) {
            hand(buf);
            buf.clear();
        }
    };
    for (HeaderText text : kHeaderTexts) {
        for (int c = 1; c <= set.ChannelCount(); ++c) {
            if (c > 1) add(",");
            add(set.Header(c).*text);
        }
        add("\r\n");
    }
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.ForEachLinePiece(k, add);
        add("\r\n");
    }
    if (!buf.empty()) hand(buf);
}

uint64_t ContentSize(const TMeasureSet& set)
{
    uint64_t n = 0;
    ForEachBuffer(set, [&](const std::string& b) { n += b.size(); });
    return n;
}

void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The correction record written to a file beside the saved one, flushed
// and renamed into place; the saved file's hash, when it comes from
// `hash`, written over its place holder first.
void WriteRecordFile(const std::string& path, const TCorrectionFacts& facts, const TMeasureSet& set,
                     std::future<std::string>* hash)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Check(fd >= 0, "open");
    uint64_t at = 0;
    WriteCorrectionRecord(
        facts, set,
        [&](std::string_view bytes) {
            for (size_t done = 0; done < bytes.size();) {
                const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
                Check(w > 0, "write");
                done += static_cast<size_t>(w);
            }
        },
        &at);
    if (hash) {
        const std::string hex = hash->get();
        Check(::pwrite(fd, hex.data(), hex.size(), static_cast<off_t>(at)) == 64, "pwrite");
    }
    Check(::fsync(fd) == 0, "fsync");
    ::close(fd);
    Check(::rename(temporary.c_str(), path.c_str()) == 0, "rename");
}

// Reads the file as the reader does (8 MB reads into 64 MB blocks that are
// kept, every line end found), handing each piece to the hash when there
// is one; the blocks, which the hash reads until it is done.
std::vector<Bytes> ReadInBlocks(const std::string& path, TSha256Beside* sha)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open");
    std::vector<Bytes> blocks;
    Bytes block(size_t{64} << 20);
    size_t filled = 0, lines = 0;
    for (;;) {
        if (filled == block.size()) {
            blocks.push_back(std::move(block));
            block = Bytes(size_t{64} << 20);
            filled = 0;
        }
        const ssize_t r = ::read(fd, block.get() + filled, std::min(block.size() - filled, size_t{8} << 20));
        Check(r >= 0, "read");
        if (r == 0) break;
        if (sha) sha->AddStable(block.get() + filled, static_cast<size_t>(r));
        for (const char* p = block.get() + filled; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(block.get() + filled + r - p)))); ++p)
            ++lines;
        filled += static_cast<size_t>(r);
    }
    ::close(fd);
    blocks.push_back(std::move(block));
    if (lines == 0) std::printf("(no lines)\n");
    return blocks;
}

struct Scene {
    std::string original, saved, record;
    TMeasureSet data;
    TCorrectionFacts facts;
};

// The saved file with the SHA-256 taken beside the writer; its hash.
std::string SaveHashed(Scene& s)
{
    TSha256Beside sha;
    std::thread feeder([&] { ForEachBuffer(s.data, [&](const std::string& b) { sha.AddCopy(b.data(), b.size()); }); });
    WriteRecord(s.saved, s.data);
    feeder.join();
    return sha.Finish();
}

void SaveThenRecord(Scene& s)
{
    s.facts.saved.sha256 = SaveHashed(s);
    WriteRecordFile(s.record, s.facts, s.data, nullptr);
}

void SaveBesideRecord(Scene& s)
{
    s.facts.saved.sha256.clear();
    std::promise<std::string> hash;
    std::future<std::string> known = hash.get_future();
    std::thread record([&] { WriteRecordFile(s.record, s.facts, s.data, &known); });
    hash.set_value(SaveHashed(s));
    record.join();
}

// How far the peak resident memory grows while `step` runs in a child.
double PeakGrowthMB(const std::function<void()>& step)
{
    int pipe[2];
    Check(::pipe(pipe) == 0, "pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const long before = StatusKiB("VmRSS:");
        step();
        const double growth = (StatusKiB("VmHWM:") - before) * 1024.0 / 1e6;
        (void)!::write(pipe[1], &growth, sizeof growth);
        ::_exit(0);
    }
    double growth = -1;
    (void)!::read(pipe[0], &growth, sizeof growth);
    ::waitpid(pid, nullptr, 0);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return growth;
}

void Line(const char* name, const PairedResult& r, const char* a, const char* b)
{
    std::printf("%-44s %s %.3f s, %s %.3f s wall: ratio %.2f   (processor %.3f / %.3f s: %.2f)\n", name, a, r.aWall, b,
                r.bWall, r.wallRatio, r.a, r.b, r.ratio);
}

double MB(const std::string& path) { return static_cast<double>(fs::file_size(path)) / 1e6; }

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: correction_bench FILE [full] [PAIRS]\n");
        return 2;
    }
    const bool full = argc > 2 && std::string(argv[2]) == "full";
    const int pairs = argc > 2 + full ? std::stoi(argv[2 + full]) : 5;
    Scene s;
    s.original = argv[1];
    const std::string dir = (fs::path(s.original).parent_path() / "correction").string();
    fs::create_directories(dir);
    s.saved = dir + "/saved.csv";
    s.record = CorrectionRecordPath(s.saved);

    {
        std::string block(size_t{256} << 20, 'x');
        const double t = bench::Time([&] { Sha256Hex(block); }).wall;
        std::printf("SHA-256 on one core: %.0f MB/s\n", static_cast<double>(block.size()) / 1e6 / t);
    }
    {
        std::vector<double> with, without, ratios, behind;
        for (int p = 0; p < pairs; ++p) {
            double w = 0, wo = 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == (p % 2 == 0)) {
                    TSha256Beside sha;
                    std::vector<Bytes> blocks;
                    w = bench::Time([&] { blocks = ReadInBlocks(s.original, &sha); }).wall;
                    behind.push_back(bench::Time([&] { sha.Finish(); }).wall);
                } else {
                    wo = bench::Time([&] { ReadInBlocks(s.original, nullptr); }).wall;
                }
            }
            with.push_back(w), without.push_back(wo), ratios.push_back(w / wo);
        }
        std::printf("%-44s with %.3f s, without %.3f s wall: ratio %.2f; the hash done %.2f s after the reading\n",
                    "reading in blocks, SHA-256 beside / without", bench::Median(with), bench::Median(without),
                    bench::Median(ratios), bench::Median(behind));
    }
    TEditSession session(s.data);
    {
        TMeasureSet fresh;
        ReadRecord(s.original, fresh);
        session.TakeRecord(std::move(fresh));
    }
    const double corrections = bench::Time([&] {
                                   session.InterpolateRows(50, 200000, 300001);  // 100,000 values
                                   for (int c = 1; c <= 10; ++c) session.InterpolateRows(c, c * 50000, c * 50000 + 1001);
                                   if (!full) session.DeleteRows(400001, 900000);
                               }).wall;
    std::printf("record %s (%.1f MB): %d channels; corrections made in %.2f s, %d data left\n", s.original.c_str(),
                MB(s.original), s.data.ChannelCount(), corrections, s.data.DataCount());

    // What a save knows of the original: its hash was taken beside the reader.
    int err = 0;
    s.facts.original.path = s.original;
    Sha256OfFile(s.original, s.facts.original.sha256, s.facts.original.size, err);
    s.facts.saved.path = s.saved;
    s.facts.saved.size = ContentSize(s.data);
    s.facts.login = "bench";
    s.facts.host = "bench";
    s.facts.program = "TREVALON bench";
    for (int i = 0; i < session.Position(); ++i) {
        const THistoryInfo info = session.Entry(i);
        s.facts.changes.push_back({info.time, KindName(info.kind), info.channel, info.first, info.last, info.count, "", ""});
    }

    const PairedResult after = Paired(pairs, [&] { SaveThenRecord(s); }, [&] { WriteRecord(s.saved, s.data); });
    Line("save + record, one after the other / alone", after, "with", "alone");
    const PairedResult beside = Paired(pairs, [&] { SaveBesideRecord(s); }, [&] { WriteRecord(s.saved, s.data); });
    Line("save + record, side by side / alone", beside, "with", "alone");
    std::printf("saved %.1f MB, its correction record %.1f MB\n", MB(s.saved), MB(s.record));

    std::ostringstream out, errors;
    const int code = cli::Verify(s.original, s.saved, s.record, out, errors);
    std::printf("verify: exit %d, %s%s", code, out.str().substr(0, 200).c_str(), errors.str().c_str());
    const PairedResult verify = Paired(
        pairs,
        [&] {
            std::ostringstream o, e;
            cli::Verify(s.original, s.saved, s.record, o, e);
        },
        [&] {
            TMeasureSet warm;
            ReadRecord(s.original, warm);
        });
    Line("verify / a warm read of the original", verify, "verify", "read");

    std::printf("peak resident memory grows by (file %.1f MB, saved %.1f MB, record %.1f MB):\n", MB(s.original),
                MB(s.saved), MB(s.record));
    std::printf("  save alone                  %8.1f MB\n", PeakGrowthMB([&] { WriteRecord(s.saved, s.data); }));
    std::printf("  save + record, one after    %8.1f MB\n", PeakGrowthMB([&] { SaveThenRecord(s); }));
    std::printf("  save + record, side by side %8.1f MB\n", PeakGrowthMB([&] { SaveBesideRecord(s); }));
    std::printf("  verify                      %8.1f MB\n", PeakGrowthMB([&] {
                    std::ostringstream o, e;
                    cli::Verify(s.original, s.saved, s.record, o, e);
                }));
    std::printf("  a read of the original      %8.1f MB\n", PeakGrowthMB([&] {
                    TMeasureSet warm;
                    ReadRecord(s.original, warm);
                }));
    return code;
}
