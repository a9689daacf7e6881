#include "StepWindow.h"

#include "data/Cores.h"
#include "data/LineNumbers.h"
#include "data/MeasureSet.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#ifdef __SSE2__
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

namespace trevalon {

ChannelChoice ChooseChannels(bool single, int singleChannel, int rangeItem, int channelCount)
{
    if (single) return {singleChannel, singleChannel, true};
    ChannelChoice choice = rangeItem == 0 ? ChannelChoice{1, channelCount, true}
                                          : ChannelChoice{10 * rangeItem - 9, 10 * rangeItem, true};
    if (choice.first > channelCount) {
        choice.ok = false;
        return choice;
    }
    choice.last = std::min(choice.last, channelCount);
    return choice;
}

int WindowCount(int first, int last)
{
    const int64_t n = int64_t{last} - first + 1;
    return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX));
}

int WindowNumbers::Column::StopAsCommon(int count) const
{
    int stop = StopAsPlotted(count);
    if (firstEmpty >= 0) stop = std::min(stop, firstEmpty);
    return stop;
}

int WindowNumbers::Column::StopAsPlotted(int count) const { return firstBad >= 0 ? std::min(firstBad, count) : count; }

const WindowNumbers::Column* WindowNumbers::Find(int channel) const
{
    const auto it = columns_.find(channel);
    return it == columns_.end() ? nullptr : &it->second;
}

WindowNumbers::Share::~Share()
{
    if (block_.use_count() > 1) block_->Release(offset_, bytes_);
}

size_t WindowNumbers::HeldBytes() const { return columns_.size() * static_cast<size_t>(count_) * sizeof(float); }
bool WindowNumbers::Holds(const TMeasureSet& data, int first, int count) const
{
    return revision_ == data.Revision() && first_ == first && count_ == count;
}

namespace {

// Lines converted between two progress reports.
constexpr int kChunk = 8192;
constexpr int kBlock = 16;
constexpr int kAhead = 16;

size_t Padded(size_t n) { return (n + 15) / 16 * 16; }

struct Reading {
    int channel;
    bool asCommon;
    WindowNumbers::Column* column;
    bool active;  // still converted
};

int Stop(const WindowNumbers::Column& c, bool asCommon, int count)
{
    return asCommon ? c.StopAsCommon(count) : c.StopAsPlotted(count);
}

// The column is enough for the drawing: fully converted, or converted up to
// where the drawing stops in it.
bool Serves(const WindowNumbers::Column& c, bool asCommon, int count)
{
    return c.converted == count || Stop(c, asCommon, count) < count;
}

// What converting a chunk of lines found in one column: where its first
// refused and first empty text stand (-1: none), the largest magnitude,
// the smallest and greatest finite value.
struct ChunkFacts {
    int firstBad = -1;
    int firstEmpty = -1;
    float largest = 0;
    float smallest = std::numeric_limits<float>::infinity();
    float greatest = -std::numeric_limits<float>::infinity();
};

#ifdef __SSE2__
// The largest magnitude, smallest and greatest value of a column in four
// lanes, kept apart until the chunk's end. An infinity is let in here and
// shows in the largest magnitude: the chunk's range is then taken again,
// leaving it out (a rare case).
struct Range {
    __m128 largest = _mm_setzero_ps();
    __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 greatest = _mm_set1_ps(-std::numeric_limits<float>::infinity());

    void Add(__m128 x)
    {
        largest = _mm_max_ps(largest, _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))));
        smallest = _mm_min_ps(smallest, x);
        greatest = _mm_max_ps(greatest, x);
    }
    // False when an infinity was let in.
    bool Into(ChunkFacts& f) const
    {
        alignas(16) float big[4], lo[4], hi[4];
        _mm_store_ps(big, largest);
        _mm_store_ps(lo, smallest);
        _mm_store_ps(hi, greatest);
        for (int k = 0; k < 4; ++k) {
            if (!(big[k] <= std::numeric_limits<float>::max())) return false;
            f.largest = std::max(f.largest, big[k]);
            f.smallest = std::min(f.smallest, lo[k]);
            f.greatest = std::max(f.greatest, hi[k]);
        }
        return true;
    }
};

// Four columns of kBlock lines (the block from its column j, rows stride
// apart) into their arrays at line i0, four by four turned over.
void TakeFour(const float* block, size_t stride, float* const* into, int i0, Range* ranges)
{
    Range r[4] = {ranges[0], ranges[1], ranges[2], ranges[3]};
    for (int t = 0; t < kBlock; t += 4) {
        __m128 c0 = _mm_loadu_ps(block + static_cast<size_t>(t) * stride);
        __m128 c1 = _mm_loadu_ps(block + static_cast<size_t>(t + 1) * stride);
        __m128 c2 = _mm_loadu_ps(block + static_cast<size_t>(t + 2) * stride);
        __m128 c3 = _mm_loadu_ps(block + static_cast<size_t>(t + 3) * stride);
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        // Straight to memory: a column's values are read again only after
        // all of them, long out of the cache by then, and a line written
        // whole need not be read first.
        _mm_stream_ps(into[0] + i0 + t, c0);
        _mm_stream_ps(into[1] + i0 + t, c1);
        _mm_stream_ps(into[2] + i0 + t, c2);
        _mm_stream_ps(into[3] + i0 + t, c3);
        r[0].Add(c0);
        r[1].Add(c1);
        r[2].Add(c2);
        r[3].Add(c3);
    }
    for (int k = 0; k < 4; ++k) ranges[k] = r[k];
}
#endif

