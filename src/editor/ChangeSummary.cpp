// The per-channel summary of the changes, which change made a value, and
// the words the windows show of them.
#include "editor/ChangeMarks.h"

#include "data/CorrectionRecord.h"
#include "data/Cores.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/ShiftJis.h"
#include "editor/History.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace trevalon {

namespace {

// The numbers of one side of one channel, summed about the first of them
// (an offset far larger than the spread costs no digits).
struct Sum {
    // n counts the values, offset is the first of them, and sum holds the differences from offset.
    // With 1000.1 and 1000.3, offset is 1000.1, sum is 0.2 and the mean is 1000.2.
    int64_t n = 0;
    double offset = 0, sum = 0;
    void Add(double x)
    {
        if (n++ == 0) offset = x;
        sum += x - offset;
    }
    void Add(const Sum& o)
    {
        // Two empty cases come before the arithmetic: an empty o has no offset of its own to shift
        // from, and an empty target takes over o's offset instead of summing about 0.
        if (o.n == 0) return;
        if (n == 0) {
            *this = o;
            return;
        }
        // Moves o's sum to this offset before joining the two. With offset 10 here and 12 and 14
        // in o (offset 12, sum 2, n 2), it adds 2 + 2 * (12 − 10) = 6, which is (12 − 10) + (14 −
        // 10).
        sum += o.sum + static_cast<double>(o.n) * (o.offset - offset);
        n += o.n;
    }
    double Mean() const { return n ? offset + sum / static_cast<double>(n) : 0; }
};

// One channel's figures over one task's stretch of rows. Data numbers count from 1, so 0 in
// firstData and largestData means none.
struct Part {
    int64_t changed = 0;
    int firstData = 0;
    double largest = -1;  // below 0: none yet
    int largestData = 0;
    std::string before, after;
    Sum numbersBefore, numbersAfter;

    // Parts must be added in ascending row order: firstData is taken from the first part that has
    // one, and a tie for the largest change stays with the earlier data.
    void Add(const Part& o)
    {
        changed += o.changed;
        if (!firstData) firstData = o.firstData;
        if (o.largest > largest) {  // the first of equal ones stays
            largest = o.largest;
            largestData = o.largestData;
            before = o.before;
            after = o.after;
        }
        numbersBefore.Add(o.numbersBefore);
        numbersAfter.Add(o.numbersAfter);
    }
};

}  // namespace

// The figures are kept in summaries_ and worked out again when revision_ differs from summarised_
// or the number of channels has changed. The caller gets a reference to that member, so a later
// call can replace what it reads.
const std::vector<TChannelSummary>& TChangeMarks::Summaries() const
{
    Refresh();
    if (summarised_ == revision_ && summaries_.size() == static_cast<size_t>(channels_)) return summaries_;
    constexpr int kRowsPerTask = 8 * kBlock;
    // Rounds up, so a remainder of rows gets a task of its own. No rows give no tasks, while
    // threads stays at least 1.
    const int tasks = (rows_ + kRowsPerTask - 1) / kRowsPerTask;
    const int threads = std::max(1, std::min(CoreCount(), tasks));
    // Each task writes to its own row of parts and each thread has its own scratch, so the loop
    // below needs no lock.
    std::vector<std::vector<Part>> parts(static_cast<size_t>(tasks), std::vector<Part>(static_cast<size_t>(channels_)));
    std::vector<TCompareScratch> scratch(static_cast<size_t>(threads));
    RunOnCores(tasks, threads, [&](int task, int thread) {
        std::vector<Part>& part = parts[static_cast<size_t>(task)];
        const int last = std::min(rows_, (task + 1) * kRowsPerTask);
        // Task t covers data t * kRowsPerTask + 1 to (t + 1) * kRowsPerTask, cut at rows_. NextRow
        // answers 0 when no further row is left, which can't be a data number.
        for (int k = NextRow(task * kRowsPerTask + 1, last); k != 0; k = NextRow(k + 1, last)) {
            ForEachDifferent(k, scratch[static_cast<size_t>(thread)],
                                [&](int c, std::string_view before, std::string_view after) {
                Part& p = part[static_cast<size_t>(c - 1)];
                ++p.changed;
                if (!p.firstData) p.firstData = k;
                double x = 0, y = 0;
                // Each side is tested alone: a change from an empty cell to 5 counts in
                // numbersAfter but not in numbersBefore, so the two means may rest on different
                // counts.
                const bool a = TryStrictNumber(before, x), b = TryStrictNumber(after, y);
                if (a) p.numbersBefore.Add(x);
                if (b) p.numbersAfter.Add(y);
                // The largest change needs a number on both sides and a finite difference. As
                // largest starts at −1, a change of 0, such as "1.0" to "1.00", still registers.
                if (a && b && std::isfinite(y - x) && std::fabs(y - x) > p.largest) {
                    p.largest = std::fabs(y - x);
                    p.largestData = k;
                    p.before.assign(before);
                    p.after.assign(after);
                }
            });
        }
    });
    const int64_t deleted = DeletedCount();
    summaries_.assign(static_cast<size_t>(channels_), {});
    for (int c = 1; c <= channels_; ++c) {
        Part all;
        // Merged in task order, not in the order the threads finished. The division into tasks
        // does not depend on the thread count either, so ties and rounding come out the same on
        // any number of cores.
        for (const std::vector<Part>& part : parts) all.Add(part[static_cast<size_t>(c - 1)]);
        TChannelSummary& s = summaries_[static_cast<size_t>(c - 1)];
        s.channel = c;
        s.changed = all.changed;
        // The same count goes into every channel, since a removed row is gone from all of them; a
        // total must not add these up.
        s.deleted = deleted;
        s.firstData = all.firstData;
        if (all.largest >= 0) {
            s.largestData = all.largestData;
            s.largestLoaded = data_.LoadedDataNumber(all.largestData);
            // A second step back: the number in the loaded record is turned into the one recorded_
            // knows. A 0 has no such number and stays 0.
            if (recorded_ && s.largestLoaded) s.largestLoaded = static_cast<int>(recorded_->OriginalNumber(s.largestLoaded));
            // Must come before the two moves below, which empty the texts it reads.
            s.largestChange = ChangeText(all.before, all.after);
            s.largestBefore = std::move(all.before);
            s.largestAfter = std::move(all.after);
        }
        s.numbersBefore = all.numbersBefore.n;
        s.numbersAfter = all.numbersAfter.n;
        s.meanBefore = all.numbersBefore.Mean();
        s.meanAfter = all.numbersAfter.Mean();
    }
    summarised_ = revision_;
    return summaries_;
}

