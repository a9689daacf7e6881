// What the engineer hands in, on a big record (100 channels x 1,000,000
// data) after a 100,000-value correction, 10 range interpolations and a
// 500,000-row deletion, as the program makes them:
//   - the save with its correction record beside it (the service the data
//     table window calls) against the save alone, paired, the order
//     alternating, the median of the pairs' ratios;
//   - the report of 200 stretches of changed samples (250 single-point
//     interpolations besides), gathered and written as a PDF;
//   - the load with its hashes taken beside the reader against a load
//     without them;
//   - how far the peak resident memory grows over what the record holds
//     during each (VmHWM, reset before each step).
//   handin_bench FILE [PAIRS [DIR]]   (DIR: where the saves go, FILE's folder by default)
#include "Paired.h"
#include "Resident.h"

#include "data/Record.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"
#include "editor/Opening.h"
#include "editor/RecordBeside.h"
#include "editor/Saving.h"
#include "report/CorrectionReport.h"
#include "toolkit/Fonts.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

using namespace trevalon;
using bench::Paired;
using bench::PairedResult;
using bench::StatusKiB;

namespace {

// How far the peak resident memory rises above what is resident before.
double PeakGrowthMB(const std::function<void()>& step)
{
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from now
    const long before = StatusKiB("VmRSS:");
    step();
    return (StatusKiB("VmHWM:") - before) * 1024.0 / 1e6;
}

void Line(const char* what, const PairedResult& r, const char* a, const char* b)
{
    std::printf("%-44s %s %.3f s, %s %.3f s wall: ratio %.2f   (processor %.3f / %.3f s: %.2f)\n", what, a, r.aWall, b,
                r.bWall, r.wallRatio, r.a, r.b, r.ratio);
}

double MB(const std::string& path) { return std::filesystem::file_size(path) / 1e6; }

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: handin_bench FILE [PAIRS [DIR]]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string original = argv[1];
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 6;
    const std::string dir = argc > 3 ? argv[3] : std::filesystem::path(original).parent_path().string();
    const std::string withRecord = dir + "/handin-saved.csv", alone = dir + "/handin-alone.csv";

    // The load: its hashes taken beside the reader (as the program reads;
    // the SHA-256 goes on after it, while the user works) or none. Each
    // read timed alone, the hash waited for after it.
    {
        std::vector<double> ratios, with, without, after;
        for (int i = 0; i < pairs; ++i) {
            auto hashed = [&] {
                TMeasureSet set;
                TFileIdentity identity;
                with.push_back(bench::Time([&] { ReadRecord(original, set, {}, &identity); }).wall);
                after.push_back(bench::Time([&] { set.LoadedSha256(); }).wall);
            };
            auto plain = [&] {
                TMeasureSet set;
                without.push_back(bench::Time([&] { ReadRecord(original, set); }).wall);
            };
            if (i % 2 == 0) {
                hashed();
                plain();
            } else {
                plain();
                hashed();
            }
            ratios.push_back(with.back() / without.back());
        }
        std::printf("load with its hashes beside / without        with %.3f s, without %.3f s wall: ratio %.2f; "
                    "the SHA-256 done %.2f s after the load\n",
                    bench::Median(with), bench::Median(without), bench::Median(ratios), bench::Median(after));
    }

    TMeasureSet data;
    TEditSession session(data);
    TRecordOpening opening(nullptr);
    if (opening.Open(original).outcome != TOpened::Outcome::Read) return 2;
    opening.TakeInto(session);
    const int n = data.DataCount();
    if (data.ChannelCount() < 12 || n < 1000000) {
        std::fprintf(stderr, "handin_bench: a record of 100 channels x 1,000,000 data is asked for\n");
        return 2;
    }
    const double held = StatusKiB("VmRSS:") * 1024.0 / 1e6;
    const double corrections = bench::Time([&] {
        session.AddConstant(2, 100001, 200000, "0.125", false);  // 100,000 values
        for (int i = 0; i < 10; ++i) session.InterpolateRows(3 + i, 250000 + i * 1000, 250000 + i * 1000 + 101);
        for (int i = 0; i < 250; ++i) session.InterpolatePoint(1 + i % 12, 620000 + i * 1500);
        session.DeleteRows(1, 500000);
    }).wall;
    std::printf("record %s (%.1f MB, %.1f MB resident): corrections made in %.2f s, %d data left\n", original.c_str(),
                MB(original), held, corrections, data.DataCount());

