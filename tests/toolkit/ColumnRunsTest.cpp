#include "graph/ColumnRuns.h"
#include "toolkit/RasterCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace trevalon {
namespace {

constexpr Coord kFar = Coord{1} << 30;

// How a polyline is handed to the canvas: in calls of these many points in
// turn (0: all at once), as columns of ints or as points, with runs reduced
// always or where the canvas finds it pays.
struct Calls {
    std::vector<int> sizes;
    bool asPoints;
    RasterCanvas::Runs runs = RasterCanvas::Runs::Always;
};

// The polyline from points[0] through the rest, drawn by PolylineTo in the
// given calls.
void DrawInCalls(RasterCanvas& canvas, const std::vector<Point>& points, const Calls& calls)
{
    canvas.MoveTo(points[0].x, points[0].y);
    const int n = static_cast<int>(points.size()) - 1;
    for (int from = 0, call = 0; from < n; ++call) {
        const int size = calls.sizes[static_cast<size_t>(call) % calls.sizes.size()];
        const int m = size == 0 ? n - from : std::min(size, n - from);
        if (calls.asPoints) {
            canvas.PolylineTo(points.data() + 1 + from, m);
        } else {
            std::vector<int> xs, ys;
            for (int i = 0; i < m; ++i) {
                xs.push_back(static_cast<int>(points[static_cast<size_t>(1 + from + i)].x));
                ys.push_back(static_cast<int>(points[static_cast<size_t>(1 + from + i)].y));
            }
            canvas.PolylineTo(xs.data(), ys.data(), m);
        }
        from += m;
    }
}

// The first pixel where reduced drawing in the given calls differs from the
// same canvas drawing one line at a time with no reduction, or "".
std::string FirstDifference(int width, int height, const std::vector<Point>& points, const Calls& calls)
{
    RasterCanvas reduced(width, height), plain(width, height);
    reduced.SetRunReduction(calls.runs);
    plain.SetRunReduction(RasterCanvas::Runs::Off);
    DrawInCalls(reduced, points, calls);
    plain.MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) plain.LineTo(points[i].x, points[i].y);
    if (reduced.PenPos().x != plain.PenPos().x || reduced.PenPos().y != plain.PenPos().y)
        return "pen ends at " + std::to_string(reduced.PenPos().x) + "," + std::to_string(reduced.PenPos().y);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (reduced.Pixel(x, y) != plain.Pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

std::vector<Point> Column(Coord x, std::vector<Coord> ys)
{
    std::vector<Point> points;
    for (Coord y : ys) points.push_back({x, y});
    return points;
}

std::vector<Point> Join(std::vector<std::vector<Point>> parts)
{
    std::vector<Point> points;
    for (const auto& part : parts) points.insert(points.end(), part.begin(), part.end());
    return points;
}

// A run in column 4 that a line from (0, 0) enters.
std::vector<Point> Entered(std::vector<Coord> ys) { return Join({{{0, 0}}, Column(4, std::move(ys))}); }

// Runs in rows where there were runs in columns.
std::vector<Point> Transposed(std::vector<Point> points)
{
    for (Point& p : points) std::swap(p.x, p.y);
    return points;
}

// n points of a random walk near the picture's centre whose x stays put
// with the given odds: runs of every length, duplicates among them.
std::vector<Point> Walk(unsigned seed, int n, double stay, Coord reach, Coord centre)
{
    std::mt19937 rng(seed);
    std::bernoulli_distribution keep(stay);
    std::uniform_int_distribution<Coord> step(-reach, reach), jump(-2, 2);
    std::vector<Point> points{{centre, centre}};
    for (int i = 1; i < n; ++i) {
        Point p = points.back();
        if (!keep(rng)) p.x = centre + (p.x - centre) * 7 / 8 + jump(rng);
        p.y = centre + (p.y - centre) * 7 / 8 + step(rng);
        points.push_back(p);
    }
    return points;
}

// Noisy sine against another, as a record's channels map into a 250 × 250
// plot at (25, 25); spread is the share of the plot the values span.
std::vector<Point> Signals(unsigned seed, int n, double spread)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<Point> points;
    for (int k = 0; k < n; ++k) {
        const double x = std::sin(6.283185307 * k / 4997) + noise(rng);
        const double y = std::sin(6.283185307 * k / 3001 + 0.5) + noise(rng);
        points.push_back({25 + static_cast<Coord>(std::floor(125 + 125 * spread * x / 1.2)),
                          25 + static_cast<Coord>(std::floor(125 - 125 * spread * y / 1.2))});
    }
    return points;
}

std::vector<Point> Scatter(unsigned seed, int n, Coord width, Coord reach, int columns)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> column(0, columns - 1);
    std::uniform_int_distribution<Coord> y(-reach, width - 1 + reach);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        // Few columns, so that runs form; the odd point anywhere.
        const Coord x = i % 7 == 3 ? y(rng) : -reach + column(rng) * (width + 2 * reach) / columns;
        points.push_back({x, y(rng)});
    }
    return points;
}

