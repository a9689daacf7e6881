// DrawGraph on the main window's 457 × 457 graph.
//
// First, one series of 1,000,000 points drawn with its runs of points in
// one pixel column or row reduced and with every point (see "Column runs").
//
// Then the main window's largest drawing: 99 series of 1,000,000 points
// against one common channel, each series on its own scale as the main
// window sets it, drawn by DrawGraph and by the previous line drawing (kept
// below as a yardstick), in pairs whose order alternates. Every pair must
// give the same picture. Reported: the median of the paired ratios of
// thread CPU time and of wall time (previous ÷ current).
//
// Then single DrawGraph calls of 1,000,000 points under Google Benchmark.
#include "Paired.h"

#include "graph/ColumnRuns.h"
#include "graph/GraphModel.h"
#include "graph/MyGraph.h"
#include "toolkit/Fonts.h"
#include "toolkit/RasterCanvas.h"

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
#include <utility>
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
    PictureCanvas& rc = g.Canvas();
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
        TMyGraph a{GraphSupport()}, b{GraphSupport()};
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

// --- Column runs ------------------------------------------------------------------
// One series of 1,000,000 points drawn solid and one pixel wide with its runs
// in one pixel column or row reduced where that pays (the canvas's way),
// with every point, with columns only, and with runs reduced everywhere,
// in pairs whose order alternates. The points are mapped beforehand, on the
// default 250 × 250 plot of a 300 × 300 chart with both scales zero-centred
// as the main window sets them, and handed over in blocks of 1024 as
// DrawGraph does, so that only the drawing is timed. Every way must give the
// same picture.

struct Series {
    const char* name;
    bool sensors;  // channels as records hold them
    std::vector<float> x, y;
    std::vector<int> px, py;
};

// A sensor-like channel as the record generator makes them: offset, sine,
// noise, rounded to its decimals.
std::vector<float> Channel(std::mt19937& rng, double offset, double amplitude, double noise, int decimals,
                           double period, double phase)
{
    std::normal_distribution<double> unit(0.0, 1.0);
    const double scale = std::pow(10.0, decimals);
    std::vector<float> v(kPoints);
    for (int k = 0; k < kPoints; ++k)
        v[k] = static_cast<float>(
            std::round((offset + amplitude * std::sin(phase + 6.283185307 * k / period) + noise * unit(rng)) * scale) /
            scale);
    return v;
}

// The main window's scale for these values: from their largest magnitude,
// doubled, from −2 to +2 steps.
void ZeroCentred(GraphModel& g, const std::vector<float>& v, bool vertical)
{
    std::vector<float> magnitudes(v.size());
    std::transform(v.begin(), v.end(), magnitudes.begin(), [](float f) { return std::fabs(f); });
    if (vertical) {
        g.YScaleUnit(kPoints, magnitudes.data());
        g.VValueY *= 2;
        g.SValueY = -2 * g.VValueY;
    } else {
        g.XScaleUnit(kPoints, magnitudes.data());
        g.VValueX *= 2;
        g.SValueX = -2 * g.VValueX;
    }
}

Series Make(const char* name, bool sensors, std::vector<float> x, std::vector<float> y)
{
    Series s{name, sensors, std::move(x), std::move(y), std::vector<int>(kPoints), std::vector<int>(kPoints)};
    GraphModel g;
    ZeroCentred(g, s.x, false);
    ZeroCentred(g, s.y, true);
    for (int k = 0; k < kPoints; ++k) {
        g.MapX(s.x[k], s.px[k]);
        g.MapY(s.y[k], s.py[k]);
    }
    return s;
}

std::vector<Series> RunCases()
{
    std::mt19937 rng(7);
    std::vector<Series> cases;
    const std::vector<float> temperature = Channel(rng, 25, 8, 0.05, 2, 400, 0);
    const std::vector<float> pressure = Channel(rng, 101.3, 3.5, 0.02, 3, 497, 0.7);
    const std::vector<float> voltage = Channel(rng, 0, 4.8, 0.01, 4, 691, 2.1);
    cases.push_back(Make("pressure (offset) vs temperature: runs in columns", true, pressure, temperature));
    cases.push_back(Make("voltage vs pressure (offset): runs in rows", true, voltage, pressure));
    cases.push_back(Make("voltage vs temperature: short runs", true, voltage, temperature));
    cases.push_back(Make("sine + 30% noise vs sine + 30% noise", false, Channel(rng, 0, 7, 2.1, 3, 691, 0.7),
                         Channel(rng, 25, 8, 2.4, 2, 400, 0)));
    std::uniform_real_distribution<float> anywhere(-1, 1);
    std::vector<float> x(kPoints), y(kPoints);
    for (int k = 0; k < kPoints; ++k) {
        x[k] = anywhere(rng);
        y[k] = anywhere(rng);
    }
    cases.push_back(Make("uniform random points (worst case: long lines, no runs)", false, x, y));
    // Columns changing with odds one half, so runs of two on average: the
    // most reduction that does not pay.
    std::bernoulli_distribution leave(0.5);
    std::uniform_int_distribution<int> step(-2, 2);
    Series twos{"runs of two on average (worst case for finding runs)", false, {}, {}, std::vector<int>(kPoints),
                std::vector<int>(kPoints)};
    int cx = 150, cy = 150;
    for (int k = 0; k < kPoints; ++k) {
        if (leave(rng)) cx = 150 + (cx - 150) * 7 / 8 + (step(rng) >= 0 ? 1 : -1);
        cy = 150 + (cy - 150) * 7 / 8 + step(rng);
        twos.px[k] = cx;
        twos.py[k] = cy;
    }
    cases.push_back(std::move(twos));
    return cases;
}

