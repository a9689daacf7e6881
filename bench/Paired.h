#pragma once
// Paired runs of two things on a noisy, shared machine: each pair runs both,
// the order alternating from pair to pair (whoever goes second may find
// warm memory), and the figure is the median of the pairs' ratios.

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace trevalon::bench {

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// This thread's processor time in seconds: on a machine that other jobs
// share, the wall clock also counts the time they take the processor away.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds one call of body takes.
inline double Time(const std::function<void()>& body)
{
    const double t = ThreadSeconds();
    body();
    return ThreadSeconds() - t;
}

struct PairedResult {
    double a;      // median seconds of a
    double b;      // median seconds of b
    double ratio;  // median of a / b over the pairs
};

// pairs pairs of (a, b), a first in even pairs and b first in odd ones.
inline PairedResult Paired(int pairs, const std::function<void()>& a, const std::function<void()>& b)
{
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double ta, tb;
        if (i % 2 == 0) {
            ta = Time(a);
            tb = Time(b);
        } else {
            tb = Time(b);
            ta = Time(a);
        }
        as.push_back(ta);
        bs.push_back(tb);
        ratios.push_back(ta / tb);
    }
    return {Median(as), Median(bs), Median(ratios)};
}

}  // namespace trevalon::bench
