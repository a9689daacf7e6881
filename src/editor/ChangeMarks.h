#pragma once
// What differs between the record as it is and as it was loaded, for the
// windows that show it: which values' texts differ, which change made
// each, where data were deleted, the next and previous changed value, and
// a summary per channel.
//
// Nothing of the record is copied. A value is changed when its text
// differs from the loaded one; only data whose row-store entry was edited
// can differ, and those are compared field by field when asked. To count
// and find changes fast, one bit per data says whether any of its values
// differs, with the number of changed values before each block of 512
// data (a 1-channel record needs no counts: its bits are its values) and
// the channels changed in the block: at most one bit per value. They are worked out when first asked for after
// a change, over the data a value change wrote, anew after a change of
// rows, on every core.

#include "editor/ChangeCompare.h"
#include "editor/ChangeKinds.h"
#include "editor/EditSession.h"
#include "editor/RecordedChanges.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

// Channel c (1..C) of data k (1..N).
struct TCellPlace {
    int channel = 0;
    int data = 0;
    bool operator==(const TCellPlace&) const = default;
};

// A changed value as its tooltip tells of it.
struct TCellOrigin {
    std::string_view original;  // its text as loaded (Shift-JIS); lives until the record changes
    bool known = false;         // the change that made it is in the history:
    EditKind kind = EditKind::Typed;  // its kind (of a group: the member's)
    int64_t time = 0;                 // and when it was made (ms since 1970)
    bool recorded = false;  // not known, but listed in the correction record beside
};

// Data deleted between two neighbours: how many and their numbers as
// loaded (they follow one another there).
struct TDeletedRun {
    int count = 0;
    int firstLoaded = 0, lastLoaded = 0;
};

// What changed in one channel.
struct TChannelSummary {
    int channel = 0;
    int64_t changed = 0;   // values whose texts differ
    int64_t deleted = 0;   // data deleted (the same for every channel)
    int firstData = 0;     // the first changed value's data number, 0: none
    // The largest change (after − before, of the values that are numbers
    // on both sides): its data number now and as loaded, its texts.
    int largestData = 0, largestLoaded = 0;
    std::string largestBefore, largestAfter, largestChange;
    // The means of the changed values that are numbers, before and after
    // (each over its own count).
    int64_t numbersBefore = 0, numbersAfter = 0;
    double meanBefore = 0, meanAfter = 0;
};

class TChangeMarks : public IChangedRows, private IEditListener {
public:
    static constexpr int kBlock = 512;  // data a count covers

    // Follows the session's record from now on, as long as it lives.
    explicit TChangeMarks(TEditSession& session);
    TChangeMarks(const TChangeMarks&) = delete;
    TChangeMarks& operator=(const TChangeMarks&) = delete;
    // The encoding of the record's texts (for words shown of them).
    TextEncoding Encoding() const { return data_.Encoding(); }

    // --- Values. Outside 1..C and 1..N: nothing changed.
    bool Changed(int c, int k) const { return ChangedChannels(k).Has(c); }
    TChannelSet ChangedChannels(int k) const;
    // The original text of channel c at data k and the change that made
    // its text (the newest done entry that wrote it); a value not
    // changed gives its text and known false.
    TCellOrigin Origin(int c, int k) const;

    // The data with changed values in first .. last, and the texts they
    // are held against.
    void ForEachChangedRow(int first, int last,
                           const std::function<void(int k, const TChannelSet& channels)>& f) const override;
    std::string_view OriginalText(int c, int k) const override;

    // --- Data deleted just before data k (1..N), or after the last data
    // (k = N + 1); none outside.
    TDeletedRun DeletedBefore(int k) const;
    // Data deleted in all.
    int64_t DeletedCount() const;

    // --- Going through the changes, row by row and in a row channel by
    // channel. Count: changed values; Ordinal: the place's number among
    // them (1..Count) when it is one, else the number of changes before it.
    int64_t Count() const;
    int64_t Ordinal(TCellPlace place) const;
    // The next (previous) changed value after (before) the place, wrapping
    // past the last (first): wrapped then says so. None when nothing
    // changed. A place outside the table counts as before the first value
    // (Next) or after the last (Previous).
    std::optional<TCellPlace> Next(TCellPlace from, bool* wrapped = nullptr) const;
    std::optional<TCellPlace> Previous(TCellPlace from, bool* wrapped = nullptr) const;

    // --- Per channel 1..C.
    const std::vector<TChannelSummary>& Summaries() const;

