/*
 * Stands in for a real canvas by turning calls into text in one shared list, ops, kept in call
 * order. Setters for pen and brush add no line; they only change state that the getters return.
 * MoveTo and LineTo share a current point, so what a line records depends on the calls before it.
 * Pen width and style reach the text as a suffix on lines, ellipses and polygons, while colours
 * never do.
 */
#pragma once
// A canvas that writes down every drawing call as one line of text, with
// fixed text metrics (6 pixels per character, 10 pixels high), so a test
// can pin the exact coordinates of what the chart draws.

#include "graph/Canvas.h"

#include <algorithm>
#include <string>
#include <vector>

namespace trevalon::test {

class RecordingCanvas : public ICanvas {
public:
    std::vector<std::string> ops;

    bool Has(const std::string& op) const { return std::find(ops.begin(), ops.end(), op) != ops.end(); }
    // The recorded lines that start with prefix.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start, so this is a prefix test; an empty
        // prefix returns every line.
        for (const std::string& op : ops)
            if (op.rfind(prefix, 0) == 0) out.push_back(op);
        return out;
    }

    void SetPenColor(TColor colour) override { penColour_ = colour; }
    TColor PenColor() const override { return penColour_; }
    void SetPenWidth(int width) override { penWidth_ = width; }
    int PenWidth() const override { return penWidth_; }
    void SetPenStyle(PenStyle style) override { penStyle_ = style; }
    PenStyle GetPenStyle() const override { return penStyle_; }
    void SetBrushColor(TColor colour) override { brushColour_ = colour; }
    TColor BrushColor() const override { return brushColour_; }
    void SetLineClip(int left, int top, int right, int bottom) override
    {
        ops.push_back("clip " + At({left, top}) + "-" + At({right, bottom}));
    }
    void ClearLineClip() override { ops.push_back("unclip"); }

    void MoveTo(Coord x, Coord y) override
    {
        pen_ = {x, y};
        ops.push_back("move " + At(pen_));
    }
    void LineTo(Coord x, Coord y) override
    {
        ops.push_back("line " + At(pen_) + "-" + At({x, y}) + Pen());
        pen_ = {x, y};
    }
    void FillRect(int left, int top, int right, int bottom) override
    {
        // No pen suffix here, so a change of pen does not alter the recorded fill.
        ops.push_back("fill " + At({left, top}) + "-" + At({right, bottom}));
    }
    void TextOut(int x, int y, const std::string& text) override { ops.push_back("text " + At({x, y}) + " " + text); }
    int TextWidth(const std::string& text) override { return 6 * static_cast<int>(text.size()); }
    int TextHeight(const std::string&) override { return 10; }
    void Ellipse(int left, int top, int right, int bottom) override
    {
        ops.push_back("ellipse " + At({left, top}) + "-" + At({right, bottom}) + Pen());
    }
    void Polygon(const std::vector<Point>& points) override
    {
        std::string op = "polygon";
        for (const Point& p : points) op += " " + At(p);
        ops.push_back(op + Pen());
    }

private:
    static std::string At(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    // Solid adds no word: the default pen gives " w1", a dotted one of width 2 gives " w2 dot".
    std::string Pen() const { return " w" + std::to_string(penWidth_) + (penStyle_ == PenStyle::Dot ? " dot" : penStyle_ == PenStyle::Dash ? " dash" : ""); }

    Point pen_{0, 0};
    TColor penColour_ = kBlack;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
    TColor brushColour_ = kWhite;
};

}  // namespace trevalon::test
