#pragma once
// The drawing surface of the chart: a QImage drawn on by the rasteriser
// (graph/Raster: lines and rectangles pixel by pixel, without antialiasing,
// so every pixel lands where the mapping puts it), with a font for its
// texts; texts, ellipses and polygon fills go through QPainter, only the
// texts smoothed.

#include "graph/Picture.h"

#include <QFont>
#include <QImage>

namespace trevalon {

class RasterCanvas : public PictureCanvas {
public:
    RasterCanvas(int width, int height);

    QImage& Image() override { return image_; }
    const QImage& Image() const override { return image_; }
    QFont& Font() { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    void SetFontColor(TColor colour) { fontColour_ = colour; }

    Surface Pixels() override;
    TColor Pixel(int x, int y) const override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Ellipse(int left, int top, int right, int bottom) override;

protected:
    void FillPolygon(const std::vector<Point>& points) override;

private:
    QImage image_;
    QFont font_;
    TColor fontColour_ = kBlack;
};

// What a graph control of the windows draws on and how it says a scale
// error: this canvas, and the error box through the toolkit's dialogs
// followed by the request to end the program.
IGraphSupport& GraphSupport();

}  // namespace trevalon
