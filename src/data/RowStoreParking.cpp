// Rows removed from the table: erased for good, or parked until they are
// put back (the undo of a deletion) or dropped.
#include "RowStore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace trevalon {

// Comparing with size() - count avoids overflow in first + count. In a table of 10 rows, 8 and 3
// throw because 8 > 7, while 10 and 0 pass as an empty run at the end.
void RowStore::CheckRun(int first, int count, const char* what) const
{
    if (first < 0 || count < 0 || first > size() - count) throw std::out_of_range(what);
}

// Duplicates are refused along with descending indices, as RemoveSorted steps through the list
// once and would stall on a repeated one. An empty list passes.
void RowStore::CheckSorted(const std::vector<int>& indices, const char* what) const
{
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || indices[i] >= size() || (i > 0 && indices[i] <= indices[i - 1]))
            throw std::out_of_range(what);
    }
}

// Each entry goes to taken before the move overwrites it. What becomes of its bytes is up to the
// caller: Erase forgets them, Park keeps the entry.
template <typename Taken>
void RowStore::RemoveRun(int first, int count, Taken taken)
{
    uint64_t* entries = Entries();
    for (int i = first; i < first + count; ++i) taken(entries[i]);
    const size_t after = n_ - static_cast<size_t>(first + count);
    if (after > 0) std::memmove(entries + first, entries + first + count, after * sizeof *entries);
    n_ -= static_cast<size_t>(count);
}

// Closes the gaps with one write position. Taking 1 and 3 out of A B C D E moves C to 1 and E to
// 2, and leaves three rows.
template <typename Taken>
void RowStore::RemoveSorted(const std::vector<int>& indices, Taken taken)
{
    if (indices.empty()) return;
    uint64_t* entries = Entries();
    size_t w = static_cast<size_t>(indices.front());
    size_t next = 0;
    for (size_t i = w; i < n_; ++i) {
        if (next < indices.size() && static_cast<size_t>(indices[next]) == i) {
            taken(entries[i]);
            ++next;
            continue;
        }
        entries[w++] = entries[i];
    }
    n_ = w;
}

void RowStore::Erase(int first, int count)
{
    CheckRun(first, count, "rows to erase lie outside the table");
    // Must come before the removal: until the fork, the table's own entries are the record of the
    // loaded rows.
    Fork();
    origins_.Take(static_cast<size_t>(first), static_cast<size_t>(count));
    RemoveRun(first, count, [this](uint64_t e) { Forget(e); });
    MaybeCompact();
}

void RowStore::EraseSorted(const std::vector<int>& indices)
{
    CheckSorted(indices, "rows to erase are not ascending inside the table");
    if (indices.empty()) return;
    Fork();
    origins_.TakeSorted(indices);
    RemoveSorted(indices, [this](uint64_t e) { Forget(e); });
    MaybeCompact();
}

RowStore::ParkedSet& RowStore::Slot(Parked id)
{
    if (id >= parked_.size() || !parked_[id].used) throw std::logic_error("no rows are parked under this handle");
    return parked_[id];
}

const RowStore::ParkedSet& RowStore::Slot(Parked id) const
{
    return const_cast<RowStore*>(this)->Slot(id);
}

// Handles are reused: once handle 0 is spent, the next parking gets 0 again, so a spent handle
// must not be kept. Adding a slot can move the others, so references from Slot don't outlast this
// call.
RowStore::Parked RowStore::NewSlot()
{
    for (size_t i = 0; i < parked_.size(); ++i) {
        if (!parked_[i].used) {
            parked_[i].used = true;
            return static_cast<Parked>(i);
        }
    }
    parked_.emplace_back();
    parked_.back().used = true;
    return static_cast<Parked>(parked_.size() - 1);
}

// The entries move into the set without Forget, so their arena bytes stay live and Compact carries
// them along.
RowStore::Parked RowStore::Park(int first, int count)
{
    CheckRun(first, count, "rows to park lie outside the table");
    Fork();
    const Parked id = NewSlot();
    ParkedSet& set = parked_[id];
    // Room for the entries is reserved before rows leave the table; on failure the slot is reset,
    // which frees it.
    try {
        set.entries.reserve(static_cast<size_t>(count));
        set.origins = origins_.Take(static_cast<size_t>(first), static_cast<size_t>(count));
    } catch (...) {
        set = ParkedSet{};
        throw;
    }
    set.first = first;
    RemoveRun(first, count, [&set](uint64_t e) { set.entries.push_back(e); });
    return id;
}