    // --- A corrected file opened with its correction record: the marks
    // held against the original the record names (original texts, rows
    // deleted there) and the session's changes after it. Dropped when a
    // record is loaded; null: against the file as loaded.
    void SetRecorded(std::shared_ptr<const TRecordedChanges> recorded);
    const TRecordedChanges* Recorded() const { return recorded_.get(); }

    // Grows whenever what the marks say may have changed (a change, an
    // undo, a redo, a record loaded).
    uint64_t Generation() const { return generation_; }
    // Bytes held for the marks (the bits and counts, the summaries, what a
    // correction record beside listed).
    size_t HeldBytes() const;

private:
    void BeforeChange(const TChange& change) override;
    void AfterChange(const TChange& change) override;

    // Calls f(c, original, now) for each value of data k whose text
    // differs from its original, channel by channel.
    template <typename F>
    void ForEachDifferent(int k, TCompareScratch& scratch, F&& f) const;
    TChannelSet Differing(int k, TCompareScratch& scratch) const;

    // Brings the bits and counts up to date with the record.
    void Refresh() const;
    void Rebuild() const;
    // Works out blocks lo .. hi − 1 anew; their counts' change in delta.
    void ScanBlocks(size_t lo, size_t hi) const;
    void Recount() const;
    bool RowBit(int k) const { return words_[static_cast<size_t>(k - 1) >> 6] >> ((k - 1) & 63) & 1; }
    // Changed values of data k, not counting those at or above channel below.
    int RowCount(int k, int below = 128) const;
    // The changed values of the data before k.
    int64_t Before(int k) const;
    // The next and previous data with a bit in from .. to (inclusive), or 0.
    int NextRow(int from, int to) const;
    int PreviousRow(int from, int to) const;
    void Dirty(int first, int last);

    TEditSession& session_;
    const TMeasureSet& data_;
    TSubscription subscription_;
    uint64_t generation_ = 1;
    std::shared_ptr<const TRecordedChanges> recorded_;

    // Worked out on demand: the bits (data k at bit k − 1), the changed
    // values before each block, and what is out of date.
    mutable std::vector<uint64_t> words_;
    mutable std::vector<uint64_t> before_;  // blocks + 1 counts; none for one channel
    mutable std::vector<TChannelSet> unions_;  // per block, the channels changed in it; none for one channel
    mutable int64_t total_ = 0;
    mutable int rows_ = 0, channels_ = 0;
    mutable bool all_ = true;      // everything out of date
    mutable int dirtyFirst_ = 0, dirtyLast_ = -1;
    mutable uint64_t revision_ = 0;  // the record's revision they match
    mutable uint64_t summarised_ = 0;  // the generation of the summaries
    mutable std::vector<TChannelSummary> summaries_;
    // The sets of the rows asked for last.
    struct RowCache {
        int data = 0;
        uint64_t revision = 0;
        TChannelSet set;
    };
    static constexpr size_t kCachedRows = 64;
    mutable RowCache cache_[kCachedRows];
    mutable TCompareScratch scratch_;
};

template <typename F>
void TChangeMarks::ForEachDifferent(int k, TCompareScratch& scratch, F&& f) const
{
    const TRecordedChanges* recorded = recorded_.get();
    const int loaded = recorded ? data_.LoadedDataNumber(k) : 0;
    const TChannelSet listed = loaded ? recorded->Channels(loaded) : TChannelSet{};
    if (listed.Empty()) {
        ForEachChangedValue(data_, k, scratch, f);
        return;
    }
    // A value the record lists is held against its original text there,
    // the others against the file as loaded.
    TChannelSet all = listed;
    ForEachChangedValue(data_, k, scratch, [&](int c, std::string_view, std::string_view) { all.Add(c); });
    for (int c = all.After(0); c != 0; c = all.After(c)) {
        std::string_view before;
        const std::string_view now = data_.ValueText(c, k);
        if (!recorded->Listed(c, loaded, before)) before = data_.LoadedValueText(c, loaded);
        if (before != now) f(c, before, now);
    }
}

// What a changed value's tooltip says: "補間 12:03 元の値 120.607"
// (UTF-8; an empty original: "元の値 （空欄）"), the original read in the
// record's encoding.
std::string OriginWords(const TCellOrigin& origin, TextEncoding encoding = TextEncoding::ShiftJis);
// What a deletion mark's tooltip says: "ここで 3 行削除（元データ番号 5 ～ 7）".
std::string DeletionWords(const TDeletedRun& run);
// The status line: "変更 3 / 12" (k: the current value's number among the
// changes, 0 when it is none: "変更 － / 12"; no change: "変更なし").
std::string PositionWords(int64_t k, int64_t n);

}  // namespace trevalon
