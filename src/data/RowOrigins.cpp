/*
 * Keeps track of the loaded number of each table row as an ordered list of runs, so that long
 * stretches cost one entry. Rows added at the end go through Append, which grows the last run
 * where it can. Remove and Insert rebuild the list: a Cursor walks the old runs while OneRange or
 * Ranges says where rows leave or come in, and Renumber then sets the table positions afresh.
 * Origin and Find are binary searches over the same list, by position and by loaded number, and
 * rely on both ascending.
 */
#include "RowOrigins.h"

#include <algorithm>
#include <stdexcept>

namespace trevalon {

namespace {

using Run = RowOrigins::Run;

// Appends rows to a list of runs, joined to the last run where they follow
// it in the loaded record (or both are from nowhere).
void Append(std::vector<Run>& to, uint32_t first, size_t count, bool nowhere)
{
    if (count == 0) return;
    if (!to.empty()) {
        Run& last = to.back();
        // A run first 0, count 5 takes row 5 and becomes count 6; row 7 would start a new run.
        // Rows from nowhere join whatever their first is, and the joined run keeps the earlier
        // one.
        if (last.nowhere == nowhere && (nowhere || last.first + last.count == first)) {
            last.count += static_cast<uint32_t>(count);
            return;
        }
    }
    // The 0 is a placeholder for at: AppendAtEnd or Renumber sets it once the place in the table
    // is known.
    to.push_back({0, first, static_cast<uint32_t>(count), nowhere});
}

// Walks a list of runs row by row, handing the rows on in pieces.
class Cursor {
public:
    explicit Cursor(const std::vector<Run>& runs) : runs_(runs) {}
    // The next n rows go to `to`.
    void Emit(size_t n, std::vector<Run>& to)
    {
        while (n > 0) {
            if (k_ == runs_.size()) throw std::logic_error("rows beyond the end of their runs");
            const Run& r = runs_[k_];
            const size_t take = std::min<size_t>(n, r.count - off_);
            // The offset moves first only in loaded runs; in a run from nowhere it is no row
            // number but a count of loaded rows, the same for both halves of a split.
            Append(to, r.nowhere ? r.first : r.first + off_, take, r.nowhere);
            off_ += static_cast<uint32_t>(take);
            n -= take;
            if (off_ == r.count) {
                ++k_;
                off_ = 0;
            }
        }
    }

private:
    // Held by reference, so the list must not change during the walk: Remove and Insert build a
    // new list and assign it after the last Emit.
    const std::vector<Run>& runs_;
    size_t k_ = 0;
    uint32_t off_ = 0;
};

// The ranges of consecutive indices of an ascending list, one after another.
class Ranges {
public:
    explicit Ranges(const std::vector<int>& indices) : v_(indices) {}
    bool operator()(size_t& lo, size_t& hi)
    {
        if (i_ == v_.size()) return false;
        // Indices 2, 3, 4, 7 give [2, 5), then [7, 8).
        size_t j = i_ + 1;
        while (j < v_.size() && v_[j] == v_[j - 1] + 1) ++j;
        lo = static_cast<size_t>(v_[i_]);
        hi = static_cast<size_t>(v_[j - 1]) + 1;
        i_ = j;
        return true;
    }

private:
    const std::vector<int>& v_;
    size_t i_ = 0;
};

// One range, once.
struct OneRange {
    size_t lo, hi;
    bool done = false;
    bool operator()(size_t& a, size_t& b)
    {
        if (done) return false;
        a = lo, b = hi, done = true;
        return true;
    }
};

}  // namespace

void RowOrigins::AppendLoaded(uint32_t loaded) { AppendAtEnd(loaded, 1, false); }

void RowOrigins::AppendNowhere(size_t count, uint32_t loadedSoFar) { AppendAtEnd(loadedSoFar, count, true); }

void RowOrigins::AppendAtEnd(uint32_t first, size_t count, bool nowhere)
{
    const size_t runs = runs_.size();
    Append(runs_, first, count, nowhere);
    // Only a new run needs its position, which is the row count before this addition; a grown run
    // keeps its own.
    if (runs_.size() > runs) runs_.back().at = static_cast<uint32_t>(n_);
    n_ += count;
}

void RowOrigins::Truncate(size_t n)
{
    if (n >= n_) return;
    Remove(OneRange{n, n_});
}

void RowOrigins::Clear()
{
    runs_.clear();
    runs_.shrink_to_fit();
    n_ = 0;
}

uint32_t RowOrigins::Origin(size_t i) const
{
    // Finds the last run with at <= i; one exists for i < size(), as the first run starts at 0.
    // With runs {at 0, first 0, count 3} and {at 3, first 5, count 4}, row 4 is loaded row 5 + 1 =
    // 6.
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t at, const Run& r) { return at < r.at; });
    const Run& r = *(it - 1);
    return r.nowhere ? kNowhere : r.first + static_cast<uint32_t>(i - r.at);
}

