// The history on a big record (100 channels x 1,000,000 data): undo and redo
// of a deletion of 500,000 rows and of a 100,000-value correction, through
// the windows (the table view shown and repainted, the graph drawn again)
// paired with the same on a second copy of the record in a session that no
// window shows; what a change's seal costs beside the change (the digest of
// its texts, and a look at every text there); then 10,000 single-point
// interpolations and the undo of all of them. Pairs alternate which side
// goes first; figures are medians of wall time (the seal's of processor
// time), the ratio the median of the pairs' ratios. The history's kept
// bytes and the resident memory each step adds are printed beside.
// history_bench [FILE] (FILE as made by trevalon_gen; see bench/run.sh)
// history_bench FILE session: the session alone, for two builds side by side
#include "BenchWindows.h"
#include "Paired.h"
#include "Resident.h"

#include "app/Program.h"
#include "app/UOpen.h"
#include "data/Record.h"
#include "editor/Corrections.h"
#include "editor/EditSession.h"
#include "editor/UDatalist.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace trevalon;
using bench::Median;
using bench::Time;

namespace {

struct Side {
    std::function<void()> undo, redo;
};

// pairs × (undo, redo) on both sides; the side that goes first alternates.
void Run(const char* name, int pairs, const Side& window, const Side& alone)
{
    std::vector<double> wu, wr, au, ar, ru, rr;
    for (int pair = 0; pair < pairs; ++pair) {
        double t[4] = {};
        for (int side = 0; side < 2; ++side) {
            const bool windowSide = (side == 0) == (pair % 2 == 0);
            const Side& s = windowSide ? window : alone;
            const double u = Time([&] {
                                 s.undo();
                                 if (windowSide) QApplication::processEvents();
                             }).wall;
            const double r = Time([&] {
                                 s.redo();
                                 if (windowSide) QApplication::processEvents();
                             }).wall;
            t[windowSide ? 0 : 2] = u;
            t[windowSide ? 1 : 3] = r;
        }
        wu.push_back(t[0]), wr.push_back(t[1]), au.push_back(t[2]), ar.push_back(t[3]);
        ru.push_back(t[0] / t[2]), rr.push_back(t[1] / t[3]);
    }
    std::printf("%-36s undo %7.1f ms  redo %7.1f ms   session alone: undo %7.1f ms  redo %7.1f ms   ratio %.2f / %.2f"
                "  (medians of %d pairs)\n",
                name, Median(wu) * 1e3, Median(wr) * 1e3, Median(au) * 1e3, Median(ar) * 1e3, Median(ru), Median(rr),
                pairs);
}

void Kept(const char* what, const TEditSession& session, double rssBefore)
{
    std::printf("  %-34s history keeps %8.2f MiB; resident memory %+8.1f MiB\n", what,
                static_cast<double>(session.KeptBytes()) / (1 << 20), bench::RssMiB() - rssBefore);
}

}  // namespace

// The session alone, no window: rounds of 10,000 single-point
// interpolations made and undone, their median. Run by two builds in turn
// (the order alternating) to hold one build's changes against another's.
int SessionAlone(const std::string& file)
{
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    ReadRecord(file, fresh);
    session.TakeRecord(std::move(fresh));
    std::vector<double> rounds;
    for (int round = 0; round < 30; ++round) {
        rounds.push_back(Time([&] {
                             for (int i = 0; i < 10000; ++i) session.InterpolatePoint(7, 100 + i * 90);
                             for (int i = 0; i < 10000; ++i) session.Undo();
                         }).cpu);
    }
    std::printf("10,000 interpolations made and undone, the session alone: %.1f ms (median of 30 rounds)\n",
                Median(rounds) * 1e3);
    return 0;
}

