// The value-to-pixel mapping of both axes, one value and many at a time.
#include "GraphModel.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace trevalon {

int TruncPixel(double v)
{
    if (std::isnan(v)) return 0;
    // Far-off points stay far off without overflowing.
    constexpr double kLimit = 1 << 30;
    if (v > kLimit) return static_cast<int>(kLimit);
    if (v < -kLimit) return -static_cast<int>(kLimit);
    return static_cast<int>(v);
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positions within this reach fit an int and go the quick way.
constexpr double kNear = 1 << 30;

typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int Int4 __attribute__((vector_size(16)));
typedef long long Long4 __attribute__((vector_size(32)));

// The columns of n values on a linear axis, four at a time: the same
// operations in the same order as AxisMap::Exact, so the same pixels. A
// value that is not finite, or lands beyond kNear, gets 0 and is counted.
__attribute__((target_clones("avx2", "default"))) int NearLinear(const float* v, int n, double origin, double sign,
                                                                 double start, double step, double pitch, int* pixel)
{
    int k = 0;
    Long4 nearCount{0, 0, 0, 0};  // minus the near ones, lane by lane
    for (; k + 4 <= n; k += 4) {
        Float4 f;
        std::memcpy(&f, v + k, sizeof f);
        const Double4 r = origin + sign * (((__builtin_convertvector(f, Double4) - start) / step) * pitch);
        const Long4 in = (r < kNear) & (r > -kNear);
        const Int4 t = __builtin_convertvector(reinterpret_cast<Double4>(reinterpret_cast<Long4>(r) & in), Int4);
        std::memcpy(pixel + k, &t, sizeof t);
        nearCount += in;
    }
    int far = k + static_cast<int>(nearCount[0] + nearCount[1] + nearCount[2] + nearCount[3]);
    for (; k < n; ++k) {
        const double r = origin + sign * (((static_cast<double>(v[k]) - start) / step) * pitch);
        const bool near = r < kNear && r > -kNear;
        pixel[k] = near ? static_cast<int>(r) : 0;
        far += !near;
    }
    return far;
}
}  // namespace

double GraphModel::AxisMap::Exact(float v) const
{
    // The order of the operations is part of the mapping: difference or
    // quotient, then the step, then the integer pitch, then the origin.
    double r;
    if (linear) {
        r = origin + sign * (((static_cast<double>(v) - start) / step) * pitch);
    } else {
        if (!(v > 0) || start == 0) return kNaN;
        r = origin + sign * ((std::log10(static_cast<double>(v) / start) / logStep) * pitch);
    }
    // Values that are not finite end here too, whatever the axis.
    return std::isfinite(r) ? std::trunc(r) : kNaN;
}

bool GraphModel::AxisMap::Map(float v, int& pixel) const
{
    const double r = Exact(v);
    if (std::isnan(r)) return false;
    pixel = TruncPixel(r);
    return true;
}

int GraphModel::AxisMap::Near(const float* v, int n, int* pixel, bool* near) const
{
    if (linear) {
        // Which values are near is asked only when some are not.
        const int far = NearLinear(v, n, origin, sign, start, step, pitch, pixel);
        if (far > 0) {
            for (int k = 0; k < n; ++k) {
                const double r = origin + sign * (((static_cast<double>(v[k]) - start) / step) * pitch);
                near[k] = r < kNear && r > -kNear;
            }
        }
        return far;
    }
    int far = 0;
    for (int k = 0; k < n; ++k) {
        const double r = Exact(v[k]);
        near[k] = std::fabs(r) < kNear;
        pixel[k] = near[k] ? static_cast<int>(r) : 0;
        far += !near[k];
    }
    return far;
}

GraphModel::AxisMap GraphModel::MapOfX() const
{
    return {OriginX, WidthX / NGridX, StartX(), StepX(), LinearX ? 0.0 : std::log10(static_cast<double>(VValueX)),
            LinearX, +1};
}

GraphModel::AxisMap GraphModel::MapOfY() const
{
    return {OriginY, HeightY / NGridY, StartY(), StepY(), LinearY ? 0.0 : std::log10(static_cast<double>(VValueY)),
            LinearY, -1};
}

bool GraphModel::MapX(float x, int& px) const { return MapOfX().Map(x, px); }
bool GraphModel::MapY(float y, int& py) const { return MapOfY().Map(y, py); }
bool GraphModel::MapRowsNear(int n, const float* y, int* rows) const
{
    const AxisMap my = MapOfY();
    constexpr int kBlock = 1024;
    bool near[kBlock];
    for (int from = 0; from < n; from += kBlock) {
        if (my.Near(y + from, std::min(kBlock, n - from), rows + from, near) > 0) return false;
    }
    return true;
}

}  // namespace trevalon