TEST(ColumnRuns, DrawTheSamePixelsAsEveryLine)
{
    const struct {
        const char* name;
        int size;  // of the square picture
        std::vector<Point> points;
    } cases[] = {
        // The last point's own pixel: drawn only if its row was reached
        // before and left.
        {"last is the top, reached before", 12, Entered({0, 5, 0, 5})},
        {"last is the top, reached only at the end", 12, Entered({3, 0, 2, 5})},
        {"last is the bottom, reached before", 12, Entered({5, 0, 5, 0})},
        {"last is the bottom, reached only at the end", 12, Entered({3, 6, 4, 0})},
        {"last is the top, repeated at the end", 12, Entered({5, 0, 5, 5, 5})},
        {"last is the top, reached once and repeated", 12, Entered({2, 0, 5, 5, 5})},
        {"last is the bottom after a repeat", 12, Entered({1, 1, 6, 1, 1})},
        {"last inside the run", 12, Entered({0, 9, 3})},
        {"one row only", 12, Entered({3, 3, 3, 3})},
        // Entered and left by other lines.
        {"a run between lines", 12, Join({{{0, 0}}, Column(4, {7, 1, 9, 2, 6}), {{9, 11}}})},
        {"runs of one, two and three", 12,
         Join({{{0, 3}}, Column(1, {5}), Column(2, {1, 8}), Column(3, {4, 0, 9}), Column(5, {2, 2}), {{7, 7}}})},
        {"the first point inside the run", 12, Join({Column(6, {5, 1, 8, 2}), {{10, 3}}})},
        {"alternating columns", 12, Join({Column(3, {1}), Column(4, {9}), Column(3, {2}), Column(4, {8}),
                                          Column(3, {0}), Column(4, {11}), Column(3, {5})})},
        {"repeated points", 12, Join({{{2, 2}, {2, 2}}, Column(5, {4, 4, 9, 9, 4}), {{5, 4}, {8, 8}, {8, 8}}})},
        // At and beyond the picture's edges.
        {"runs along the edges", 10,
         Join({Column(0, {-5, 4, 14, 2}), Column(9, {12, -3, 5}), Column(-1, {3, 20, -20, 4}), Column(10, {0, 9})})},
        {"a run through the corner", 10, Join({{{5, 5}}, Column(-1, {-1, 4, -9}), {{9, -1}}})},
        {"far columns", 30,
         Join({{{3, 3}}, Column(kFar, {-kFar, kFar, 4, kFar - 1}), Column(-kFar, {kFar, 15, -kFar}),
               Column(7, {-kFar, kFar, 12}), {{-kFar, kFar}}})},
        {"int extremes", 30, Join({{{3, 3}}, Column(12, {INT_MIN, INT_MAX, 0, INT_MIN + 1}), {{INT_MAX, INT_MIN}}})},
        // Whole series.
        {"random walk, mostly runs", 40, Walk(1, 3000, 0.8, 6, 20)},
        {"random walk over the edges", 20, Walk(2, 3000, 0.6, 9, 10)},
        {"long runs in columns", 40, Walk(6, 3000, 0.95, 6, 20)},
        {"long runs in rows", 40, Transposed(Walk(7, 3000, 0.95, 6, 20))},
        {"scattered over and beyond the picture", 40, Scatter(3, 4000, 40, 15, 9)},
        {"noisy sines filling the plot", 300, Signals(4, 100000, 1.0)},
        {"noisy sines on a wide scale", 300, Signals(5, 100000, 0.15)},
    };
    using enum RasterCanvas::Runs;
    const Calls calls[] = {
        {{0}, false},      {{0}, true},         {{1}, false},          {{2, 3, 1}, true},
        {{7, 1, 2}, false}, {{1023, 1}, false}, {{2500}, true},        {{0}, false, WherePays},
        {{0}, true, WherePays}, {{100, 37}, false, WherePays},
    };
    for (const auto& c : cases) {
        for (const Calls& call : calls) {
            SCOPED_TRACE(std::string(c.name) + ", calls of " + std::to_string(call.sizes[0]) + "..." +
                         (call.asPoints ? " as points" : "") + (call.runs == WherePays ? " where it pays" : ""));
            EXPECT_EQ(FirstDifference(c.size, c.size, c.points, call), "");
        }
    }
}

