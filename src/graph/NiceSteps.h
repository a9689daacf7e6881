#pragma once
// The round steps of every scale: 1, 2, 2.5 and 5 times a power of ten.

#include <cmath>

namespace trevalon {

inline constexpr double kNiceMantissas[] = {1, 2, 2.5, 5};

// The first step c · q that take(c, q) accepts, for q = from, 10 · from, …
// while q is finite and each mantissa c in turn; HUGE_VAL when none is.
template <class Take>
double FirstNiceStep(double from, Take take)
{
    for (double q = from; std::isfinite(q); q *= 10) {
        for (const double c : kNiceMantissas) {
            if (take(c, q)) return c * q;
        }
    }
    return HUGE_VAL;
}

}  // namespace trevalon
