// The data table window's corrections on a big record (100 channels x
// 1,000,000 data): each through its handler, with the table view shown and
// repainted and the graph redrawn, paired with the same correction on a
// second copy of the record that no window shows. The order within a pair
// alternates; the figures are medians. A correction of a value rebuilds its
// row (about 650 bytes here) in new memory, so the kernel's share (zeroing
// fresh pages) is shown apart, and a last pair sets a rebuild of 100,000
// rows beside merely touching as much fresh memory.
// corrections_bench [FILE] (FILE as made by record_bench; generated when missing)
#include "BenchWindows.h"
#include "Resident.h"

#include "app/Program.h"
#include "app/UOpen.h"
#include "data/Record.h"
#include "data/RowStore.h"
#include "editor/Corrections.h"
#include "editor/UDatalist.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace trevalon;
using Clock = std::chrono::steady_clock;

namespace {

double Millis(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time of this process so far: its own (user) and the kernel's for it.
struct Cpu {
    double user, system;
};
Cpu CpuMillis()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return {ms(ru.ru_utime), ms(ru.ru_stime)};
}


struct Operation {
    const char* name;
    int pairs;                      // every run of a 100,000-sample correction adds ~65 MB
    std::function<void()> prepare;  // untimed, before each run of either side
    std::function<void()> window;   // the handler; the view repaints after it
    std::function<void()> alone;    // the same on the unshown copy
    const char* aloneName = "data set alone";
};

void Run(const Operation& op)
{
    std::vector<double> window, alone, ratio, user, kernel;
    for (int pair = 0; pair < op.pairs; ++pair) {
        double w = 0, a = 0;
        for (int side = 0; side < 2; ++side) {
            const bool windowSide = (side == 0) == (pair % 2 == 0);
            op.prepare();
            QApplication::processEvents();
            const Cpu cpu = CpuMillis();
            const auto t = Clock::now();
            if (windowSide) {
                op.window();
                QApplication::processEvents();
                w = Millis(t);
                user.push_back(CpuMillis().user - cpu.user);
                kernel.push_back(CpuMillis().system - cpu.system);
            } else {
                op.alone();
                a = Millis(t);
            }
        }
        window.push_back(w);
        alone.push_back(a);
        ratio.push_back(w / a);
    }
    std::printf("%-34s %7.2f ms (cpu: user %5.1f, kernel %5.1f)   %s %7.2f ms   ratio %5.2f   (medians of %d pairs)\n",
                op.name, Median(window), Median(user), Median(kernel), op.aloneName, Median(alone), Median(ratio),
                op.pairs);
}

}  // namespace

int main(int argc, char* argv[])
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const std::string file = bench::RecordFile(argc, argv);
    bench::LoadedProgram program(file);
    TDataList& list = *program->Windows.DataList;
    TMeasureSet& data = program->Data;
    TMeasureSet copy;
    ReadRecord(file, copy);
    TRevertBuffer copyUndo;
    std::printf("record: %s, %.1f MB, %d channels x %d data; resident %.0f MiB with both copies\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, data.ChannelCount(), data.DataCount(),
                bench::RssMiB());

    const int channel = 50;
    list.Session().Pick(channel, 500000);
    list.MoveToData(500000);
    QApplication::processEvents();

    auto setRange = [&](int first, int last) {
        list.Edit1->setText(QString::number(first));
        list.Edit2->setText(QString::number(last));
    };
    const int k = 600000;
    // A block as large as the rows one correction of 100,000 samples
    // rebuilds, taken fresh from the system and written once.
    std::vector<Bytes> fresh;
    const size_t rebuilt = static_cast<size_t>(copy.DataLine(k).size() + 1) * 100000;
    const Operation operations[] = {
        {"delete one row", 11, [&] { setRange(k, k); }, [&] { list.Button3Click(); },
         [&] { DeleteDataRows(copy, k, k); }},
        {"delete 1,000 rows", 11, [&] { setRange(k, k + 999); }, [&] { list.Button3Click(); },
         [&] { DeleteDataRows(copy, k, k + 999); }},
        {"interpolate 100,000 samples", 7,
         [&] {
             list.CheckBox1->setChecked(true);
             setRange(200000, 300001);
         },
         [&] { list.Button5Click(); }, [&] { InterpolateRows(copy, copyUndo, channel, 200000, 300001); }},
        {"add a constant to 100,000 samples", 7,
         [&] {
             list.CheckBox2->setChecked(true);
             list.CheckBox3->setChecked(true);
             setRange(400000, 499999);
         },
         [&] { list.Button9Click(); }, [&] { AddConstant(copy, copyUndo, channel, 400000, 499999, "0", true); }},
        {"undo 100,000 values", 7,
         [&] {
             list.CheckBox2->setChecked(true);
             setRange(400000, 499999);
             list.Button9Click();
             AddConstant(copy, copyUndo, channel, 400000, 499999, "0", true);
         },
         [&] { list.Button10Click(); }, [&] { RestoreUndo(copy, copyUndo, channel); }},
        {"add to 100,000 samples, data alone", 7, [] {},
         [&] { AddConstant(copy, copyUndo, channel, 400000, 499999, "0", true); },
         [&] {
             fresh.emplace_back(rebuilt);
             std::memset(fresh.back().get(), 1, rebuilt);
         },
         "touching as much fresh memory"},
    };
    for (const Operation& op : operations) Run(op);

    // What a correction adds to memory: its rebuilt rows, never a copy of
    // the record.
    const double before = bench::RssMiB();
    list.CheckBox1->setChecked(true);
    setRange(600000, 700001);
    list.Button5Click();
    QApplication::processEvents();
    std::printf("resident memory added by one more interpolation of 100,000 samples: %.1f MiB\n", bench::RssMiB() - before);
    return 0;
}
