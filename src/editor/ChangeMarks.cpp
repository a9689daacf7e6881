/*
 * Keeps a bitmap of the data that differ from their originals, with running counts per block, and
 * answers from it how many values changed and where the next one lies. Edits only note what is out
 * of date: BeforeChange and AfterChange set all_ or widen a dirty range, and Refresh later rescans
 * just that, in parallel. Count, Ordinal, Next, Previous and ForEachChangedRow call Refresh first,
 * since the helpers beneath them read the bits as they stand. Questions about deleted data skip
 * the bitmap and read the row store's runs.
 */
#include "editor/ChangeMarks.h"

#include "data/Cores.h"
#include "data/MeasureSet.h"
#include "editor/ChangeCompare.h"

#include <algorithm>
#include <bit>

namespace trevalon {

namespace {

constexpr int kHeaderRows = TMeasureSet::kHeaderRows;
constexpr size_t kWordsPerBlock = TChangeMarks::kBlock / 64;
// Tasks are cut at whole blocks, so two threads never write the same word, count or union and
// ScanBlocks needs no lock.
constexpr size_t kBlocksPerTask = 16;  // 8192 data

}  // namespace

// --- Channel sets ------------------------------------------------------------------

int TChannelSet::Count() const { return std::popcount(bits_[0]) + std::popcount(bits_[1]); }

// Channel c sits at bit c − 1, so masking off the bits below c leaves the channels above it; 0
// means none. With channels 3 and 70 set, After(3) finds nothing left in word 0, then takes bit 5
// of word 1: 64 + 5 + 1 = 70. After(0) gives the first channel and so starts a loop over the set.
int TChannelSet::After(int c) const
{
    for (int w = std::max(c, 0) >> 6; w < 2; ++w) {
        uint64_t bits = bits_[w];
        const int from = c - w * 64;  // bits at or above from: channels above c
        if (from >= 64) continue;
        if (from > 0) bits &= ~uint64_t{0} << from;
        if (bits) return w * 64 + std::countr_zero(bits) + 1;
    }
    return 0;
}

// The mirror of After: it starts at the word holding bit c − 2, the highest channel below c.
// Before(129) therefore covers all 128 channels, while c of 1 or less starts at word −1 and gives
// 0.
int TChannelSet::Before(int c) const
{
    for (int w = std::min(c - 2, 127) >> 6; w >= 0; --w) {
        uint64_t bits = bits_[w];
        const int below = c - 1 - w * 64;  // bits below it: channels below c
        if (below <= 0) continue;
        // Shifting a 64-bit value by 64 is undefined, so a word lying wholly below c is used
        // unmasked.
        if (below < 64) bits &= (uint64_t{1} << below) - 1;
        if (bits) return w * 64 + 63 - std::countl_zero(bits) + 1;
    }
    return 0;
}

// --- Following the session ----------------------------------------------------------

TChangeMarks::TChangeMarks(TEditSession& session)
    : session_(session), data_(session.Data()), subscription_(session.Subscribe(this))
{
}

// The check has to come before the change: AfterChange takes over the newest revision, which would
// hide an edit made without notice.
void TChangeMarks::BeforeChange(const TChange&)
{
    // Something changed the record unheard of since: all of it anew.
    if (data_.Revision() != revision_) all_ = true;
}

// Comparing waits for the next Refresh, so a run of edits costs one scan.
void TChangeMarks::AfterChange(const TChange& change)
{
    ++generation_;
    if (change.cause == TChange::Cause::Loaded) recorded_.reset();
    // Changed rows shift the data numbers the bits stand for, and the range of a failed change is
    // not relied on; both need a full rebuild.
    if (change.cause == TChange::Cause::Loaded || change.failed || change.rows.kind != TRowChange::Kind::None) {
        all_ = true;
    } else {
        Dirty(change.first, change.last);
    }
    // The revision moves on although the bits are still old; the dirty range or all_ records what
    // they owe. Without this, Refresh would see a mismatch and rebuild everything after a single
    // edit.
    revision_ = data_.Revision();
}

void TChangeMarks::SetRecorded(std::shared_ptr<const TRecordedChanges> recorded)
{
    recorded_ = std::move(recorded);
    all_ = true;
    ++generation_;
    // Generations start at 1, so 0 matches none of them. The cached sets are keyed by the record's
    // revision, which this call does not move, so they have to be emptied here.
    summarised_ = 0;
    for (RowCache& slot : cache_) slot = {};
}

// Holds one range spanning the noted edits, empty while its first lies above its last. Data 10 to
// 20 and then 5000 to 5001 merge to 10 to 5001, so the blocks 0 to 9 are rescanned, the untouched
// ones between included.
void TChangeMarks::Dirty(int first, int last)
{
    if (first > last) std::swap(first, last);
    if (dirtyFirst_ > dirtyLast_) {
        dirtyFirst_ = first;
        dirtyLast_ = last;
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, first);
        dirtyLast_ = std::max(dirtyLast_, last);
    }
}

