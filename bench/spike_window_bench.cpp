// The spike window's listing: showing 100,000 entries, each with its check
// box (the model filled, the view laid out, scrolled to its end and painted
// offscreen) against showing one, in pairs whose order alternates; medians
// of processor and elapsed time, and of the pairs' ratios.
// spike_window_bench [FILE] (FILE: a record of 4 channels x 1,000,000 data,
// made when missing).
#include "Paired.h"
#include "BenchWindows.h"

#include "app/Program.h"
#include "examine/USpikes.h"

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace trevalon;

namespace {

// Counts the paints of the listing's rows, so that a show is seen painted.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const std::string file = argc > 1 ? argv[1] : "bench/data/spikes-4x1M.csv";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::printf("generating %s ...\n", file.c_str());
        gen::Options options;
        options.channels = 4;
        options.faults = true;
        gen::WriteRecordFile(file, options);
    }
    bench::LoadedProgram program(file);
    const int n = program->Data.DataCount();
    TSpikes& spikes = *program->Windows.Spikes;
    spikes.Open();
    QApplication::processEvents();

    // Every tenth sample of channel 2.
    SpikeFindings many, one;
    many.values = one.values = n;
    for (int i = 0; i < 100000 && 10 * i + 3 <= n; ++i) many.entries.push_back({10 * i + 3, 1.5, 1.25, 7.5 - i % 15, i + 1});
    one.entries.push_back(many.entries.front());
    auto show = [&](const SpikeFindings& found) {
        spikes.ShowFindings(found, 2);
        spikes.Listing->scrollToBottom();
        QApplication::processEvents();  // laid out and painted
    };
    Paints paints;
    spikes.Listing->viewport()->installEventFilter(&paints);
    const auto r = bench::Paired(21, [&] { show(many); }, [&] { show(one); });
    std::printf("record: %s, %d data; listing of %zu entries shown (target < 0.1 s), 21 pairs\n", file.c_str(), n,
                many.entries.size());
    std::printf("    median %.4f s of processor time, %.4f s elapsed; one entry %.4f s, %.4f s; ratio of pairs %.2f "
                "(processor), %.2f (elapsed)\n",
                r.a, r.aWall, r.b, r.bWall, r.ratio, r.wallRatio);
    std::printf("    the listing painted %d times in the 42 shows, %d rows at the end\n", paints.count,
                spikes.Listing->model()->rowCount());
    return 0;
}
