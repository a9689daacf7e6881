#pragma once
// A fuzz input's bytes, taken one at a time; zeros after the end.

#include <cstddef>
#include <cstdint>

namespace trevalon::fuzz {

struct Input {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    bool More() const { return at < n; }
    int Byte() { return at < n ? p[at++] : 0; }
    int Below(int bound) { return bound <= 1 ? 0 : Byte() % bound; }
};

}  // namespace trevalon::fuzz
