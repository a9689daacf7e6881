#pragma once
// Sorting the lines of a polyline through int points, line i running from
// point i − 1 to point i, into those whose pixels are known at once, whose
// pixels' offsets (y · stride + x) are listed, and the others, whose
// numbers are. Known at once: a line of at most one step each way from a
// pixel inside the box draws that pixel alone; one of a few steps each way
// with both ends inside draws its pixels from the first on, the end left
// out. A line with both ends beyond one edge of the box may be left out
// of both lists, since it draws nothing there. The box lies within the
// picture, so the offsets fit an int32_t.
//
// The sorts eight and sixteen lines at a time are built in files of their
// own with the processor features they need (LineSortsAvx2.cpp,
// LineSortsAvx512.cpp) and called only where the processor has them.

#include <cstdint>

namespace trevalon {

struct StepBox {
    int left, top, right, bottom;  // right and bottom outside
    int stride;
};

struct StepSort {
    int32_t* pixels;
    int* others;
    int pixelCount = 0, otherCount = 0;
};

// The pixels listed for one line at most; the lists take a full store of
// sixteen lanes beyond what they hold.
inline constexpr int kMostSorted = 4;
// Lines of up to this many steps each way are sorted by the vector sorts:
// most of a graph's, seen close or fitted; longer ones cost more there than
// they save.
inline constexpr int kSortReach = 4;
static_assert(kSortReach <= kMostSorted);

// Lines first … last − 1 (first ≥ 1) sorted onto out's lists, as many at a
// time as the processor allows (and UseStepLanes).
void SortSteps(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out);

// One line at a time, those of up to two steps: the second pixel of two
// steps is one step diagonally towards the end, ties stepping towards it.
void SortStepsPlain(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out);

namespace detail {
// Eight lines at a time (AVX2), up to kSortReach steps, lines beyond one
// edge left out; the rest plainly.
void SortStepsAvx2(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out);
// Sixteen at a time (AVX-512), the rest eight at a time.
void SortStepsAvx512(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out);
}  // namespace detail

}  // namespace trevalon
