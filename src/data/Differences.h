#pragma once
// What differs between a record as loaded and as it is now, found from the
// row store without a copy (only rows changed since are compared field by
// field), and between two records read from files, aligned through the
// rows one of them lacks.

#include "Fields.h"
#include "MeasureSet.h"

#include <algorithm>
#include <cstring>

#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

// A value whose text differs: its data number in the first record (as
// loaded) and in the second (now), its channel, the two texts.
struct TValueChange {
    int loadedData = 0;
    int data = 0;
    int channel = 0;
    std::string_view before, after;
};

// Hears of the differences in the order of the first record's data, a data
// of the second alone where it stands. The views live during the call.
class TDifferenceSink {
public:
    virtual ~TDifferenceSink() = default;
    virtual void Changed(const TValueChange& change) = 0;
    // A data of the first record the second lacks: its values joined by
    // commas, as they were.
    virtual void Deleted(int loadedData, std::string_view line) = 0;
    // A data of the second record the first lacks.
    virtual void Added(int data, std::string_view line) = 0;
};

// Every difference between the data set as loaded and as it is now: the
// values changed (a text written back to what was loaded is none), the
// data deleted, the data added empty since.
void CompareWithLoaded(const TMeasureSet& set, TDifferenceSink& sink);

// Calls f(channel, before, after) for each field (channel 1, 2, …) whose
// texts differ between two comma-joined lines, a field one line lacks
// reading empty; returns how many differ.
template <typename F>
int ForEachDifferentField(std::string_view a, std::string_view b, F&& f);

// --- Two records read from files

// A header text that differs: line 1..4 (number, name, third text, unit).
struct THeaderChange {
    int line = 0;
    int channel = 0;
    std::string before, after;
};
// The header texts (as a record is written: cut to their slots) of the
// channels both records have.
std::vector<THeaderChange> CompareHeaders(const TMeasureSet& a, const TMeasureSet& b);

// The data of two records with the same channel count, aligned: runs of
// equal lines are matched, and where the lines part, the nearest place
// where they meet again (a line of each, equal, followed by equal lines)
// decides which lines one record lacks; lines left facing each other that
// differ in at most half their values are the same data changed, others a
// data deleted and one added.
void CompareRecords(const TMeasureSet& a, const TMeasureSet& b, TDifferenceSink& sink);

// --- Implementation

namespace detail {
// The fields of a comma-joined line one after another; empty ones once
// the line is used up.
class FieldWalk {
public:
    explicit FieldWalk(std::string_view line) : rest_(line), done_(false) {}
    bool Done() const { return done_; }
    std::string_view Next()
    {
        if (done_) return {};
        const size_t comma = rest_.find(',');
        if (comma == std::string_view::npos) {
            done_ = true;
            return rest_;
        }
        const std::string_view field = rest_.substr(0, comma);
        rest_.remove_prefix(comma + 1);
        return field;
    }

private:
    std::string_view rest_;
    bool done_;
};
}  // namespace detail

template <typename F>
int ForEachDifferentField(std::string_view a, std::string_view b, F&& f)
{
    if (a == b) return 0;
    // The fields before the first byte that differs are the same: start at
    // the field that holds it.
    const size_t n = std::min(a.size(), b.size());
    size_t same = 0;
    while (same + 8 <= n && std::memcmp(a.data() + same, b.data() + same, 8) == 0) same += 8;
    while (same < n && a[same] == b[same]) ++same;
    const size_t fieldStart = std::string_view(a.data(), same).rfind(',') + 1;  // 0 when there is none
    const int skipped = static_cast<int>(CountCommas(a.data(), fieldStart));
    detail::FieldWalk wa(a.substr(fieldStart)), wb(b.substr(fieldStart));
    int differ = 0;
    for (int channel = 1 + skipped; !wa.Done() || !wb.Done(); ++channel) {
        const std::string_view x = wa.Next(), y = wb.Next();
        if (x != y) {
            ++differ;
            f(channel, x, y);
        }
    }
    return differ;
}

}  // namespace trevalon
