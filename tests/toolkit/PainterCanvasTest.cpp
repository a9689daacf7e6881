// The vector canvas over a QPainter, drawn on a QImage here so that where
// its lines and texts land can be looked at pixel by pixel.
#include "toolkit/PainterCanvas.h"

#include "toolkit/Fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace trevalon {
namespace {

constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kGrey = RGBColor(128, 128, 128);

// Leaves out the alpha, so that a pixel can be compared directly with the TColor constants.
TColor At(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return RGBColor(c.red(), c.green(), c.blue());
}

// A 100 × 100 white picture drawn through the canvas (scale: the painter's).
QImage Drawn(const std::function<void(TPainterCanvas&)>& draw, double scale = 1)
{
    // The image grows with the scale while the canvas is still told 100 × 100: at scale 2 it has
    // 200 × 200 pixels, the draw functions keep their coordinates, and only the pixels looked up
    // afterwards are doubled.
    QImage image(static_cast<int>(100 * scale), static_cast<int>(100 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    {
        // The inner block ends the canvas while the painter and the image still exist, so its
        // destructor has run before the picture is returned.
        TPainterCanvas canvas(painter, 100, 100, PixelFont(kGothic, 12, false));
        draw(canvas);
    }
    return image;
}

// Each case draws on a fresh white picture and then samples a few pixels, some on the line and
// some beside it. The sampled positions are image pixels, not canvas coordinates, which matters in
// the case with scale 2.
TEST(PainterCanvas, LinesLandWhereTheirEndsSay)
{
    struct Pixel {
        int x, y;
        TColor colour;
    };
    const struct {
        const char* name;
        std::function<void(TPainterCanvas&)> draw;
        double scale;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"towards a point far off the picture, a line keeps its direction",
         [](TPainterCanvas& c) {
             c.SetPenColor(kBlue);
             c.MoveTo(10, 40);
             // Coord{1} makes the shift happen in Coord, as 1 << 59 would not fit an int. Both
             // ends move by the same amount, so the slope is one: from (10, 40) the line passes
             // (30, 60) and (55, 85).
             c.LineTo(10 + (Coord{1} << 59), 40 + (Coord{1} << 59));
         },
         1, {{30, 60, kBlue}, {55, 85, kBlue}, {55, 40, kWhite}}},
        {"the line clip keeps lines within its box, and only while it is set",
         [](TPainterCanvas& c) {
             c.SetPenColor(kBlue);
             c.SetLineClip(20, 0, 80, 100);
             // Runs the full width at y 30, so x 10 and x 90 fall outside the clip's 20 to 80 and
             // must stay white. The same line at y 70, after the clip is cleared, must reach both.
             c.MoveTo(0, 30);
             c.LineTo(100, 30);
             c.ClearLineClip();
             c.MoveTo(0, 70);
             c.LineTo(100, 70);
         },
         1, {{10, 30, kWhite}, {50, 30, kBlue}, {90, 30, kWhite}, {10, 70, kBlue}, {90, 70, kBlue}}},
        {"a pen changed half way: each line in the pen it was drawn with",
         [](TPainterCanvas& c) {
             c.SetPenColor(kBlue);
             c.MoveTo(0, 20);
             // The points are handed over as separate columns of x and y. The sampled x 75 lies on
             // the second of the two lines, so it also shows that the polyline goes on past its
             // first point.
             const int xs[] = {50, 100}, ys[] = {20, 20};
             c.PolylineTo(xs, ys, 2);
             c.SetPenColor(kRed);
             // Five pixels centred on y 60 cover rows 58 to 62, the two rows sampled. Row 19
             // staying white shows that the earlier blue line did not take on the new width.
             c.SetPenWidth(5);
             c.MoveTo(0, 60);
             c.LineTo(100, 60);
         },
         1, {{75, 20, kBlue}, {75, 19, kWhite}, {50, 58, kRed}, {50, 62, kRed}}},
        {"drawn at twice the size, where the picture's pixels map",
         [](TPainterCanvas& c) {
             c.SetPenColor(kBlue);
             c.MoveTo(10, 25);
             // At scale 2, y 25 maps to row 50. Rows 46 and 54 must be white, which bounds how
             // thick the scaled line may become.
             c.LineTo(90, 25);
         },
         2, {{100, 50, kBlue}, {100, 46, kWhite}, {100, 54, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Drawn(c.draw, c.scale);
        for (const Pixel& p : c.pixels) EXPECT_EQ(At(image, p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// A dotted line has its gaps in the brush colour, a dashed one leaves them
// as they were: its dashes five pixels, its gaps three at width 1.
TEST(PainterCanvas, PatternedLinesAndTheirGaps)
{
    const struct {
        const char* name;
        PenStyle style;
        // The brush is red and the ground grey, so the gap's colour tells whether it was painted
        // or left alone.
        TColor gaps;
        // At five on and three off the dash pattern repeats every 8 pixels, so 80 pixels hold ten
        // repeats: 50 on and 30 off.
        int on, off;  // pixels of 80
    } cases[] = {
        {"dotted", PenStyle::Dot, kRed, 40, 40},
        {"dashed", PenStyle::Dash, kGrey, 50, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = Drawn([&](TPainterCanvas& canvas) {
            canvas.SetBrushColor(kGrey);
            canvas.FillRect(0, 0, 100, 100);  // what lies under the line
            // Changed only after the ground is filled: with the same colour for both, a painted
            // gap could not be told from an untouched one.
            canvas.SetBrushColor(kRed);
            canvas.SetPenColor(kBlue);
            canvas.SetPenStyle(c.style);
            canvas.MoveTo(0, 50);
            canvas.LineTo(100, 50);
        });
        int on = 0, off = 0, other = 0;
        // Looks at x 10 to 89 only, leaving out ten pixels at each end of the line.
        for (int x = 10; x < 90; ++x) {
            const TColor p = At(image, x, 50);
            on += p == kBlue;
            off += p == c.gaps;
            other += p != kBlue && p != c.gaps;
        }
        // Pen and gap must be pure colours; a blended pixel at their border would count as other.
        EXPECT_EQ(other, 0);
        EXPECT_NEAR(on, c.on, 3);
        EXPECT_NEAR(off, c.off, 3);
    }
}

TEST(PainterCanvas, TextsStandOnTheirBackgroundAndMeasureAsTheyDraw)
{
    // Must be the same font as the one Drawn gives the canvas, or the widths compared below belong
    // to different fonts.
    const QFont font = PixelFont(kGothic, 12, false);
    int width = 0, height = 0;
    const QImage image = Drawn([&](TPainterCanvas& c) {
        c.SetBrushColor(kGrey);
        c.TextOut(10, 20, "データ番号");
        width = c.TextWidth("データ番号");
        height = c.TextHeight("データ番号");
    });
    const QFontMetricsF metrics(font, &image);
    // The advance may be a fraction; rounding it up keeps the last, partly used column within the
    // measured width.
    EXPECT_EQ(width, static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromUtf8("データ番号")))));
    EXPECT_GE(height, 12);
    EXPECT_EQ(At(image, 10, 20), kGrey);  // the background's corner
    // The last pixel inside the measured box, at the corner opposite to the one above. Together
    // with the white pixel beyond its right edge it ties the painted background to the measured
    // size.
    EXPECT_EQ(At(image, 10 + width - 1, 20 + height - 1), kGrey);
    EXPECT_EQ(At(image, 10 + width + 1, 20), kWhite);
    int ink = 0;
    for (int y = 20; y < 20 + height; ++y)
        for (int x = 10; x < 10 + width; ++x) ink += At(image, x, y) != kGrey;
    EXPECT_GT(ink, 20);  // the characters themselves
}

}  // namespace
}  // namespace trevalon
