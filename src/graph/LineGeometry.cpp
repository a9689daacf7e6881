#include "LineGeometry.h"

namespace trevalon {

namespace {

// Products of two line lengths need more than 64 bits.
__extension__ typedef __int128 Wide;

Wide FloorDiv(Wide a, Wide b)  // b > 0
{
    Wide q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

Wide CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

}  // namespace

Walk Visible(Point p0, Point p1, const Box& box)
{
    Walk w = Whole(p0, p1);
    w.count = 0;
    if (w.a == 0) return w;
    // Major axis: start M0, direction sM, bounds [mLo, mHi]; minor likewise.
    const Coord M0 = w.xMajor ? p0.x : p0.y, N0 = w.xMajor ? p0.y : p0.x;
    const int sM = w.xMajor ? w.sx : w.sy, sN = w.xMajor ? w.sy : w.sx;
    const Coord mLo = w.xMajor ? box.left : box.top, mHi = w.xMajor ? box.right : box.bottom;
    const Coord nLo = w.xMajor ? box.top : box.left, nHi = w.xMajor ? box.bottom : box.right;
    // Pixel indices m allowed by the major axis, and minor steps j by the other.
    Wide lo = std::max<Wide>(0, sM > 0 ? mLo - M0 : M0 - mHi);
    Wide hi = std::min<Wide>(w.a - 1, sM > 0 ? mHi - M0 : M0 - mLo);
    const Coord jLo = sN > 0 ? nLo - N0 : N0 - nHi;
    const Coord jHi = sN > 0 ? nHi - N0 : N0 - nLo;
    if (jHi < 0) return w;
    if (w.b == 0) {
        if (jLo > 0) return w;
    } else {
        // j(m) ≥ J  ⇔  2mb ≥ (2J − 1)a;  j(m) ≤ J  ⇔  2mb ≤ (2J + 1)a − 1.
        if (jLo > 0) lo = std::max(lo, CeilDiv(Wide(2 * jLo - 1) * w.a, Wide(2) * w.b));
        hi = std::min(hi, FloorDiv(Wide(2 * jHi + 1) * w.a - 1, Wide(2) * w.b));
    }
    if (lo > hi) return w;
    const Coord m = static_cast<Coord>(lo);
    const Coord j = static_cast<Coord>(FloorDiv(Wide(2) * m * w.b + w.a, Wide(2) * w.a));
    w.first = m;
    w.count = static_cast<Coord>(hi - lo) + 1;
    w.err = static_cast<Coord>(Wide(2) * (m + 1) * w.b - Wide(2 * j + 1) * w.a);
    const Coord major = M0 + sM * m, minor = N0 + sN * j;
    w.x = w.xMajor ? major : minor;
    w.y = w.xMajor ? minor : major;
    return w;
}

}  // namespace trevalon
