/*
 * Carries out changes to the data table as undoable entries and steps back and forth over them.
 * The static makers of THistoryEntry perform a value write or a deletion while they record it, and
 * Group only gathers entries already made. THistory owns the entries in order: those before
 * position_ are done, those from it on are undone. Each step counts on the table being exactly as
 * the neighbouring step left it, so entries go one at a time and in order. A push or a step is
 * followed by a recount of the entry's bytes, because what it holds has changed.
 */
#include "History.h"

#include "data/MeasureSet.h"
#include "data/PosixFiles.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace trevalon {

namespace {

// The texts of the channel over the spans, joined, with their ends.
void Capture(const TMeasureSet& set, int channel, const std::vector<TSpan>& spans, std::string& texts,
             std::vector<uint32_t>& ends)
{
    // ends receives the offset just past each text: "1.5" and "20" give texts "1.520" and ends {3,
    // 5}. The total only serves to reserve ends once.
    size_t total = 0;
    for (const TSpan& s : spans) total += static_cast<size_t>(s.count);
    ends.clear();
    ends.reserve(total);
    texts.clear();
    for (const TSpan& s : spans) {
        for (int k = s.first; k < s.first + s.count; ++k) {
            texts.append(set.ValueText(channel, k));
            // Checked before the offset is stored in 32 bits; a wrapped offset would make Views
            // cut the texts at the wrong places.
            if (texts.size() > UINT32_MAX) throw std::length_error("texts of a change beyond 4 GiB");
            ends.push_back(static_cast<uint32_t>(texts.size()));
        }
    }
}

// The texts are used up in span order, with at as the index of the current span's first one. Spans
// {5, 2} and {9, 1} send texts 0 and 1 to data 5 and 6, and text 2 to data 9. The number of texts
// is not checked here: WriteValues compares it with the spans, and SwapTexts passes texts captured
// over the same spans.
void WriteSpans(TMeasureSet& set, int channel, const std::vector<TSpan>& spans,
                const std::vector<std::string_view>& texts)
{
    size_t at = 0;
    for (const TSpan& s : spans) {
        const auto from = texts.begin() + static_cast<std::ptrdiff_t>(at);
        if (s.count == 1) {
            set.SetValueText(channel, s.first, *from);
        } else {
            set.SetValueTexts(channel, s.first, std::vector<std::string_view>(from, from + s.count));
        }
        at += static_cast<size_t>(s.count);
    }
}

// The inverse of Capture's joining: ends {3, 5} give the pieces [0, 3) and [3, 5), and two equal
// ends give an empty text. Nothing is copied, so the views hold only while texts is alive and
// unchanged.
std::vector<std::string_view> Views(const std::string& texts, const std::vector<uint32_t>& ends)
{
    std::vector<std::string_view> views(ends.size());
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        views[i] = std::string_view(texts).substr(start, ends[i] - start);
        start = ends[i];
    }
    return views;
}

// Writes the texts; when that fails part way (no memory left), puts the
// texts captured before back as far as it can, so the table does not stay
// half changed.
void WriteOrPutBack(TMeasureSet& set, int channel, const std::vector<TSpan>& spans,
                    const std::vector<std::string_view>& texts, const std::string& before,
                    const std::vector<uint32_t>& beforeEnds)
{
    try {
        WriteSpans(set, channel, spans, texts);
    } catch (...) {
        try {
            // Covers all the spans, as it is not known how far the first write came; a value it
            // never reached just gets its own text again.
            WriteSpans(set, channel, spans, Views(before, beforeEnds));
        } catch (...) {
        }
        // Passes on the first failure; one met while putting back is swallowed, since the first is
        // what the caller has to learn of.
        throw;
    }
}

}  // namespace

// --- Digests --------------------------------------------------------------------

