#pragma once
// Paired runs of two things on a noisy, shared machine: each pair runs both,
// the order alternating from pair to pair (whoever goes second may find
// warm memory), and the figure is the median of the pairs' ratios. Times
// are the process's processor time: on a machine that other jobs share,
// the wall clock also counts the time they take the processor away.

#include <algorithm>
#include <chrono>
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

inline double Clock(clockid_t id)
{
    timespec t{};
    clock_gettime(id, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Elapsed seconds since a steady-clock point.
inline double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Timing {
    double cpu;   // processor seconds of this process
    double wall;  // elapsed seconds
};

inline Timing Time(const std::function<void()>& body)
{
    const double cpu = Clock(CLOCK_PROCESS_CPUTIME_ID), wall = Clock(CLOCK_MONOTONIC);
    body();
    return {Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu, Clock(CLOCK_MONOTONIC) - wall};
}

struct PairedResult {
    double a, b;          // median processor seconds of a and of b
    double aWall, bWall;  // median elapsed seconds
    double ratio;         // median over the pairs of a / b (processor time)
    double wallRatio;     // the same of elapsed time
};

// pairs pairs of (a, b), a first in even pairs and b first in odd ones.
inline PairedResult Paired(int pairs, const std::function<void()>& a, const std::function<void()>& b)
{
    std::vector<double> as, bs, aw, bw, ratios, wallRatios;
    for (int i = 0; i < pairs; ++i) {
        Timing ta, tb;
        if (i % 2 == 0) {
            ta = Time(a);
            tb = Time(b);
        } else {
            tb = Time(b);
            ta = Time(a);
        }
        as.push_back(ta.cpu);
        bs.push_back(tb.cpu);
        aw.push_back(ta.wall);
        bw.push_back(tb.wall);
        ratios.push_back(ta.cpu / tb.cpu);
        wallRatios.push_back(ta.wall / tb.wall);
    }
    return {Median(as), Median(bs), Median(aw), Median(bw), Median(ratios), Median(wallRatios)};
}

}  // namespace trevalon::bench
