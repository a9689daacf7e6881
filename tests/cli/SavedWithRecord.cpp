/*
 * Makes the input of the check's tests: the text of a sample record, and a data set saved with its
 * correction record beside it. The saved file is written first, then it and the original are
 * hashed from disk, and those facts go into the record, so its hashes and sizes are those of the
 * real files. Time, login and host are fixed values.
 */
#include "SavedWithRecord.h"

#include "data/Record.h"
#include "data/Sha256.h"
#include "data/ShiftJis.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace trevalon::test {

namespace {

TFileFacts Facts(const std::string& path)
{
    TFileFacts f;
    f.path = path;
    int err = 0;
    if (!Sha256OfFile(path, f.sha256, f.size, err)) throw std::runtime_error("cannot hash " + path);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Widened to 64 bits before the multiplication, as seconds times 1000000000 do not fit in 32.
    f.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

}  // namespace

std::string SampleRecord(int channels, int data)
{
    const char* const names[] = {"温度", "圧力", "流量", "電圧"};
    const char* const units[] = {"℃", "kPa", "L/min", "V"};
    std::string out;
    for (int line = 0; line < 4; ++line) {
        for (int c = 1; c <= channels; ++c) {
            if (c > 1) out += ',';
            if (line == 0) out += std::to_string(c);
            if (line == 1) out += Utf8ToSjis(names[(c - 1) % 4]) + std::to_string(c);
            if (line == 2) out += "CH" + std::to_string(c);
            if (line == 3) out += Utf8ToSjis(units[(c - 1) % 4]);
        }
        out += "\r\n";
    }
    for (int k = 1; k <= data; ++k) {
        if (k == 7) {
            out += "7.0000\r\n";  // a short line: the other channels carried over
            continue;
        }
        for (int c = 1; c <= channels; ++c) {
            if (c > 1) out += ',';
            // Data 20 to 25 all print the values of data 20, 15.0000 in channel 1, so 21 to 25 are
            // the repeats a test can remove.
            const int held = k >= 20 && k < 26 ? 20 : k;  // a run of equal samples
            char text[32];
            // Channel 2 at data 40 gets 20 + 10 + 500 = 530.0000, between 29.7500 and 30.2500: the
            // lone spike.
            std::snprintf(text, sizeof text, "%.4f", c * 10.0 + held * 0.25 + (k == 40 && c == 2 ? 500.0 : 0.0));
            out += text;
        }
        out += "\r\n";
    }
    return out;
}

std::string SaveWithRecord(const TMeasureSet& set, const std::string& original, const std::string& saved,
                           const std::vector<TChangeFacts>& changes, int missing)
{
    const std::string written = WriteRecord(saved, set);
    TCorrectionFacts facts;
    facts.original = Facts(original);
    facts.saved = Facts(written);
    facts.savedAtMs = 1750000000000;
    facts.login = "tester";
    facts.host = "bench";
    facts.program = "TREVALON 5.0";
    facts.changes = changes;
    facts.missingChanges = missing;
    const std::string path = CorrectionRecordPath(written);
    std::ofstream out(path, std::ios::binary);
    // The bytes arrive through the callback and go out in binary mode, which keeps each CR LF as
    // it is. The stream closes when the function returns, so the caller finds the record complete.
    WriteCorrectionRecord(facts, set, [&](std::string_view bytes) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
    return path;
}

}  // namespace trevalon::test