namespace {

// XXH3 over numbers written little-endian and texts with their lengths,
// gathered in a buffer of its own: a change of a million short texts
// hashes them in a few hundred calls, not two million.
class DigestOf {
public:
    void Number(uint64_t v)
    {
        Room(8);
        Put(buf_ + n_, v);
        n_ += 8;
    }
    // Number(k) of each, a buffer's worth at a time.
    void Numbers(const std::vector<int>& ks)
    {
        for (size_t i = 0; i < ks.size();) {
            // Only whole eight-byte places are filled. NumbersDigest has already put in 16 bytes,
            // so of 1000 numbers the first 510 fill the buffer, and the other 490 follow after a
            // flush. The bytes are the same as from calling Number for each.
            const size_t room = (sizeof buf_ - n_) / 8;
            if (room == 0) {
                Flush();
                continue;
            }
            const size_t m = std::min(room, ks.size() - i);
            unsigned char* const at = buf_ + n_;
            for (size_t j = 0; j < m; ++j) Put(at + 8 * j, static_cast<uint64_t>(ks[i + j]));
            n_ += 8 * m;
            i += m;
        }
    }
    void Text(std::string_view t)
    {
        // The length goes in ahead of the bytes, so that "ab", "c" and "a", "bc" do not hash
        // alike.
        Number(t.size());
        // A text over half the buffer (2048 bytes) goes straight to the hash. The flush must come
        // first, to keep the bytes in order and to have state_ set up. A shorter one fits in any
        // case once Room has emptied the buffer.
        if (t.size() > sizeof buf_ / 2) {
            Flush();
            XXH3_64bits_update(&state_, t.data(), t.size());
            return;
        }
        Room(t.size());
        std::memcpy(buf_ + n_, t.data(), t.size());
        n_ += t.size();
    }
    // The same value whether the bytes went in at once or in pieces.
    uint64_t Value()
    {
        // Without any flush so far the whole input is still in buf_, and state_ was never set up,
        // so it must not be read.
        if (!streaming_) return XXH3_64bits(buf_, n_);
        Flush();
        return XXH3_64bits_digest(&state_);
    }

private:
    // v's eight bytes, least significant first, on any machine; copied whole
    // where that is its order (a removal's numbers are tens of thousands).
    static void Put(unsigned char* at, uint64_t v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            // A copy rather than a store through a cast pointer: after a text of odd length, at is
            // not aligned for eight bytes.
            std::memcpy(at, &v, sizeof v);
        } else {
            for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
        }
    }
    void Room(size_t bytes)
    {
        if (n_ + bytes > sizeof buf_) Flush();
    }
    void Flush()
    {
        // Reset at the first flush only; a later reset would lose what has been hashed before.
        if (!streaming_) XXH3_64bits_reset(&state_);
        streaming_ = true;
        if (n_) XXH3_64bits_update(&state_, buf_, n_);
        n_ = 0;
    }
    XXH3_state_t state_;  // set up only when the bytes outgrow the buffer
    bool streaming_ = false;
    unsigned char buf_[4096];
    size_t n_ = 0;
};

// What kind of thing a digest is of, so that no two kinds of change share one.
enum : uint64_t { kValuesDigest = 1, kRunDigest = 2, kNumbersDigest = 3, kGroupDigest = 4 };

}  // namespace

// Channel 2 with the one span {5, 2} hashes the numbers 1, 2, 1, 5, 2 and then the two texts. The
// edit kind does not go in, so the same texts written to the same places by two kinds share a
// digest; GroupDigest adds the kind's tag itself.
uint64_t THistoryEntry::ValuesDigest(int channel, const std::vector<TSpan>& spans,
                                     const std::vector<std::string_view>& texts)
{
    DigestOf d;
    d.Number(kValuesDigest);
    d.Number(static_cast<uint64_t>(channel));
    d.Number(spans.size());
    for (const TSpan& s : spans) {
        d.Number(static_cast<uint64_t>(s.first));
        d.Number(static_cast<uint64_t>(s.count));
    }
    for (const std::string_view t : texts) d.Text(t);
    return d.Value();
}

uint64_t THistoryEntry::RunDigest(int first, int last)
{
    DigestOf d;
    d.Number(kRunDigest);
    d.Number(static_cast<uint64_t>(first));
    d.Number(static_cast<uint64_t>(last));
    return d.Value();
}

// The order of the numbers counts. A list holding just 10 and the run 10 to 10 remove the same row
// but get different digests, as the leading kind differs.
uint64_t THistoryEntry::NumbersDigest(const std::vector<int>& numbers)
{
    DigestOf d;
    d.Number(kNumbersDigest);
    d.Number(numbers.size());
    d.Numbers(numbers);
    return d.Value();
}

uint64_t THistoryEntry::GroupDigest(const std::vector<THistoryEntry>& members)
{
    DigestOf d;
    d.Number(kGroupDigest);
    d.Number(members.size());
    for (const THistoryEntry& m : members) {
        // Group works out this digest before it moves the members, so a refusal here leaves the
        // caller's vector as it was.
        if (m.IsGroup()) throw std::logic_error("a group within a group");
        d.Number(KindInfo(m.kind_).tag);
        d.Number(m.digest_);
    }
    return d.Value();
}

