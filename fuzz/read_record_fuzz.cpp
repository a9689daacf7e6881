// The record reader on arbitrary bytes: it refuses exactly the files the
// reading rules cannot take, otherwise gives what the rules written plainly
// give, and a record written and read again comes back the same.
#include "data/Record.h"

#include "FuzzCheck.h"
#include "data/ReadingRules.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace trevalon;

namespace {

// The table as text: every row's cells joined by commas (no cell holds one).
std::string Dump(const TMeasureSet& set)
{
    std::string out;
    for (int row = 0; row < set.DataCount() + TMeasureSet::kHeaderRows; ++row) {
        for (int c = 1; c <= set.ChannelCount(); ++c) out += (c > 1 ? "," : "") + set.Cell(c, row);
        out += '\n';
    }
    return out;
}

// The same rows with the header records (cut to their slots) as the header.
std::string DumpWithHeaderRecords(const TMeasureSet& set)
{
    std::string out;
    using Text = std::string TChannelHeader::*;
    for (Text text : {&TChannelHeader::numberText, &TChannelHeader::nameText, &TChannelHeader::thirdText,
                      &TChannelHeader::unitText}) {
        for (int c = 1; c <= set.ChannelCount(); ++c) out += (c > 1 ? "," : "") + set.Header(c).*text;
        out += '\n';
    }
    const std::string all = Dump(set);
    size_t at = 0;
    for (int i = 0; i < TMeasureSet::kHeaderRows; ++i) at = all.find('\n', at) + 1;
    return out + all.substr(at);
}

std::string ReadAll(const std::string& path)
{
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                              std::string("/trevalon-fuzz-") + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // The first byte chooses the read block, so block boundaries fall anywhere.
    const size_t block = data[0] < 200 ? 1 + data[0] % 64 : size_t{64} << 20;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string in = Folder() + "/in.csv";
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const std::optional<std::string> rules = test::ReadingRulesDump(bytes, ',');
    const bool readable = rules.has_value();
    TMeasureSet set;
    try {
        detail::ReadRecordInBlocks(in, set, {}, block);
    } catch (const RecordError& e) {
        FUZZ_CHECK(!readable, e.what());
        return 0;
    }
    FUZZ_CHECK(readable, "a record the rules refuse was read");
    FUZZ_CHECK(Dump(set) == *rules, "the table differs from the reading rules");
    for (int k = 1; k <= set.DataCount(); ++k)
        FUZZ_CHECK(set.Cell(0, k + 3) == TMeasureSet::NumberText(k), "a data number is wrong");

    // Values changed one at a time (as the corrections do) land where they
    // should and nowhere else; rows may share bytes they carry.
    std::vector<std::vector<std::string>> table;
    for (size_t at = 0, lf; (lf = rules->find('\n', at)) != std::string::npos; at = lf + 1) {
        table.emplace_back();
        const std::string line = rules->substr(at, lf - at);
        for (size_t from = 0;;) {
            const size_t comma = line.find(',', from);
            table.back().push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    uint64_t h = 1469598103934665603u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211u;
    const int channels = set.ChannelCount();
    for (int e = 0; e < 40 && set.DataCount() > 0; ++e) {
        h = h * 6364136223846793005u + 1442695040888963407u;
        const int c = 1 + static_cast<int>((h >> 20) % static_cast<uint64_t>(channels));
        const int k = 1 + static_cast<int>((h >> 36) % static_cast<uint64_t>(set.DataCount()));
        const std::string text = std::to_string(h % 1000) + std::string((h >> 8) % 5, '0');
        set.SetValueText(c, k, text);
        table[static_cast<size_t>(k + 3)][static_cast<size_t>(c - 1)] = text;
    }
    std::string edited;
    for (const auto& row : table) {
        for (size_t c = 0; c < row.size(); ++c) edited += (c ? "," : "") + row[c];
        edited += '\n';
    }
    FUZZ_CHECK(Dump(set) == edited, "a changed value landed elsewhere");

    const std::string written = WriteRecord(Folder() + "/out.csv", set);
    const std::string first = ReadAll(written);
    TMeasureSet again;
    detail::ReadRecordInBlocks(written, again, {}, block);
    FUZZ_CHECK(Dump(again) == DumpWithHeaderRecords(set), "the written record reads back differently");
    WriteRecord(written, again);
    FUZZ_CHECK(ReadAll(written) == first, "writing the record read back changes its bytes");
    return 0;
}
