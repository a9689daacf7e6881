// Reads, accesses and writes a large generated record and prints the
// figures: record_bench [FILE] (generates 100 channels x 1,000,000 data
// into FILE when it does not exist).
#include "RecordGenerator.h"

#include "data/Numbers.h"
#include "data/Record.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

using namespace trevalon;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double PeakRssMiB()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

double Best(int runs, auto&& body)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t = Clock::now();
        body();
        best = std::min(best, Seconds(t));
    }
    return best;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string file = argc > 1 ? argv[1] : "bench/data/big-100x1M.csv";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::printf("generating %s ...\n", file.c_str());
        gen::WriteRecordFile(file, gen::Options{});
    }
    const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::printf("record: %s, %.1f MB\n", file.c_str(), mb);

    const std::string wc = "wc -l '" + file + "' > /dev/null";
    std::system(wc.c_str());  // into the page cache
    const double wcTime = Best(3, [&] { std::system(wc.c_str()); });

    // The first load also gives the memory figure: the peak of this
    // process while reading and then holding the record.
    const double rssBefore = PeakRssMiB();
    TMeasureSet set;
    auto t = Clock::now();
    ReadRecord(file, set);
    const double firstRead = Seconds(t);
    const double rssHeld = PeakRssMiB();
    const double readTime = std::min(firstRead, Best(2, [&] {
                                         TMeasureSet again;
                                         ReadRecord(file, again);
                                     }));

    std::printf("\nReadRecord   %.3f s  %.0f MB/s   (%d channels x %d data)\n", readTime, mb / readTime,
                set.ChannelCount(), set.DataCount());
    std::printf("wc -l        %.3f s  %.0f MB/s\n", wcTime, mb / wcTime);
    std::printf("ratio        ReadRecord / wc -l = %.2f   (target <= 3)\n", readTime / wcTime);
    // What this machine charges for fresh memory of the file's size: the
    // part of the load that no reader holding its own copy can avoid.
    const double touch = Best(3, [&] {
        const size_t n = static_cast<size_t>(mb * 1e6);
        Bytes fresh = AllocateBytes(n);
        std::memset(fresh.get(), 1, n);
    });
    std::printf("floor        filling %.0f MB of fresh memory: %.3f s\n", mb, touch);
    std::printf("peak RSS     %.0f MiB holding the record (%.0f MiB before) = %.2f x file size   (target <= 1.25)\n",
                rssHeld, rssBefore, rssHeld * 1048576.0 / (mb * 1e6));

    for (int channel : {1, 50, set.ChannelCount()}) {
        size_t bytes = 0;
        const double text = Best(3, [&] {
            for (int k = 1; k <= set.DataCount(); ++k) bytes += set.ValueText(channel, k).size();
        });
        float sum = 0;
        const double number = Best(3, [&] {
            for (int k = 1; k <= set.DataCount(); ++k) sum += static_cast<float>(StrictNumber(set.ValueText(channel, k)));
        });
        std::printf("channel %3d  every value as text %.3f s, as float %.3f s   (target < 0.3)   [%zu %g]\n", channel,
                    text, number, bytes, static_cast<double>(sum));
    }

    const std::string out = std::filesystem::path(file).parent_path() / "written.csv";
    const double writeTime = Best(2, [&] { WriteRecord(out, set); });
    std::printf("WriteRecord  %.3f s  %.0f MB/s (temporary file, fsync, rename)   (target: >= read speed)\n", writeTime,
                mb / writeTime);
    // The same into memory (tmpfs, where the flush costs nothing): the
    // writer's own speed, apart from the disk.
    if (std::filesystem::is_directory("/dev/shm")) {
        const std::string shm = "/dev/shm/trevalon-bench-written.csv";
        const double shmTime = Best(2, [&] { WriteRecord(shm, set); });
        std::filesystem::remove(shm);
        std::printf("WriteRecord  %.3f s  %.0f MB/s into tmpfs (the writer without the disk)\n", shmTime, mb / shmTime);
    }
    const std::string copy = "cp '" + file + "' '" + out + ".cp' && sync '" + out + ".cp'";
    const double copyTime = Best(1, [&] { std::system(copy.c_str()); });
    std::filesystem::remove(out + ".cp");
    std::printf("floor        cp + sync of the same file: %.3f s  %.0f MB/s (the disk)\n", copyTime, mb / copyTime);
    const bool same = std::system(("cmp -s '" + file + "' '" + out + "'").c_str()) == 0;
    std::printf("round trip   %s\n", same ? "byte for byte identical" : "DIFFERS");
    std::filesystem::remove(out);
    return same ? 0 : 1;
}