// --- THistoryEntry ---------------------------------------------------------------

THistoryEntry::THistoryEntry(THistoryEntry&& other) noexcept { *this = std::move(other); }

THistoryEntry::~THistoryEntry() = default;

THistoryEntry& THistoryEntry::operator=(THistoryEntry&& other) noexcept
{
    kind_ = other.kind_;
    channel_ = other.channel_;
    spans_ = std::move(other.spans_);
    numbers_ = std::move(other.numbers_);
    texts_ = std::move(other.texts_);
    ends_ = std::move(other.ends_);
    parked_ = other.parked_;
    // The duty to give parked rows back passes to this entry alone; releasing the moved-from one
    // then does nothing. Rows this entry held before are not released here, which is why Push
    // releases the entries it drops before erase moves later ones over them.
    holdsRows_ = std::exchange(other.holdsRows_, false);
    time_ = other.time_;
    loadedFirst_ = other.loadedFirst_;
    loadedLast_ = other.loadedLast_;
    digest_ = other.digest_;
    op_ = std::move(other.op_);
    reason_ = std::move(other.reason_);
    group_ = std::move(other.group_);
    return *this;
}

// Checks, digest and capture all come before the first write, so a failure in any of them leaves
// the table untouched. A failure during the write goes through WriteOrPutBack and no entry is
// returned.
THistoryEntry THistoryEntry::WriteValues(TMeasureSet& set, EditKind kind, int channel, std::vector<TSpan> spans,
                                         const std::vector<std::string_view>& texts, const uint64_t* digest)
{
    THistoryEntry e;
    e.kind_ = kind;
    e.channel_ = channel;
    e.spans_ = std::move(spans);
    e.time_ = NowMillis();
    size_t total = 0;
    for (const TSpan& s : e.spans_) {
        // The last allowed start is worked out by subtraction, so first + count cannot overflow:
        // with 100 data, a span of 10 may start at 91 at the latest. The count is tested first,
        // which keeps the subtraction in range too.
        if (s.count < 1 || s.first < 1 || s.first > set.DataCount() - s.count + 1)
            throw std::out_of_range("values outside the data table");
        total += static_cast<size_t>(s.count);
    }
    if (total != texts.size()) throw std::invalid_argument("one text per value written");
    // Presence is told by the pointer, so a digest of 0 counts as given. A given digest is taken
    // over without being compared with the texts.
    e.digest_ = digest ? *digest : ValuesDigest(channel, e.spans_, texts);
    const THistoryInfo at = e.Info();
    e.loadedFirst_ = set.LoadedDataNumber(at.first);
    e.loadedLast_ = set.LoadedDataNumber(at.last);
    // The captured texts serve twice: for putting the table back should the write fail, and later
    // for undo.
    Capture(set, channel, e.spans_, e.texts_, e.ends_);
    WriteOrPutBack(set, channel, e.spans_, texts, e.texts_, e.ends_);
    return e;
}

THistoryEntry THistoryEntry::RemoveRun(TMeasureSet& set, int first, int last)
{
    THistoryEntry e;
    e.kind_ = EditKind::DeleteRows;
    // Both ends are included: 223 to 232 becomes {223, 10}.
    e.spans_ = {{first, last - first + 1}};
    e.time_ = NowMillis();
    e.digest_ = RunDigest(first, last);
    // Asked while the rows are still in the table; once they are out, first and last no longer
    // name them.
    e.loadedFirst_ = set.LoadedDataNumber(first);
    e.loadedLast_ = set.LoadedDataNumber(last);
    e.parked_ = set.TakeOutData(first, last - first + 1);
    // Set only after the rows are out, so the flag is never true without a valid parked_.
    e.holdsRows_ = true;
    return e;
}

THistoryEntry THistoryEntry::RemoveNumbers(TMeasureSet& set, std::vector<int> numbers)
{
    THistoryEntry e;
    e.kind_ = EditKind::RemoveListed;
    e.time_ = NowMillis();
    // Must precede the move on the next line, which takes the list away from numbers.
    e.digest_ = NumbersDigest(numbers);
    e.numbers_ = std::move(numbers);
    if (!e.numbers_.empty()) {
        // The ends of the list are its lowest and highest numbers because it is ascending. An
        // empty list leaves both loaded numbers at 0.
        e.loadedFirst_ = set.LoadedDataNumber(e.numbers_.front());
        e.loadedLast_ = set.LoadedDataNumber(e.numbers_.back());
    }
    e.parked_ = set.TakeOutDataNumbers(e.numbers_);
    e.holdsRows_ = true;
    return e;
}

