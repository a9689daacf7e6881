#pragma once
// The drawing surface of the chart: a QImage with a pen, a brush and a
// font. Lines and rectangles are rasterised here, pixel by pixel and without
// antialiasing, so every pixel lands where the mapping puts it; text,
// ellipses and polygon fills go through QPainter with antialiasing off.

#include "graph/Canvas.h"

#include <QFont>
#include <QImage>
#include <climits>
#include <cstddef>
#include <functional>
#include <vector>

namespace trevalon {

class RasterCanvas : public ICanvas {
public:
    RasterCanvas(int width, int height);

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    QFont& Font() { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    void SetFontColor(TColor colour) { fontColour_ = colour; }
    // The pixel at (x, y) as a TColor.
    TColor Pixel(int x, int y) const;
    Point PenPos() const { return pen_; }
    // How often the pen was moved or drew: what a drawing did with it.
    uint64_t PenMoves() const { return penMoves_; }
    // Solid one-pixel polylines draw a run of points in one pixel column or
    // row as at most four (ReduceColumnRuns), to the same pixels, where that
    // pays. Always and Off are for tests and measurements.
    enum class Runs { Off, WherePays, Always };
    // Solid one-pixel lines draw only inside [left, right) × [top, bottom):
    // a zoomed graph keeps its series within the frame. Other pens, fills
    // and texts are not clipped.
    void SetLineClip(int left, int top, int right, int bottom);
    void ClearLineClip();
    struct Clip {
        int left, top, right, bottom;
    };
    Clip LineClip() const { return clip_; }
    void SetRunReduction(Runs runs) { runs_ = runs; }
    Runs RunReduction() const { return runs_; }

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
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const std::vector<Point>& points) override;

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
    // Any pen: the dot pattern and the pen's square at every pixel.
    void PenLine(Point from, Point to);
    // The pixel offsets of every short line, for the current row stride.
    void PrepareShortLines();

    QImage image_;
    QFont font_;
    Point pen_{0, 0};
    uint64_t penMoves_ = 0;
    Runs runs_ = Runs::WherePays;
    TColor penColour_ = kBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    TColor brushColour_ = kWhite;
    TColor fontColour_ = kBlack;
    Clip clip_{0, 0, INT_MAX, INT_MAX};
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

// Draws series 0 … colours.size() − 1 in turn, each with the canvas's pen
// in its colour: draw(c, s) draws series s on the canvas c it is given,
// which may be another on another thread (it must only read what it shares
// and draw only lines). progress(done) comes after each series, done = 1,
// 2, … in turn, on the calling thread; false from it cancels (what is drawn
// by then is left unspecified) and makes the call return false. On several
// cores with a solid one-pixel pen the series are drawn side by side, to
// exactly the same picture; the pen ends in the last colour, where the last
// series that moved it left it.
bool DrawSeries(RasterCanvas& canvas, const std::vector<TColor>& colours,
                const std::function<void(ICanvas& c, int series)>& draw, const std::function<bool(int done)>& progress);

// Tests and benchmarks: the lines of a series through int points are sorted
// at most this many at once (1, 8 with AVX2, 16 with AVX-512; 16 unless
// told), as far as the processor can; StepLanes says how many it is.
void UseStepLanes(int lanes);
int StepLanes();

// A TColor as a Qt colour value (0xFFRRGGBB).
uint32_t ToRgb(TColor colour);
TColor FromRgb(uint32_t rgb);

}  // namespace trevalon