// --- The bits and the counts ----------------------------------------------------------

void TChangeMarks::Refresh() const
{
    // The sizes are compared too, because words_ and before_ are laid out for them.
    if (data_.Revision() != revision_ || data_.DataCount() != rows_ || data_.ChannelCount() != channels_) all_ = true;
    if (all_) {
        Rebuild();
    } else if (dirtyFirst_ <= dirtyLast_) {
        // Clamping keeps the block numbers inside words_. Data 500 to 600 lie in blocks 0 and 1,
        // passed as the half-open range 0, 2.
        const int first = std::clamp(dirtyFirst_, 1, std::max(rows_, 1));
        const int last = std::clamp(dirtyLast_, 1, std::max(rows_, 1));
        if (rows_ > 0) ScanBlocks(static_cast<size_t>(first - 1) / kBlock, static_cast<size_t>(last - 1) / kBlock + 1);
    }
    all_ = false;
    dirtyFirst_ = 0;
    dirtyLast_ = -1;
    revision_ = data_.Revision();
}

// For 1,000 data this makes 2 blocks and 16 words; before_ has one entry more than there are
// blocks, for the total behind the last. Its counts start at zero, so ScanBlocks sees each block's
// count as a gain.
void TChangeMarks::Rebuild() const
{
    rows_ = std::max(data_.DataCount(), 0);
    channels_ = data_.ChannelCount();
    const size_t blocks = (static_cast<size_t>(rows_) + kBlock - 1) / kBlock;
    words_.assign(blocks * kWordsPerBlock, 0);
    before_.assign(channels_ > 1 ? blocks + 1 : 0, 0);
    unions_.assign(channels_ > 1 ? blocks : 0, TChannelSet{});
    total_ = 0;
    ScanBlocks(0, blocks);
}

void TChangeMarks::ScanBlocks(size_t lo, size_t hi) const
{
    std::vector<uint32_t> counts(hi - lo);
    const int tasks = static_cast<int>((hi - lo + kBlocksPerTask - 1) / kBlocksPerTask);
    const int threads = std::min(CoreCount(), tasks);
    // One scratch for each thread number, as Differing writes to it; at least one even when there
    // are no tasks.
    std::vector<TCompareScratch> scratch(static_cast<size_t>(std::max(threads, 1)));
    RunOnCores(tasks, threads, [&](int task, int thread) {
        TCompareScratch& s = scratch[static_cast<size_t>(thread)];
        const size_t b0 = lo + static_cast<size_t>(task) * kBlocksPerTask;
        const size_t b1 = std::min(hi, b0 + kBlocksPerTask);
        for (size_t b = b0; b < b1; ++b) {
            uint32_t count = 0;
            TChannelSet any;
            for (size_t w = b * kWordsPerBlock; w < (b + 1) * kWordsPerBlock; ++w) {
                uint64_t bits = 0;
                const int k0 = static_cast<int>(w * 64) + 1;
                // The last block can reach past the record: the loop then stops at rows_, or does
                // not run, and the remaining bits stay 0.
                const int k1 = std::min(rows_, k0 + 63);
                for (int k = k0; k <= k1; ++k) {
                    const TChannelSet set = Differing(k, s);
                    const int n = set.Count();
                    if (n == 0) continue;
                    bits |= uint64_t{1} << (k - k0);
                    count += static_cast<uint32_t>(n);
                    any.Join(set);
                }
                words_[w] = bits;
            }
            counts[b - lo] = count;
            if (!unions_.empty()) unions_[b] = any;
        }
    });
    // A one-channel record has an empty before_, so the code below must not be reached: its size
    // minus one would wrap around.
    if (channels_ <= 1) {
        total_ = 0;
        for (const uint64_t w : words_) total_ += std::popcount(w);
        return;
    }
    // The counts of the blocks after those scanned move by what those gained.
    const size_t blocks = before_.size() - 1;
    // previous and next are the old running counts, so their difference is what block b held
    // before. If it held 10 changes and now holds 13, shift grows by 3 and every later entry moves
    // up by 3 without being rescanned.
    int64_t shift = 0;
    uint64_t previous = before_[lo];
    for (size_t b = lo; b < blocks; ++b) {
        const uint64_t next = before_[b + 1];
        if (b < hi) shift += static_cast<int64_t>(counts[b - lo]) - static_cast<int64_t>(next - previous);
        previous = next;
        before_[b + 1] = static_cast<uint64_t>(static_cast<int64_t>(next) + shift);
    }
    total_ = static_cast<int64_t>(before_[blocks]);
}

