// The row store's own costs on a big record, the same source built against
// two versions of the core (bench/paired_figures.sh runs them in turn):
// a warm read, the first change after the load, a deletion of 500,000 rows taken out and
// put back, 100,000 values written into one channel and back again.
//   rowstore_bench FILE [ROUNDS]
#include "Paired.h"

#include "data/MeasureSet.h"
#include "data/Record.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace trevalon;
using bench::Median;
using bench::Time;

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rowstore_bench FILE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 9;
    TMeasureSet set;
    {
        TMeasureSet warm;  // the file into the page cache
        ReadRecord(argv[1], warm);
    }
    const double read = Time([&] { ReadRecord(argv[1], set); }).wall;
    const int n = set.DataCount();
    const int first = n / 4 + 1, count = n / 2;
    const double firstChange = Time([&] { set.SetValueText(1, 1, std::string(set.ValueText(1, 1))); }).wall;
    std::vector<double> park, unpark, write, back;
    std::vector<std::string> before;
    const int values = std::min(100000, n);
    for (int k = 0; k < values; ++k) before.emplace_back(set.ValueText(50 % set.ChannelCount() + 1, first + k));
    const std::vector<std::string_view> after(static_cast<size_t>(values), "1.2345");
    std::vector<std::string_view> old(before.begin(), before.end());
    for (int r = 0; r < rounds; ++r) {
        RowStore::Parked id = 0;
        park.push_back(Time([&] { id = set.TakeOutData(first, count); }).wall);
        unpark.push_back(Time([&] { set.PutBackData(id); }).wall);
        write.push_back(Time([&] { set.SetValueTexts(50 % set.ChannelCount() + 1, first, after); }).wall);
        back.push_back(Time([&] { set.SetValueTexts(50 % set.ChannelCount() + 1, first, old); }).wall);
    }
    std::printf("read the record: %.3f ms\n", read * 1e3);
    std::printf("first change after the load: %.3f ms\n", firstChange * 1e3);
    std::printf("take out %d rows: %.3f ms\n", count, Median(park) * 1e3);
    std::printf("put them back: %.3f ms\n", Median(unpark) * 1e3);
    std::printf("write %d values: %.3f ms\n", values, Median(write) * 1e3);
    std::printf("write them back: %.3f ms\n", Median(back) * 1e3);
    return 0;
}