// --- Which change made a value --------------------------------------------------------

namespace {

// Where data k after a removal was before it.
int BeforeRemoval(const TRowChange& removed, int k)
{
    // One contiguous run: with first 5 and count 3, data 4 was 4 before, and data 5 was 8.
    if (!removed.numbers) return k >= removed.first ? k + removed.count : k;
    // The k-th data not removed: past every removed number m (the j-th,
    // from 0) that has fewer than k kept data before it (m − 1 − j < k).
    const std::vector<int>& m = *removed.numbers;
    // Binary search for how many removed numbers lie before data k; it needs them in ascending
    // order. With 2 and 5 removed, the kept data are 1, 3, 4, 6. For k = 3, 5 − 1 = 4 is too large
    // and 2 − 0 = 2 is not, so lo ends at 1 and the answer is 4.
    size_t lo = 0, hi = m.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m[mid] - static_cast<int>(mid) <= k) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return k + static_cast<int>(lo);
}

// Follows data k (numbered as just after the entry) back through it: true
// with the kind when the entry wrote channel c there, else k numbered as
// before it.
bool Wrote(const THistoryEntry& e, int c, int& k, EditKind& kind)
{
    if (e.IsGroup()) {
        const std::span<const THistoryEntry> members = e.Members();
        // Latest member first, because k is numbered as after the whole group and each removal
        // passed on the way back renumbers it for the members before.
        for (size_t m = members.size(); m-- > 0;)
            if (Wrote(members[m], c, k, kind)) return true;
        return false;
    }
    if (e.MovesRows()) {
        // An entry that moves rows is not searched for a written value; it just renumbers k for
        // the older entries.
        k = BeforeRemoval(e.RowChange(true), k);
        return false;
    }
    if (e.Channel() != c) return false;
    for (const TSpan& s : e.Spans()) {
        if (k >= s.first && k < s.first + s.count) {
            kind = e.Kind();
            return true;
        }
    }
    return false;
}

}  // namespace

// Finds the original text of a value and, when it was changed, where the change came from: an
// entry of the session's history or else the correction record. A cell outside the table gives an
// empty origin, and an unchanged one just its original text.
TCellOrigin TChangeMarks::Origin(int c, int k) const
{
    TCellOrigin origin;
    if (k < 1 || k > data_.DataCount() || c < 1 || c > data_.ChannelCount()) return origin;
    origin.original = OriginalText(c, k);
    if (!Changed(c, k)) return origin;
    int at = k;
    // Starts at the entry just before Position() and goes back, so the latest writer wins and
    // entries from Position() on are left out. Wrote alters at along the way; k keeps the present
    // number for the lookup after the loop.
    for (int j = session_.Position() - 1; j >= 0; --j) {
        const THistoryEntry& e = session_.HistoryEntry(j);
        if (Wrote(e, c, at, origin.kind)) {
            origin.known = true;
            origin.time = e.Info().time;
            break;
        }
    }
    std::string_view listed;
    const int loaded = data_.LoadedDataNumber(k);
    // The correction record is asked when no entry of the history wrote the value. The text it
    // lists is not used, just whether it has one for this cell.
    origin.recorded = !origin.known && recorded_ && loaded && recorded_->Listed(c, loaded, listed);
    return origin;
}

// --- Words ------------------------------------------------------------------------------

std::string OriginWords(const TCellOrigin& origin, TextEncoding encoding)
{
    std::string words;
    if (origin.known) {
        // The entry's time is in milliseconds and time_t here in seconds, hence the division; the
        // words show it as local hours and minutes.
        const time_t t = static_cast<time_t>(origin.time / 1000);
        struct tm local {};
        localtime_r(&t, &local);
        char hhmm[16];
        std::strftime(hhmm, sizeof hhmm, "%H:%M", &local);
        words = KindName(origin.kind) + " " + hhmm + " ";
    } else if (origin.recorded) {
        words = "修正記録 ";
    }
    return words + "元の値 " + (origin.original.empty() ? std::string("（空欄）") : RecordTextToUtf8(encoding, origin.original));
}

// A run of 3 rows loaded as 10 to 12 reads "ここで 3 行削除（元データ番号 10 ～ 12）"; a single row shows one
// number.
std::string DeletionWords(const TDeletedRun& run)
{
    std::string numbers = std::to_string(run.firstLoaded);
    if (run.lastLoaded != run.firstLoaded) numbers += " ～ " + std::to_string(run.lastLoaded);
    return "ここで " + std::to_string(run.count) + " 行削除（元データ番号 " + numbers + "）";
}

// k = 2 of n = 5 reads "変更 2 / 5"; a k of 0 or below means no current change and shows "－" in its
// place.
std::string PositionWords(int64_t k, int64_t n)
{
    if (n == 0) return "変更なし";
    return "変更 " + (k > 0 ? std::to_string(k) : std::string("－")) + " / " + std::to_string(n);
}

}  // namespace trevalon
