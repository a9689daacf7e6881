// The change marks in the windows on a big record (100 channels x 1,000,000
// data) after a 100,000-value correction (channel 50, data 900,000 to
// 999,999), a 500,000-row deletion and its undo, all through the session the
// windows listen to:
// - the data table (shown offscreen, channel 50 in view) scrolled through
//   every page, with the marks against without (the model given no marks
//   and a plain delegate): the pages are cut into stretches, each stretch
//   scrolled both ways in turn, the order alternating; the figure is the
//   median of the stretches' ratios;
// - "グラフ" over a window of all 1,000,000 data of all channels with
//   "元のデータを重ねる" on against off, pairs alternating;
// - "次の変更" (F4) through the data table window from data 1 to the change
//   900,000 data away: right after the deletion and its undo again (the
//   marks worked out anew) and with nothing changed since;
// - the marks' memory, and what the process's resident memory grew by
//   when they were first worked out.
//
//   marks_window_bench [FILE [STRETCHES [PAIRS]]] (FILE as made by
//   trevalon_gen; see bench/run.sh; STRETCHES 0: the table left out, its
//   every page takes about 17 ms each way)
#include "BenchWindows.h"
#include "Paired.h"
#include "Resident.h"

#include "app/Program.h"
#include "app/UOpen.h"
#include "editor/ChangeBrowser.h"
#include "editor/DataTableModel.h"
#include "editor/EditSession.h"
#include "editor/UDatalist.h"
#include "toolkit/Controls.h"
#include "toolkit/Settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trevalon;
using bench::Median;
using bench::Time;

namespace {

void Load()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char line[128] = {};
    if (f && std::fgets(line, sizeof line, f)) std::printf("  load: %s", line);
    if (f) std::fclose(f);
}

// Pages first .. last − 1 of the table, each scrolled to and painted.
bench::Timing Scroll(QTableView& table, int first, int last)
{
    QScrollBar* bar = table.verticalScrollBar();
    const int page = bar->pageStep();
    return Time([&] {
        for (int p = first; p < last; ++p) {
            bar->setValue(p * page);
            QApplication::processEvents();
        }
    });
}

// The medians of pairs of runs with and without, the order alternating,
// and of the pairs' ratios (processor and wall time).
struct Pairs {
    double with, without, ratio, wallRatio;
    double withWall, withoutWall;
    double withTotal = 0, withoutTotal = 0;  // processor seconds
};