RowStore::Parked RowStore::ParkSorted(const std::vector<int>& indices)
{
    CheckSorted(indices, "rows to park are not ascending inside the table");
    Fork();
    const Parked id = NewSlot();
    ParkedSet& set = parked_[id];
    try {
        set.entries.reserve(indices.size());
        // Empty indices leave at empty, which Unpark reads as a run of no rows at index 0.
        set.at = indices;
        set.origins = origins_.TakeSorted(indices);
    } catch (...) {
        set = ParkedSet{};
        throw;
    }
    RemoveSorted(indices, [&set](uint64_t e) { set.entries.push_back(e); });
    return id;
}

void RowStore::Grow(size_t n)
{
    if (n > static_cast<size_t>(kMaxRows)) throw std::length_error("more rows than a table holds");
    // Grows by at least half: with room for 100, asking for 101 reserves 150 and asking for 400
    // reserves 400.
    if (n > cap_) Reserve(std::max(n, cap_ + cap_ / 2));
}

// Checks the fit and makes room before touching origins or entries, so a refusal there leaves the
// rows parked.
void RowStore::Unpark(Parked id)
{
    ParkedSet& set = Slot(id);
    const size_t m = set.entries.size();
    if (set.at.empty() && static_cast<size_t>(set.first) > n_) throw std::logic_error("parked rows no longer fit the table");
    if (!set.at.empty() && static_cast<size_t>(set.at.back()) >= n_ + m)
        throw std::logic_error("parked rows no longer fit the table");
    Grow(n_ + m);
    if (set.at.empty()) {
        origins_.Put(static_cast<size_t>(set.first), set.origins);
    } else {
        origins_.PutSorted(set.at, set.origins);
    }
    // Fetched after Grow, which may have moved the index.
    uint64_t* entries = Entries();
    if (set.at.empty()) {
        const size_t first = static_cast<size_t>(set.first);
        if (n_ > first) std::memmove(entries + first + m, entries + first, (n_ - first) * sizeof *entries);
        for (size_t i = 0; i < m; ++i) entries[first + i] = set.entries[i];
    } else {
        // From the end: every row keeps or raises its index, so nothing is
        // overwritten before it has moved; the rows below the first parked
        // one stay where they are.
        size_t from = n_;
        // Putting B and D back at 1 and 3 into A C E writes E to 4, D to 3, C to 2 and B to 1,
        // then stops with A untouched.
        for (size_t i = n_ + m, next = m; next > 0;) {
            --i;
            if (static_cast<size_t>(set.at[next - 1]) == i) {
                entries[i] = set.entries[--next];
            } else {
                entries[i] = entries[--from];
            }
        }
    }
    n_ += m;
    // No Forget here: the table's entries own the bytes and pieces again.
    set = ParkedSet{};
}

void RowStore::DropParked(Parked id)
{
    ParkedSet& set = Slot(id);
    for (size_t i = 0; i < set.entries.size(); ++i) Forget(set.entries[i]);
    // The set is emptied before compaction, or Compact would move entries whose bytes are no
    // longer in live_ and whose pieces are already free.
    set = ParkedSet{};
    MaybeCompact();
}

int RowStore::ParkedRows(Parked id) const
{
    return static_cast<int>(Slot(id).entries.size());
}

size_t RowStore::ParkedBytes(Parked id) const
{
    const ParkedSet& set = Slot(id);
    // Counts capacity, not just what is filled, since that is the memory held.
    size_t bytes = set.entries.HeldBytes() + set.at.capacity() * sizeof(int) +
                   set.origins.capacity() * sizeof(RowOrigins::Run);
    for (size_t i = 0; i < set.entries.size(); ++i) bytes += OwnedBytes(set.entries[i]);
    return bytes;
}

}  // namespace trevalon
