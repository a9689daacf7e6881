/*
 * Holds the check of a whole record to what the single examinations find channel by channel, and
 * the repair made from its findings to what it planned. TRecordCheck works on its own threads and
 * hands over each channel, then the end, through callbacks, so the tests gather results in locals
 * and read them after Wait. Cancelling, a failing callback, the memory budget and odd channel
 * lists are tested separately. The last test carries findings through PlanCheckRepair and
 * ApplyCheckRepair into an edit session, then undoes and redoes them.
 */
#include "examine/RecordCheck.h"

#include "CheckGate.h"
#include "CheckRecords.h"
#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "examine/CheckRepair.h"
#include "examine/ChannelStats.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"
#include "editor/EditSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace trevalon {
namespace {

using test::CheckText;
using test::kCheckChannels;
using test::kCheckData;

// Fills a record from CheckText, cell by cell, with channels and data numbered from 1. The same
// call gives the cells that later tests name by number, such as data 500 of channel 1.
TMeasureSet Generated()
{
    TMeasureSet set;
    set.SetChannelCount(kCheckChannels);
    set.SetDataCount(kCheckData);
    for (int c = 1; c <= kCheckChannels; ++c)
        for (int k = 1; k <= kCheckData; ++k) set.SetValueText(c, k, CheckText(c, k));
    return set;
}

// count data of three channels: a number, an empty cell, a text.
TMeasureSet Tiny(int count)
{
    TMeasureSet set;
    set.SetChannelCount(3);
    set.SetDataCount(count);
    for (int k = 1; k <= count; ++k) {
        // Channel 2 is not written at all; that is its empty cell. With a count of 0 the record
        // still has its three channels.
        set.SetValueText(1, k, "1.5");
        set.SetValueText(3, k, "x");
    }
    return set;
}

// Nothing is reported here: a file that yields no channels is caught by the ChannelCount assertion
// in the test that reads it.
TMeasureSet ReadFile(const std::string& path)
{
    TMeasureSet set;
    ReadRecord(path, set);
    return set;
}

// A record whose lines are often short (the reader carries the missing
// fields over) or long (fields beyond the channels are dropped).
std::string RaggedRecord()
{
    std::string out = "1,2,3,4\r\na,b,c,d\r\nx,x,x,x\r\nu,u,u,u\r\n";
    for (int k = 1; k <= 400; ++k) {
        const int fields = k % 5 == 0 ? 1 : k % 7 == 0 ? 2 : k % 11 == 0 ? 6 : 4;
        for (int f = 1; f <= fields; ++f) {
            out += f > 1 ? "," : "";
            if (k % 13 != 0 || f != 3) out += test::Fixed(f * 10 + test::Jitter(f, k) + (k == 200 ? 9 : 0), 2);
        }
        out += "\r\n";
    }
    return out;
}

// NaN never equals itself, so statistics that are NaN on both sides need this to count as the
// same. Numbers must match exactly, since both sides are meant to do the same arithmetic.
bool SameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// What the single windows find in channel c with these settings, against
// what the check found.
void ExpectAsTheSingleTests(const TMeasureSet& data, const TChannelCheck& got, const TCheckSettings& s)
{
    const int c = got.channel;
    SCOPED_TRACE("channel " + std::to_string(c));
    std::vector<int> spikes;
    for (const SpikeEntry& e : FindSpikes(data, c, s.sensitivity, s.halfWidth).entries) spikes.push_back(e.data);
    // The order counts as well as the numbers: the check must list spikes in the order of
    // FindSpikes' entries.
    EXPECT_EQ(got.spikes, spikes);
    EXPECT_EQ(got.identicalRows, FindIdenticalRuns(data, c, s.tolerance, s.maximumRun).size());

    const std::vector<double> numbers = ReadChannelNumbers(data, c).values;
    const TChannelStats stats = ChannelStatsOf(numbers);
    EXPECT_EQ(got.stats.numbers, stats.numbers);
    EXPECT_EQ(got.stats.nonNumbers, stats.nonNumbers);
    EXPECT_TRUE(SameNumber(got.stats.minimum, stats.minimum));
    EXPECT_TRUE(SameNumber(got.stats.maximum, stats.maximum));
    EXPECT_TRUE(SameNumber(got.stats.mean, stats.mean));
    EXPECT_TRUE(SameNumber(got.stats.deviation, stats.deviation));

    const TGapPlan plan = PlanGapFill(data, c, s.longestGap);
    EXPECT_EQ(got.gaps, static_cast<int>(plan.gaps.size()));
    EXPECT_EQ(got.longestGap, plan.longest);
    // 0 stands for no gap, which is unambiguous because data are numbered from 1.
    EXPECT_EQ(got.firstGap, plan.gaps.empty() ? 0 : plan.gaps.front().first);
    EXPECT_EQ(got.filledCells, plan.filledCells);
    std::vector<std::pair<int, int>> fills, planned;
    // The check keeps only the gaps it would fill, as the data before and after them, while the
    // plan lists gaps of every fate. The plan is therefore narrowed to the filled ones before the
    // two are compared.
    for (const TGapEnds& g : got.fills) fills.emplace_back(g.before, g.after);
    for (const TGap& g : plan.gaps)
        if (g.fate == TGapFate::Filled) planned.emplace_back(g.Before(), g.After());
    EXPECT_EQ(fills, planned);
}

// Runs a threaded check over all channels and returns the findings in channel order. It also
// asserts what must hold of any undisturbed run: no error, one call at the end, one delivery per
// channel and a progress of 1000.
std::vector<TChannelCheck> Check(const TMeasureSet& data, const TCheckSettings& s, TRecordCheck::Options options)
{
    std::vector<int> channels;
    for (int c = 1; c <= data.ChannelCount(); ++c) channels.push_back(c);
    std::mutex mutex;
    std::vector<TChannelCheck> found(static_cast<size_t>(data.ChannelCount()));
    int finished = 0, delivered = 0;
    {
        TRecordCheck check(
            data, s, channels,
            [&](TChannelCheck c) {
                // Several threads may deliver at once, so the counter and the slots share a lock.
                // Channels can arrive in any order; the slot channel − 1 puts them right.
                std::lock_guard lock(mutex);
                ++delivered;
                found[static_cast<size_t>(c.channel - 1)] = std::move(c);
            },
            [&](std::exception_ptr e) {
                EXPECT_FALSE(e);
                ++finished;
            },
            options);
        check.Wait();
        EXPECT_TRUE(check.Done());
        EXPECT_EQ(check.Permille(), 1000);
    }
    // Read after the block has destroyed the check, so no callback can still be running on these
    // locals.
    EXPECT_EQ(finished, 1);
    // A channel that was never delivered would leave a default entry in its slot; the count shows
    // that directly.
    EXPECT_EQ(delivered, data.ChannelCount());
    return found;
}

// Crosses each record with settings from narrow to wide and with different splits into threads and
// passes. The findings must not depend on the split, so every run is compared with the same single
// examinations.
TEST(RecordCheck, FindsInEveryChannelWhatTheSingleWindowsFind)
{
    test::TempDir dir;
    const struct {
        const char* name;
        TMeasureSet data;
    } records[] = {
        {"sample record", ReadFile(std::string(TREVALON_SOURCE_DIR) + "/samples/sample-12ch.csv")},
        {"generated channels", Generated()},
        {"short and long lines", ReadFile(dir.Write("ragged.csv", RaggedRecord()))},
        {"no data", Tiny(0)},
        {"one datum", Tiny(1)},
        {"two data", Tiny(2)},
    };
    TCheckSettings defaults;
    TCheckSettings strict;  // the most sensitive, narrowest choices
    strict.sensitivity = kSensitivityChoices[0];
    strict.halfWidth = kHalfWidthChoices[0];
    strict.tolerance = kToleranceChoices[0].fraction;
    strict.maximumRun = kMaximumRunChoices[0];
    strict.longestGap = kLongestGapChoices[0];
    TCheckSettings wide;  // the widest
    wide.sensitivity = kSensitivityChoices[4];
    wide.halfWidth = kHalfWidthChoices[3];
    wide.tolerance = kToleranceChoices[3].fraction;
    wide.maximumRun = kMaximumRunChoices[5];
    wide.longestGap = kLongestGapChoices[5];
    const struct {
        const char* name;
        TCheckSettings settings;
        int threads, perPass;
    } runs[] = {
        {"defaults, one thread, one channel a pass", defaults, 1, 1},
        {"defaults, three threads, four a pass", defaults, 3, 4},
        {"narrowest, two threads, three a pass", strict, 2, 3},
        {"widest, five threads, two a pass", wide, 5, 2},
    };
    for (const auto& record : records) {
        // Without channels the loops below would compare nothing and the test would pass.
        ASSERT_GT(record.data.ChannelCount(), 0);
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(record.name) + ", " + run.name);
            TRecordCheck::Options options;
            options.threads = run.threads;
            options.channelsPerPass = run.perPass;
            for (const TChannelCheck& got : Check(record.data, run.settings, options))
                ExpectAsTheSingleTests(record.data, got, run.settings);
        }
        // CheckChannel, called directly for one channel without a TRecordCheck, must agree as
        // well.
        for (int c = 1; c <= record.data.ChannelCount(); ++c)
            ExpectAsTheSingleTests(record.data, CheckChannel(record.data, c, defaults), defaults);
    }
    // The generated channels hold what they were made for, so the
    // comparison compares findings.
    const std::vector<TChannelCheck> found = CheckRecord(records[1].data, defaults);
    // found is indexed by channel − 1, so found[0] is channel 1 and found[4] is channel 5, which
    // holds no numbers.
    EXPECT_FALSE(found[0].spikes.empty());
    EXPECT_GT(found[1].identicalRows, 0);
    EXPECT_GT(found[2].gaps, 0);
    EXPECT_GT(found[2].filledCells, 0);
    // A gap longer than the setting, next to the filled cells above, means that channel 3 has gaps
    // of both fates.
    EXPECT_GT(found[2].longestGap, defaults.longestGap);
    EXPECT_EQ(found[4].stats.numbers, 0);
    EXPECT_GT(found[5].identicalRows, 0);
}

