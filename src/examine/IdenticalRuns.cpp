/*
 * Lists the surplus samples of runs that stay within a tolerance of their first sample, and
 * deletes listed rows from a data set. FindIdenticalRuns fills a DeletionList, whose value texts
 * lie end to end in one string; Follow keeps the list in step when rows move. RemoveListedData
 * takes plain data numbers, such as DataNumbers returns.
 */
#include "IdenticalRuns.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace trevalon {

std::string DataNumberText(int data) { return "  " + std::to_string(data); }
std::string RunNumberText(int run) { return "     " + std::to_string(run); }

DeletionEntry DeletionList::operator[](int i) const
{
    const Slot& slot = slots_[static_cast<size_t>(i)];
    // A text begins where the previous one ends: "1.5" and "20" have the ends 3 and 5, so entry 1
    // is the characters 3 to 5. The index is not checked.
    const size_t begin = i == 0 ? 0 : slots_[static_cast<size_t>(i) - 1].end;
    return {slot.data, std::string_view(values_).substr(begin, slot.end - begin), slot.run};
}

void DeletionList::Append(int data, std::string_view value, int run)
{
    // The text goes in first, because the slot's end is the buffer size after it.
    values_.append(value);
    slots_.push_back({data, run, values_.size()});
}

std::vector<int> DeletionList::DataNumbers() const
{
    std::vector<int> numbers;
    numbers.reserve(slots_.size());
    for (const Slot& slot : slots_) numbers.push_back(slot.data);
    return numbers;
}

void DeletionList::Follow(const TRowChange& change)
{
    if (change.kind == TRowChange::Kind::None) return;
    size_t kept = 0, keptEnd = 0, begin = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        // A copy, since the slot may be overwritten below while its old end is still needed for
        // begin.
        const Slot slot = slots_[i];
        const int now = change.Follow(slot.data);
        if (now != 0) {
            // Moved down within the buffer, never past where it was.
            const size_t length = slot.end - begin;
            // Source and target may overlap, hence memmove. With lengths 3, 2 and 4 and the second
            // entry gone, the third text moves from 5 to 3 and ends at 7.
            std::memmove(values_.data() + keptEnd, values_.data() + begin, length);
            keptEnd += length;
            slots_[kept++] = {now, slot.run, keptEnd};
        }
        begin = slot.end;
    }
    slots_.resize(kept);
    values_.resize(keptEnd);
}

float JudgedValue(std::string_view text)
{
    return static_cast<float>(LeadingNumber(text));
}

bool IdenticalToReference(float reference, float v, float t)
{
    // Keeps the division below from meeting a zero reference.
    if (reference == 0) return v == 0;
    // Rounding to single lets a deviation right at the limit pass: 201 against 200 gives just
    // under 0.005 in double, which is still above 0.005f until it is rounded.
    const auto deviation = static_cast<float>(std::fabs(1.0 - static_cast<double>(v) / reference));
    return deviation <= t;
}

DeletionList FindIdenticalRuns(const TMeasureSet& data, int c, float t, int m)
{
    DeletionList list;
    const int n = data.DataCount();
    if (c < 1 || c > data.ChannelCount() || n < 1) return list;
    float reference = JudgedValue(data.ValueText(c, 1));
    int members = 0;  // identical followers of the reference so far
    int run = 0;      // listed followers so far
    for (int i = 2; i <= n; ++i) {
        const std::string_view text = data.ValueText(c, i);
        const float v = JudgedValue(text);
        // Compared with the run's reference, not the previous sample, so a slow drift ends the run
        // in time.
        if (!IdenticalToReference(reference, v, t)) {
            reference = v;
            members = 0;
            run = 0;
            continue;
        }
        // With m = 1 and the values 5, 5, 5, 5, 7, data 2 stays, data 3 and 4 are listed as 1 and
        // 2, and data 5 starts a new run.
        if (++members > m) list.Append(i, text, ++run);
    }
    return list;
}

int RemoveListedData(TMeasureSet& data, std::vector<int> listed)
{
    const int n = data.DataCount();
    std::erase_if(listed, [n](int k) { return k < 1 || k > n; });
    if (!std::is_sorted(listed.begin(), listed.end())) std::sort(listed.begin(), listed.end());
    // unique drops only adjacent repeats, so the list must be sorted by now.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    data.DeleteDataNumbers(listed);
    data.SetModified(true);
    return data.DataCount();
}

}  // namespace trevalon