int64_t RowOrigins::Find(uint32_t loaded) const
{
    auto it = std::upper_bound(runs_.begin(), runs_.end(), loaded, [](uint32_t v, const Run& r) { return v < r.first; });
    while (it != runs_.begin()) {
        const Run& r = *--it;
        // A run from nowhere can have the same first as the loaded run before or after it, so it
        // is passed over; the nearest loaded run before holds the row, or the row is not in the
        // table.
        if (r.nowhere) continue;
        return loaded < r.first + r.count ? static_cast<int64_t>(r.at) + (loaded - r.first) : -1;
    }
    return -1;
}

template <typename Next>
RowOrigins::Taken RowOrigins::Remove(Next next)
{
    std::vector<Run> kept;
    Taken out;
    Cursor c(runs_);
    size_t pos = 0, lo = 0, hi = 0, removed = 0;
    while (next(lo, hi)) {
        // lo, hi and pos count rows of the table before the removal. Taking [2, 5) from 10 rows
        // keeps 2, takes 3 and keeps the last 5.
        c.Emit(lo - pos, kept);
        c.Emit(hi - lo, out);
        removed += hi - lo;
        pos = hi;
    }
    c.Emit(n_ - pos, kept);
    runs_ = std::move(kept);
    n_ -= removed;
    Renumber();
    return out;
}

template <typename Next>
void RowOrigins::Insert(Next next, const Taken& taken)
{
    std::vector<Run> merged;
    Cursor c(runs_), t(taken);
    size_t inserted = 0, done = 0, lo = 0, hi = 0;
    while (next(lo, hi)) {
        // The ranges are places in the finished table, so rows already inserted are subtracted.
        // Putting 2, 3, 7 back into 5 rows: [2, 4) comes after 2 old rows, [7, 8) after 7 - 2 = 5.
        const size_t before = lo - inserted;  // rows of the table ahead of this range
        c.Emit(before - done, merged);
        t.Emit(hi - lo, merged);
        inserted += hi - lo;
        done = before;
    }
    c.Emit(n_ - done, merged);
    runs_ = std::move(merged);
    n_ += inserted;
    Renumber();
}

RowOrigins::Taken RowOrigins::Take(size_t first, size_t count)
{
    return Remove(OneRange{first, first + count});
}

RowOrigins::Taken RowOrigins::TakeSorted(const std::vector<int>& indices)
{
    return Remove(Ranges(indices));
}

void RowOrigins::Put(size_t first, const Taken& taken)
{
    Insert(OneRange{first, first + Rows(taken)}, taken);
}

void RowOrigins::PutSorted(const std::vector<int>& indices, const Taken& taken)
{
    Insert(Ranges(indices), taken);
}

size_t RowOrigins::Rows(const Taken& taken)
{
    size_t n = 0;
    for (const Run& r : taken) n += r.count;
    return n;
}

void RowOrigins::Renumber()
{
    uint32_t at = 0;
    for (Run& r : runs_) {
        r.at = at;
        at += r.count;
    }
}

}  // namespace trevalon
