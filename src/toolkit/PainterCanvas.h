#pragma once
// A drawing surface of the chart over a QPainter on any paint device, a
// PDF page above all: lines, fills, texts and shapes go down as vector
// drawing, so a graph drawn by the window's own drawing code prints sharp
// at any size. The graph's pixel coordinates are mapped into a box of the
// device (set on the painter by the caller: its transform is kept).
//
// A run of lines with one pen is one path (a series is one path, not a
// million segments); line ends far outside the picture are brought in
// along their line, so a line keeps its direction and the page holds no
// coordinate a viewer would choke on.

#include "graph/Canvas.h"

#include <QFont>
#include <QPolygonF>
#include <QRectF>
#include <string>
#include <vector>

class QPainter;

namespace trevalon {

class TPainterCanvas : public ICanvas {
public:
    // width × height: the picture in the graph's pixels; the painter draws
    // it where its transform puts (0, 0) .. (width, height). font: the
    // graph's texts, its pixel size in the graph's pixels.
    TPainterCanvas(QPainter& painter, int width, int height, const QFont& font);
    ~TPainterCanvas() override;
    TPainterCanvas(const TPainterCanvas&) = delete;
    TPainterCanvas& operator=(const TPainterCanvas&) = delete;

    void SetFontColor(TColor colour) { fontColour_ = colour; }
    // The paths are on the device: what is pending is drawn.
    void Flush();

    void SetPenColor(TColor colour) override;
    TColor PenColor() const override { return penColour_; }
    void SetPenWidth(int width) override;
    int PenWidth() const override { return penWidth_; }
    void SetPenStyle(PenStyle style) override;
    PenStyle GetPenStyle() const override { return penStyle_; }
    void SetBrushColor(TColor colour) override;
    TColor BrushColor() const override { return brushColour_; }
    void SetLineClip(int left, int top, int right, int bottom) override;
    void ClearLineClip() override;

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
    void Segment(Coord x, Coord y);
    // The pending lines drawn with the pen they were made with.
    void DrawPending();

    QPainter& painter_;
    int width_, height_;
    QFont font_;
    TColor penColour_ = kBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    TColor brushColour_ = kWhite;
    TColor fontColour_ = kBlack;
    bool clipped_ = false;
    QRectF clip_;
    Point pen_{0, 0};
    // Lines not yet drawn: polylines, each at least two points.
    std::vector<QPolygonF> pending_;
    size_t pendingPoints_ = 0;
};

}  // namespace trevalon
