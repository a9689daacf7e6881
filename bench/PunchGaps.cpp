/*
 * Copies a record line by line and empties chosen cells by cutting only the text between the
 * commas, so every row keeps its columns.
 */
#include "PunchGaps.h"

#include <fstream>

namespace trevalon::bench {

void PunchGaps(const std::string& from, const std::string& to, int channels, int longest)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    std::string line;
    // The four header lines take k from -3 to 0, so data rows count from 1; the first gap (longest
    // 5, several channels) is rows 397 and 398 at channel index 1.
    long k = -4;
    while (std::getline(in, line)) {
        ++k;
        const long place = k % 397;
        const int channel = static_cast<int>((k / 397) % channels);
        if (k > 0 && place < 1 + (k / 397) % longest) {
            size_t start = 0;
            for (int c = 0; c < channel; ++c) start = line.find(',', start) + 1;
            size_t end = line.find(',', start);
            if (end == std::string::npos) end = line.size() - (line.back() == '\r' ? 1 : 0);
            line.erase(start, end - start);
        }
        out << line << '\n';
    }
}

}  // namespace trevalon::bench