    TRecordBeside beside;
    beside.original = {data.LoadedFile().path, data.LoadedFile().size, {}, data.LoadedFile().modifiedNs};
    beside.moment = SaveMomentNow();
    const PairedResult save = Paired(
        pairs, [&] { SaveRecord(session, withRecord, &beside); }, [&] { SaveRecord(session, alone); });
    Line("save with its record / the save alone", save, "with", "alone");
    // A part of it: the saved file's hash taken beside the writer.
    const PairedResult hashed = Paired(
        pairs,
        [&] {
            std::future<std::string> sha = std::async(std::launch::async, [&] { return RecordSha256(data); });
            WriteRecord(alone, data);
            sha.get();
        },
        [&] { WriteRecord(alone, data); });
    Line("  the save with the hash beside / alone", hashed, "with", "alone");
    // Its parts one at a time: what the two threads beside the save do.
    {
        std::vector<double> write, sha, record, recordFile;
        TCorrectionFacts facts = CorrectionFactsOf(session, beside.original, {withRecord, RecordSize(data), {}, 0},
                                                   beside.moment);
        for (int i = 0; i < pairs; ++i) {
            write.push_back(bench::Time([&] { WriteRecord(alone, data); }).wall);
            sha.push_back(bench::Time([&] { RecordSha256(data); }).wall);
            record.push_back(bench::Time([&] {
                uint64_t n = 0;
                WriteCorrectionRecord(facts, data, [&](std::string_view b) { n += b.size(); });
            }).wall);
        }
        std::printf("  parts alone (wall, medians): the save %.3f s, its SHA-256 %.3f s, the correction record's "
                    "bytes made %.3f s\n",
                    bench::Median(write), bench::Median(sha), bench::Median(record));
    }
    std::printf("saved %.1f MB, its correction record %.1f MB\n", MB(withRecord),
                MB(CorrectionRecordPath(withRecord)));

    TReportFacts facts;
    QByteArray pdf;
    std::vector<double> gathers, writes;
    for (int i = 0; i < 3; ++i) {
        TCorrectionFacts base;
        base.program = "TREVALON bench";
        gathers.push_back(bench::Time([&] { facts = GatherReport(session, "big.csv", base, false); }).wall);
        writes.push_back(bench::Time([&] { pdf = CorrectionReportPdf(facts, data); }).wall);
    }
    std::printf("report: %zu stretches, %zu graphs, %.1f MB of PDF: gathered in %.2f s, written in %.2f s (medians of 3)\n",
                facts.stretches.size(), std::min(facts.stretches.size(), kMaxGraphs), pdf.size() / 1e6,
                bench::Median(gathers), bench::Median(writes));

    std::printf("peak resident memory grows by (the record holds %.1f MB):\n", held);
    std::printf("  the save alone         %8.1f MB\n", PeakGrowthMB([&] { SaveRecord(session, alone); }));
    std::printf("  the save with record   %8.1f MB\n", PeakGrowthMB([&] { SaveRecord(session, withRecord, &beside); }));
    std::printf("  the report             %8.1f MB\n", PeakGrowthMB([&] {
                    TCorrectionFacts base;
                    const QByteArray bytes = CorrectionReportPdf(GatherReport(session, "big.csv", base, false), data);
                }));
    std::filesystem::remove(withRecord);
    std::filesystem::remove(CorrectionRecordPath(withRecord));
    std::filesystem::remove(alone);
    return 0;
}