// Draws the series as DrawGraph hands it over; with columnsOnly the column
// runs are reduced here, where they pay, and the canvas draws every point
// it is given.
void DrawMapped(RasterCanvas& c, const Series& s, bool columnsOnly)
{
    c.MoveTo(s.px[0], s.py[0]);
    constexpr int kBlock = 1024;
    int rx[kBlock], ry[kBlock];
    for (int from = 1; from < kPoints; from += kBlock) {
        const int n = std::min(kBlock, kPoints - from);
        const int* xs = s.px.data() + from;
        const int* ys = s.py.data() + from;
        if (columnsOnly && ColumnRunsPay(xs, n)) {
            c.PolylineTo(rx, ry, ReduceColumnRuns(xs, ys, n, rx, ry));
        } else {
            c.PolylineTo(xs, ys, n);
        }
    }
}

// The share of the points drawn after reducing where it pays.
double Kept(const Series& s)
{
    constexpr int kBlock = 1024;
    int cx[kBlock], cy[kBlock], rx[kBlock], ry[kBlock];
    long kept = 0;
    for (int from = 0; from < kPoints; from += kBlock) {
        int n = std::min(kBlock, kPoints - from);
        const int *xs = s.px.data() + from, *ys = s.py.data() + from;
        if (ColumnRunsPay(xs, n)) {
            n = ReduceColumnRuns(xs, ys, n, cx, cy);
            xs = cx;
            ys = cy;
        }
        if (ColumnRunsPay(ys, n)) n = ReduceColumnRuns(ys, xs, n, ry, rx);
        kept += n;
    }
    return static_cast<double>(kept) / kPoints;
}

int CompareRuns(int pairs)
{
    constexpr int kRepeats = 4;  // series drawn per timing
    std::printf("One series of 1,000,000 points, solid 1 px, 250 x 250 plot: %d pairs of %d drawings each "
                "(order alternating); medians of CPU time per series and of the paired ratios (other / "
                "reduced where it pays)\n",
                pairs, kRepeats);
    using Runs = RasterCanvas::Runs;
    int failures = 0;
    const std::vector<Series> cases = RunCases();
    for (const Series& s : cases) {
        RasterCanvas reduced(300, 300), every(300, 300), columns(300, 300), always(300, 300);
        every.SetRunReduction(Runs::Off);
        columns.SetRunReduction(Runs::Off);
        always.SetRunReduction(Runs::Always);
        auto draw = [&s](RasterCanvas& c, bool columnsOnly) {
            return [&c, &s, columnsOnly] {
                for (int r = 0; r < kRepeats; ++r) DrawMapped(c, s, columnsOnly);
            };
        };
        const bench::PairedResult vsEvery = bench::Paired(pairs, draw(every, false), draw(reduced, false));
        const bench::PairedResult vsColumns = bench::Paired(pairs, draw(columns, true), draw(reduced, false));
        const bench::PairedResult vsAlways = bench::Paired(pairs, draw(always, false), draw(reduced, false));
        for (const RasterCanvas* other : {&every, &columns, &always}) {
            if (other->Image() != reduced.Image()) {
                std::printf("  PICTURES DIFFER: %s\n", s.name);
                ++failures;
                break;
            }
        }
        std::printf("  %s: %.1f%% of the points drawn\n"
                    "    every point %.2f ms, reduced %.2f ms: %.2fx (wall %.2fx); "
                    "against columns only %.2fx, against reducing everywhere %.2fx\n",
                    s.name, 100 * Kept(s), 1e3 * vsEvery.a / kRepeats, 1e3 * vsEvery.b / kRepeats, vsEvery.ratio,
                    vsEvery.wallRatio, vsColumns.ratio, vsAlways.ratio);
    }
    // The whole of DrawGraph, mapping included, on the sensor channels.
    for (const Series& s : cases) {
        if (!s.sensors) continue;
        GraphModel g;
        ZeroCentred(g, s.x, false);
        ZeroCentred(g, s.y, true);
        RasterCanvas reduced(300, 300), every(300, 300);
        every.SetRunReduction(Runs::Off);
        auto draw = [&](RasterCanvas& c) {
            return [&] {
                for (int r = 0; r < kRepeats; ++r) g.DrawGraph(c, kPoints, s.x.data(), s.y.data());
            };
        };
        const bench::PairedResult whole = bench::Paired(pairs, draw(every), draw(reduced));
        if (every.Image() != reduced.Image()) {
            std::printf("  PICTURES DIFFER: DrawGraph, %s\n", s.name);
            ++failures;
        }
        std::printf("  DrawGraph, %s: every point %.2f ms, reduced %.2f ms: %.2fx (wall %.2fx)\n", s.name,
                    1e3 * whole.a / kRepeats, 1e3 * whole.b / kRepeats, whole.ratio, whole.wallRatio);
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
    TMyGraph graph{GraphSupport()};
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
    // --run-pairs=N: pairs of the column runs comparison (0 skips it).
    int pairs = 5, runPairs = 15;
    bool nowOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--pairs=", 0) == 0) pairs = std::atoi(argv[i] + 8);
        if (std::string(argv[i]).rfind("--run-pairs=", 0) == 0) runPairs = std::atoi(argv[i] + 12);
        if (std::string(argv[i]) == "--now-only") nowOnly = true;
    }
    int failures = runPairs > 0 ? CompareRuns(runPairs) : 0;
    failures += pairs > 0 ? ComparePairs(pairs, nowOnly) : 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