int main(int argc, char* argv[])
{
    if (argc > 2 && std::string(argv[2]) == "session") return SessionAlone(argv[1]);
    bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const std::string file = bench::RecordFile(argc, argv);
    bench::LoadedProgram program(file);
    TOpen& open = *program->Windows.Open;
    TDataList& list = *program->Windows.DataList;
    TEditSession& session = program->Session;
    open.Button3Click();  // a graph to draw again after every undo and redo
    TMeasureSet copyData;
    TEditSession copy(copyData);
    {
        TMeasureSet fresh;
        ReadRecord(file, fresh);
        copy.TakeRecord(std::move(fresh));
    }
    QApplication::processEvents();
    std::printf("record: %s, %.1f MB, %d channels x %d data; resident %.0f MiB with both copies\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, copyData.ChannelCount(),
                copyData.DataCount(), bench::RssMiB());

    // A deletion of 500,000 rows.
    double rss = bench::RssMiB();
    list.Edit1->setText("250001");
    list.Edit2->setText("750000");
    const double made = Time([&] {
                            list.Button3Click();
                            QApplication::processEvents();
                        }).wall;
    copy.DeleteRows(250001, 750000);
    std::printf("delete 500,000 rows through the window: %.1f ms\n", made * 1e3);
    Kept("after the deletion:", session, rss);
    Run("deletion of 500,000 rows", 7, {[&] { list.UndoClick(); }, [&] { list.RedoClick(); }},
        {[&] { copy.Undo(); }, [&] { copy.Redo(); }});
    list.UndoClick();
    copy.Undo();

    // A correction of 100,000 values (range interpolation on channel 50).
    rss = bench::RssMiB();
    session.Pick(50, 500000);
    copy.Pick(50, 500000);
    list.CheckBox1->setChecked(true);
    list.Edit1->setText("200000");
    list.Edit2->setText("300001");
    list.Button5Click();
    copy.InterpolateRows(50, 200000, 300001);
    QApplication::processEvents();
    Kept("after a 100,000-value correction:", session, rss);
    Run("correction of 100,000 values", 7, {[&] { list.UndoClick(); }, [&] { list.RedoClick(); }},
        {[&] { copy.Undo(); }, [&] { copy.Redo(); }});

    // What a change's seal costs: the digest of the texts it writes, and a
    // look at every text there (what a change that writes only what is
    // there pays; one that writes anything else stops at the first text that
    // differs), each against the whole change made and undone, on the copy.
    {
        copy.Undo();
        const TCorrection plan = PlanInterpolateRows(copyData, 50, 200000, 300001);
        const TFourDecimalTexts texts = FormatValues(plan.values);
        const std::vector<TSpan> spans = {{plan.first, static_cast<int>(plan.values.size())}};
        uint64_t sink = 0;
        const bench::PairedResult digest = bench::Paired(
            9, [&] { sink += THistoryEntry::ValuesDigest(50, spans, texts.texts); },
            [&] {
                copy.InterpolateRows(50, 200000, 300001);
                copy.Undo();
            });
        const bench::PairedResult look = bench::Paired(
            9,
            [&] {
                for (size_t i = 0; i < texts.texts.size(); ++i)
                    sink += copyData.ValueText(50, plan.first + static_cast<int>(i)) == texts.texts[i];
            },
            [&] {
                copy.InterpolateRows(50, 200000, 300001);
                copy.Undo();
            });
        std::printf("%-36s digest %.2f ms (%.1f %%), a look at every text there %.2f ms (%.1f %%) of the change made and "
                    "undone (%.1f ms)  (medians of 9 pairs)%s\n",
                    "seal of a 100,000-value correction", digest.a * 1e3, digest.ratio * 100, look.a * 1e3,
                    look.ratio * 100, digest.b * 1e3, sink == 1 ? " " : "");
        copy.Redo();
    }

    // 10,000 single-point interpolations, each one entry, then undone one by
    // one: through the session with every window listening (the table,
    // the menus, the history window), and on the copy alone.
    std::vector<double> windowTotal, aloneTotal, ratio;
    for (int pair = 0; pair < 3; ++pair) {
        double w = 0, a = 0;
        for (int side = 0; side < 2; ++side) {
            const bool windowSide = (side == 0) == (pair % 2 == 0);
            TEditSession& s = windowSide ? session : copy;
            const double before = bench::RssMiB();
            const double t = Time([&] {
                                 for (int i = 0; i < 10000; ++i) s.InterpolatePoint(7, 100 + i * 90);
                                 for (int i = 0; i < 10000; ++i) s.Undo();
                                 if (windowSide) QApplication::processEvents();
                             }).wall;
            if (pair == 0 && windowSide) {
                std::printf("  10,000 interpolations made and undone: history keeps %.2f MiB; resident %+.1f MiB\n",
                            static_cast<double>(s.KeptBytes()) / (1 << 20), bench::RssMiB() - before);
            }
            (windowSide ? w : a) = t;
        }
        windowTotal.push_back(w), aloneTotal.push_back(a), ratio.push_back(w / a);
    }
    std::printf("%-36s %7.3f s with the windows listening   session alone %7.3f s   ratio %.2f  (medians of 3 pairs)\n",
                "10,000 interpolations, then undo all", Median(windowTotal), Median(aloneTotal), Median(ratio));
    return 0;
}
