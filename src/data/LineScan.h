#pragma once
// The record reader's hot loop: one vectorised pass over a block of file
// bytes that finds the lines and, in each, the commas and CR bytes.

#include <cstddef>

namespace trevalon {

// What a scan found in one line (without its LF).
struct LineScan {
    const char* cut;  // the limit-th comma, or nullptr when there are fewer
    size_t commas;    // commas before the cut (all of them when no cut)
    bool innerCr;     // a CR stands somewhere but as the last byte
};

// Scans one line.
LineScan ScanLine(const char* p, size_t len, int limit);

// Called for each line [begin, end) that an LF ends.
using LineFn = void (*)(void* ctx, const char* begin, const char* end, const LineScan& scan);

// Calls fn for every LF-terminated line in [p, end), counting commas up to
// *limit (read afresh at each line, so a callback may change it). A byte 26
// ends the text: *stop is set to it, or to end when there is none. Returns
// the start of the bytes after the last LF before *stop.
const char* ScanLines(const char* p, const char* end, const int* limit, LineFn fn, void* ctx, const char** stop);

}  // namespace trevalon
