// StrictNumber on the value texts of a generated record (plain decimals,
// in line order) beside the general conversion alone, which was the whole
// of StrictNumber before its shortcut for plain decimals:
// numbers_bench [DATA] (a record of 100 channels x DATA data).
#include "Paired.h"
#include "RecordGenerator.h"

#include "data/Numbers.h"
#include "data/Record.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace trevalon;

int main(int argc, char* argv[])
{
    gen::Options options;
    options.data = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string file = "/tmp/trevalon-numbers-bench.csv";
    gen::WriteRecordFile(file, options);
    TMeasureSet record;
    ReadRecord(file, record);
    std::filesystem::remove(file);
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
    return sinkNow == sinkBefore ? 0 : 1;
}