// Stops a check while both of its threads are held at the start of a channel. Cancelling is not a
// failure: the end is still announced once, with a null exception.
TEST(RecordCheck, CancelBeginsNoFurtherChannelAndStillFinishes)
{
    const TMeasureSet data = Generated();
    test::CheckGate gate;
    std::atomic<int> delivered{0}, finished{0};
    TRecordCheck::Options options;
    // The loop below waits for two threads at the gate, so the check needs two; with one it would
    // spin without end.
    options.threads = 2;
    options.channelsPerPass = 1;
    options.starting = [&](int, const TRecordCheck& check) { gate.Pass(check); };
    TRecordCheck check(
        data, TCheckSettings{}, {1, 2, 3, 4, 5, 6, 7, 8}, [&](TChannelCheck) { ++delivered; },
        [&](std::exception_ptr e) {
            EXPECT_FALSE(e);
            ++finished;
        },
        options);
    while (gate.Waiting() < 2) std::this_thread::yield();
    check.Cancel();  // returns at once; the threads end in their own time
    check.Wait();
    EXPECT_TRUE(check.Done());
    // Neither the two channels held at the gate nor the six not yet begun may be delivered after
    // the cancel.
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(finished, 1);
}

// An exception thrown by the receiving callback must not escape on a checking thread. It ends the
// check and reaches the caller through the callback for the end.
TEST(RecordCheck, AFailureStopsTheCheckAndIsHandedOn)
{
    const TMeasureSet data = Generated();
    std::exception_ptr error;
    std::atomic<int> finished{0};
    TRecordCheck::Options options;
    // One thread and one channel a pass fix the order: channel 1 is delivered, channel 2 throws,
    // and channels 3 and 4 must not follow. That makes the count below exactly 2, as the callback
    // counts before it throws.
    options.threads = 1;
    options.channelsPerPass = 1;
    int delivered = 0;
    TRecordCheck check(
        data, TCheckSettings{}, {1, 2, 3, 4},
        [&](TChannelCheck c) {
            ++delivered;
            if (c.channel == 2) throw std::runtime_error("満杯");
        },
        [&](std::exception_ptr e) {
            error = e;
            ++finished;
        },
        options);
    check.Wait();
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(finished, 1);
    // Has to be an assertion that stops the test: rethrowing a null exception_ptr is undefined
    // behaviour.
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), std::runtime_error);
}

