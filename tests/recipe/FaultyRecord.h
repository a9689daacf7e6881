#pragma once
// A small record with every fault a recipe repairs, for the tests of
// applying recipes (in the core, from the command line, in the windows).
//
// Channels "温度", "圧力", "流量" (Shift-JIS names), data 1 .. n:
//   1 温度: a slow sine with spikes at 40, 41 (one run), 90, 200 and at the
//           first data (left at the end);
//   2 圧力: steps of 2 held for runs of 6 identical samples, some with tiny
//           wobbles (identical at 1/200, not at 1/2000), and a spike at 150;
//   3 流量: a ramp with gaps of 1 cell at 30, 2 at 60-61, 4 at 100-103, 12
//           at 300-311, and the last 2 data empty (at the end), and a cell
//           that is no number at 250.

#include "data/ShiftJis.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace trevalon::test {

inline std::string FaultyValue(int c, int k)
{
    char text[32];
    if (c == 1) {
        double v = 20 + 5 * std::sin(k / 40.0) + 0.02 * ((k * 7919) % 11 - 5);
        if (k == 1 || k == 40 || k == 41 || k == 90 || k == 200) v += 9;
        std::snprintf(text, sizeof text, "%.3f", v);
        return text;
    }
    if (c == 2) {
        const int step = (k - 1) / 6;
        double v = 100 + 2 * (step % 7);
        if (step % 3 == 1 && (k % 6) == 3) v += 0.3;  // within 1/200 of 100 … 118
        if (k == 150) v += 40;
        std::snprintf(text, sizeof text, "%.2f", v);
        return text;
    }
    if (k == 30 || k == 60 || k == 61 || (k >= 100 && k <= 103) || (k >= 300 && k <= 311)) return "";
    if (k == 250) return "abc";
    std::snprintf(text, sizeof text, "%.1f", 0.5 * k);
    return text;
}

// n data; the last 2 of channel 3 are empty.
inline std::string FaultyRecordText(int n = 400)
{
    std::string out = "1,2,3\r\n" + Utf8ToSjis("温度,圧力,流量") + "\r\nx,y,z\r\n" + Utf8ToSjis("℃,kPa,L/min") + "\r\n";
    for (int k = 1; k <= n; ++k) {
        for (int c = 1; c <= 3; ++c) {
            if (c > 1) out += ',';
            out += c == 3 && k > n - 2 ? std::string() : FaultyValue(c, k);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace trevalon::test
