#include "toolkit/RasterCanvas.h"

#include "ReferenceLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace trevalon {
namespace {

struct Pen {
    PenStyle style;
    int width;
};

std::string Describe(const std::vector<Point>& points, Pen pen)
{
    std::ostringstream s;
    s << (pen.style == PenStyle::Dot ? "dotted" : "solid") << " w" << pen.width << ":";
    for (const Point& p : points) s << " (" << p.x << "," << p.y << ")";
    return s.str();
}

// Draws the polyline through the canvas and through the reference and
// reports the first pixel that differs.
void ExpectSameAsReference(int width, int height, const std::vector<Point>& points, Pen pen)
{
    RasterCanvas canvas(width, height);
    canvas.SetPenColor(RGBColor(200, 0, 0));
    canvas.SetBrushColor(RGBColor(0, 0, 200));
    canvas.SetPenStyle(pen.style);
    canvas.SetPenWidth(pen.width);
    canvas.MoveTo(points[0].x, points[0].y);
    canvas.PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);

    QImage want(width, height, QImage::Format_RGB32);
    want.fill(0xFFFFFFFFu);
    for (size_t i = 1; i < points.size(); ++i)
        test::ReferenceLine(want, points[i - 1], points[i], ToRgb(RGBColor(200, 0, 0)), ToRgb(RGBColor(0, 0, 200)),
                      pen.style == PenStyle::Dot, pen.width);
    EXPECT_EQ(canvas.PenPos().x, points.back().x);
    EXPECT_EQ(canvas.PenPos().y, points.back().y);
    if (canvas.Image() == want) return;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.Image().pixel(x, y) != want.pixel(x, y)) {
                ADD_FAILURE() << "pixel (" << x << "," << y << ") differs on " << width << "x" << height << ", "
                              << Describe(points, pen);
                return;
            }
        }
    }
}

const Pen kPens[] = {{PenStyle::Solid, 1}, {PenStyle::Dot, 1}, {PenStyle::Solid, 2}, {PenStyle::Dot, 3}};

TEST(RasterCanvasLines, RandomPolylinesMatchTheReference)
{
    std::mt19937 rng(11);
    // Ends inside, just outside, and well outside the picture.
    const int reaches[] = {0, 3, 40, 3000};
    for (int round = 0; round < 400; ++round) {
        const bool large = rng() % 2;
        const int width = large ? 457 : 1 + static_cast<int>(rng() % 40);
        const int height = large ? 457 : 1 + static_cast<int>(rng() % 40);
        const int reach = reaches[rng() % 4];
        std::uniform_int_distribution<Coord> ux(-reach, width - 1 + reach), uy(-reach, height - 1 + reach);
        std::vector<Point> points(2 + rng() % 30);
        for (Point& p : points) p = {ux(rng), uy(rng)};
        ExpectSameAsReference(width, height, points, kPens[rng() % 4]);
        if (HasFailure()) return;
    }
}

// A clipped line draws the unclipped line's pixels inside the clip and
// nothing else: short and long steps, ends inside and far out, every pen.
TEST(RasterCanvasLines, ClipKeepsExactlyThePixelsInside)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
        const Pen pen = kPens[round % 4];
        const int l = static_cast<int>(rng() % 30), t = static_cast<int>(rng() % 30);
        const int r = l + static_cast<int>(rng() % 40), b = t + static_cast<int>(rng() % 40);
        const Coord reach = round % 3 == 0 ? 5000 : 8;
        std::vector<Point> points{{static_cast<Coord>(rng() % 60), static_cast<Coord>(rng() % 60)}};
        for (int i = 0; i < 200; ++i) {
            const Point& p = points.back();
            std::uniform_int_distribution<Coord> step(-reach, reach);
            points.push_back({std::clamp<Coord>(p.x + step(rng), -9000, 9000), std::clamp<Coord>(p.y + step(rng), -9000, 9000)});
        }
        RasterCanvas whole(64, 64), clipped(64, 64);
        clipped.SetLineClip(l, t, r, b);
        for (RasterCanvas* c : {&whole, &clipped}) {
            c->SetPenStyle(pen.style);
            c->SetPenWidth(pen.width);
            c->SetBrushColor(RGBColor(0, 0, 200));
            c->MoveTo(points[0].x, points[0].y);
            c->PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
        }
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool in = x >= l && x < r && y >= t && y < b;
                ASSERT_EQ(clipped.Pixel(x, y), in ? whole.Pixel(x, y) : kWhite) << round << ": " << x << "," << y;
            }
        EXPECT_EQ(clipped.PenPos().x, whole.PenPos().x);
    }
}

