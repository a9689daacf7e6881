// The working space of one record corrected by a recipe, per byte of its
// file: what a batch must leave free for each record in flight
// (recipe/BatchMemory.h). Each measurement runs in a child process of its
// own, so no memory an earlier one left with the allocator hides what the
// next one takes. The peak resident memory (VmHWM, reset through
// /proc/self/clear_refs just before) less what the process held before,
// over the file's size, while it:
//   reads the record into an edit session; removes the identical runs of
//   channel 3 (1/1000, maximum run 2); fills the gaps of up to 3 cells of
//   every channel; repairs the spikes of every channel (sensitivity 6,
//   half-width 5); writes the record.
// The records are generated with faults, and with gaps punched into them
// (1 to 5 empty cells of one channel every 397 data).
// working_space_bench [DIR [big]] (DIR: where the records are made, /tmp
// when not given; big: also 100 channels x 1,000,000 data, 600 MiB)
#include "Resident.h"
#include "Paired.h"
#include "PunchGaps.h"
#include "RecordGenerator.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/Corrections.h"
#include "editor/EditSession.h"
#include "examine/ChannelStats.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Choices.h"
#include "examine/Spikes.h"
#include "recipe/BatchMemory.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace trevalon;

namespace {

struct Figures {
    double fileMiB, peakMiB;
};

Figures Measure(const std::string& record, const std::string& output)
{
    const long before = bench::StatusKiB("VmRSS:");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    TMeasureSet data;
    TEditSession session(data);
    {
        TMeasureSet fresh;
        ReadRecord(record, fresh);
        session.TakeRecord(std::move(fresh));
    }
    session.RemoveListed(FindIdenticalRuns(data, 3, kToleranceChoices[2].fraction, 2).DataNumbers());
    // The gaps written as the grouped fill will write them: the texts of
    // each filled gap at once (the kept texts of empty cells are empty).
    for (int c = 1; c <= data.ChannelCount(); ++c) {
        const std::vector<double> values = ReadChannelNumbers(data, c).values;
        std::vector<float> line;
        for (const TGap& g : PlanGapFill(values, 3).gaps) {
            if (g.fate != TGapFate::Filled || !GapFillValues(values, g, line)) continue;
            data.SetValueTexts(c, g.first, FormatValues(line).texts);
        }
    }
    // A spike beside a gap too long to fill is not repaired: its
    // neighbour is no number.
    for (int c = 1; c <= data.ChannelCount(); ++c) {
        std::vector<int> listed;
        for (const SpikeEntry& e : FindSpikes(data, c, 6, 5).entries) listed.push_back(e.data);
        try {
            session.RepairSpikes(c, std::move(listed));
        } catch (const ConversionError&) {
        }
    }
    WriteRecord(output, data);
    const long peak = bench::StatusKiB("VmHWM:");
    std::FILE* f = std::fopen(record.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const double size = static_cast<double>(std::ftell(f));
    std::fclose(f);
    return {size / (1 << 20), static_cast<double>(peak - before) / 1024};
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    struct Size {
        int channels, data;
    };
    std::vector<Size> sizes = {{1, 1000000}, {2, 1000000}, {1, 3000000}, {10, 100000},
                               {10, 1000000}, {100, 100000}, {30, 300000}};
    if (argc > 2 && std::string(argv[2]) == "big") sizes.push_back({100, 1000000});
    std::printf("working space of a record corrected by a recipe (estimate: %.2f x file + %llu B x data + %llu MiB)\n",
                kWorkingBytesPerFileByte, static_cast<unsigned long long>(kWorkingBytesPerData),
                static_cast<unsigned long long>(kWorkingFixedBytes >> 20));
    std::printf("%-22s %10s %10s %8s %12s\n", "record", "file MiB", "peak MiB", "ratio", "estimate MiB");
    for (const Size& s : sizes) {
        const std::string base = dir + "/ws-" + std::to_string(s.channels) + "x" + std::to_string(s.data);
        const std::string plain = base + "-plain.csv", record = base + ".csv", output = base + "-out.csv";
        gen::Options o;
        o.channels = s.channels;
        o.data = s.data;
        o.faults = true;
        gen::WriteRecordFile(plain, o);
        bench::PunchGaps(plain, record, s.channels);
        std::remove(plain.c_str());
        std::vector<double> ratios;
        Figures f{};
        for (int run = 0; run < 3; ++run) {
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) return 1;
            const pid_t child = ::fork();
            if (child == 0) {
                const Figures got = Measure(record, output);
                if (::write(pipeEnds[1], &got, sizeof got) != sizeof got) _exit(1);
                _exit(0);
            }
            ::close(pipeEnds[1]);
            if (::read(pipeEnds[0], &f, sizeof f) != sizeof f) return 1;
            ::close(pipeEnds[0]);
            ::waitpid(child, nullptr, 0);
            ratios.push_back(f.peakMiB / f.fileMiB);
        }
        const double ratio = bench::Median(ratios);
        const std::string name = std::to_string(s.channels) + " ch x " + std::to_string(s.data);
        std::printf("%-22s %10.1f %10.1f %8.3f %12.1f\n", name.c_str(), f.fileMiB, ratio * f.fileMiB, ratio,
                    static_cast<double>(WorkingSpace(RecordSizeOf(record))) / (1 << 20));
        std::remove(record.c_str());
        std::remove(output.c_str());
    }
    return 0;
}
