#include "Differences.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <xxhash.h>

namespace trevalon {

namespace {

constexpr int kHeaderRows = TMeasureSet::kHeaderRows;

void CompareLines(int loadedData, int data, std::string_view before, std::string_view after, TDifferenceSink& sink)
{
    ForEachDifferentField(before, after, [&](int channel, std::string_view x, std::string_view y) {
        sink.Changed({loadedData, data, channel, x, y});
    });
}

}  // namespace

void CompareWithLoaded(const TMeasureSet& set, TDifferenceSink& sink)
{
    const RowStore& rows = set.Store();
    std::string loadedScratch, nowScratch;
    int next = kHeaderRows;  // the first loaded data row not met yet
    auto deletedBefore = [&](int r) {
        for (; next < r; ++next) sink.Deleted(next - kHeaderRows + 1, rows.LoadedRow(next, loadedScratch));
    };
    for (const RowOrigins::Run& run : rows.Runs()) {
        for (uint32_t k = 0; k < run.count; ++k) {
            const int i = static_cast<int>(run.at + k);
            if (i < kHeaderRows) continue;
            const int data = i - kHeaderRows + 1;
            const int r = run.nowhere ? RowStore::kNowhere : static_cast<int>(run.first + k);
            if (r < kHeaderRows) {  // added, or (in a table filled by hand) a header line among the data
                sink.Added(data, rows.Row(i, nowScratch));
                continue;
            }
            deletedBefore(r);
            next = std::max(next, r + 1);
            if (rows.Edited(i)) CompareLines(r - kHeaderRows + 1, data, rows.LoadedRow(r, loadedScratch), rows.Row(i, nowScratch), sink);
        }
    }
    deletedBefore(rows.LoadedRows());
}

std::vector<THeaderChange> CompareHeaders(const TMeasureSet& a, const TMeasureSet& b)
{
    using Text = std::string TChannelHeader::*;
    constexpr Text kTexts[] = {&TChannelHeader::numberText, &TChannelHeader::nameText, &TChannelHeader::thirdText,
                               &TChannelHeader::unitText};
    std::vector<THeaderChange> out;
    const int channels = std::min(a.ChannelCount(), b.ChannelCount());
    for (int line = 1; line <= 4; ++line) {
        for (int c = 1; c <= channels; ++c) {
            const std::string& x = a.Header(c).*kTexts[line - 1];
            const std::string& y = b.Header(c).*kTexts[line - 1];
            if (x != y) out.push_back({line, c, x, y});
        }
    }
    return out;
}

namespace {

// The data lines of a record with their hashes, found by line.
class Lines {
public:
    explicit Lines(const TMeasureSet& set) : set_(set), n_(set.DataCount()) {}
    int Count() const { return n_; }
    // Data k (1..n); the view lives until the next call with the same slot.
    std::string_view Line(int k, int slot = 0) const { return set_.DataLine(k, scratch_[slot]); }
    uint64_t Hash(int k) const
    {
        Index();
        return hashes_[static_cast<size_t>(k - 1)];
    }
    // Hashes every line and sorts them (once): the first time lines part.
    void Index() const;
    // The first data at or after `from` whose line is `line` (its hash h), or 0.
    int Find(uint64_t h, std::string_view line, int from) const
    {
        Index();
        if (!(seen_[(h >> 6) & kSeenMask] & (uint64_t{1} << (h & 63)))) return 0;  // most lines looked for are nowhere
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<uint64_t, int>(h, from));
        for (; it != sorted_.end() && it->first == h; ++it)
            if (Line(it->second, 2) == line) return it->second;
        return 0;
    }

private:
    static constexpr uint64_t kSeenMask = (uint64_t{1} << 18) - 1;  // 2^24 bits

    const TMeasureSet& set_;
    int n_;
    mutable std::string scratch_[3];
    mutable std::vector<uint64_t> hashes_;
    mutable std::vector<std::pair<uint64_t, int>> sorted_;
    mutable std::vector<uint64_t> seen_;
};

void Lines::Index() const
{
    if (!hashes_.empty() || n_ == 0) return;
    hashes_.resize(static_cast<size_t>(n_));
    sorted_.reserve(static_cast<size_t>(n_));
    seen_.assign(kSeenMask + 1, 0);
    std::string scratch;
    for (int k = 1; k <= n_; ++k) {
        const std::string_view line = set_.DataLine(k, scratch);
        const uint64_t h = XXH3_64bits(line.data(), line.size());
        hashes_[static_cast<size_t>(k - 1)] = h;
        sorted_.emplace_back(h, k);
        seen_[(h >> 6) & kSeenMask] |= uint64_t{1} << (h & 63);
    }
    std::sort(sorted_.begin(), sorted_.end());
}

class Aligner {
public:
    Aligner(const TMeasureSet& a, const TMeasureSet& b, TDifferenceSink& sink)
        : a_(a), b_(b), sink_(sink), channels_(std::max(a.ChannelCount(), 1))
    {
    }