int TChangeMarks::RowCount(int k, int below) const
{
    const TChannelSet set = ChangedChannels(k);
    if (below > 128) return set.Count();
    int n = 0;
    for (int c = set.After(0); c != 0 && c < below; c = set.After(c)) ++n;
    return n;
}

// In a one-channel record a set bit is one changed value, so whole words are counted and the last
// one masked. Otherwise before_ gives the count up to the block's start and at most 511 data are
// walked from there; when k opens a block, that range is empty and NextRow returns 0 at once.
int64_t TChangeMarks::Before(int k) const
{
    const size_t bit = static_cast<size_t>(k - 1);
    if (channels_ <= 1) {
        int64_t n = 0;
        for (size_t w = 0; w < bit / 64; ++w) n += std::popcount(words_[w]);
        if (bit % 64) n += std::popcount(words_[bit / 64] & ((uint64_t{1} << (bit % 64)) - 1));
        return n;
    }
    const size_t block = bit / kBlock;
    int64_t n = static_cast<int64_t>(before_[block]);
    for (int r = NextRow(static_cast<int>(block * kBlock) + 1, k - 1); r != 0; r = NextRow(r + 1, k - 1)) n += RowCount(r);
    return n;
}

int TChangeMarks::NextRow(int from, int to) const
{
    from = std::max(from, 1);
    to = std::min(to, rows_);
    if (from > to) return 0;
    size_t w = static_cast<size_t>(from - 1) / 64;
    // Clears the bits of data before from: for from = 70, word 1 loses its lowest 5 bits, data 65
    // to 69.
    uint64_t bits = words_[w] & (~uint64_t{0} << ((from - 1) % 64));
    const size_t last = static_cast<size_t>(to - 1) / 64;
    while (!bits && w < last) bits = words_[++w];
    if (!bits) return 0;
    const int k = static_cast<int>(w * 64) + std::countr_zero(bits) + 1;
    // The last word may hold bits of data beyond to, so the hit is checked again.
    return k <= to ? k : 0;
}

int TChangeMarks::PreviousRow(int from, int to) const
{
    // from ≥ to: searching down from `from`.
    from = std::min(from, rows_);
    to = std::max(to, 1);
    if (from < to) return 0;
    size_t w = static_cast<size_t>(from - 1) / 64;
    const int top = (from - 1) % 64;
    // The mask keeps the bits up to from itself; at top 63 it would need a shift by 64, which is
    // undefined.
    uint64_t bits = words_[w] & (top == 63 ? ~uint64_t{0} : (uint64_t{1} << (top + 1)) - 1);
    const size_t first = static_cast<size_t>(to - 1) / 64;
    while (!bits && w > first) bits = words_[--w];
    if (!bits) return 0;
    const int k = static_cast<int>(w * 64) + 63 - std::countl_zero(bits) + 1;
    return k >= to ? k : 0;
}

// --- Values -------------------------------------------------------------------------

TChannelSet TChangeMarks::ChangedChannels(int k) const
{
    if (k < 1 || k > data_.DataCount()) return {};
    // The table asks for every cell of a row in turn: the last rows' sets
    // are kept.
    RowCache& slot = cache_[static_cast<size_t>(k) % kCachedRows];
    if (slot.data != k || slot.revision != data_.Revision()) {
        slot.data = k;
        slot.revision = data_.Revision();
        slot.set = Differing(k, scratch_);
    }
    return slot.set;
}

