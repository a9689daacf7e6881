#pragma once
// The numbers of several fields of one data line, read in a single pass
// over the line: the drawing converts each line it needs once, whatever
// the number of channels it draws.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace trevalon {

enum class FieldKind : uint8_t {
    Number,  // a text StrictNumber accepts
    Empty,   // the empty text, also for a field the line lacks
    Bad,     // any other text: StrictNumber refuses it
};

// For each j, the field fields[j] (0-based, increasing) of the line (fields
// joined by commas): kinds[j] says what it holds and values[j] is its
// number as a 32-bit float, 0 unless a number. The values are exactly
// StrictNumber's. Returns true when every chosen field held a number.
bool ReadLineNumbers(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds);

// Tests and benchmarks: false makes every reading one field at a time,
// the reference the wide reading agrees with.
void UseWideReading(bool wide);

// ReadLineNumbers with its work arrays kept from line to line: one for
// each thread that reads lines.
class LineReader {
public:
    // Wide: several fields at a time where the processor can; otherwise
    // one after another (the reference the wide reading agrees with).
    explicit LineReader(bool wide = true);
    bool Read(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds);
    // Whether this reader reads several fields at a time here.
    bool ReadsSeveral() const;
    // Fields that reading several at a time left to the reading of one
    // (tests: texts other than short plain decimals).
    uint64_t ReadAlone() const { return longWay_; }

    static constexpr size_t kTail = 64;  // bytes of a line's end read from a copy

private:
    bool wide_;
    std::vector<uint32_t> commas_;
    uint64_t longWay_ = 0;
    alignas(32) char tail_[kTail + 32];
};

}  // namespace trevalon
