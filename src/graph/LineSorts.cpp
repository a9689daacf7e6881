/*
 * Sorts the segments between consecutive points into those short enough to be written straight
 * away as one or two pixel indices, and the rest, whose point numbers go to a second list.
 * SortSteps hands the work to a 16-lane, 8-lane or plain routine, chosen by what the processor
 * supports and by a shared cap that UseStepLanes sets.
 */
#include "LineSorts.h"

#include "graph/Raster.h"

#include <algorithm>
#include <atomic>

namespace trevalon {

// Segment i runs from point i - 1 to point i, so first must be at least 1. Results are appended at
// the counts already in out.
void SortStepsPlain(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
    const uint32_t width = static_cast<uint32_t>(box.right - box.left);
    const uint32_t height = static_cast<uint32_t>(box.bottom - box.top);
    // Counts in locals: the stores through pixels could reach out's.
    int32_t* pixels = out.pixels;
    int* others = out.others;
    int pc = out.pixelCount, oc = out.otherCount;
    // Differences of ints far apart wrap: they are never taken for short
    // lines, whose start lies in the box.
    for (int i = first; i < last; ++i) {
        const uint32_t fx = static_cast<uint32_t>(xs[i - 1]), fy = static_cast<uint32_t>(ys[i - 1]);
        const uint32_t tx = static_cast<uint32_t>(xs[i]), ty = static_cast<uint32_t>(ys[i]);
        // Unsigned wrap checks both bounds at once: with left 10, a column of 8 gives a huge
        // difference, which is not below width.
        const bool fromInside =
            fx - static_cast<uint32_t>(box.left) < width && fy - static_cast<uint32_t>(box.top) < height;
        const bool toInside = tx - static_cast<uint32_t>(box.left) < width && ty - static_cast<uint32_t>(box.top) < height;
        const uint32_t dx = tx - fx, dy = ty - fy;
        // Adding 1 maps -1, 0 and 1 onto 0 to 2, so one comparison covers both signs.
        const bool one = (dx + 1 <= 2) & (dy + 1 <= 2);
        const bool two = !one & (dx + 2 <= 4) & (dy + 2 <= 4);
        // A single writes only its start, so its end may lie outside; a pair also writes the pixel
        // between, which needs both ends inside.
        const bool single = fromInside & one, pair = fromInside & toInside & two;
        const uint32_t at = fy * static_cast<uint32_t>(box.stride) + fx;
        const uint32_t sx = static_cast<uint32_t>((static_cast<int32_t>(dx) > 0) - (static_cast<int32_t>(dx) < 0));
        const uint32_t sy = static_cast<uint32_t>((static_cast<int32_t>(dy) > 0) - (static_cast<int32_t>(dy) < 0));
        // Stores are unconditional and only the counts depend on the tests, which avoids branches.
        // Both arrays therefore need a spare slot past their final counts.
        pixels[pc] = static_cast<int32_t>(at);
        pc += single | pair;
        pixels[pc] = static_cast<int32_t>(at + sx + sy * static_cast<uint32_t>(box.stride));
        pc += pair;
        others[oc] = i;
        oc += !(single | pair);
    }
    out.pixelCount = pc;
    out.otherCount = oc;
}

#if defined(__x86_64__)
namespace {

// The most lines sorted at once: tests and benchmarks take fewer.
std::atomic<int> stepLanes{16};

bool HasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return avx2;
}

bool HasAvx512()
{
    static const bool avx512 = HasAvx2() && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
    return avx512;
}

// How many lines this processor sorts at once.
int StepLanesHere()
{
    static const int lanes = HasAvx512() ? 16 : HasAvx2() ? 8 : 1;
    return lanes;
}

}  // namespace
#endif

void SortSteps(const int* xs, const int* ys, int first, int last, const StepBox& box, StepSort& out)
{
#if defined(__x86_64__)
    // Taking the smaller value keeps a high cap from selecting instructions the processor lacks.
    const int lanes = std::min(stepLanes.load(std::memory_order_relaxed), StepLanesHere());
    if (lanes >= 16) {
        detail::SortStepsAvx512(xs, ys, first, last, box, out);
        return;
    }
    if (lanes >= 8) {
        detail::SortStepsAvx2(xs, ys, first, last, box, out);
        return;
    }
#endif
    SortStepsPlain(xs, ys, first, last, box, out);
}

void UseStepLanes(int lanes)
{
#if defined(__x86_64__)
    stepLanes = lanes;
#else
    (void)lanes;
#endif
}

int StepLanes()
{
#if defined(__x86_64__)
    const int lanes = std::min(stepLanes.load(std::memory_order_relaxed), StepLanesHere());
    // Same thresholds as in SortSteps: a cap of 12 gives 8, and one of 4 gives 1.
    return lanes >= 16 ? 16 : lanes >= 8 ? 8 : 1;
#else
    return 1;
#endif
}

}  // namespace trevalon
