#pragma once
#include <cstdint>

namespace trevalon {

// 32-bit colour with red in the lowest byte (0x00BBGGRR); white is 0xFFFFFF.
using TColor = uint32_t;
constexpr TColor RGBColor(int r, int g, int b)
{
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr int Red(TColor c) { return c & 0xFF; }
constexpr int Green(TColor c) { return (c >> 8) & 0xFF; }
constexpr int Blue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kBlack = 0;

}  // namespace trevalon
