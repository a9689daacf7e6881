// A recipe applied to a batch of records (trevalon apply): records of 10
// channels x 100,000 data with faults and gaps of 1 to 3 cells, and a
// recipe of identical-run removal on every channel (1/1000, maximum run 2),
// gap filling (up to 3) and spike repair (6, 5) of every channel.
//   - throughput at -j 1, 2, 4, 8: pairs of (-j 1, -j N) in alternating
//     order over the whole batch; the speed-up is the median of the pairs'
//     ratios of elapsed time;
//   - per record at -j 1: reading (with the input's SHA-256 beside it),
//     the recipe applied and the part of it its tests took (as the service
//     times them), writing (the record and its correction record);
//   - peak resident memory per record in flight at -j 1, 4, 8, each batch
//     in a child process of its own: (VmHWM - VmRSS before) / N / file.
// The records are made once in DIR (20 of them, each linked under 10
// names: 200 inputs); the outputs go to DIR/out.
//   apply_bench DIR [RECORDS [PAIRS]]     (RECORDS: 200, PAIRS: 3)
#include "Resident.h"
#include "Paired.h"
#include "PunchGaps.h"
#include "RecordGenerator.h"

#include "ApplyBatch.h"
#include "ApplyRecordFiles.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/Apply.h"
#include "recipe/BatchMemory.h"
#include "recipe/RecipeFile.h"
#include "recipe/SaveWithRecord.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace trevalon;
namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 10, kData = 100000, kDistinct = 20;

std::string RecipeText()
{
    std::string text;
    for (int c = 1; c <= kChannels; ++c)
        text += "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = " + std::to_string(c) +
                "\ntolerance = \"1/1000\"\nmax-run = 2\n";
    text += "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\n";
    text += "[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n";
    return text;
}

// The inputs: kDistinct records, each linked under records / kDistinct names.
std::vector<std::string> MakeInputs(const std::string& dir, int records)
{
    const std::string made = dir + "/made", in = dir + "/in";
    fs::create_directories(made);
    fs::create_directories(in);
    std::vector<std::string> inputs;
    for (int r = 0; r < records; ++r) {
        const int seed = r % kDistinct + 1;
        const std::string source = made + "/r" + std::to_string(seed) + ".csv";
        if (!fs::exists(source)) {
            gen::Options o;
            o.channels = kChannels;
            o.data = kData;
            o.seed = static_cast<uint32_t>(seed);
            o.faults = true;
            const std::string plain = source + ".plain";
            gen::WriteRecordFile(plain, o);
            bench::PunchGaps(plain, source, kChannels, 3);
            fs::remove(plain);
        }
        const std::string name = in + "/r" + std::to_string(r) + ".csv";
        if (!fs::exists(name)) fs::create_hard_link(source, name);
        inputs.push_back(name);
    }
    return inputs;
}

struct Batch {
    TRecipe recipe;
    std::vector<std::string> inputs, outputs;
};

double RunAt(const Batch& b, int jobs, int* notDone = nullptr)
{
    cli::TBatchOptions options;
    options.jobs = jobs;
    options.memory = AvailableMemory();
    const auto start = std::chrono::steady_clock::now();
    const std::vector<cli::TBatchRecord> done = cli::RunBatch(b.recipe, "bench", b.inputs, b.outputs, options);
    const double seconds = bench::Seconds(start);
    int bad = 0;
    for (const cli::TBatchRecord& r : done) bad += r.status != cli::TBatchRecord::Status::Done;
    if (notDone) *notDone = bad;
    if (bad > 0) std::fprintf(stderr, "%d records not done: %s\n", bad, done.front().reason.c_str());
    return seconds;
}

