#pragma once
// The reading rules of a record written plainly, line by line, to check the
// block reader against: cut at byte 26, lines at LF, every CR dropped, one
// list of fields carried from line to line (emptied before line 3).

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace trevalon::test {

// The table the rules give, every row's cells joined by sep, one row per
// line; nothing for a file the reader must refuse (fewer than four lines,
// more than 100 channels).
inline std::optional<std::string> ReadingRulesDump(std::string bytes, char sep)
{
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(bytes.substr(start, lf - start));
    lines.push_back(bytes.substr(start));
    for (auto& line : lines) std::erase(line, '\r');
    if (lines.back().empty()) lines.pop_back();
    if (lines.size() < 4) return std::nullopt;
    std::vector<std::string> list;
    size_t channels = 0;
    std::string dump;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t comma; (comma = lines[i].find(',', from)) != std::string::npos; from = comma + 1)
            fields.push_back(lines[i].substr(from, comma - from));
        fields.push_back(lines[i].substr(from));
        if (i == 0) channels = fields.size();
        if (channels > 100) return std::nullopt;
        if (list.size() < fields.size()) list.resize(fields.size());
        if (i == 2) std::fill_n(list.begin(), channels, "");
        std::copy(fields.begin(), fields.end(), list.begin());
        for (size_t c = 0; c < channels; ++c) dump += (c ? std::string(1, sep) : "") + list[c];
        dump += '\n';
    }
    return dump;
}

}  // namespace trevalon::test