// A dashed pen: dashes of kDashOn pixels and gaps of kDashOff that leave
// what is under them, the pattern going on from line to line of one
// polyline (whatever their direction) and starting again at a move.
TEST(RasterCanvasLines, DashesGoOnAlongAPolylineAndLeaveTheirGaps)
{
    const TColor under = RGBColor(0, 200, 0), pen = RGBColor(200, 0, 0);
    PixelRaster c(40, 40, ToRgb(under));
    c.SetPenColor(pen);
    c.SetBrushColor(kWhite);
    c.SetPenStyle(PenStyle::Dash);
    const std::vector<Point> turns{{0, 3}, {0, 9}, {30, 9}};  // down, then right
    c.MoveTo(0, 0);
    c.PolylineTo(turns.data(), 3);
    c.MoveTo(0, 20);
    c.LineTo(30, 20);
    constexpr int kPeriod = Raster::kDashOn + Raster::kDashOff;
    const auto expect = [&](int x, int y, int along) {
        EXPECT_EQ(c.Pixel(x, y), along % kPeriod < Raster::kDashOn ? pen : under) << x << "," << y;
    };
    for (int y = 0; y < 9; ++y) expect(0, y, y);
    for (int x = 0; x < 30; ++x) expect(x, 9, 9 + x);
    for (int x = 0; x < 30; ++x) expect(x, 20, x);
    EXPECT_EQ(c.Pixel(30, 20), under);  // the end pixel is left for the next line
}

TEST(RasterCanvasLines, ShortStepsMatchTheReference)
{
    // The series' common case: steps of up to a few pixels, repeated points
    // included, near and across the picture's edges.
    std::mt19937 rng(5);
    for (int round = 0; round < 60; ++round) {
        std::vector<Point> points{{static_cast<Coord>(rng() % 24) - 2, static_cast<Coord>(rng() % 24) - 2}};
        for (int i = 0; i < 400; ++i) {
            const Point& p = points.back();
            points.push_back({p.x + static_cast<Coord>(rng() % 9) - 4, p.y + static_cast<Coord>(rng() % 9) - 4});
        }
        ExpectSameAsReference(20, 20, points, kPens[round % 2]);
        if (HasFailure()) return;
    }
}

