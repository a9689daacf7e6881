#pragma once
// The rasteriser of the chart: lines and rectangles drawn pixel by pixel,
// without antialiasing, into 32-bit rows (0xFFRRGGBB), so every pixel lands
// where the mapping puts it. No Qt: the toolkit's canvas over a QImage
// (toolkit/RasterCanvas) adds the texts, ellipses and polygon fills.

#include "graph/Canvas.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace trevalon {

class Raster : public ICanvas {
public:
    // The picture's pixels: width × height, rows stride pixels apart.
    struct Surface {
        uint32_t* bits;
        int width;
        int height;
        ptrdiff_t stride;
    };
    // For writing (a picture shared with a copy is parted from it first).
    virtual Surface Pixels() = 0;
    // The pixel at (x, y) as a TColor; within the picture.
    virtual TColor Pixel(int x, int y) const = 0;

    Point PenPos() const { return pen_; }
    // How often the pen was moved or drew: what a drawing did with it.
    uint64_t PenMoves() const { return penMoves_; }
    // Solid one-pixel polylines draw a run of points in one pixel column or
    // row as at most four (ReduceColumnRuns), to the same pixels, where that
    // pays. Always and Off are for tests and measurements.
    enum class Runs { Off, WherePays, Always };
    void SetRunReduction(Runs runs) { runs_ = runs; }
    Runs RunReduction() const { return runs_; }
    void SetLineClip(int left, int top, int right, int bottom) override;
    void ClearLineClip() override;
    struct Clip {
        int left, top, right, bottom;
    };
    Clip LineClip() const { return clip_; }

    void SetPenColor(TColor colour) override { penColour_ = colour; }
    TColor PenColor() const override { return penColour_; }
    void SetPenWidth(int width) override { penWidth_ = width < 1 ? 1 : width; }
    int PenWidth() const override { return penWidth_; }
    void SetPenStyle(PenStyle style) override { penStyle_ = style; }
    PenStyle GetPenStyle() const override { return penStyle_; }
    void SetBrushColor(TColor colour) override { brushColour_ = colour; }
    TColor BrushColor() const override { return brushColour_; }

    void MoveTo(Coord x, Coord y) override;
    void LineTo(Coord x, Coord y) override;
    void PolylineTo(const Point* points, int n) override;
    void PolylineTo(const int* xs, const int* ys, int n) override;
    void FillRect(int left, int top, int right, int bottom) override;
    // Filled by FillPolygon, then outlined with the canvas's own lines; the
    // pen position stays where it was.
    void Polygon(const std::vector<Point>& points) override;

    // A dash and the gap after it, in pixels.
    static constexpr int kDashOn = 5;
    static constexpr int kDashOff = 3;

protected:
    Raster() = default;
    // The polygon filled with the brush, no outline.
    virtual void FillPolygon(const std::vector<Point>& points) = 0;

private:
    // Solid 1-pixel lines through at(0) … at(n − 1), the series' case; the
    // pen position moves on.
    template <class At>
    void SolidPolyline(int n, At at);
    // The same through int points (xs[i], ys[i]).
    void SolidSteps(const int* xs, const int* ys, int n);
    // The same through n ≤ N points, their runs reduced.
    template <int N, class V>
    void SolidRuns(const V* xs, const V* ys, int n);
    // Sets up *target (a SolidTarget) for solid lines; false when the clip
    // leaves nothing of the picture.
    bool LineTarget(void* target);
    // Any pen: the dot or dash pattern and the pen's square at every pixel.
    void PenLine(Point from, Point to);
    // The pixel offsets of every short line, for the current row stride.
    void PrepareShortLines(ptrdiff_t stride);

    Point pen_{0, 0};
    uint64_t penMoves_ = 0;
    Runs runs_ = Runs::WherePays;
    TColor penColour_ = kBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    TColor brushColour_ = kWhite;
    Clip clip_{0, 0, INT_MAX, INT_MAX};
    // Pixels of the dash pattern gone by since the last MoveTo.
    Coord dashPhase_ = 0;
    // Points reduced at a time, in buffers on the stack: a series' block as
    // DrawGraph hands it over, or fewer of the wider points, rarely drawn.
    static constexpr int kRunChunk = 1024;
    static constexpr int kPointChunk = 256;
    // Lines sorted at a time by SolidSteps.
    static constexpr int kStepChunk = 512;
    // Per line of up to a few steps each way, the offsets of its pixels
    // after the first.
    std::vector<int32_t> shortLines_;
    ptrdiff_t shortStride_ = 0;  // the stride shortLines_ was made for
};

// A raster over pixels of its own: lines and rectangles only (it draws no
// texts, ellipses or polygon fills, and its texts measure 0). A cache line
// to itself: the layers of DrawSeries are drawn on side by side, each pen
// written by its own thread.
class alignas(64) PixelRaster : public Raster {
public:
    // width × height pixels (at least 1 × 1) of the given value.
    PixelRaster(int width, int height, uint32_t fill = 0xFFFFFFFFu);
    Surface Pixels() override { return {pixels_.data(), width_, height_, width_}; }
    TColor Pixel(int x, int y) const override;
    const uint32_t* Row(int y) const { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }

    void TextOut(int, int, const std::string&) override {}
    int TextWidth(const std::string&) override { return 0; }
    int TextHeight(const std::string&) override { return 0; }
    void Ellipse(int, int, int, int) override {}

protected:
    void FillPolygon(const std::vector<Point>&) override {}

private:
    int width_, height_;
    std::vector<uint32_t> pixels_;
};

// Draws series 0 … colours.size() − 1 in turn, each with the canvas's pen
// in its colour: draw(c, s) draws series s on the canvas c it is given,
// which may be another on another thread (it must only read what it shares
// and draw only lines). progress(done) comes after each series, done = 1,
// 2, … in turn, on the calling thread; false from it cancels (what is drawn
// by then is left unspecified) and makes the call return false. On a raster
// with several cores and a solid one-pixel pen the series are drawn side by
// side, to exactly the same picture; the pen ends in the last colour, where
// the last series that moved it left it.
bool DrawSeries(ICanvas& canvas, const std::vector<TColor>& colours,
                const std::function<void(ICanvas& c, int series)>& draw, const std::function<bool(int done)>& progress);

// Tests and benchmarks: the lines of a series through int points are sorted
// at most this many at once (1, 8 with AVX2, 16 with AVX-512; 16 unless
// told), as far as the processor can; StepLanes says how many it is.
void UseStepLanes(int lanes);
int StepLanes();

// A TColor as a pixel value (0xFFRRGGBB), and back.
inline uint32_t ToRgb(TColor c)
{
    return 0xFF000000u | (static_cast<uint32_t>(Red(c)) << 16) | (static_cast<uint32_t>(Green(c)) << 8) | Blue(c);
}
inline TColor FromRgb(uint32_t rgb) { return RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace trevalon
