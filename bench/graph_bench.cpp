// DrawGraph on the main window's 457 × 457 graph.
//
// First, the main window's largest drawing: 99 series of 1,000,000 points
// against one common channel, each series on its own scale as the main
// window sets it, drawn by DrawGraph and by the previous line drawing (kept
// below as a yardstick), in pairs whose order alternates. Every pair must
// give the same picture. Reported: the median of the paired ratios of
// thread CPU time and of wall time (previous ÷ current).
//
// Then single DrawGraph calls of 1,000,000 points under Google Benchmark.
#include "Paired.h"

#include "graph/MyGraph.h"
#include "toolkit/Fonts.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using namespace trevalon;
using bench::Median;

namespace {

constexpr int kPoints = 1000000;

// --- The previous line drawing ----------------------------------------------
// Mapping with each axis held to ±2^30 (TruncPixel), Bresenham with its end pixel left
// out, lines from beyond an 8-pixel margin clipped in floating point. For
// lines that stay inside the picture it gives the same pixels as today's.
namespace previous {

struct Canvas {
    uint32_t* bits;
    ptrdiff_t stride;
    int width, height;
    uint32_t on;
    int penX = 0, penY = 0;

    bool Inside(int x, int y) const { return x >= 0 && x < width && y >= 0 && y < height; }

