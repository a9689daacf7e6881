#pragma once
// The drawing surface of the chart: a QImage with a pen, a brush and a
// font. Lines and rectangles are rasterised here, pixel by pixel and without
// antialiasing, so every pixel lands where the mapping puts it; text,
// ellipses and polygons go through QPainter with antialiasing off.

#include "graph/Canvas.h"

#include <QFont>
#include <QImage>
#include <cstddef>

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

    void SetPenColor(TColor colour) override { penColour_ = colour; }
    TColor PenColor() const override { return penColour_; }
    void SetPenWidth(int width) override { penWidth_ = width < 1 ? 1 : width; }
    int PenWidth() const override { return penWidth_; }
    void SetPenStyle(PenStyle style) override { penStyle_ = style; }
    PenStyle GetPenStyle() const override { return penStyle_; }
    void SetBrushColor(TColor colour) override { brushColour_ = colour; }
    TColor BrushColor() const override { return brushColour_; }

    void MoveTo(int x, int y) override { pen_ = {x, y}; }
    void LineTo(int x, int y) override;
    void PolylineTo(const Point* points, int n) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const std::vector<Point>& points) override;

private:
    // Paints the pen's square of penWidth_ pixels at (x, y), clipped.
    void Plot(int x, int y, uint32_t rgb);
    void Segment(int x0, int y0, int x1, int y1);
    // Points bits_ and stride_ at the image's pixels.
    void TakePixels();
    void LineToNoFetch(int x, int y);

    QImage image_;
    QFont font_;
    Point pen_{0, 0};
    TColor penColour_ = kBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    TColor brushColour_ = kWhite;
    TColor fontColour_ = kBlack;
    uint32_t* bits_ = nullptr;  // the image's pixels while a line is drawn
    ptrdiff_t stride_ = 0;
};

// A TColor as a Qt colour value (0xFFRRGGBB).
uint32_t ToRgb(TColor colour);
TColor FromRgb(uint32_t rgb);

}  // namespace trevalon
