#pragma once
// Which row of the loaded record each row of a table is, as runs of rows
// that follow one another in the loaded record: a record read and never cut
// is one run, each deletion adds at most two. Rows never change their order
// (they are taken out and put back at their places), so the loaded numbers
// ascend through the table; a row from nowhere (added empty, not read) has
// no loaded number.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevalon {

class RowOrigins {
public:
    static constexpr uint32_t kNowhere = UINT32_MAX;

    // A run of rows: table rows at .. at + count − 1 are loaded rows first
    // .. first + count − 1, or rows from nowhere. A run from nowhere keeps in
    // first the loaded rows there were when it was made, so first ascends
    // through every run (what a search for a loaded row goes by).
    struct Run {
        uint32_t at;
        uint32_t first;
        uint32_t count : 31;
        uint32_t nowhere : 1;
    };
    // Rows taken out of the table, in their order, to put back.
    using Taken = std::vector<Run>;

    size_t size() const { return n_; }
    const std::vector<Run>& Runs() const { return runs_; }

    // Appends loaded row `loaded` (above every loaded row in the table).
    void AppendLoaded(uint32_t loaded);
    // Appends count rows from nowhere; loadedSoFar: the loaded rows there are.
    void AppendNowhere(size_t count, uint32_t loadedSoFar);
    // Keeps the first n rows (n <= size()).
    void Truncate(size_t n);
    void Clear();

    // Loaded number of row i, or kNowhere; i < size().
    uint32_t Origin(size_t i) const;
    // The table row that is loaded row r, or -1 when none is.
    int64_t Find(uint32_t r) const;

    // Takes rows first .. first + count − 1 (inside the table) out.
    Taken Take(size_t first, size_t count);
    // Takes the rows at the indices (ascending, distinct, inside the table).
    Taken TakeSorted(const std::vector<int>& indices);
    // Puts taken rows back: from first, or at the indices they had (the
    // table must be as just after they were taken).
    void Put(size_t first, const Taken& taken);
    void PutSorted(const std::vector<int>& indices, const Taken& taken);
    static size_t Rows(const Taken& taken);

    size_t HeldBytes() const { return runs_.capacity() * sizeof(Run); }

private:
    // Calls next(lo, hi) for successive ranges [lo, hi), ascending, until
    // it returns false.
    template <typename Next>
    Taken Remove(Next next);
    template <typename Next>
    void Insert(Next next, const Taken& taken);
    void AppendAtEnd(uint32_t first, size_t count, bool nowhere);
    void Renumber();

    std::vector<Run> runs_;
    size_t n_ = 0;
};

}  // namespace trevalon