THistoryEntry THistoryEntry::Group(std::string title, std::vector<THistoryEntry>&& members)
{
    THistoryEntry e;
    e.kind_ = EditKind::Group;
    // The group takes the time of its first change. This, the digest and the allocation below are
    // done before the members are moved, so they are still the caller's if one of them throws.
    e.time_ = members.empty() ? NowMillis() : members.front().time_;
    e.digest_ = GroupDigest(members);
    e.group_ = std::make_unique<GroupPart>();
    e.group_->title = std::move(title);
    e.group_->members = std::move(members);
    return e;
}

std::span<THistoryEntry> THistoryEntry::Members()
{
    // An entry that is no group yields an empty span, so SetTime, Disown and Release can loop over
    // it without asking.
    return group_ ? std::span<THistoryEntry>(group_->members) : std::span<THistoryEntry>();
}

std::span<const THistoryEntry> THistoryEntry::Members() const
{
    return group_ ? std::span<const THistoryEntry>(group_->members) : std::span<const THistoryEntry>();
}

void THistoryEntry::SetTime(int64_t ms)
{
    time_ = ms;
    for (THistoryEntry& m : Members()) m.time_ = ms;
}

bool THistoryEntry::MovesRows() const
{
    // The qualified name reaches the function that judges by kind; unqualified, the member
    // function would hide it.
    if (!IsGroup()) return trevalon::MovesRows(kind_);
    return std::any_of(Members().begin(), Members().end(), [](const THistoryEntry& m) { return m.MovesRows(); });
}

TMark THistoryEntry::Mark() const
{
    if (!IsGroup()) return MarkFor(kind_);
    const std::span<const THistoryEntry> m = Members();
    // Needed before front() is read, which an empty span does not have.
    if (m.empty()) return TMark::Correction;
    const TMark first = m.front().Mark();
    const bool shared = std::all_of(m.begin(), m.end(), [first](const THistoryEntry& e) { return e.Mark() == first; });
    return shared ? first : TMark::Correction;
}

// The entry and the table trade texts. If "2.5" replaced "1.0", the entry holds "1.0"; undo writes
// that and keeps "2.5", and redo swaps them again. texts_ is replaced only after the write: the
// views point into it, and after a failure the entry must still hold the texts it held before.
void THistoryEntry::SwapTexts(TMeasureSet& set)
{
    std::string now;
    std::vector<uint32_t> nowEnds;
    Capture(set, channel_, spans_, now, nowEnds);
    WriteOrPutBack(set, channel_, spans_, Views(texts_, ends_), now, nowEnds);
    texts_ = std::move(now);
    ends_ = std::move(nowEnds);
}

void THistoryEntry::Undo(TMeasureSet& set)
{
    if (IsGroup()) {
        const std::span<THistoryEntry> m = Members();
        // Backwards, because each member's numbers count from the table its predecessors left. If
        // two members each removed data 3, the second took out what was data 4 at first, and it
        // has to return before the first one does.
        for (auto e = m.rbegin(); e != m.rend(); ++e) e->Undo(set);
        return;
    }
    if (!MovesRows()) {
        SwapTexts(set);
        return;
    }
    if (!holdsRows_) throw std::logic_error("an undone deletion undone again");
    set.PutBackData(parked_);
    // parked_ keeps its old value, which means nothing from here on; holdsRows_ alone tells
    // whether it may be used.
    holdsRows_ = false;
}

void THistoryEntry::Redo(TMeasureSet& set)
{
    if (IsGroup()) {
        for (THistoryEntry& e : Members()) e.Redo(set);
        return;
    }
    if (!MovesRows()) {
        SwapTexts(set);
        return;
    }
    if (holdsRows_) throw std::logic_error("a deletion made twice");
    // The rows are taken out again by place, and the store's new handle replaces the one used up
    // by the undo.
    parked_ = kind_ == EditKind::DeleteRows ? set.TakeOutData(spans_.front().first, spans_.front().count)
                                            : set.TakeOutDataNumbers(numbers_);
    holdsRows_ = true;
}

void THistoryEntry::Disown()
{
    holdsRows_ = false;
    for (THistoryEntry& m : Members()) m.Disown();
}

