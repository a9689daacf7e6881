// The windows with a big record: LoadRecord through the main window beside a
// bare ReadRecord, "グラフ" over 1,000,000 data (all 100 channels and
// channels 1-10, with the numbers still to convert and with them kept), the
// data table's model and view, a page of cells and a jump; the first
// "グラフ" against a bare read, and wheel steps of the graph's zoom.
// window_bench [FILE [wheel]] (FILE as made by trevalon_gen; see
// bench/run.sh); with "wheel", the wheel steps alone after loading.
// Times are processor time (wall time beside), "グラフ" wall time on one
// core against all; pairs alternate their order.
#include "Paired.h"
#include "BenchWindows.h"
#include "Resident.h"

#include "app/Program.h"
#include "app/StepWindow.h"
#include "app/UOpen.h"
#include "data/Cores.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

using namespace trevalon;
using bench::Paired;
using bench::Time;

namespace {

// One wheel notch in and one out about the same place: each draws the same
// window again in the new view, the numbers kept.
void WheelSteps(TOpen& open)
{
    open.Edit4->setText("1000000");
    const auto graph = [&] {
        open.Button3Click();
        QApplication::processEvents();
    };
    for (const auto& [name, item, target] : {std::tuple{"all 100 channels", 0, 0.3}, {"channels 1-10   ", 1, 0.03}}) {
        open.RadioGroup2->SetItemIndex(item);
        open.Edit2->setText("1");
        open.Edit3->setText("1000000");
        graph();
        for (const ScaleMode mode : {ScaleMode::ZeroCentred, ScaleMode::DataRange}) {
            open.SetScaleMode(mode);
            const auto wheel = [&](int steps) {
                return [&open, steps] {
                    open.WheelZoom(250, 200, steps, true, true);
                    QApplication::processEvents();
                };
            };
            const auto r = Paired(7, wheel(1), wheel(-1));
            std::printf("wheel step, %s, %s: in %.3f s / out %.3f s wall (target <= %.2f), processor %.3f / %.3f s\n",
                        name, mode == ScaleMode::ZeroCentred ? "zero-centred" : "fitted     ", r.aWall, r.bWall,
                        target, r.a, r.b);
        }
        open.SetScaleMode(ScaleMode::ZeroCentred);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    bench::UseOffscreenPlatform();
    bench::KeepJournalsApart();
    QApplication app(argc, argv);
    const std::string file = bench::RecordFile(argc, argv);
    std::printf("record: %s, %.1f MB (times: processor time; pairs alternate their order)\n",
                file.c_str(), static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    bench::QuietDialogs dialogs;
    dialogs.file = QString::fromStdString(file);
    SetDialogs(&dialogs);
    TProgram program;
    TOpen& open = *program.Windows.Open;
    TDataList& list = *program.Windows.DataList;
    TMeasureSet& data = program.Data;
    open.show();
    if (argc > 2 && std::string(argv[2]) == "wheel") {
        open.LoadRecord();
        QApplication::processEvents();
        WheelSteps(open);
        SetDialogs(nullptr);
        return 0;
    }

    const auto load = Paired(
        7,
        [&] {
            open.LoadRecord();  // includes releasing the record loaded before
            QApplication::processEvents();  // both windows paint
        },
        [&] {
            TMeasureSet fresh;
            ReadRecord(file, fresh);
        });
    std::printf("LoadRecord (windows)    median %.3f s (wall %.3f); ReadRecord alone %.3f s (wall %.3f); paired ratio %.3f\n",
                load.a, load.aWall, load.b, load.bWall, load.ratio);

    // One window of 1,000,000 data: with the step that long, every "グラフ"
    // (and "戻る") draws data 1 to N again.
    open.Edit4->setText("1000000");
    open.Edit2->setText("1");
    const int n = data.DataCount();
    const auto graph = [&] {
        open.Button3Click();
        QApplication::processEvents();
    };
    // Rewriting a value with its own text is a change of the record: the
    // numbers kept must be converted again.
    const std::string firstValue(data.ValueText(1, 1));
    const auto fresh = [&] {
        data.SetValueText(1, 1, firstValue);
        graph();
    };
    // One core (the drawing as it was before it shared its work out)
    // against all of them, in wall time: the work is the same, or a little
    // more on more cores; what shrinks is the wait.
    const auto onCores = [](int cores, const std::function<void()>& body) {
        return [cores, body] {
            SetCoreCount(cores);
            body();
            SetCoreCount(0);
        };
    };
    // The first "グラフ" after loading, the numbers' memory fresh too.
    {
        open.RadioGroup2->SetItemIndex(0);
        std::vector<double> one, all, ratios;
        for (int p = 0; p < 6; ++p) {
            double wall[2] = {};  // one core, all
            for (int k = 0; k < 2; ++k) {
                const bool single = (p + k) % 2 == 0;
                open.LoadRecord();
                QApplication::processEvents();
                open.Edit4->setText("1000000");
                open.Edit2->setText("1");
                open.Edit3->setText("1000000");
                wall[single ? 0 : 1] = Time(onCores(single ? 1 : 0, graph)).wall;
            }
            one.push_back(wall[0]);
            all.push_back(wall[1]);
            ratios.push_back(wall[0] / wall[1]);
        }
        std::printf("グラフ all 100 channels x %d, first after loading, wall time: 1 core %.3f s / %d cores %.3f s "
                    "(target <= 1.00), paired ratio %.2f\n",
                    n, bench::Median(one), CoreCount(), bench::Median(all), bench::Median(ratios));
    }
    // The first "グラフ" after loading against a bare read of the record,
    // in wall time: each pair loads afresh, and which goes first alternates.
    {
        open.RadioGroup2->SetItemIndex(0);
        std::vector<double> graphs, reads, ratios;
        for (int p = 0; p < 6; ++p) {
            double wall[2] = {};  // the graph, the read
            for (int k = 0; k < 2; ++k) {
                if ((p + k) % 2 == 0) {
                    open.LoadRecord();
                    QApplication::processEvents();
                    open.Edit4->setText("1000000");
                    open.Edit2->setText("1");
                    open.Edit3->setText("1000000");
                    wall[0] = Time(graph).wall;
                } else {
                    wall[1] = Time([&] {
                                  TMeasureSet bare;
                                  ReadRecord(file, bare);
                              }).wall;
                }
            }
            graphs.push_back(wall[0]);
            reads.push_back(wall[1]);
            ratios.push_back(wall[0] / wall[1]);
        }
        std::printf("グラフ all 100 channels, first after loading %.3f s / bare ReadRecord %.3f s (wall): paired ratio "
                    "%.2f (target <= 3)\n",
                    bench::Median(graphs), bench::Median(reads), bench::Median(ratios));
    }
    WheelSteps(open);

    struct Row {
        const char* name;
        int rangeItem;
        double target;
    };
    for (const Row& row : {Row{"all 100 channels", 0, 1.0}, Row{"channels 1-10   ", 1, 0.15}}) {
        open.RadioGroup2->SetItemIndex(row.rangeItem);
        fresh();
        const auto first = Paired(7, onCores(1, fresh), fresh);
        const auto again = Paired(7, onCores(1, graph), graph);
        std::printf("グラフ %s x %d, wall time, 1 core / %d cores:\n"
                    "    first  %.3f s / %.3f s (target <= %.2f), paired ratio %.2f (processor time %.3f / %.3f s)\n"
                    "    again  %.3f s / %.3f s (drawing only), paired ratio %.2f (processor time %.3f / %.3f s)\n",
                    row.name, n, CoreCount(), first.aWall, first.bWall, row.target, first.wallRatio, first.a, first.b,
                    again.aWall, again.bWall, again.wallRatio, again.a, again.b);
    }
    open.RadioGroup2->SetItemIndex(0);
    graph();
    std::vector<double> backs, backsWall;
    for (int i = 0; i < 3; ++i) {
        const auto t = Time([&] { open.Button5Click(); });
        backs.push_back(t.cpu);
        backsWall.push_back(t.wall);
    }
    std::printf("戻る onto the window drawn: %.3f s (wall %.3f s, %d cores)\n", bench::Median(backs),
                bench::Median(backsWall), CoreCount());
    std::printf("numbers kept: %.0f MB = %.2f bytes per drawn value (at most 4)\n",
                static_cast<double>(open.Numbers().HeldBytes()) / 1e6,
                static_cast<double>(open.Numbers().HeldBytes()) / (static_cast<double>(n) * data.ChannelCount()));
    {
        // Measured: fewer channels of a changed record, then all again,
        // leaves most columns of the first block unused.
        const double base = bench::RssMiB();
        WindowNumbers numbers;
        std::vector<int> all;  // the common channel 1, then the others
        for (int c = 2; c <= data.ChannelCount(); ++c) all.push_back(c);
        const std::vector<int> ten(all.begin(), all.begin() + 9);
        numbers.Prepare(data, 1, n, 1, all);
        const double first = bench::RssMiB() - base;
        data.SetValueText(1, 1, firstValue);
        numbers.Prepare(data, 1, n, 1, ten);
        numbers.Prepare(data, 1, n, 1, all);
        const double again = bench::RssMiB() - base;
        const double perValue = 1024.0 * 1024.0 / (static_cast<double>(n) * data.ChannelCount());
        std::printf("numbers resident: all channels %.0f MiB = %.2f bytes per value; after 10 channels of a changed "
                    "record and all again %.0f MiB = %.2f\n",
                    first, first * perValue, again, again * perValue);
    }

    double t = Time([&] {
        DataTableModel model(data, nullptr);
        QTableView view;
        view.setModel(&model);
        view.resize(825, 478);
        view.show();
        QApplication::processEvents();
    }).cpu;
    std::printf("model + view, shown     %.4f s\n", t);

    DataTableModel model(data, nullptr);
    const int rows = 30, columns = 12, pages = 100;
    size_t chars = 0;
    t = Time([&] {
        for (int p = 0; p < pages; ++p) {
            const int top = 500000 + p * rows;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    chars += static_cast<size_t>(model.data(model.index(top + r, 88 + c), Qt::DisplayRole).toString().size());
        }
    }).cpu;
    std::printf("one page of cells       %.1f us   (%d rows x %d columns, mean of %d pages; %zu chars)\n",
                t / pages * 1e6, rows, columns, pages, chars);

    t = Time([&] {
        list.Edit3->setText("999999");
        QApplication::processEvents();
    }).cpu;
    std::printf("jump to data 999,999    %.4f s   (current data %d)\n", t, list.CurrentData());
    SetDialogs(nullptr);
    return 0;
}
