// The change marks on a large record (100 channels x 1,000,000 data) after
// a 100,000-value correction, a 500,000-row deletion and its undo: "次の変更"
// from the first data to the correction 900,000 data away, right after a
// change (the marks worked out anew) and again; the number of the change
// reached; the summary; the marks' memory.
//
//   marks_bench RECORD [ROUNDS]
#include "Paired.h"

#include "data/Cores.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/ChangeMarks.h"
#include "editor/EditSession.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace trevalon;

namespace {

// Median milliseconds of body over rounds, each after prepare (not timed).
template <typename Prepare, typename Body>
double MedianMs(int rounds, Prepare prepare, Body body)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        ms.push_back(bench::Time(body).wall * 1e3);
    }
    return bench::Median(ms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: marks_bench RECORD [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    TMeasureSet data;
    TEditSession session(data);
    {
        TMeasureSet fresh;
        if (ReadRecord(argv[1], fresh) != ReadStatus::Done) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        session.TakeRecord(std::move(fresh));
    }
    TChangeMarks marks(session);
    const int n = data.DataCount();
    if (n < 1000000 || data.ChannelCount() < 50) {
        std::fprintf(stderr, "a record of at least 50 channels x 1,000,000 data, please\n");
        return 2;
    }
    session.InterpolateRows(50, 899999, 1000000);  // data 900,000 .. 999,999 of channel 50
    session.DeleteRows(200001, 700000);
    session.Undo();
    std::printf("record %s: %d channels x %d data; %d cores\n", argv[1], data.ChannelCount(), n, CoreCount());

    TCellPlace reached;
    auto next = [&] { reached = marks.Next({1, 1}).value(); };
    // Right after a change of rows every bit is worked out anew.
    auto rowsChanged = [&] {
        session.Redo();
        session.Undo();
    };
    const double cold = MedianMs(rounds, rowsChanged, next);
    std::printf("%-58s %8.2f ms (to data %d, channel %d)\n", "次の変更 from data 1, right after a deletion and its undo",
                cold, reached.data, reached.channel);
    {
        ChosenCores one(1);
        const double coldOne = MedianMs(rounds, rowsChanged, next);
        std::printf("%-58s %8.2f ms\n", "  the same on one core", coldOne);
    }
    // After a value change only the data it wrote.
    int typed = 0;
    const double afterValue = MedianMs(rounds, [&] { session.Type(7, 500000, std::to_string(++typed)); }, next);
    std::printf("%-58s %8.2f ms\n", "次の変更 from data 1, right after a typed value", afterValue);
    const double warm = MedianMs(rounds, [] {}, next);
    std::printf("%-58s %8.3f ms\n", "次の変更 from data 1, nothing changed since", warm);
    int64_t k = 0;
    const double ordinal = MedianMs(rounds, [] {}, [&] { k = marks.Ordinal(reached); });
    std::printf("%-58s %8.3f ms (%s)\n", "its number among the changes", ordinal,
                PositionWords(k, marks.Count()).c_str());
    const double last = MedianMs(rounds, [] {}, [&] { k = marks.Ordinal({50, 999999}); });
    std::printf("%-58s %8.3f ms (%lld)\n", "the number of the last change", last, static_cast<long long>(k));

    const double summary = MedianMs(rounds, rowsChanged, [&] { marks.Summaries(); });
    const TChannelSummary& s50 = marks.Summaries()[49];
    std::printf("%-58s %8.2f ms (channel 50: %lld changed, mean %.4f -> %.4f)\n",
                "the summary, right after a deletion and its undo", summary, static_cast<long long>(s50.changed),
                s50.meanBefore, s50.meanAfter);

    const double values = static_cast<double>(n) * data.ChannelCount();
    std::printf("marks' memory: %zu bytes, %.4f bits per value (the record's row store: %zu MB)\n", marks.HeldBytes(),
                static_cast<double>(marks.HeldBytes()) * 8 / values, data.Store().HeldBytes() >> 20);
    return 0;
}