void THistoryEntry::Release(TMeasureSet& set)
{
    // An undone deletion has its rows back in the table and so nothing to drop. Clearing the flag
    // makes a second call harmless, but a released deletion can no longer be undone.
    if (holdsRows_) set.DropTakenData(parked_);
    holdsRows_ = false;
    for (THistoryEntry& m : Members()) m.Release(set);
}

TRowChange THistoryEntry::RowChange(bool done) const
{
    TRowChange change;
    if (IsGroup() || !MovesRows()) return change;
    change.kind = done ? TRowChange::Kind::Removed : TRowChange::Kind::Inserted;
    if (kind_ == EditKind::RemoveListed) {
        // Points at the entry's own list, so the result must not be used after the entry is moved
        // or destroyed.
        change.numbers = &numbers_;
    } else {
        change.first = spans_.front().first;
        change.count = spans_.front().count;
    }
    return change;
}

THistoryInfo THistoryEntry::Info() const
{
    THistoryInfo info;
    info.kind = kind_;
    info.channel = channel_;
    info.time = time_;
    info.loadedFirst = loadedFirst_;
    info.loadedLast = loadedLast_;
    if (IsGroup()) {
        const std::span<const THistoryEntry> m = Members();
        info.title = group_->title;
        info.count = static_cast<int>(m.size());
        bool first = true;
        for (const THistoryEntry& e : m) {
            const THistoryInfo part = e.Info();
            // Once two members differ, the channel stays 0: for 2, 3, 2 it goes 2, 0, 0. A row
            // change, with channel 0, has the same effect.
            info.channel = first || part.channel == info.channel ? part.channel : 0;
            info.first = first ? part.first : std::min(info.first, part.first);
            info.last = first ? part.last : std::max(info.last, part.last);
            info.loadedFirst = first ? part.loadedFirst : std::min(info.loadedFirst, part.loadedFirst);
            info.loadedLast = first ? part.loadedLast : std::max(info.loadedLast, part.loadedLast);
            first = false;
        }
        return info;
    }
    if (kind_ == EditKind::RemoveListed) {
        info.count = static_cast<int>(numbers_.size());
        if (!numbers_.empty()) {
            info.first = numbers_.front();
            info.last = numbers_.back();
        }
        return info;
    }
    // Starts from a real span, as the default first of 0 would win every min below. Spans {9, 1}
    // and {5, 2} start as 9 to 9 and end as 5 to 9 with a count of 3.
    if (!spans_.empty()) {
        info.first = spans_.front().first;
        info.last = spans_.front().first + spans_.front().count - 1;
    }
    for (const TSpan& s : spans_) {
        info.first = std::min(info.first, s.first);
        info.last = std::max(info.last, s.first + s.count - 1);
        info.count += s.count;
    }
    return info;
}

size_t THistoryEntry::KeptBytes(const TMeasureSet& set) const
{
    size_t bytes = sizeof *this + op_.capacity() + (reason_.empty() ? 0 : reason_.capacity()) + texts_.capacity() + ends_.capacity() * sizeof(uint32_t) +
                   spans_.capacity() * sizeof(TSpan) + numbers_.capacity() * sizeof(int);
    if (holdsRows_) bytes += set.Store().ParkedBytes(parked_);
    if (group_) {
        // Each member counts its own size in its KeptBytes, so only the unused places of the
        // vector are added here: one for a capacity of 4 holding 3.
        bytes += sizeof *group_ + group_->title.capacity() +
                 (group_->members.capacity() - group_->members.size()) * sizeof(THistoryEntry);
        for (const THistoryEntry& m : group_->members) bytes += m.KeptBytes(set);
    }
    return bytes;
}

// --- THistory ------------------------------------------------------------------

void THistory::Recount(int i)
{
    // Keeps kept_ equal to the sum of sizes_, by taking off the entry's old size before adding the
    // new one. It relies on sizes_ running parallel to entries_.
    const size_t now = entries_[static_cast<size_t>(i)].KeptBytes(set_);
    kept_ = kept_ - sizes_[static_cast<size_t>(i)] + now;
    sizes_[static_cast<size_t>(i)] = now;
}