// The range of values v[0 .. count − 1] added to f's, an infinite one left out.
void AddRange(const float* v, int count, ChunkFacts& f)
{
    float big = f.largest, lo = f.smallest, hi = f.greatest;
    for (int t = 0; t < count; ++t) {
        // An infinite value takes no part in the scale.
        const float a = std::fabs(v[t]);
        if (a <= std::numeric_limits<float>::max()) {
            big = std::max(big, a);
            lo = std::min(lo, v[t]);
            hi = std::max(hi, v[t]);
        }
    }
    f.largest = big;
    f.smallest = lo;
    f.greatest = hi;
}

// One thread's buffers for converting lines.
struct LineConverter {
    LineReader reader;
    std::vector<float> block;
    std::vector<FieldKind> kinds;
#ifdef __SSE2__
    std::vector<Range> ranges;
#endif
    std::string scratch;  // a line read short, built whole

    // Converts the fields of lines begin .. end − 1 of the window (data
    // first + i) into into[j][i], and notes what each column held in facts[j].
    void Convert(const TMeasureSet& data, int first, int count, int begin, int end, const std::vector<int>& fields,
                 const std::vector<float*>& into, ChunkFacts* facts)
    {
        // Lines are converted kBlock at a time into a small buffer, then each
        // column takes its kBlock values at once (whole cache lines, not one
        // scattered value per line and column).
        const size_t n = fields.size(), stride = Padded(n);
        block.resize(static_cast<size_t>(kBlock) * stride);
        kinds.resize(n);
        std::fill_n(facts, n, ChunkFacts{});
#ifdef __SSE2__
        ranges.assign(n, Range{});
        // Blocks start at multiples of kBlock from a chunk's start.
        bool aligned = begin % kBlock == 0;
        for (float* column : into) aligned = aligned && reinterpret_cast<uintptr_t>(column) % 64 == 0;
#endif
        for (int i0 = begin; i0 < end; i0 += kBlock) {
            const int lines = std::min(kBlock, end - i0);
            for (int t = 0; t < lines; ++t) {
                // Lines lie apart when few of their fields are read: ask for
                // one a few lines ahead while this one is converted.
                if (const int ahead = i0 + t + kAhead; ahead < count) {
                    const char* next = data.DataLineStart(first + ahead);
                    __builtin_prefetch(next);
                    __builtin_prefetch(next + 64);
                }
                float* line = block.data() + static_cast<size_t>(t) * stride;
                if (reader.Read(data.DataLine(first + i0 + t, scratch), fields, line, kinds.data())) continue;
                for (size_t j = 0; j < n; ++j) {
                    if (kinds[j] == FieldKind::Bad && facts[j].firstBad < 0) facts[j].firstBad = i0 + t;
                    if (kinds[j] == FieldKind::Empty && facts[j].firstEmpty < 0) facts[j].firstEmpty = i0 + t;
                }
            }
            size_t j = 0;
#ifdef __SSE2__
            if (lines == kBlock && aligned)
                for (; j + 4 <= n; j += 4) TakeFour(block.data() + j, stride, &into[j], i0, &ranges[j]);
#endif
            for (; j < n; ++j) {
                float* out = into[j] + i0;
                for (int t = 0; t < lines; ++t) out[t] = block[static_cast<size_t>(t) * stride + j];
                AddRange(out, lines, facts[j]);
            }
        }
#ifdef __SSE2__
        _mm_sfence();  // the values streamed out are there for all threads
        for (size_t j = 0; j < n; ++j) {
            ChunkFacts f = facts[j];
            if (ranges[j].Into(f)) {
                facts[j] = f;
            } else {
                // Whole blocks went by Range: their values again, one by one.
                const int whole = begin + (end - begin) / kBlock * kBlock;
                AddRange(into[j] + begin, whole - begin, facts[j]);
            }
        }
#endif
    }
};

}  // namespace