void TChangeMarks::ForEachChangedRow(int first, int last,
                                     const std::function<void(int k, const TChannelSet& channels)>& f) const
{
    Refresh();
    last = std::min(last, rows_);
    std::vector<int> rows;
    for (int k = NextRow(first, last); k != 0; k = NextRow(k + 1, last)) rows.push_back(k);
    if (rows.empty()) return;
    // A drawing asks for every changed data of its window: their channels
    // compared on every core (on one, 100,000 changed data took 85 ms).
    // A changed data of a block whose changes all lie in one channel
    // changed in that channel alone (a correction of one channel): no
    // comparing there.
    std::vector<TChannelSet> sets(rows.size());
    constexpr size_t kRowsPerTask = 4096;
    const int tasks = static_cast<int>((rows.size() + kRowsPerTask - 1) / kRowsPerTask);
    const int threads = std::min(CoreCount(), tasks);
    std::vector<TCompareScratch> scratch(static_cast<size_t>(threads));
    TChannelSet one;  // a record of one channel has no unions: its changes are in it
    one.Add(1);
    RunOnCores(tasks, threads, [&](int task, int thread) {
        const size_t end = std::min(rows.size(), (static_cast<size_t>(task) + 1) * kRowsPerTask);
        for (size_t i = static_cast<size_t>(task) * kRowsPerTask; i < end; ++i) {
            const TChannelSet any = unions_.empty() ? one : unions_[static_cast<size_t>(rows[i] - 1) / kBlock];
            sets[i] = any.Count() == 1 ? any : Differing(rows[i], scratch[static_cast<size_t>(thread)]);
        }
    });
    // The callbacks run on the calling thread in ascending data order, once all the sets are
    // ready.
    for (size_t i = 0; i < rows.size(); ++i) f(rows[i], sets[i]);
}

// The correction record's text takes precedence over the loaded one. Data without a loaded number
// have no original and give an empty text.
std::string_view TChangeMarks::OriginalText(int c, int k) const
{
    const int loaded = data_.LoadedDataNumber(k);
    std::string_view original;
    if (loaded && recorded_ && recorded_->Listed(c, loaded, original)) return original;
    return loaded ? data_.LoadedValueText(c, loaded) : std::string_view();
}

TChannelSet TChangeMarks::Differing(int k, TCompareScratch& scratch) const
{
    if (!recorded_) return ChangedValues(data_, k, scratch);
    TChannelSet changed;
    ForEachDifferent(k, scratch, [&](int c, std::string_view, std::string_view) { changed.Add(c); });
    return changed;
}

// --- Going through the changes ---------------------------------------------------------

int64_t TChangeMarks::Count() const
{
    Refresh();
    return total_;
}

// If Before gives 5 and channels 2 and 7 of the row are changed, channel 7 gets 5 + 1 + 1 = 7, and
// the unchanged channel 4 gets 5 + 1 = 6.
int64_t TChangeMarks::Ordinal(TCellPlace place) const
{
    Refresh();
    if (place.data < 1) return 0;
    if (place.data > rows_) return total_;
    if (!RowBit(place.data)) return Before(place.data);
    return Before(place.data) + RowCount(place.data, place.channel) + (Changed(place.channel, place.data) ? 1 : 0);
}

std::optional<TCellPlace> TChangeMarks::Next(TCellPlace from, bool* wrapped) const
{
    Refresh();
    if (wrapped) *wrapped = false;
    if (total_ == 0) return std::nullopt;
    int k = from.data, c = from.channel;
    if (k < 1 || k > rows_) k = 0, c = 0;
    if (k >= 1 && RowBit(k)) {
        if (const int after = ChangedChannels(k).After(c)) return TCellPlace{after, k};
    }
    if (const int r = NextRow(k + 1, rows_)) return TCellPlace{ChangedChannels(r).After(0), r};
    if (wrapped) *wrapped = true;
    // Row k itself is included: the only changes left may be its earlier channels, or the starting
    // place itself. As total_ is not 0, a row is found.
    const int r = NextRow(1, k);
    return TCellPlace{ChangedChannels(r).After(0), r};
}

