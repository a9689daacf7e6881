#pragma once
// Fields of comma-joined rows, found by vectorised scans.

#include <cstddef>
#include <string_view>

namespace trevalon {

// Field idx (0-based) of a comma-joined row; empty when the row has fewer.
std::string_view NthField(std::string_view row, int idx);

// Number of commas in the bytes.
size_t CountCommas(const char* p, size_t len);

// Position of the idx-th comma (1-based count) in the bytes, or nullptr.
const char* FindComma(const char* p, size_t len, int idx);

// Comma-joined empty fields: the bytes of a row of n empty fields (n <= 128).
// They lie in static storage.
std::string_view EmptyRow(int fieldCount);

}  // namespace trevalon