// The budget may lower the channels a pass and the threads at work, but never the channels
// checked. Room for five shared by two threads gives each two whole channels, so four are held at
// most; a budget below one channel still lets one through.
TEST(RecordCheck, HoldsNoMoreChannelsThanTheMemoryBudgetFits)
{
    const TMeasureSet data = Generated();
    // The memory one channel takes while it is checked, counted as one double for each datum.
    const uint64_t channel = kCheckData * sizeof(double);
    const struct {
        const char* name;
        uint64_t budget;
        int threads, most;  // threads asked for; channels held at most
    } cases[] = {
        {"room for two", 2 * channel, 4, 2},
        {"room for five, two threads", 5 * channel, 2, 4},  // two a pass each
        {"room for less than one: one at a time", channel / 2, 4, 1},
        {"room for all", 100 * channel, 2, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordCheck::Options options;
        options.threads = c.threads;
        options.memoryBudget = c.budget;
        // The upper limit for a pass; the budget can only reduce it. With room for all, two
        // threads of four channels make the 8 in the last case.
        options.channelsPerPass = 4;
        std::atomic<int> delivered{0};
        TRecordCheck check(data, TCheckSettings{}, {1, 2, 3, 4, 5, 6, 7, 8}, [&](TChannelCheck) { ++delivered; }, {},
                           options);
        check.Wait();
        EXPECT_EQ(delivered, 8);
        // An upper bound rather than an exact number, because how many passes overlap depends on
        // how the threads are scheduled.
        EXPECT_LE(check.PeakChannelsHeld(), c.most);
        EXPECT_GE(check.PeakChannelsHeld(), 1);
    }
}

// Of the seven numbers asked for, 0, −1, 9 and 1000 lie outside the record and 3 comes twice, so
// just channels 1 and 3 are delivered, once each.
TEST(RecordCheck, SkipsChannelsOutsideTheRecord)
{
    const TMeasureSet data = Generated();
    std::vector<int> seen;
    std::mutex mutex;
    bool finished = false;
    TRecordCheck check(
        data, TCheckSettings{}, {0, 3, 3, -1, 9, 1, 1000},
        [&](TChannelCheck c) {
            std::lock_guard lock(mutex);
            seen.push_back(c.channel);
        },
        [&](std::exception_ptr) { finished = true; });
    check.Wait();
    // Threads deliver in no fixed order, so the numbers are sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_TRUE(finished);

    // No valid channel is left here. The callback clears the flag that the first check set, so
    // finding it false shows that an empty check announces its end too, and does so without a call
    // to Wait.
    TRecordCheck none(data, TCheckSettings{}, {0, 9}, {}, [&](std::exception_ptr) { finished = false; });
    EXPECT_TRUE(none.Done());
    EXPECT_FALSE(finished);
}

// Copies every cell, channel after channel, so that the snapshot outlives later edits. Data k of
// channel c stands at (c − 1) · DataCount + k − 1.
std::vector<std::string> Texts(const TMeasureSet& data)
{
    std::vector<std::string> out;
    for (int c = 1; c <= data.ChannelCount(); ++c)
        for (int k = 1; k <= data.DataCount(); ++k) out.emplace_back(data.ValueText(c, k));
    return out;
}

// Compares the plan with the findings, then the record with the plan, then undo and redo with
// snapshots of all texts. The steps build on each other: the history count taken before the repair
// is used to the end.
TEST(CheckRepair, WritesWhatCanBeWrittenAsOneEntryUndoneAndRedoneExactly)
{
    TMeasureSet data = Generated();
    TEditSession session(data);
    const TCheckSettings settings;
    const std::vector<TChannelCheck> found = CheckRecord(data, settings);
    std::vector<const TChannelCheck*> all;
    // The plan is made from pointers into found, so found must not grow or go away while they are
    // in use.
    for (const TChannelCheck& c : found) all.push_back(&c);

    const TRepairPlan plan = PlanCheckRepair(data, all, true, true);
    // Channel 1: the spikes at data 1 and N stay; channel 7: the spike
    // beside the gap stays.
    int listed = 0, gaps = 0, filled = 0, cells = 0;
    for (const TChannelCheck& c : found) {
        listed += static_cast<int>(c.spikes.size());
        gaps += c.gaps;
        filled += static_cast<int>(c.fills.size());
        cells += c.filledCells;
    }
    // No spike may get lost: each one listed is either planned or counted as left.
    EXPECT_EQ(plan.spikes + plan.spikesLeft, listed);
    EXPECT_GE(plan.spikesLeft, 3);
    EXPECT_EQ(plan.gaps, filled);
    EXPECT_EQ(plan.gapCells, cells);
    EXPECT_EQ(plan.gapsLeft, gaps - filled);
    for (const TChannelRepair& r : plan.channels) {
        if (r.channel == 1) {
            EXPECT_EQ(std::count(r.spikes.begin(), r.spikes.end(), 1), 0);
            EXPECT_EQ(std::count(r.spikes.begin(), r.spikes.end(), kCheckData), 0);
            // A spike well inside the channel is planned, so the two zeros above are not merely
            // those of an empty list.
            EXPECT_EQ(std::count(r.spikes.begin(), r.spikes.end(), 500), 1);
        }
        if (r.channel == 7) {
            EXPECT_EQ(std::count(r.spikes.begin(), r.spikes.end(), 800), 0);
        }
    }

    const std::vector<std::string> before = Texts(data);
    const int entries = session.HistorySize();
    ApplyCheckRepair(session, plan, settings, "まとめて修正");
    EXPECT_EQ(session.HistorySize(), entries + 1);
    const std::vector<std::string> after = Texts(data);
    EXPECT_NE(after, before);
    // Every planned cell is a number now; nothing else changed.
    for (const TChannelRepair& r : plan.channels) {
        // The index follows the layout of Texts: channel 2, data 3 is at kCheckData + 2.
        for (int k : r.spikes) EXPECT_NE(data.ValueText(r.channel, k), before[size_t(r.channel - 1) * kCheckData + k - 1]);
        for (const TGapEnds& g : r.fills)
            for (int k = g.before + 1; k < g.after; ++k) EXPECT_FALSE(data.ValueText(r.channel, k).empty()) << k;
    }
    int changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    // Counts the changed cells over the whole record; a change outside the plan would push the
    // number above the planned one.
    EXPECT_EQ(changed, plan.spikes + plan.gapCells);

    session.Undo();
    EXPECT_EQ(Texts(data), before);
    // Undoing the one entry also brings the session back to its unmodified state, not just the
    // texts.
    EXPECT_FALSE(session.Modified());
    session.Redo();
    EXPECT_EQ(Texts(data), after);
    // Redo goes forward in the history again and must not add an entry of its own.
    EXPECT_EQ(session.HistorySize(), entries + 1);

    // Only the kinds chosen.
    const TRepairPlan spikesOnly = PlanCheckRepair(data, all, true, false);
    // A kind that was not chosen is left out altogether: its gaps are not even counted as left.
    EXPECT_EQ(spikesOnly.gaps + spikesOnly.gapCells + spikesOnly.gapsLeft, 0);
    const TRepairPlan nothing = PlanCheckRepair(data, all, false, false);
    EXPECT_TRUE(nothing.Empty());
    // An empty plan must leave no trace, or the user would have to undo a step that changed
    // nothing.
    ApplyCheckRepair(session, nothing, settings, "まとめて修正");
    EXPECT_EQ(session.HistorySize(), entries + 1);
}

}  // namespace
}  // namespace trevalon
