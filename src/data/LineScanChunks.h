#pragma once
// The chunk loop shared by the plain and the AVX2 line scanners. Everything
// here has internal linkage, so each file compiles its own copy with its
// own instruction set.

#include "LineScan.h"

#include <cstdint>

namespace trevalon {

namespace {

struct Masks {
    uint64_t comma, cr, lf, sub;
};

constexpr char kSub = 26;  // ends the text

// Per-line state while the chunks go by.
struct Line {
    const char* start;
    size_t need;
    size_t commas = 0;
    const char* cut = nullptr;
    size_t crs = 0;
};

size_t Need(const int* limit) { return *limit > 0 ? static_cast<size_t>(*limit) : SIZE_MAX; }

inline void Emit(Line& line, const char* nl, const int* limit, LineFn fn, void* ctx)
{
    const bool trailingCr = nl > line.start && nl[-1] == '\r';
    fn(ctx, line.start, nl, LineScan{line.cut, line.commas, line.crs > (trailingCr ? 1u : 0u)});
    line = Line{nl + 1, Need(limit)};
}

// Bytes one at a time: the tail of a block, and the whole of a line.
inline void ScalarByte(Line& line, const char* q, const int* limit, LineFn fn, void* ctx)
{
    const char c = *q;
    if (c == '\n') {
        Emit(line, q, limit, fn, ctx);
    } else if (c == ',') {
        if (!line.cut && ++line.commas == line.need) line.cut = q;
    } else if (c == '\r') {
        ++line.crs;
    }
}

template <typename Load, typename Popcount>
inline const char* ScanChunks(const char* p, const char* end, const int* limit, LineFn fn, void* ctx,
                              const char** stop, Load load, Popcount popcount)
{
    Line line{p, Need(limit)};
    const char* chunk = p;
    for (; end - chunk >= 64; chunk += 64) {
        const Masks m = load(chunk);
        if (m.sub) {
            end = chunk + __builtin_ctzll(m.sub);  // the rest goes byte by byte below
            break;
        }
        uint64_t lf = m.lf;
        unsigned from = 0;
        for (;;) {
            uint64_t segment = lf ? (lf & (0 - lf)) - 1 : ~uint64_t{0};
            segment &= ~uint64_t{0} << from;
            if (!line.cut) {
                uint64_t commas = m.comma & segment;
                const size_t count = popcount(commas);
                if (line.commas + count >= line.need) {
                    for (size_t left = line.need - line.commas; left > 1; --left) commas &= commas - 1;
                    line.cut = chunk + __builtin_ctzll(commas);
                    line.commas = line.need;
                } else {
                    line.commas += count;
                }
            }
            line.crs += popcount(m.cr & segment);
            if (!lf) break;
            const unsigned pos = static_cast<unsigned>(__builtin_ctzll(lf));
            Emit(line, chunk + pos, limit, fn, ctx);
            lf &= lf - 1;
            from = pos + 1;
            if (from == 64) break;
        }
    }
    for (; chunk < end && *chunk != kSub; ++chunk) ScalarByte(line, chunk, limit, fn, ctx);
    *stop = chunk;
    return line.start;
}

}  // namespace
}  // namespace trevalon