std::optional<TCellPlace> TChangeMarks::Previous(TCellPlace from, bool* wrapped) const
{
    Refresh();
    if (wrapped) *wrapped = false;
    if (total_ == 0) return std::nullopt;
    int k = from.data, c = from.channel;
    // Before excludes the channel it is given, so 129 is needed to reach channel 128.
    if (k < 1 || k > rows_) k = rows_ + 1, c = 129;
    if (k <= rows_ && RowBit(k)) {
        if (const int before = ChangedChannels(k).Before(c)) return TCellPlace{before, k};
    }
    if (const int r = PreviousRow(k - 1, 1)) return TCellPlace{ChangedChannels(r).Before(129), r};
    if (wrapped) *wrapped = true;
    const int r = PreviousRow(rows_, k);
    return TCellPlace{ChangedChannels(r).Before(129), r};
}

// --- Deleted data ------------------------------------------------------------------------

TDeletedRun TChangeMarks::DeletedBefore(int k) const
{
    const RowStore& store = data_.Store();
    const std::vector<RowOrigins::Run>& runs = store.Runs();
    const int n = data_.DataCount();
    if (k < 1 || k > n + 1 || runs.empty()) return {};
    // The store counts rows from 0 with the header rows first, so data 1 is row kHeaderRows.
    const uint32_t i = static_cast<uint32_t>(k + kHeaderRows - 1);
    // The run that holds row i (none past the end), and the loaded row
    // there; then the last loaded row before it.
    auto it = std::upper_bound(runs.begin(), runs.end(), i, [](uint32_t at, const RowOrigins::Run& r) { return at < r.at; });
    int64_t loaded;
    bool search = true;
    if (k == n + 1) {
        loaded = store.LoadedRows();
        it = runs.end();
    } else {
        const RowOrigins::Run& run = *--it;
        // A row that was not loaded gets no mark; the gap is reported at the next loaded row,
        // whose search passes over such runs.
        if (run.nowhere) return {};
        loaded = static_cast<int64_t>(run.first) + (i - run.at);
        search = i == run.at;  // else the row before it is the loaded row before it
    }
    int64_t previous = search ? -1 : loaded - 1;
    while (search && it != runs.begin()) {
        const RowOrigins::Run& r = *--it;
        if (r.nowhere) continue;
        previous = static_cast<int64_t>(r.first) + r.count - 1;
        break;
    }
    // As data numbers of the original: the record's deletions too.
    int64_t after = loaded + 1 - kHeaderRows, before = std::max<int64_t>(previous + 1 - kHeaderRows, 0);
    if (recorded_) {
        after = recorded_->OriginalNumber(static_cast<int>(after));
        // A before of 0 means that no data precede the gap; it is not a data number and must not
        // be translated.
        before = before ? recorded_->OriginalNumber(static_cast<int>(before)) : 0;
    }
    const int64_t count = after - before - 1;
    // Neighbours 4 and 8 give a count of 3, data 5 to 7. Neighbours 4 and 5 give 0, and originals
    // in descending order a negative count; neither is a deletion.
    if (count <= 0) return {};
    return {static_cast<int>(count), static_cast<int>(before + 1), static_cast<int>(after - 1)};
}

// Loaded rows that no run holds any more count as deleted: 100 loaded with runs of 60 and 37 give
// 3, plus those the correction record names.
int64_t TChangeMarks::DeletedCount() const
{
    const RowStore& store = data_.Store();
    int64_t present = 0;
    for (const RowOrigins::Run& r : store.Runs())
        if (!r.nowhere) present += r.count;
    return store.LoadedRows() - present + (recorded_ ? recorded_->Deleted() : 0);
}

size_t TChangeMarks::HeldBytes() const
{
    // Capacities rather than sizes, since a vector keeps its larger allocation when refilled with
    // less.
    size_t n = words_.capacity() * sizeof(uint64_t) + before_.capacity() * sizeof(uint64_t) +
               unions_.capacity() * sizeof(TChannelSet) + sizeof cache_ + (recorded_ ? recorded_->HeldBytes() : 0);
    for (const TChannelSummary& s : summaries_)
        n += sizeof s + s.largestBefore.capacity() + s.largestAfter.capacity() + s.largestChange.capacity();
    return n;
}

}  // namespace trevalon