void PerRecord(const Batch& b, int pairs)
{
    std::vector<double> reads, applies, tests, writes, beyond;
    const size_t sample = std::min<size_t>(b.inputs.size(), kDistinct);
    for (int p = 0; p < pairs; ++p) {
        for (size_t i = 0; i < sample; ++i) {
            TMeasureSet data;
            TEditSession session(data);
            const auto r0 = std::chrono::steady_clock::now();
            const TFileFacts original = cli::ReadBatchRecord(b.inputs[i], session);
            reads.push_back(bench::Seconds(r0));
            const auto a0 = std::chrono::steady_clock::now();
            const TApplyReport report = ApplyRecipe(session, b.recipe, "bench");
            const double apply = bench::Seconds(a0);
            double test = 0;
            for (const TRuleOutcome& o : report.rules) test += o.findSeconds;
            applies.push_back(apply);
            tests.push_back(test);
            beyond.push_back(apply - test);
            const auto w0 = std::chrono::steady_clock::now();
            cli::WriteBatchRecord(session, original, b.outputs[i]);
            writes.push_back(bench::Seconds(w0));
        }
    }
    std::printf("per record at -j 1 (median of %zu): read %.1f ms (with the SHA-256 beside), recipe %.1f ms (its tests "
                "%.1f ms, beyond them %.1f ms), write %.1f ms (the record, its SHA-256 and the correction record)\n",
                reads.size(), 1e3 * bench::Median(reads), 1e3 * bench::Median(applies), 1e3 * bench::Median(tests),
                1e3 * bench::Median(beyond), 1e3 * bench::Median(writes));
}

// Growth of the peak resident memory of a batch at -j jobs (of 2 x jobs
// records), in bytes; in a child of its own.
double PeakGrowth(const Batch& b, int jobs)
{
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        Batch some = b;
        some.inputs.resize(std::min<size_t>(b.inputs.size(), 2 * static_cast<size_t>(jobs)));
        some.outputs.resize(some.inputs.size());
        const long before = bench::StatusKiB("VmRSS:");
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
        }
        RunAt(some, jobs);
        const double grown = static_cast<double>(bench::StatusKiB("VmHWM:") - before) * 1024;
        _exit(::write(ends[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
    }
    ::close(ends[1]);
    double per = -1;
    if (::read(ends[0], &per, sizeof per) != sizeof per) per = -1;
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    return per;
}

double LoadAverage()
{
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    return one;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: apply_bench DIR [RECORDS [PAIRS]]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int records = argc > 2 ? std::stoi(argv[2]) : 200;
    const int pairs = argc > 3 ? std::stoi(argv[3]) : 3;
    ::setenv("SOURCE_DATE_EPOCH", "1750000000", 1);
    Batch b;
    b.recipe = ParseRecipe(RecipeText()).recipe;
    b.inputs = MakeInputs(dir, records);
    fs::create_directories(dir + "/out");
    for (size_t i = 0; i < b.inputs.size(); ++i) b.outputs.push_back(dir + "/out/r" + std::to_string(i) + ".csv");
    const double mib = static_cast<double>(fs::file_size(b.inputs.front())) / (1 << 20);
    std::printf("%d records of %d channels x %d data (%.1f MiB each), %zu rules; load average %.1f on %ld cores\n",
                records, kChannels, kData, mib, b.recipe.rules.size(), LoadAverage(), sysconf(_SC_NPROCESSORS_ONLN));

    PerRecord(b, pairs);
    int notDone = 0;
    const double one = RunAt(b, 1, &notDone);
    std::printf("-j 1: %.2f s, %.1f records/s (%d not done)\n", one, records / one, notDone);
    for (const int jobs : {2, 4, 8}) {
        std::vector<double> speedUps, ones, many;
        for (int p = 0; p < pairs; ++p) {
            double a = 0, n = 0;
            if (p % 2 == 0) {
                a = RunAt(b, 1);
                n = RunAt(b, jobs);
            } else {
                n = RunAt(b, jobs);
                a = RunAt(b, 1);
            }
            ones.push_back(a);
            many.push_back(n);
            speedUps.push_back(a / n);
        }
        const double n = bench::Median(many);
        std::printf("-j %d: %.2f s, %.1f records/s; speed-up over -j 1 %.2f (median of %d pairs; %.2f x N), load %.1f\n",
                    jobs, n, records / n, bench::Median(speedUps), pairs, bench::Median(speedUps) / jobs, LoadAverage());
    }
    // What each further record in flight adds, and all of it (the code and
    // the allocator's first pages too) shared out.
    const double file = static_cast<double>(fs::file_size(b.inputs.front()));
    std::vector<double> grown;
    for (const int jobs : {1, 4, 8}) {
        grown.push_back(PeakGrowth(b, jobs));
        std::printf("peak memory at -j %d: %.1f MiB, %.2f x the file per record in flight\n", jobs,
                    grown.back() / (1 << 20), grown.back() / jobs / file);
    }
    std::printf("each record in flight beyond 4 adds %.2f x its file\n", (grown[2] - grown[1]) / 4 / file);
    return 0;
}
