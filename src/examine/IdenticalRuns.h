#pragma once
// Runs of identical samples in one channel: the surplus samples of every
// run, and the removal of listed data rows.

#include "editor/RowChange.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

// One row of the deletion listing.
struct DeletionEntry {
    int data;                // data number of the sample to delete
    std::string_view value;  // the judging channel's text, as it was held
    int run;                 // its place among the listed samples of its run, from 1
};

// The listing's three texts: "  k", the value text, "     s".
std::string DataNumberText(int data);
std::string RunNumberText(int run);

// The entries in data-number order. Texts live in one buffer, so a long
// listing costs 16 bytes per entry besides its texts. The entries name
// samples: rows moved since the test renumber them (Follow), rows gone
// leave the listing.
class DeletionList {
public:
    int size() const { return static_cast<int>(slots_.size()); }
    bool empty() const { return slots_.empty(); }
    // Valid until the next Append.
    DeletionEntry operator[](int i) const;
    void Append(int data, std::string_view value, int run);
    // The listed data numbers, in order.
    std::vector<int> DataNumbers() const;
    // The rows moved (change): every entry numbered as its sample is now,
    // those whose sample went left out, texts and runs as they were.
    void Follow(const TRowChange& change);

private:
    struct Slot {
        int data;
        int run;
        size_t end;  // end of the value text in values_
    };
    std::vector<Slot> slots_;
    std::string values_;
};

// The value a text has in the test: its leading number (0 when none) in
// single precision.
float JudgedValue(std::string_view text);
// Whether v is identical to the reference sample of its run, as below.
bool IdenticalToReference(float reference, float v, float t);

// Scans channel c (1..C) of the data set. Each run starts at a reference
// sample a; a follower v is identical when |1 − v ÷ a| (in double, rounded
// to single) ≤ t, or, for a = 0, when v is exactly 0. Values are the
// leading numbers of the texts in single precision. The first m followers
// of a run stay; the rest are listed. The first data is never listed.
DeletionList FindIdenticalRuns(const TMeasureSet& data, int c, float t, int m);

// Deletes exactly the listed data rows (numbers outside 1..N and repeats
// are ignored); the later rows move up and are renumbered. Sets the data
// count and the modified flag; returns the new data count.
int RemoveListedData(TMeasureSet& data, std::vector<int> listed);

}  // namespace trevalon
