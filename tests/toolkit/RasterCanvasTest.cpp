#include "toolkit/RasterCanvas.h"

#include "ReferenceLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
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

// A clipped solid line draws the unclipped line's pixels inside the clip
// and nothing else: short and long steps, ends inside and far out.
TEST(RasterCanvasLines, ClipKeepsExactlyThePixelsInside)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 200; ++round) {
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
