/*
 * Walks the differences between the record as loaded and as it is now, once, and turns them into
 * the numbers and texts of the report. CompareWithLoaded feeds a Gatherer, which writes totals,
 * stretches and deleted runs straight into the TReportFacts and keeps the channel lines to itself
 * until Lines hands them over. The stretches are sorted only after that walk, because the Gatherer
 * finds its open stretches by their index.
 */
#include "ReportFacts.h"

#include "data/Differences.h"
#include "data/ShiftJis.h"
#include "editor/ChangeFacts.h"
#include "editor/EditSession.h"

#include <algorithm>

namespace trevalon {

namespace {

// Hears the differences in loaded order and gathers them.
class Gatherer : public TDifferenceSink {
public:
    // Channels count from 1, so the vectors have one slot more and slot 0 stays unused. The
    // largest sizes start at -1, so that a change of size 0 still counts as one.
    Gatherer(TReportFacts& facts, int channels, TextEncoding encoding)
        : facts_(facts),
          encoding_(encoding),
          open_(static_cast<size_t>(channels) + 1, kNone),
          lines_(static_cast<size_t>(channels) + 1),
          largest_(static_cast<size_t>(channels) + 1, -1.0)
    {
    }

    void Changed(const TValueChange& c) override
    {
        if (c.channel < 1 || static_cast<size_t>(c.channel) >= open_.size()) return;
        ++facts_.values;
        double size = -1;
        std::string text = ChangeText(c.before, c.after, &size);
        size_t& at = open_[static_cast<size_t>(c.channel)];
        // Data 5, 6 and 9 changed in one channel: 5 opens a stretch, 6 extends it (5 + 1), 9 opens
        // another (6 + 1 is not 9). An index is kept, not a pointer, since push_back may move the
        // stretches.
        if (at == kNone || facts_.stretches[at].lastLoaded + 1 != c.loadedData) {
            at = facts_.stretches.size();
            TReportStretch s;
            s.channel = c.channel;
            s.firstLoaded = c.loadedData;
            facts_.stretches.push_back(s);
        }
        TReportStretch& s = facts_.stretches[at];
        s.lastLoaded = c.loadedData;
        ++s.values;
        // An empty text leaves the largest as it was; of equal sizes the first met stays.
        if (!text.empty() && size > s.largest) {
            s.largest = size;
            s.largestText = text;
            s.largestAt = c.loadedData;
        }
        TChannelLine& line = lines_[static_cast<size_t>(c.channel)];
        ++line.values;
        if (line.firstLoaded == 0) line.firstLoaded = c.loadedData;
        line.lastLoaded = c.loadedData;
        double& largest = largest_[static_cast<size_t>(c.channel)];
        if (!text.empty() && size > largest) {
            largest = size;
            line.largestText = std::move(text);
            line.largestAt = c.loadedData;
        }
    }
    void Deleted(int loadedData, std::string_view line) override
    {
        ++facts_.deletedRows;
        std::vector<TDeletedRun>& runs = facts_.deleted;
        if (!runs.empty() && runs.back().last + 1 == loadedData) {
            runs.back().last = loadedData;
            return;
        }
        // When the list is full the last run can still grow, but no new one starts; deletedRows
        // goes on counting.
        if (runs.size() == kMaxDeletedRuns) {
            facts_.deletedCut = true;
            return;
        }
        runs.push_back({loadedData, loadedData, RecordTextToUtf8(encoding_, line)});
    }
    void Added(int, std::string_view) override {}

    // Moves the lines out, so it is called once, after the comparison.
    std::vector<TChannelLine> Lines(const TMeasureSet& set)
    {
        std::vector<TChannelLine> out;
        for (int c = 1; c < static_cast<int>(lines_.size()); ++c) {
            TChannelLine& line = lines_[static_cast<size_t>(c)];
            if (line.values == 0) continue;
            line.channel = c;
            line.name = set.ToUtf8(set.Header(c).nameText);
            line.unit = set.ToUtf8(set.Header(c).unitText);
            out.push_back(std::move(line));
        }
        return out;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    TReportFacts& facts_;
    TextEncoding encoding_;
    std::vector<size_t> open_;  // each channel's stretch still open
    std::vector<TChannelLine> lines_;
    std::vector<double> largest_;  // each channel's largest change so far
};

}  // namespace

TReportFacts GatherReport(const TEditSession& session, const std::string& name, const TCorrectionFacts& base,
                          bool saved)
{
    const TMeasureSet& set = session.Data();
    TReportFacts r;
    r.name = name;
    // The changes of base are replaced by the session's own below.
    r.facts = base;
    const TChangeList list = ChangesOf(session);
    r.facts.changes = list.changes;
    r.facts.missingChanges = list.missing;
    r.saved = saved;
    r.channels = set.ChannelCount();
    r.loadedData = set.LoadedDataCount();
    r.data = set.DataCount();
    Gatherer gather(r, set.ChannelCount(), set.Encoding());
    CompareWithLoaded(set, gather);
    r.summary = gather.Lines(set);
    // A stretch of 5 values comes before one of 3; at 5 each the larger change wins, and one
    // without a numeric change (-1) comes last of them.
    std::stable_sort(r.stretches.begin(), r.stretches.end(), [](const TReportStretch& a, const TReportStretch& b) {
        return a.values != b.values ? a.values > b.values : a.largest > b.largest;
    });
    return r;
}

}  // namespace trevalon
