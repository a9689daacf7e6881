// Point picking and identical runs on big records, each timed in pairs
// against a reference in the same run (the order alternates from pair to
// pair; the median of the paired ratios is printed):
//   - FindIdenticalRuns on 10 channels x 10,000,000 data (made in memory,
//     every tenth sample repeats its predecessor) against a bare pass that
//     reads the judged channel's number from every data;
//   - RemoveListedData of the 1,000,000 data it lists against deleting
//     1,000,000 data in one block;
//   - showing a listing of 1,000,000 entries against one of a single entry;
//   - a graph click on 100 channels x 1,000,000 data, all of them drawn,
//     against FindClickedSample alone.
// examine_bench [FILE] (FILE: the 100-channel record; made when missing).
#include "Paired.h"
#include "BenchWindows.h"

#include "app/Program.h"
#include "app/UOpen.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "examine/IdenticalRuns.h"
#include "examine/Picking.h"
#include "examine/USimuDel.h"
#include "editor/UDatalist.h"
#include "examine/UValue.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <time.h>
#include <vector>

using namespace trevalon;
using Clock = std::chrono::steady_clock;
using trevalon::bench::Median;
using trevalon::bench::Seconds;

namespace {

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs pairs of (prepare, timed body) for a and b, a first in even pairs and
// b first in odd ones, and prints the medians and the median ratio a / b,
// of wall time and of this thread's processor time (the machine is shared:
// the processor time leaves out the waits for a core).
void Paired(const char* name, int pairs, double target, const std::function<void()>& prepareA,
            const std::function<void()>& a, const std::function<void()>& prepareB, const std::function<void()>& b,
            const char* reference)
{
    struct Times {
        std::vector<double> wall, cpu;
    } ta, tb;
    std::vector<double> ratio;
    auto timed = [](const std::function<void()>& prepare, const std::function<void()>& body, Times& into) {
        prepare();
        const double cpu = ThreadCpuSeconds();
        const auto t = Clock::now();
        body();
        into.wall.push_back(Seconds(t));
        into.cpu.push_back(ThreadCpuSeconds() - cpu);
    };
    for (int p = 0; p < pairs; ++p) {
        if (p % 2 == 0) {
            timed(prepareA, a, ta);
            timed(prepareB, b, tb);
        } else {
            timed(prepareB, b, tb);
            timed(prepareA, a, ta);
        }
        ratio.push_back(ta.wall.back() / tb.wall.back());
    }
    std::printf("%s (target < %.3f s), %d pairs\n", name, target, pairs);
    std::printf("    median wall %8.4f s  cpu %8.4f s   %-12s wall %8.4f s  cpu %8.4f s   ratio of pairs (wall) %.2f\n",
                Median(ta.wall), Median(ta.cpu), reference, Median(tb.wall), Median(tb.cpu), Median(ratio));
}

// 10 channels; channel 1 steps by 3.7 % of its range each data, and every
// tenth data repeats the one before: 1,000,000 listed in 10,000,000.
std::string Line(int k)
{
    const int step = k % 10 == 0 ? k - 1 : k;
    const int v = 100000 + step * 37 % 1000 * 100 + step % 100;
    std::string line = std::to_string(v / 100) + "." + std::to_string(v % 100 + 100).substr(1);
    for (int c = 2; c <= 10; ++c) line += "," + std::to_string((k * c) % 997) + "." + std::to_string(c);
    return line;
}

// The source record's rows, referenced by every fresh copy; the source
// lives as long as its copies.
void CopyInto(TMeasureSet& copy, const TMeasureSet& source)
{
    copy.SetChannelCount(source.ChannelCount());
    copy.SetDataCount(0);
    RowStore& rows = copy.Rows();
    rows.Reserve(static_cast<size_t>(source.DataCount()) + TMeasureSet::kHeaderRows);
    for (int k = 1; k <= source.DataCount(); ++k) {
        const std::string_view line = source.DataLine(k);
        rows.AppendRef(line.data(), line.size());
    }
}

void Core()
{
    const int n = 10000000;
    std::printf("making 10 channels x %d data in memory ...\n", n);
    TMeasureSet source;
    source.SetChannelCount(10);
    std::string all;
    std::vector<size_t> ends;
    for (int k = 1; k <= n; ++k) {
        all += Line(k);
        ends.push_back(all.size());
    }
    Bytes block(all.size());
    std::memcpy(block.get(), all.data(), all.size());
    RowStore& rows = source.Rows();
    rows.Reserve(static_cast<size_t>(n) + TMeasureSet::kHeaderRows);
    for (size_t k = 0, start = 0; k < ends.size(); start = ends[k++])
        rows.AppendRef(block.get() + start, ends[k] - start);
    rows.AdoptBlock(std::move(block));

    DeletionList listed;
    float floorSum = 0;
    Paired("FindIdenticalRuns 10 x 10M", 7, 0.5, [] {},
           [&] { listed = FindIdenticalRuns(source, 1, 0.002f, 0); }, [] {},
           [&] {
               for (int k = 1; k <= n; ++k) floorSum += static_cast<float>(LeadingNumber(source.ValueText(1, k)));
           },
           "bare pass");
    std::printf("  listed %d of %d (floor checksum %g)\n", listed.size(), n, static_cast<double>(floorSum));

    const std::vector<int> numbers = listed.DataNumbers();
    TMeasureSet a, b;
    int left = 0;
    Paired("RemoveListedData 1M of 10M", 7, 1.0, [&] { CopyInto(a, source); },
           [&] { left = RemoveListedData(a, numbers); }, [&] { CopyInto(b, source); },
           [&] { b.DeleteData(n / 2, static_cast<int>(numbers.size())); }, "one block");
    std::printf("  data left %d\n", left);
}

void Windows(const std::string& file)
{
    bench::QuietDialogs dialogs;
    dialogs.file = QString::fromStdString(file);
    SetDialogs(&dialogs);
    {
        TProgram program;
        TOpen& open = *program.Windows.Open;
        TSimuDel& simu = *program.Windows.SimuDel;
        open.show();

        // Listing.
        DeletionList big, one;
        for (int i = 0; i < 1000000; ++i) big.Append(10 * i + 2, "1234.56", 1 + i % 3);
        one.Append(2, "1234.56", 1);
        simu.show();
        QApplication::processEvents();
        auto show = [&](const DeletionList& list) {
            simu.ShowListing(list);
            simu.StringGrid1->scrollToBottom();
            QApplication::processEvents();  // painted
        };
        Paired("show a listing of 1M entries", 11, 0.1, [] {}, [&] { show(big); }, [] {}, [&] { show(one); },
               "one entry");

        // Graph click: the whole record drawn at once, channel 2 against 1.
        open.LoadRecord();
        const int n = program.Data.DataCount();
        std::printf("record: %s, %d channels x %d data\n", file.c_str(), program.Data.ChannelCount(), n);
        open.Edit4->setText(QString::number(n));
        open.Edit2->setText("1");
        open.Edit3->setText(QString::number(n));
        open.RadioGroup1->SetItemIndex(1);
        open.RadioGroup1Click();
        open.UpDown1->SetPosition(2);
        open.Button3Click();
        const TStepWindow& sw = open.StepWindow;
        // A corner no sample reaches: the search goes through all of them.
        const int missX = open.MyGraph1->OriginX + 1, missY = open.MyGraph1->OriginY - open.MyGraph1->HeightY + 1;
        Paired("graph click, 1M drawn, no match", 11, 0.02, [] {}, [&] { open.MyGraph1MouseDown(missX, missY); },
               [] {},
               [&] {
                   const float xv = PixelToValue(PickAxis::Horizontal, missX, *open.MyGraph1);
                   const float yv = PixelToValue(PickAxis::Vertical, missY, *open.MyGraph1);
                   FindClickedSample(xv, yv, 0.1f, 0.1f, {sw.x.data(), sw.y.data(), sw.count});
               },
               "search alone");
        std::printf("  %s\n", qPrintable(program.Windows.Value->Label6->text()));
        // A click on a spike at data 900,000 (a long search and a far jump
        // of the table) against one that finds data 1 (the table jumps back).
        program.Data.SetValueText(2, 900000, "100000");
        open.Edit2->setText("1");
        open.Button3Click();
        auto pixelOf = [&](int i, int& px, int& py) {
            open.MyGraph1->MapX(sw.x[static_cast<size_t>(i)], px);
            open.MyGraph1->MapY(sw.y[static_cast<size_t>(i)], py);
        };
        int farX = 0, farY = 0, nearX = 0, nearY = 0;
        pixelOf(900000 - 1, farX, farY);
        pixelOf(0, nearX, nearY);
        Paired("graph click, 1M drawn, a far match", 11, 0.02, [] {}, [&] { open.MyGraph1MouseDown(farX, farY); },
               [] {}, [&] { open.MyGraph1MouseDown(nearX, nearY); }, "near match");
        open.MyGraph1MouseDown(farX, farY);
        std::printf("  far click: %s, data table on data %d\n", qPrintable(program.Windows.Value->Label6->text()),
                    program.Windows.DataList->CurrentData());
        program.Data.SetModified(false);
    }
    SetDialogs(nullptr);
}

}  // namespace

int main(int argc, char* argv[])
{
    bench::UseOffscreenPlatform();
    bench::KeepJournalsApart();
    Core();
    const std::string file = bench::RecordFile(argc, argv);
    QApplication app(argc, argv);
    Windows(file);
    return 0;
}