    void Run()
    {
        int i = 1, j = 1;
        while (i <= a_.Count() && j <= b_.Count()) {
            const std::string_view x = a_.Line(i), y = b_.Line(j, 1);
            if (x == y) {
                ++i, ++j;
                continue;
            }
            // A line changed in place, the lines after it equal again.
            if (Similar(x, y) && (i == a_.Count() || j == b_.Count() || a_.Line(i + 1) == b_.Line(j + 1))) {
                Facing(i++, j++, 1);
                continue;
            }
            if (!indexed_) {
                // Both records' lines at once, the first time they part.
                std::thread other([this] { b_.Index(); });
                a_.Index();
                other.join();
                indexed_ = true;
            }
            int ai = 0, bj = 0;
            if (!Meeting(i, j, ai, bj)) {
                Facing(i++, j++, 1);  // nowhere near: these two stand for each other
                continue;
            }
            Gap(i, ai, j, bj);
            i = ai, j = bj;
        }
        Gap(i, a_.Count() + 1, j, b_.Count() + 1);
    }

private:
    static constexpr int kLookAhead = 8;  // lines on either side searched for a meeting place
    static constexpr int kConfirm = 4;    // equal lines that make one far away

    int Equal(int i, int j, int most) const
    {
        int n = 0;
        while (n < most && i + n <= a_.Count() && j + n <= b_.Count() && a_.Line(i + n) == b_.Line(j + n)) ++n;
        return n;
    }

    // A meeting that skips lines holds when equal lines follow it: one more
    // than it skips, up to kConfirm (or up to the end).
    bool Confirmed(int i, int j, int64_t skipped) const
    {
        const int left = std::min(a_.Count() - i, b_.Count() - j) + 1;
        const int need = static_cast<int>(std::min<int64_t>({kConfirm, skipped + 1, left}));
        return Equal(i, j, need) >= need;
    }

    // The nearest (fewest lines skipped) place at or after (i, j) where the
    // records meet again.
    bool Meeting(int i, int j, int& ai, int& bj) const
    {
        int64_t best = INT64_MAX;
        for (int w = 0; w < kLookAhead; ++w) {
            if (j + w <= b_.Count()) {
                const int p = a_.Find(b_.Hash(j + w), b_.Line(j + w, 1), i);
                const int64_t skipped = static_cast<int64_t>(p - i) + w;
                if (p && skipped < best && Confirmed(p, j + w, skipped)) best = skipped, ai = p, bj = j + w;
            }
            if (i + w <= a_.Count()) {
                const int q = b_.Find(a_.Hash(i + w), a_.Line(i + w, 1), j);
                const int64_t skipped = static_cast<int64_t>(q - j) + w;
                if (q && skipped < best && Confirmed(i + w, q, skipped)) best = skipped, ai = i + w, bj = q;
            }
            if (best <= w) break;  // nothing further on can be nearer
        }
        return best != INT64_MAX;
    }

    // Lines a[i .. ai) and b[j .. bj) between two meetings: as many as both
    // have face each other (at the end where they are more alike), the rest
    // is deleted or added.
    void Gap(int i, int ai, int j, int bj)
    {
        const int na = ai - i, nb = bj - j, m = std::min(na, nb);
        if (m == 0) {
            for (int k = i; k < ai; ++k) sink_.Deleted(k, a_.Line(k));
            for (int k = j; k < bj; ++k) sink_.Added(k, b_.Line(k));
            return;
        }
        const bool atEnd = na != nb && Alike(ai - m, bj - m, m) > Alike(i, j, m);
        if (atEnd) {
            for (int k = i; k < ai - m; ++k) sink_.Deleted(k, a_.Line(k));
            for (int k = j; k < bj - m; ++k) sink_.Added(k, b_.Line(k));
            Facing(ai - m, bj - m, m);
        } else {
            Facing(i, j, m);
            for (int k = i + m; k < ai; ++k) sink_.Deleted(k, a_.Line(k));
            for (int k = j + m; k < bj; ++k) sink_.Added(k, b_.Line(k));
        }
    }

    int Alike(int i, int j, int m) const
    {
        int alike = 0;
        for (int k = 0; k < m; ++k) alike += Similar(a_.Line(i + k), b_.Line(j + k, 1));
        return alike;
    }

    bool Similar(std::string_view x, std::string_view y) const
    {
        return 2 * ForEachDifferentField(x, y, [](int, std::string_view, std::string_view) {}) <= channels_;
    }

    // m lines of each facing each other in order.
    void Facing(int i, int j, int m)
    {
        for (int k = 0; k < m; ++k) {
            const std::string_view x = a_.Line(i + k), y = b_.Line(j + k, 1);
            if (Similar(x, y)) {
                CompareLines(i + k, j + k, x, y, sink_);
            } else {
                sink_.Deleted(i + k, x);
                sink_.Added(j + k, y);
            }
        }
    }

    Lines a_, b_;
    TDifferenceSink& sink_;
    int channels_;
    bool indexed_ = false;
};

}  // namespace

void CompareRecords(const TMeasureSet& a, const TMeasureSet& b, TDifferenceSink& sink)
{
    Aligner(a, b, sink).Run();
}

}  // namespace trevalon
