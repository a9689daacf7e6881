// StrictNumber on the value texts of a generated record (plain decimals,
// in line order) beside the general conversion alone, which was the whole
// of StrictNumber before its shortcut for plain decimals; then the numbers
// of a window of all channels (WindowNumbers::Prepare, what the first
// drawing of a window waits for) read several fields at a time beside one
// field at a time, the reading before it, on one core and on all.
// numbers_bench [DATA [WINDOW]] (records of 100 channels x DATA data and x
// WINDOW data) or numbers_bench FILE (the window over a record made by
// trevalon_gen, e.g. bench/data/big-100x1M.csv).
#include "Paired.h"
#include "RecordGenerator.h"

#include "app/StepWindow.h"
#include "data/Cores.h"
#include "data/LineNumbers.h"
#include "data/Numbers.h"
#include "data/Record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace trevalon;

namespace {

void Generate(int data, TMeasureSet& record)
{
    gen::Options options;
    options.data = data;
    const std::string file = "/tmp/trevalon-numbers-bench.csv";
    gen::WriteRecordFile(file, options);
    ReadRecord(file, record);
    std::filesystem::remove(file);
}

bool IsNumber(const char* text) { return *text && std::strspn(text, "0123456789") == std::strlen(text); }

// Returns false when the two readings give different numbers.
bool WindowOfAllChannels(TMeasureSet& record)
{
    const int n = record.DataCount();
    std::vector<int> plotted;
    for (int c = 2; c <= record.ChannelCount(); ++c) plotted.push_back(c);
    const double values = static_cast<double>(n) * record.ChannelCount();
    // Rewriting a value with its own text changes the record's revision: the
    // numbers are converted afresh into the memory they had.
    const std::string firstValue(record.ValueText(1, 1));
    WindowNumbers wide, plain;
    const auto prepare = [&](WindowNumbers& numbers, bool several) {
        return [&, several] {
            UseWideReading(several);
            record.SetValueText(1, 1, firstValue);
            numbers.Prepare(record, 1, n, 1, plotted);
        };
    };
    prepare(wide, true)();
    prepare(plain, false)();
    bool same = true;
    for (int c = 1; c <= record.ChannelCount(); ++c) {
        const auto* a = wide.Find(c);
        const auto* b = plain.Find(c);
        same = same && a && b && a->converted == b->converted && std::memcmp(a->values, b->values, n * sizeof(float)) == 0;
    }
    std::printf("WindowNumbers::Prepare, %d channels x %d data (%s):\n", record.ChannelCount(), n,
                same ? "the same numbers both ways" : "NUMBERS DIFFER");
    for (const int cores : {1, 0}) {
        ChosenCores chosen(cores);
        const bench::PairedResult r = bench::Paired(11, prepare(wide, true), prepare(plain, false));
        std::printf("  %d core%s: several fields at a time %.2f ns per value (wall %.3f s), one at a time %.2f ns "
                    "(wall %.3f s); ratio %.3f, wall %.3f\n",
                    CoreCount(), CoreCount() > 1 ? "s" : "", r.a / values * 1e9, r.aWall, r.b / values * 1e9, r.bWall,
                    r.ratio, r.wallRatio);
    }
    UseWideReading(true);
    return same;
}

}  // namespace

int main(int argc, char* argv[])
{
    const bool file = argc > 1 && !IsNumber(argv[1]);
    bool ok = true;
    if (!file) {
        TMeasureSet record;
        Generate(argc > 1 ? std::atoi(argv[1]) : 10000, record);
        std::vector<std::string_view> texts;
        for (int k = 1; k <= record.DataCount(); ++k)
            for (int c = 1; c <= record.ChannelCount(); ++c) texts.push_back(record.ValueText(c, k));
        const size_t count = texts.size();

        double sinkNow = 0, sinkBefore = 0;
        const auto now = [&] {
            for (std::string_view t : texts) sinkNow += StrictNumber(t);
        };
        const auto before = [&] {
            for (std::string_view t : texts) {
                double v = 0;
                if (!TryStrictNumberGeneral(t, v)) throw ConversionError(ConversionError::Kind::Float, t);
                sinkBefore += v;
            }
        };
        now();
        before();
        const bench::PairedResult r = bench::Paired(21, now, before);
        const double perNow = r.a / static_cast<double>(count) * 1e9, perBefore = r.b / static_cast<double>(count) * 1e9;
        std::printf("StrictNumber, plain decimals     %.2f ns per value   (target <= 8)\n", perNow);
        std::printf("previous conversion (general)    %.2f ns per value\n", perBefore);
        std::printf("ratio now / previous             %.3f   (median of 21 paired runs of %d values, order alternating)\n",
                    r.ratio, static_cast<int>(count));
        ok = sinkNow == sinkBefore;
    }
    TMeasureSet window;
    if (file) {
        ReadRecord(argv[1], window);
    } else {
        Generate(argc > 2 ? std::atoi(argv[2]) : 200000, window);
    }
    ok = WindowOfAllChannels(window) && ok;
    return ok ? 0 : 1;
}