    void Segment(int x0, int y0, int x1, int y1)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        if (Inside(x0, y0) && Inside(x1, y1)) {
            uint32_t* p = bits + static_cast<ptrdiff_t>(y0) * stride + x0;
            const ptrdiff_t major = dx >= -dy ? sx : sy * stride;
            const ptrdiff_t minor = dx >= -dy ? sy * stride : sx;
            const long a = dx >= -dy ? dx : -dy;
            const long b = dx >= -dy ? -dy : dx;
            long err = 2 * b - a;
            for (long n = a; n > 0; --n) {
                *p = on;
                const long take = err >= 0 ? -1 : 0;
                p += major + (minor & take);
                err += 2 * b - (2 * a & take);
            }
            return;
        }
        int err = dx + dy;
        while (x0 != x1 || y0 != y1) {
            if (Inside(x0, y0)) bits[static_cast<ptrdiff_t>(y0) * stride + x0] = on;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    void LineTo(int x, int y)
    {
        const int fx = penX, fy = penY;
        penX = x;
        penY = y;
        auto near = [&](int px, int py) { return px >= -8 && px < width + 8 && py >= -8 && py < height + 8; };
        if (near(fx, fy) && near(x, y)) {
            Segment(fx, fy, x, y);
            return;
        }
        double t0 = 0, t1 = 1;
        const double ddx = static_cast<double>(x) - fx, ddy = static_cast<double>(y) - fy;
        const double lo[2] = {-8.0, -8.0}, hi[2] = {width + 8.0, height + 8.0};
        const double p0[2] = {static_cast<double>(fx), static_cast<double>(fy)}, d[2] = {ddx, ddy};
        for (int axis = 0; axis < 2; ++axis) {
            if (d[axis] == 0) {
                if (p0[axis] < lo[axis] || p0[axis] > hi[axis]) return;
                continue;
            }
            double ta = (lo[axis] - p0[axis]) / d[axis], tb = (hi[axis] - p0[axis]) / d[axis];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 > t1) return;
        }
        const int ax = static_cast<int>(std::lround(fx + t0 * ddx)), ay = static_cast<int>(std::lround(fy + t0 * ddy));
        const int bx = static_cast<int>(std::lround(fx + t1 * ddx)), by = static_cast<int>(std::lround(fy + t1 * ddy));
        Segment(ax, ay, bx, by);
        if (t1 < 1 && Inside(bx, by)) bits[static_cast<ptrdiff_t>(by) * stride + bx] = on;
    }
};

struct Axis {
    int origin, pitch;
    double start, step;
    int sign;
    int Map(float v) const { return TruncPixel(origin + sign * (((static_cast<double>(v) - start) / step) * pitch)); }
};

// Linear axes, as the main window has them.
void DrawGraph(TMyGraph& g, int n, const float* x, const float* y)
{
    RasterCanvas& rc = g.Canvas();
    QImage& image = rc.Image();
    Canvas c{reinterpret_cast<uint32_t*>(image.bits()), image.bytesPerLine() / 4, image.width(), image.height(),
             ToRgb(rc.PenColor())};
    const Axis mx{g.OriginX, g.WidthX / g.NGridX, g.SValueX, g.VValueX, +1};
    const Axis my{g.OriginY, g.HeightY / g.NGridY, g.SValueY, g.VValueY, -1};
    for (int i = 0; i < n; ++i) {
        const int px = mx.Map(x[i]), py = my.Map(y[i]);
        if (i == 0) {
            c.penX = px;
            c.penY = py;
        } else if (px != c.penX || py != c.penY) {
            c.LineTo(px, py);
        }
    }
    rc.MoveTo(c.penX, c.penY);
    g.update();
}

}  // namespace previous

// --- The main window's drawing of 99 series ---------------------------------

// Sensor-like signals: a slow sine per series plus noise of the given share
// of its amplitude. Eight distinct series serve the 99 in turn.
struct Record {
    std::vector<float> common;
    std::vector<std::vector<float>> series;
};

Record MakeRecord(double noiseShare)
{
    Record r;
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    r.common.resize(kPoints);
    for (int k = 0; k < kPoints; ++k)
        r.common[k] = static_cast<float>(25 + 8 * std::sin(6.283185307 * k / 400) + 8 * noiseShare * noise(rng));
    for (int s = 0; s < 8; ++s) {
        std::vector<float> x(kPoints);
        const double amplitude = 1 + 3 * s, period = 497.0 + 97 * s;
        for (int k = 0; k < kPoints; ++k)
            x[k] = static_cast<float>(amplitude * (std::sin(0.7 * s + 6.283185307 * k / period) +
                                                   noiseShare * noise(rng)));
        r.series.push_back(std::move(x));
    }
    return r;
}

// The series' scales, chosen and widened as the main window does.
struct Scales {
    float sy, vy;
    std::vector<float> sx, vx;
};

Scales ChooseScales(TMyGraph& g, const Record& r)
{
    Scales s;
    std::vector<float> magnitudes(kPoints);
    auto choose = [&](const std::vector<float>& v, bool vertical, float& start, float& step) {
        for (int k = 0; k < kPoints; ++k) magnitudes[k] = std::fabs(v[k]);
        if (vertical) {
            g.YScaleUnit(kPoints, magnitudes.data());
            step = 2 * g.VValueY;
        } else {
            g.XScaleUnit(kPoints, magnitudes.data());
            step = 2 * g.VValueX;
        }
        start = -2 * step;
    };
    choose(r.common, true, s.sy, s.vy);
    s.sx.resize(r.series.size());
    s.vx.resize(r.series.size());
    for (size_t i = 0; i < r.series.size(); ++i) choose(r.series[i], false, s.sx[i], s.vx[i]);
    return s;
}

const TColor kPens[10] = {RGBColor(255, 0, 0),   RGBColor(0, 128, 0),   RGBColor(0, 0, 255),   RGBColor(128, 0, 128),
                          RGBColor(0, 128, 128), RGBColor(128, 128, 0), RGBColor(255, 0, 255), RGBColor(0, 0, 128),
                          RGBColor(128, 0, 0),   RGBColor(0, 0, 0)};

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Timing {
    double cpu, wall;
};

// Clears, draws the frame, then times the 99 series alone.
Timing Draw99(TMyGraph& g, const Record& r, const Scales& s, bool usePrevious)
{
    g.Clear(kWhite);
    g.SValueY = s.sy;
    g.VValueY = s.vy;
    g.SValueX = s.sx[0];
    g.VValueX = s.vx[0];
    g.DrawWaku();
    const double cpu0 = ThreadSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (int c = 0; c < 99; ++c) {
        const size_t i = static_cast<size_t>(c) % r.series.size();
        g.SValueX = s.sx[i];
        g.VValueX = s.vx[i];
        g.Canvas().SetPenColor(kPens[c % 10]);
        if (usePrevious) {
            previous::DrawGraph(g, kPoints, r.series[i].data(), r.common.data());
        } else {
            g.DrawGraph(kPoints, r.series[i].data(), r.common.data());
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return {ThreadSeconds() - cpu0, wall};
}

// Mean length in pixels of the series' steps, to say what "noisy" means.
double MeanStep(TMyGraph& g, const Record& r, const Scales& s)
{
    g.SValueY = s.sy;
    g.VValueY = s.vy;
    g.SValueX = s.sx[0];
    g.VValueX = s.vx[0];
    double sum = 0;
    int px0 = 0, py0 = 0;
    for (int k = 0; k < kPoints; ++k) {
        int px = 0, py = 0;
        g.MapX(r.series[0][k], px);
        g.MapY(r.common[k], py);
        if (k > 0) sum += std::max(std::abs(px - px0), std::abs(py - py0));
        px0 = px;
        py0 = py;
    }
    return sum / (kPoints - 1);
}

int ComparePairs(int pairs, bool nowOnly)
{
    std::printf("99 series x 1,000,000 points, previous line drawing vs DrawGraph, %d pairs (order alternating)\n",
                pairs);
    int failures = 0;
    for (const double noise : {0.01, 0.3}) {
        const Record record = MakeRecord(noise);
        TMyGraph a, b;
        for (TMyGraph* g : {&a, &b}) {
            g->SetSize(457, 457);
            g->WidthX = g->HeightY = 400;
            g->OriginY = 420;
        }
        const Scales scales = ChooseScales(a, record);
        std::vector<double> cpuRatios, wallRatios, cpuPrevious, cpuNow;
        for (int p = 0; p < pairs; ++p) {
            Timing old{}, now{};
            if (nowOnly) {
                now = Draw99(b, record, scales, false);
                std::printf("  %.3f s\n", now.cpu);
                continue;
            }
            if (p % 2 == 0) {
                old = Draw99(a, record, scales, true);
                now = Draw99(b, record, scales, false);
            } else {
                now = Draw99(b, record, scales, false);
                old = Draw99(a, record, scales, true);
            }
            if (a.Canvas().Image() != b.Canvas().Image()) {
                std::printf("  PICTURES DIFFER in pair %d\n", p);
                ++failures;
            }
            cpuRatios.push_back(old.cpu / now.cpu);
            wallRatios.push_back(old.wall / now.wall);
            cpuPrevious.push_back(old.cpu);
            cpuNow.push_back(now.cpu);
        }
        if (nowOnly) continue;
        std::printf("  %-6s (mean step %.1f px): CPU previous %.3f s, now %.3f s (medians); "
                    "median paired ratio: CPU %.2fx, wall %.2fx\n",
                    noise < 0.1 ? "smooth" : "noisy", MeanStep(a, record, scales), Median(cpuPrevious), Median(cpuNow),
                    Median(cpuRatios), Median(wallRatios));
    }
    return failures;
}

// --- Single calls ---------------------------------------------------------------

struct Data {
    std::vector<float> x, y;
};

// A smooth signal (short segments) or noise (segments across the plot).
Data MakeData(bool noisy)
{
    Data d{std::vector<float>(kPoints), std::vector<float>(kPoints)};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-8, 8);
    for (int i = 0; i < kPoints; ++i) {
        d.x[i] = noisy ? u(rng) : static_cast<float>(7 * std::sin(i / 5000.0));
        d.y[i] = noisy ? u(rng) : static_cast<float>(7 * std::cos(i / 3100.0));
    }
    return d;
}

void DrawGraph(benchmark::State& state)
{
    static const Data smooth = MakeData(false), noisy = MakeData(true);
    const Data& d = state.range(0) ? noisy : smooth;
    TMyGraph graph;
    graph.SetSize(457, 457);
    graph.WidthX = graph.HeightY = 400;
    graph.OriginY = 420;
    graph.SValueX = graph.SValueY = -8;
    graph.VValueX = graph.VValueY = 4;
    graph.Clear(kWhite);
    graph.DrawWaku();
    for (auto _ : state) {
        if (state.range(1)) {
            previous::DrawGraph(graph, kPoints, d.x.data(), d.y.data());
        } else {
            graph.DrawGraph(kPoints, d.x.data(), d.y.data());
        }
        benchmark::DoNotOptimize(graph.Canvas().Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(std::string(state.range(0) ? "noise across the plot" : "smooth signal") +
                   (state.range(1) ? ", previous" : ""));
}
BENCHMARK(DrawGraph)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    // --pairs=N: pairs of the 99-series comparison (0 skips it);
    // --now-only: today's drawing alone, for a profiler.
    int pairs = 5;
    bool nowOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--pairs=", 0) == 0) pairs = std::atoi(argv[i] + 8);
        if (std::string(argv[i]) == "--now-only") nowOnly = true;
    }
    const int failures = pairs > 0 ? ComparePairs(pairs, nowOnly) : 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