Pairs Alternating(int pairs, const std::function<bench::Timing(int pair, bool with)>& run)
{
    std::vector<double> with, without, withWall, withoutWall, ratios, wallRatios;
    Pairs out{};
    for (int p = 0; p < pairs; ++p) {
        bench::Timing t[2];
        for (int side = 0; side < 2; ++side) {
            const bool on = (side == 0) == (p % 2 == 0);
            t[on ? 0 : 1] = run(p, on);
        }
        with.push_back(t[0].cpu), without.push_back(t[1].cpu);
        withWall.push_back(t[0].wall), withoutWall.push_back(t[1].wall);
        out.withTotal += t[0].cpu, out.withoutTotal += t[1].cpu;
        ratios.push_back(t[0].cpu / t[1].cpu), wallRatios.push_back(t[0].wall / t[1].wall);
    }
    out.with = Median(with), out.without = Median(without);
    out.withWall = Median(withWall), out.withoutWall = Median(withoutWall);
    out.ratio = Median(ratios), out.wallRatio = Median(wallRatios);
    return out;
}

}  // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const std::string file = bench::RecordFile(argc, argv);
    const int stretches = argc > 2 ? std::max(0, std::atoi(argv[2])) : 40;  // 0: the table not scrolled
    const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    // "元のデータを重ねる" is kept in the settings: those of this run alone.
    const std::string settings = "/tmp/trevalon-bench-settings-" + std::to_string(::getpid()) + ".conf";
    SetSettingsFile(QString::fromStdString(settings));
    bench::LoadedProgram program(file);
    TOpen& open = *program->Windows.Open;
    TDataList& list = *program->Windows.DataList;
    TEditSession& session = program->Session;
    const TMeasureSet& data = program->Data;
    const int n = data.DataCount();
    if (n < 1000000 || data.ChannelCount() < 50) {
        std::fprintf(stderr, "a record of at least 50 channels x 1,000,000 data, please\n");
        return 2;
    }
    std::printf("record: %s, %.1f MB, %d channels x %d data (times: processor time unless said)\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, data.ChannelCount(), n);
    Load();

    session.InterpolateRows(50, 899999, 1000000);  // data 900,000 .. 999,999 of channel 50
    session.DeleteRows(200001, 700000);
    session.Undo();
    const double rss = bench::RssMiB();
    list.show();
    QApplication::processEvents();
    const TChangeMarks& marks = list.Changes().Marks();
    const int64_t count = marks.Count();
    std::printf("after the changes: %lld values changed, %lld data deleted; resident memory +%.1f MiB when the "
                "table showed them first\n",
                static_cast<long long>(count), static_cast<long long>(marks.DeletedCount()), bench::RssMiB() - rss);

    // --- The table through every page, channel 50 in view.
    QTableView& table = *list.StringGrid1;
    table.horizontalScrollBar()->setValue(44);
    QApplication::processEvents();
    DataTableModel& model = *list.Model();
    QAbstractItemDelegate* marked = table.itemDelegate();
    QStyledItemDelegate plain;
    const auto withMarks = [&](bool on) {
        model.SetMarks(on ? &marks : nullptr);
        table.setItemDelegate(on ? marked : &plain);
        table.viewport()->update();
        QApplication::processEvents();
    };
    const int page = table.verticalScrollBar()->pageStep();
    const int pages = (n + page - 1) / page;
    if (stretches > 0) {
    const Pairs scrolled = Alternating(stretches, [&](int s, bool on) {
        withMarks(on);
        const bench::Timing t = Scroll(table, static_cast<int>(static_cast<int64_t>(pages) * s / stretches),
                                       static_cast<int>(static_cast<int64_t>(pages) * (s + 1) / stretches));
        std::fprintf(stderr, "  stretch %d/%d %s marks: %.2f s\n", s + 1, stretches, on ? "with" : "without", t.cpu);
        return t;
    });
    withMarks(true);
    std::printf("table scrolled through all %d pages of %d rows (columns of channels 45-56 in view):\n"
                "  with marks %.2f s, without %.2f s; median ratio of %d stretches %.3f processor, %.3f wall "
                "(target <= 1.1)\n",
                pages, page, scrolled.withTotal, scrolled.withoutTotal, stretches, scrolled.ratio, scrolled.wallRatio);
    Load();
    }

    // --- The graph of 1,000,000 data of every channel, with the original
    // under the changed stretches and without.
    open.Edit4->setText("1000000");
    open.Edit2->setText("1");
    open.Edit3->setText("1000000");
    open.RadioGroup2->SetItemIndex(0);
    const auto graph = [&](bool overlay) {
        open.SetOriginalShown(overlay);  // draws again: not timed
        QApplication::processEvents();
        return Time([&] {
            open.Button3Click();
            QApplication::processEvents();
        });
    };
    graph(false);  // the numbers converted once
    const Pairs drawn = Alternating(pairs, [&](int, bool on) { return graph(on); });
    std::printf("グラフ, all channels, 1,000,000 data: with the original %.3f s, without %.3f s; median ratio of %d pairs "
                "%.3f processor, %.3f wall (target <= 1.3)\n",
                drawn.with, drawn.without, pairs, drawn.ratio, drawn.wallRatio);
    std::printf("  wall: with the original %.3f s, without %.3f s\n", drawn.withWall, drawn.withoutWall);
    open.SetOriginalShown(false);
    Load();

    // --- "次の変更" from data 1 through the window: the table moved there
    // and painted, the status text.
    const auto next = [&] {
        list.MoveToCell(1, 1);
        QApplication::processEvents();
        return Time([&] {
                   list.Changes().Next();
                   QApplication::processEvents();
               })
            .wall;
    };
    std::vector<double> cold, warm;
    for (int r = 0; r < pairs; ++r) {
        session.Redo();  // the deletion again, and its undo: every mark worked out anew
        session.Undo();
        QApplication::processEvents();
        cold.push_back(next());
        warm.push_back(next());
    }
    std::printf("次の変更 (F4) from data 1 to data %d, channel %d (%s), wall: right after a deletion and its undo "
                "%.1f ms, nothing changed since %.1f ms (medians of %d; target <= 50 ms)\n",
                list.CurrentData(), list.CurrentChannel(), qPrintable(list.ChangeLabel->text()), Median(cold) * 1e3,
                Median(warm) * 1e3, pairs);

    const double values = static_cast<double>(n) * data.ChannelCount();
    std::printf("marks' memory: %zu bytes = %.4f bits per value (%d data x %d channels)\n", marks.HeldBytes(),
                static_cast<double>(marks.HeldBytes()) * 8 / values, n, data.ChannelCount());
    Load();
    std::filesystem::remove(settings);
    return 0;
}