void THistory::Push(THistoryEntry entry)
{
    // What could be redone goes; a clean point among it is lost.
    while (Size() > position_) {
        // Released before it is popped, since the destructor gives nothing back to the row store.
        entries_.back().Release(set_);
        kept_ -= sizes_.back();
        entries_.pop_back();
        sizes_.pop_back();
    }
    // Saved at position 5, undone to 3 and changed anew: the state at 5 can no longer be reached.
    // A clean point at or before the position stays.
    if (clean_ > position_) clean_ = -1;
    entries_.push_back(std::move(entry));
    // Starts at 0 so that Recount adds the new entry's whole size to kept_.
    sizes_.push_back(0);
    ++position_;
    Recount(Size() - 1);
    // The oldest go first, never the newest.
    int drop = 0;
    // Works on a copy to find how many to drop. Sizes 40, 30, 50 with a bound of 100 make 120, so
    // one goes and 80 stay. Sizes 20, 150 also lose one, and the newest stays although it alone
    // passes the bound.
    size_t kept = kept_;
    while (drop < Size() - 1 && kept > bound_) kept -= sizes_[static_cast<size_t>(drop++)];
    if (drop == 0) return;
    for (int i = 0; i < drop; ++i) {
        THistoryEntry& gone = entries_[static_cast<size_t>(i)];
        gone.Release(set_);
        try {
            // Once one operation is lost no further ones are added, so the list never has a gap in
            // the middle.
            if (!droppedLost_) droppedOps_.push_back(gone.Op());
            droppedBytes_ += gone.Op().size();
        } catch (const std::bad_alloc&) {
            droppedLost_ = true;
        }
    }
    // They count against the bound too: past it they go (a journal written
    // anew then starts from a file saved over the record, if any).
    if (droppedLost_ || kept + droppedBytes_ > bound_) {
        droppedOps_.clear();
        droppedOps_.shrink_to_fit();
        droppedBytes_ = 0;
        droppedLost_ = true;
    }
    entries_.erase(entries_.begin(), entries_.begin() + drop);
    sizes_.erase(sizes_.begin(), sizes_.begin() + drop);
    kept_ = kept;
    position_ -= drop;
    // Positions shift down by drop. With two dropped, a clean point of 3 becomes 1 and one of 2
    // becomes 0, reached by undoing all that is left. A clean point of 1 lay between dropped
    // entries and is lost.
    clean_ = clean_ >= drop ? clean_ - drop : -1;
    dropped_ += drop;
}

THistoryEntry& THistory::Next(bool undo)
{
    if (undo ? !CanUndo() : !CanRedo()) throw std::logic_error(undo ? "nothing to undo" : "nothing to redo");
    // At position 3, undo takes entry 2 and redo takes entry 3.
    return entries_[static_cast<size_t>(undo ? position_ - 1 : position_)];
}

void THistory::Stepped(bool undo)
{
    // The position moves before the recount for undo and after it for redo, so both recount the
    // entry just stepped over: undo from 3 and redo from 2 each recount entry 2.
    if (undo) --position_;
    Recount(position_);
    if (!undo) ++position_;
}

THistoryEntry& THistory::Undo()
{
    THistoryEntry& e = Next(true);
    e.Undo(set_);
    // Reached only if the entry's undo did not throw; after a failure the position stays where it
    // was.
    Stepped(true);
    return e;
}

THistoryEntry& THistory::Redo()
{
    THistoryEntry& e = Next(false);
    e.Redo(set_);
    Stepped(false);
    return e;
}

void THistory::SetReason(int i, std::string reason)
{
    entries_[static_cast<size_t>(i)].SetReason(std::move(reason));
    Recount(i);
}

void THistory::Reserve()
{
    // Growing by half as much again, not by one: a push never moves every
    // entry.
    if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<size_t>(16, entries_.size() * 3 / 2));
    // Push adds to both vectors, so both need room. The capacity asked for goes 16, 24, 36, always
    // beyond the present size.
    if (sizes_.size() == sizes_.capacity()) sizes_.reserve(std::max<size_t>(16, sizes_.size() * 3 / 2));
}

void THistory::Forget()
{
    // Must come before Clear, whose Release would otherwise drop the rows in the store.
    for (THistoryEntry& e : entries_) e.Disown();
    Clear();
}

void THistory::Clear()
{
    for (THistoryEntry& e : entries_) e.Release(set_);
    entries_.clear();
    sizes_.clear();
    position_ = 0;
    // Equal to position_, so an emptied history counts as being at its clean point.
    clean_ = 0;
    dropped_ = 0;
    droppedOps_.clear();
    droppedLost_ = false;
    droppedBytes_ = 0;
    kept_ = 0;
}

// --- Names ---------------------------------------------------------------------

std::string HistoryTitle(const THistoryInfo& info) { return KindInfo(info.kind).title(info); }

}  // namespace trevalon