TEST(ColumnRuns, PointsBeyondTheReachDrawTheSame)
{
    // Held to the canvas's reach, points of different columns share one.
    const Coord huge = kFarLimit * 2;
    const std::vector<Point> points{{10, 10}, {huge, 3}, {huge / 2, -huge}, {huge + 7, 2 * huge},
                                    {kFarLimit, 20}, {kFarLimit + 1, 5},  {12, 12}};
    for (const Calls& call : {Calls{{0}, true}, Calls{{2}, true}}) EXPECT_EQ(FirstDifference(30, 30, points, call), "");
    // A column of such points, and a row.
    std::vector<Point> column{{10, 10}}, row{{10, 10}};
    for (int i = 0; i < 40; ++i) {
        column.push_back({huge + i, (i % 3 - 1) * huge + i});
        row.push_back({(i % 3 - 1) * huge + i, -huge - i});
    }
    for (const auto& far : {column, row})
        for (const auto runs : {RasterCanvas::Runs::Always, RasterCanvas::Runs::WherePays})
            EXPECT_EQ(FirstDifference(30, 30, far, {{0}, true, runs}), "");
}

TEST(ColumnRuns, KeepAtMostFourPointsOfARun)
{
    // A run of any length leaves its first point, its extremes and its last
    // point; the polyline's first and last point stay where they are.
    const int aloneX = 3, aloneY = 7;
    int outX = 0, outY = 0;
    ASSERT_EQ(ReduceColumnRuns(&aloneX, &aloneY, 1, &outX, &outY), 1);
    EXPECT_EQ(outX, 3);
    EXPECT_EQ(outY, 7);

    std::mt19937 rng(9);
    std::uniform_int_distribution<int> row(-50, 50);
    for (const int length : {2, 3, 5, 1000}) {
        std::vector<int> xs, ys;
        for (int column = 0; column < 5; ++column) {
            for (int i = 0; i < length; ++i) {
                xs.push_back(column * 3);
                ys.push_back(row(rng));
            }
        }
        const int n = static_cast<int>(xs.size());
        std::vector<int> rx(xs.size()), ry(xs.size());
        const int r = ReduceColumnRuns(xs.data(), ys.data(), n, rx.data(), ry.data());
        EXPECT_LE(r, 5 * std::min(length, 4)) << length;
        ASSERT_GE(r, 1);
        EXPECT_EQ(rx[0], xs[0]);
        EXPECT_EQ(ry[0], ys[0]);
        EXPECT_EQ(rx[static_cast<size_t>(r) - 1], xs.back());
        EXPECT_EQ(ry[static_cast<size_t>(r) - 1], ys.back());
        // Every run spans the same rows as before.
        for (int column = 0; column < 5; ++column) {
            int lo = INT_MAX, hi = INT_MIN, rlo = INT_MAX, rhi = INT_MIN;
            for (size_t i = 0; i < xs.size(); ++i) {
                if (xs[i] != column * 3) continue;
                lo = std::min(lo, ys[i]);
                hi = std::max(hi, ys[i]);
            }
            for (size_t i = 0; i < static_cast<size_t>(r); ++i) {
                if (rx[i] != column * 3) continue;
                rlo = std::min(rlo, ry[i]);
                rhi = std::max(rhi, ry[i]);
            }
            EXPECT_EQ(rlo, lo) << length << " column " << column;
            EXPECT_EQ(rhi, hi) << length << " column " << column;
        }
    }
}

TEST(ColumnRuns, PayWhenMostStepsStayInTheColumn)
{
    // Judged by the first 32 points: 28 of their 31 steps in the column pay.
    const struct {
        int moves;  // steps among the first 31 that change column
        int n;
        bool pays;
    } cases[] = {{0, 1000, true}, {3, 1000, true}, {4, 1000, false}, {31, 1000, false}, {0, 2, true}, {1, 5, false}};
    for (const auto& c : cases) {
        std::vector<int> step(static_cast<size_t>(c.n), 0), xs(static_cast<size_t>(c.n), 5);
        for (int k = 0; k < c.moves; ++k) step[static_cast<size_t>(1 + k * 31 / c.moves)] = 1;
        for (size_t i = 1; i < xs.size(); ++i) xs[i] = xs[i - 1] + step[i];
        // What comes after the first 32 is not looked at.
        for (size_t i = 32; i < xs.size(); ++i) xs[i] = static_cast<int>(i);
        EXPECT_EQ(ColumnRunsPay(xs.data(), c.n), c.pays) << c.moves << " of " << c.n;
    }
}

}  // namespace
}  // namespace trevalon
