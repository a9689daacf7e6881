/*
 * Builds a record in one pass: four header lines, then one line per sample, where each channel is
 * a sine about its kind's offset plus Gaussian noise. One random engine, seeded from the options,
 * feeds both the noise and the spikes. Faults change the value before it is formatted, and the
 * previous value of each channel is kept so that a freeze or stall can repeat it.
 */
#include "RecordGenerator.h"

#include "data/ShiftJis.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace trevalon::gen {

namespace {

struct Kind {
    const char* name;
    const char* unit;
    double offset;
    double amplitude;
    double noise;
    int decimals;
};

// Sensor kinds the channels cycle through.
const Kind kKinds[] = {
    {"温度", "℃", 25.0, 8.0, 0.05, 2},     {"圧力", "kPa", 101.3, 3.5, 0.02, 3},
    {"流量", "L/min", 12.0, 6.0, 0.1, 2},  {"電圧", "V", 0.0, 4.8, 0.01, 4},
    {"変位", "mm", 0.0, 1.2, 0.002, 4},    {"荷重", "kN", 50.0, 30.0, 0.2, 1},
    {"回転数", "rpm", 1500.0, 400.0, 2.0, 0}, {"加速度", "m/s2", 0.0, 9.8, 0.05, 3},
};

// Formats value with the given decimals into buf; returns the length.
int Format(char* buf, double value, int decimals)
{
    static const double scale[] = {1, 10, 100, 1000, 10000};
    // Rounding happens here, on the scaled integer, so a tiny negative such as -0.004 with 2
    // decimals becomes 0 and is written 0.00 without a sign.
    long long fixed = std::llround(value * scale[decimals]);
    int n = 0;
    if (fixed < 0) {
        buf[n++] = '-';
        fixed = -fixed;
    }
    char digits[24];
    int d = 0;
    // Digits come out lowest first, and the loop runs on until there is one more than the
    // decimals: 0.05 with 2 decimals is fixed = 5, digits 5, 0, 0, written back to front as 0.05.
    do {
        digits[d++] = static_cast<char>('0' + fixed % 10);
        fixed /= 10;
    } while (fixed > 0 || d <= decimals);
    while (d > 0) {
        if (d == decimals && decimals > 0) buf[n++] = '.';
        buf[n++] = digits[--d];
    }
    return n;
}

}  // namespace

uint64_t WriteRecordFile(const std::string& path, const Options& o)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    // setvbuf has to come before the first write, and the 4 MiB buffer has to live until fclose.
    std::vector<char> buffer(1 << 22);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());

    const int kinds = static_cast<int>(std::size(kKinds));
    auto header = [&](auto text) {
        for (int c = 1; c <= o.channels; ++c) {
            if (c > 1) std::fputc(',', f);
            const std::string sjis = Utf8ToSjis(text(c, kKinds[(c - 1) % kinds]));
            std::fwrite(sjis.data(), 1, sjis.size(), f);
        }
        std::fputs("\r\n", f);
    };
    header([](int c, const Kind&) { return std::to_string(c); });
    header([](int c, const Kind& k) { return std::string(k.name) + std::to_string(c); });
    header([](int c, const Kind&) { return "測定点" + std::string(1, static_cast<char>('A' + (c - 1) % 26)); });
    header([](int, const Kind& k) { return std::string(k.unit); });

    std::mt19937 rng(o.seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> phase(static_cast<size_t>(o.channels)), period(static_cast<size_t>(o.channels));
    for (int c = 0; c < o.channels; ++c) {
        phase[static_cast<size_t>(c)] = (c * 0.7);
        period[static_cast<size_t>(c)] = 400.0 + 97.0 * c;
    }
    std::vector<double> last(static_cast<size_t>(o.channels));
    std::uniform_int_distribution<int> chance(0, 999);

    char line[64 * 100 + 4];
    for (int k = 1; k <= o.data; ++k) {
        int n = 0;
        for (int c = 0; c < o.channels; ++c) {
            const Kind& kind = kKinds[c % kinds];
            double v = kind.offset + kind.amplitude * std::sin(phase[static_cast<size_t>(c)] +
                                                               6.283185307 * k / period[static_cast<size_t>(c)]) +
                       kind.noise * noise(rng);
            // chance draws from the same engine as the noise, so turning faults on also changes
            // the noise that follows for the same seed.
            if (o.faults) {
                // A spike now and then.
                if (chance(rng) == 0) v += kind.amplitude * 6.0;
                // Channel 2: from the middle third on, the zero point jumps and drifts.
                if (c == 1 && k > o.data / 3 && k <= 2 * o.data / 3)
                    v += kind.amplitude * 1.5 + kind.amplitude * 2.0 * (k - o.data / 3) / (o.data / 3.0);
                // Channel 3 freezes for a while every 700 data.
                if (c == 2 && k % 700 >= 650) v = last[static_cast<size_t>(c)];
            }
            // Every channel stalls together for a few data now and then.
            if (o.faults && k % 1200 >= 1195) v = last[static_cast<size_t>(c)];
            // Stored after the faults, so a freeze repeats the value of the row before it for its
            // whole length: rows 650 to 699 of each 700 for channel 3.
            last[static_cast<size_t>(c)] = v;
            if (c > 0) line[n++] = ',';
            n += Format(line + n, v, kind.decimals);
        }
        line[n++] = '\r';
        line[n++] = '\n';
        std::fwrite(line, 1, static_cast<size_t>(n), f);
    }
    const long size = std::ftell(f);
    // fclose writes out what is still buffered, so a failure there shows only in its result.
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
    return static_cast<uint64_t>(size);
}

}  // namespace trevalon::gen