bool WindowNumbers::Prepare(const TMeasureSet& data, int first, int count, int common,
                            const std::vector<int>& plotted, const Progress& progress)
{
    // After a change of the record the same window is usually drawn again
    // (a correction redraws it): its columns' memory is taken over, which
    // spares the cost of fresh memory.
    std::vector<std::unique_ptr<Share>> spare;
    if (!Holds(data, first, count)) {
        if (count_ == count)
            for (auto& [channel, column] : columns_) spare.push_back(std::move(column.share));
        columns_.clear();
        revision_ = data.Revision();
        first_ = first;
        count_ = count;
    }
    // What the drawing reads, in its order, and is not held.
    std::vector<Reading> pending;
    std::vector<std::pair<int, bool>> order{{common, true}};
    for (int r : plotted) order.emplace_back(r, false);
    for (const auto& [channel, asCommon] : order) {
        const auto held = columns_.find(channel);
        if (held != columns_.end() && Serves(held->second, asCommon, count)) {
            if (Stop(held->second, asCommon, count) < count) break;  // nothing after it is read
            continue;
        }
        if (held != columns_.end()) columns_.erase(held);
        pending.push_back({channel, asCommon, nullptr, true});
    }
    if (pending.empty()) return true;
    // Each column starts on a cache line: its blocks of values are written
    // whole lines at a time, past the cache.
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    const size_t room = (bytes + 63) / 64 * 64;
    const size_t fresh = pending.size() - std::min(pending.size(), spare.size());
    const auto block = fresh ? std::make_shared<Bytes>(fresh * room) : nullptr;
    size_t next = 0;
    for (Reading& r : pending) {
        Column& c = columns_[r.channel];
        if (spare.empty()) {
            c.share = std::make_unique<Share>(block, next, bytes);
            next += room;
        } else {
            c.share = std::move(spare.back());
            spare.pop_back();
        }
        c.values = c.share->values();
        r.column = &c;
    }
    spare.clear();

    std::vector<Reading*> active;  // by channel: the order of the fields in a line
    std::vector<int> fields;
    std::vector<float*> into;      // each active column's values
    auto collect = [&] {
        active.clear();
        for (Reading& r : pending)
            if (r.active) active.push_back(&r);
        std::sort(active.begin(), active.end(), [](const Reading* a, const Reading* b) { return a->channel < b->channel; });
        fields.clear();
        into.clear();
        for (const Reading* r : active) {
            fields.push_back(r->channel - 1);
            into.push_back(r->column->values);
        }
    };
    collect();
    // One core converts a chunk at a time. More take several chunks at once
    // (a thread seldom waits for the others), and what the chunks found is
    // then taken in line order, chunk by chunk, as if converted one after
    // another: the same stop, the same reports.
    const int cores = CoreCount();
    const int chunksAtOnce = cores == 1 ? 1 : 8 * cores;
    std::vector<LineConverter> converters(static_cast<size_t>(cores));
    std::vector<ChunkFacts> facts;
    std::vector<Reading*> converting;
    const uint64_t total = static_cast<uint64_t>(count) * pending.size();
    uint64_t done = 0;
    bool cancelled = false;
    for (int64_t start = 0; start < count && !active.empty() && !cancelled;) {
        const int chunks = static_cast<int>(std::min<int64_t>(chunksAtOnce, (count - start + kChunk - 1) / kChunk));
        const size_t n = fields.size();
        facts.resize(static_cast<size_t>(chunks) * n);
        converting = active;
        auto chunkBegin = [&](int i) { return static_cast<int>(start + int64_t{i} * kChunk); };
        auto chunkEnd = [&](int i) { return static_cast<int>(std::min<int64_t>(count, start + (int64_t{i} + 1) * kChunk)); };
        RunOnCores(chunks, cores, [&](int i, int thread) {
            converters[static_cast<size_t>(thread)].Convert(data, first, count, chunkBegin(i), chunkEnd(i), fields, into,
                                                            &facts[static_cast<size_t>(i) * n]);
        });
        for (int i = 0; i < chunks && !active.empty(); ++i) {
            const int stop = chunkEnd(i);
            uint64_t columns = 0;
            for (size_t j = 0; j < n; ++j) {
                if (!converting[j]->active) continue;  // stopped in an earlier chunk
                Column& c = *converting[j]->column;
                const ChunkFacts& f = facts[static_cast<size_t>(i) * n + j];
                if (c.firstBad < 0) c.firstBad = f.firstBad;
                if (c.firstEmpty < 0) c.firstEmpty = f.firstEmpty;
                c.largest = std::max(c.largest, f.largest);
                c.smallest = std::min(c.smallest, f.smallest);
                c.greatest = std::max(c.greatest, f.greatest);
                c.converted = stop;
                ++columns;
            }
            const uint64_t converted = static_cast<uint64_t>(stop - chunkBegin(i)) * columns;
            done += converted;
            converted_ += converted;
            // Where the drawing stops, nothing after is read.
            bool stopped = false, changed = false;
            for (Reading& r : pending) {
                if (stopped) {
                    changed = changed || r.active;
                    r.active = false;
                    columns_.erase(r.channel);
                    r.column = nullptr;
                    continue;
                }
                if (r.active && Stop(*r.column, r.asCommon, count) < count) {
                    r.active = false;
                    changed = true;
                    stopped = true;
                }
            }
            if (changed) collect();
            if (progress && !progress(done, total)) {
                cancelled = true;
                break;
            }
        }
        start += int64_t{chunks} * kChunk;
    }
    for (Reading& r : pending) {
        if (r.column && !Serves(*r.column, r.asCommon, count)) columns_.erase(r.channel);
    }
    return !cancelled;
}

}  // namespace trevalon
