#pragma once
// The numbers of several fields of one data line, read in a single pass
// over the line: the drawing converts each line it needs once, whatever
// the number of channels it draws.

#include <cstdint>
#include <span>
#include <string_view>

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

}  // namespace trevalon
