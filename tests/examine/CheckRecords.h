#pragma once
// Channels of the kinds the whole-record check meets, as texts by channel
// and data: noise with spikes (also at the ends and beside a gap), stuck
// readings, gaps of every length about the longest filled, texts that are
// not numbers or only begin with one, exponents and blanks, a channel all
// empty, one all zero, a large offset, whole counts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace trevalon::test {

inline constexpr int kCheckChannels = 8;
inline constexpr int kCheckData = 3000;

// A reproducible number in [-1, 1) for (c, k).
inline double Jitter(int c, int k)
{
    uint64_t x = static_cast<uint64_t>(c) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1;
}

inline std::string Fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

inline std::string CheckText(int c, int k)
{
    const double j = Jitter(c, k);
    switch (c) {
    case 1: {  // noise with spikes: alone, a pair, at the first and the last data
        double v = 20 + 0.05 * j;
        if (k == 500) v += 5;
        if (k == 1200 || k == 1201) v -= 4;
        if (k == 1 || k == kCheckData) v += 6;
        return Fixed(v, 3);
    }
    case 2:  // a reading held for 50 data at a time
        return Fixed(100 + std::floor(k / 50.0) * 0.5 + (k % 50 == 0 ? 0.001 : 0), 3);
    case 3: {  // gaps of 1 to 5 and 26 cells, two side by side, texts that are no numbers, gaps at the ends
        if (k <= 2 || k > kCheckData - 3) return "";
        if (k == 100 || (k >= 200 && k < 202) || (k >= 300 && k < 303) || (k >= 400 && k < 404) ||
            (k >= 500 && k < 505) || (k >= 600 && k < 626))
            return "";
        if (k == 700 || k == 702) return "";
        if (k == 850) return "abc";
        if (k == 801) return "12abc";  // judged 12 by the identical-run test: the two after are its run
        if (k == 802 || k == 803) return "12.0000";
        if (k == 900) return " ";
        if (k == 1000) return "1e999";
        return Fixed(5 + 0.02 * j + k * 0.001, 4);
    }
    case 4: {  // exponents, blanks, signs, a lone point
        const double v = 1.5 + 0.01 * j;
        switch (k % 7) {
        case 0: return " " + Fixed(v, 4) + " ";
        case 1: return Fixed(v * 10, 3) + "e-1";
        case 2: return "+" + Fixed(v, 4);
        case 3: return k % 2 ? "." : "-.";
        default: return Fixed(v, 4);
        }
    }
    case 5:  // nothing at all
        return "";
    case 6:  // all zero: runs of a zero reference
        return "0";
    case 7: {  // a large offset, a spike beside a gap
        if (k == 801) return "";
        double v = 1e6 + 0.5 * j;
        if (k == 800) v += 40;
        return Fixed(v, 1);
    }
    default:  // whole counts
        return std::to_string(40 + static_cast<int>(std::lround(3 * j)));
    }
}

}  // namespace trevalon::test