TEST(RasterCanvasLines, AdversarialLinesMatchTheReference)
{
    const Coord far = 400000;  // long enough to matter, short enough for the reference
    const struct {
        const char* name;
        std::vector<Point> points;
    } cases[] = {
        {"20 px past the right edge", {{35, 420}, {476, 100}}},
        {"ties: slope one half into the corner", {{-7, -3}, {13, 7}}},
        {"diagonal through both corners", {{-far, -far}, {far, far}}},
        {"anti-diagonal from far outside", {{far + 30, -far}, {-far + 30, far}}},
        {"along the top edge", {{-far, 0}, {far, 0}}},
        {"along the bottom edge backwards", {{far, 29}, {-far, 29}}},
        {"along the left edge", {{0, far}, {0, -far}}},
        {"just above the picture", {{-far, -1}, {far, -1}}},
        {"grazing the top-left corner", {{-far, 1}, {1, -far}}},
        {"missing the corner by one", {{-far, 0}, {0, -far}}},
        {"shallow from far left", {{-far, 3}, {15, 20}}},
        {"steep from far below", {{12, far}, {17, -4}}},
        {"both ends far, crossing", {{-far, -far / 3}, {far, far / 3 + 7}}},
        {"both ends far, missing", {{-far, -far / 3 - 40}, {far, far / 3 - 40}}},
        {"one pixel steps across the edge", {{-1, 5}, {0, 5}, {0, 6}, {-1, 7}, {30, 7}, {29, 8}}},
        {"a point repeated", {{5, 5}, {5, 5}, {6, 7}, {6, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Pen& pen : kPens) ExpectSameAsReference(30, 30, c.points, pen);
    }
}

TEST(RasterCanvasLines, LongLinesMatchTheReference)
{
    // Lines long enough to test how the minor steps are found on long
    // lines: (865, 757) is the first whose steps need all the precision
    // kept, (1685, 847) runs beyond the picture.
    const struct {
        Point from, to;
    } cases[] = {{{0, 0}, {865, 757}},     {{0, 0}, {757, 865}},    {{1029, 1029}, {164, 272}},
                 {{0, 5}, {1024, 1000}},  {{3, 0}, {1028, 1025}},  {{0, 0}, {1685, 847}},
                 {{0, 1029}, {847, -656}}, {{-700, 3}, {1029, 1001}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe({c.from, c.to}, kPens[0]));
        ExpectSameAsReference(1030, 1030, {c.from, c.to}, kPens[0]);
    }
}

TEST(RasterCanvasLines, FarEndKeepsTheLineExactOnALargerPicture)
{
    // A line 20 px past the edge covers the pixels it covers on a picture
    // large enough to hold it, dots included.
    for (const Pen& pen : kPens) {
        RasterCanvas small(457, 457), large(520, 520);
        for (RasterCanvas* c : {&small, &large}) {
            c->SetPenStyle(pen.style);
            c->SetPenWidth(pen.width);
            c->MoveTo(35, 420);
            c->LineTo(476, 131);
        }
        for (int y = 0; y < 457; ++y)
            for (int x = 0; x < 457; ++x) ASSERT_EQ(small.Pixel(x, y), large.Pixel(x, y)) << x << "," << y;
    }
}

TEST(RasterCanvasLines, VeryFarEndsKeepTheDirection)
{
    // Ends far beyond any picture: the pixels in it stay within half a pixel
    // of the true line.
    const struct {
        Point from, to;
    } cases[] = {
        {{35, 420}, {1500000035, -750000000}},
        {{-3000000000000, 420}, {3000000000000, -200}},
        {{kFarLimit, kFarLimit / 2}, {-kFarLimit, -kFarLimit / 2}},
    };
    for (const auto& c : cases) {
        RasterCanvas canvas(457, 457);
        canvas.MoveTo(c.from.x, c.from.y);
        canvas.LineTo(c.to.x, c.to.y);
        const long double slope = static_cast<long double>(c.to.y - c.from.y) / (c.to.x - c.from.x);
        int drawn = 0;
        for (int x = 0; x < 457; ++x) {
            const long double exact = c.from.y + slope * (x - c.from.x);
            for (int y = 0; y < 457; ++y) {
                if (canvas.Pixel(x, y) != kBlack) continue;
                ++drawn;
                EXPECT_LE(std::fabs(static_cast<double>(y - exact)), 0.5) << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 200);
    }
    RasterCanvas canvas(457, 457);
    canvas.MoveTo(35, 420);
    canvas.LineTo(1500000035, -750000000);
    EXPECT_EQ(canvas.Pixel(435, 220), kBlack);
}

// --- Series through int points ----------------------------------------------

// The ways the canvas can sort a series' lines on this processor: how many
// at once.
std::vector<int> SortWays()
{
    std::vector<int> ways;
    for (const int lanes : {1, 8, 16}) {
        UseStepLanes(lanes);
        if (StepLanes() == lanes) ways.push_back(lanes);
    }
    UseStepLanes(16);
    return ways;
}

struct SortWay {
    explicit SortWay(int lanes) { UseStepLanes(lanes); }
    ~SortWay() { UseStepLanes(16); }
};

struct Series {
    TColor colour;
    std::vector<Point> points;  // from the first, where the pen is moved
};

struct Clip {
    int left, top, right, bottom;
};

// The series drawn in turn with each line on its own: the plain loop over
// the whole line where the ends are near enough for it, else the canvas's
// own single line; outside the clip, the picture is left white.
QImage LineByLine(int width, int height, const Clip& clip, const std::vector<Series>& series)
{
    constexpr Coord kNear = 100000;
    QImage want(width, height, QImage::Format_RGB32);
    want.fill(0xFFFFFFFFu);
    RasterCanvas far(width, height);
    for (const Series& s : series) {
        far.SetPenColor(s.colour);
        far.MoveTo(s.points[0].x, s.points[0].y);
        for (size_t i = 1; i < s.points.size(); ++i) {
            const Point a = s.points[i - 1], b = s.points[i];
            if (std::abs(a.x) < kNear && std::abs(a.y) < kNear && std::abs(b.x) < kNear && std::abs(b.y) < kNear) {
                test::ReferenceLine(want, a, b, ToRgb(s.colour), 0, false, 1);
            } else {
                // Far ends: the canvas's line, drawn alone, copied over.
                far.Image().fill(0u);
                far.MoveTo(a.x, a.y);
                far.LineTo(b.x, b.y);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        if (far.Image().pixel(x, y) & 0xFFFFFFu) want.setPixel(x, y, ToRgb(s.colour));
            }
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) want.setPixel(x, y, 0xFFFFFFFFu);
    return want;
}

// The series handed over as columns of ints, in calls of `call` points in
// turn (0: all at once), against LineByLine; the first pixel that differs,
// the pen's end if that does, or "".
std::string FirstIntDifference(int width, int height, const Clip& clip, const std::vector<Series>& series, int call,
                               RasterCanvas::Runs runs, const QImage& want)
{
    RasterCanvas canvas(width, height);
    canvas.SetRunReduction(runs);
    canvas.SetLineClip(clip.left, clip.top, clip.right, clip.bottom);
    for (const Series& s : series) {
        canvas.SetPenColor(s.colour);
        canvas.MoveTo(s.points[0].x, s.points[0].y);
        std::vector<int> xs, ys;
        for (size_t i = 1; i < s.points.size(); ++i) {
            xs.push_back(static_cast<int>(s.points[i].x));
            ys.push_back(static_cast<int>(s.points[i].y));
        }
        const int n = static_cast<int>(xs.size());
        for (int from = 0; from < n;) {
            const int m = call == 0 ? n - from : std::min(call, n - from);
            canvas.PolylineTo(xs.data() + from, ys.data() + from, m);
            from += m;
        }
        if (canvas.PenPos().x != s.points.back().x || canvas.PenPos().y != s.points.back().y)
            return "pen ends at " + std::to_string(canvas.PenPos().x) + "," + std::to_string(canvas.PenPos().y);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.Image().pixel(x, y) != want.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

// Every way of sorting, several ways of handing the points over.
void ExpectIntSeriesDrawLineByLine(int width, int height, const Clip& clip, const std::vector<Series>& series)
{
    const QImage want = LineByLine(width, height, clip, series);
    for (const int lanes : SortWays()) {
        SortWay way(lanes);
        for (const int call : {0, 1, 2, 7, 513, 1029}) {
            for (const auto runs : {RasterCanvas::Runs::Off, RasterCanvas::Runs::WherePays}) {
                SCOPED_TRACE(std::to_string(lanes) + " sorted at once, calls of " +
                             std::to_string(call) + (runs == RasterCanvas::Runs::Off ? ", runs kept" : ""));
                EXPECT_EQ(FirstIntDifference(width, height, clip, series, call, runs, want), "");
            }
        }
    }
}

// From a centre to every point of up to `reach` steps each way and back.
std::vector<Point> Star(Point centre, int reach)
{
    std::vector<Point> points{centre};
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            points.push_back({centre.x + dx, centre.y + dy});
            points.push_back(centre);
        }
    }
    return points;
}

// A walk whose steps reach up to `reach` each way, pulled towards the centre.
std::vector<Point> IntWalk(unsigned seed, int n, Coord reach, Point centre, Coord spread)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<Coord> step(-reach, reach);
    std::vector<Point> points{centre};
    for (int i = 1; i < n; ++i) {
        Point p = points.back();
        p.x = std::clamp(centre.x + (p.x - centre.x) * 15 / 16 + step(rng), centre.x - spread, centre.x + spread);
        p.y = std::clamp(centre.y + (p.y - centre.y) * 15 / 16 + step(rng), centre.y - spread, centre.y + spread);
        points.push_back(p);
    }
    return points;
}

// A path to and fro in bands 14 rows apart, forwards 0 to 6 columns and up
// or down as far at each step: few of its pixels are drawn twice, so that a
// pixel missing from a line shows.
std::vector<Point> Sparse(unsigned seed, int n, Coord size)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<Coord> forwards(0, 6), sideways(-6, 6);
    std::vector<Point> points{{2, 8}};
    Coord band = 8, direction = 1;
    for (int i = 1; i < n; ++i) {
        Point p = points.back();
        p.x += direction * forwards(rng);
        p.y = std::clamp(p.y + sideways(rng), band - 6, band + 6);
        if (p.x < 2 || p.x >= size - 2) {
            band = band + 14 < size - 6 ? band + 14 : 8;
            direction = -direction;
            p = {std::clamp<Coord>(p.x, 2, size - 3), band};
        }
        points.push_back(p);
    }
    return points;
}

const TColor kRed = RGBColor(200, 0, 0), kBlue = RGBColor(0, 0, 200);

TEST(RasterCanvasSeries, IntPointsDrawAsEveryLineOnItsOwn)
{
    const Clip whole{0, 0, INT_MAX, INT_MAX};
    const Clip box{18, 17, 23, 24};  // cuts the star's lines of every length
    const struct {
        const char* name;
        int size;
        Clip clip;
        std::vector<Series> series;
    } cases[] = {
        // Every direction and length of line up to beyond what is sorted
        // at once, ties included, inside and across the clip's edges.
        {"every short line", 40, whole, {{kRed, Star({20, 20}, 6)}}},
        {"every short line, clipped", 40, box, {{kRed, Star({20, 20}, 6)}}},
        {"every short line from the clip's corner", 40, box, {{kRed, Star({18, 17}, 5)}}},
        {"every short line about the picture's corner", 12, whole, {{kRed, Star({0, 11}, 5)}}},
        // Lines of every direction and length drawn mostly once.
        {"a sparse path", 200, whole, {{kRed, Sparse(10, 6000, 200)}}},
        {"a sparse path, clipped", 200, {13, 21, 187, 171}, {{kRed, Sparse(11, 6000, 200)}}},
        // A series in the picture, and across and beyond the clip.
        {"steps of one", 40, whole, {{kRed, IntWalk(1, 5000, 1, {20, 20}, 6)}}},
        {"steps of one, clipped", 40, box, {{kRed, IntWalk(2, 5000, 1, {20, 20}, 6)}}},
        {"steps of two", 40, box, {{kRed, IntWalk(3, 5000, 2, {20, 20}, 8)}}},
        {"steps of up to five", 40, {5, 3, 36, 33}, {{kRed, IntWalk(4, 5000, 5, {20, 20}, 25)}}},
        {"steps of up to nine, over the picture's edges", 30, whole, {{kRed, IntWalk(5, 5000, 9, {15, 15}, 25)}}},
        {"long steps", 60, {10, 10, 50, 50}, {{kRed, IntWalk(6, 3000, 40, {30, 30}, 45)}}},
        // Points repeated: a line of no length draws nothing, but its
        // point is drawn by the line that leaves it, if any.
        {"the last point reached only by repeats", 12, whole,
         {{kRed, {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {5, 5}, {5, 5}}}}},
        {"repeats of the last point across calls", 12, whole,
         {{kRed, {{1, 1}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}}}}},
        {"repeats left by a long line", 40, whole, {{kRed, {{1, 1}, {5, 5}, {5, 5}, {5, 5}, {30, 9}, {30, 9}}}}},
        {"repeats left towards the outside", 12, {2, 2, 10, 10},
         {{kRed, {{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {1, 3}, {9, 9}, {9, 9}}}}},
        {"repeats outside the clip", 12, {2, 2, 10, 10},
         {{kRed, {{1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {2, 5}, {2, 5}, {1, 5}}}}},
        {"nothing but the pen's point", 12, whole, {{kRed, {{4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}}}}},
        {"a walk of repeats", 40, box, {{kRed, [] {
                                              auto walk = IntWalk(7, 2000, 1, {20, 20}, 5);
                                              std::vector<Point> twice;
                                              for (const Point& p : walk) twice.insert(twice.end(), {p, p, p});
                                              return twice;
                                          }()}}},
        // One series over another: the later one's colour wins where both
        // draw, a repeat of the first's end included.
        {"two series", 40, box,
         {{kRed, IntWalk(8, 3000, 2, {20, 20}, 6)}, {kBlue, IntWalk(9, 3000, 3, {20, 20}, 6)}}},
        {"a series ending where the next one passes", 12, whole,
         {{kRed, {{2, 2}, {6, 6}, {6, 6}, {6, 6}}}, {kBlue, {{6, 2}, {6, 9}}}, {kRed, {{3, 3}, {3, 3}, {6, 6}}}}},
        // Ends far apart: differences that do not fit an int.
        {"int extremes", 30, {3, 3, 27, 27},
         {{kRed, {{5, 5}, {INT_MIN, 5}, {INT_MAX, 6}, {6, 6}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {7, 7},
                  {INT_MIN, INT_MIN}, {INT_MIN + 1, INT_MIN}, {8, 8}, {9, 9}, {INT_MAX, 9}, {INT_MAX - 1, 10},
                  {10, 10}, {11, 11}, {INT_MIN, 11}, {12, 12}, {13, 13}}}}},
        {"around the edges of int", 30, whole,
         {{kRed, {{0, 0}, {-1, 0}, {INT_MAX, 1}, {INT_MIN, 1}, {0, 2}, {1, 3}, {INT_MIN + 1, 3}, {2, 3}, {3, 4},
                  {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectIntSeriesDrawLineByLine(c.size, c.size, c.clip, c.series);
    }
}

TEST(RasterCanvasShapes, OutlinesFollowThePenStyle)
{
    // Dotted outlines alternate pen and brush colour along the edge; solid
    // ones have no brush-coloured pixel on it.
    const TColor pen = RGBColor(200, 0, 0), brush = RGBColor(0, 0, 200);
    for (PenStyle style : {PenStyle::Solid, PenStyle::Dot}) {
        for (int shape = 0; shape < 2; ++shape) {
            RasterCanvas c(60, 60);
            c.SetPenColor(pen);
            c.SetBrushColor(brush);
            c.SetPenStyle(style);
            if (shape == 0) {
                c.Ellipse(10, 10, 50, 50);
            } else {
                c.Polygon({{30, 10}, {10, 50}, {50, 50}});
            }
            // Along the top-most row of the shape's left half, from outside in.
            int onPen = 0, onBrush = 0;
            for (int y = 0; y < 60; ++y) {
                for (int x = 0; x < 60; ++x) {
                    if (c.Pixel(x, y) == kWhite) continue;
                    (c.Pixel(x, y) == pen ? onPen : onBrush) += 1;
                    break;  // the first pixel of the row is on the outline
                }
            }
            EXPECT_GT(onPen, 10) << shape;
            if (style == PenStyle::Dot) {
                EXPECT_GT(onBrush, 5) << shape;
            } else {
                EXPECT_EQ(onBrush, 0) << shape;
            }
            EXPECT_EQ(c.Pixel(30, 40), brush) << shape;  // filled
        }
    }
}

}  // namespace
}  // namespace trevalon
