// The frame: grid lines, scale labels and axis titles.
#include "GraphModel.h"

#include "graph/NiceSteps.h"

#include <algorithm>
#include <cmath>

namespace trevalon {

namespace {

int Half(int v) { return v / 2; }

}  // namespace

void GraphModel::Clear(ICanvas& canvas, TColor colour) const
{
    canvas.SetBrushColor(colour);
    canvas.FillRect(0, 0, Width, Height);
}

// Draws with SubX and SubY as they stand, and with no label formats of its own to hand on.
void GraphModel::DrawWaku(ICanvas& canvas, const ScaleError& error) const
{
    DrawFrame(canvas, error, nullptr, nullptr);
}

// Works out the subdivisions and label formats from VValueX and VValueY first, because DrawFrame
// places its minor lines by SubX and SubY. They stay set for later DrawWaku calls.
void GraphModel::DrawWakuN(ICanvas& canvas, const ScaleError& error)
{
    std::string formatX, formatY;
    SubX = sub_scale(VValueX, formatX);
    SubY = sub_scale(VValueY, formatY);
    DrawFrame(canvas, error, &formatX, &formatY);
}

void GraphModel::DrawFrame(ICanvas& canvas, const ScaleError& error, const std::string* formatX,
                           const std::string* formatY) const
{
    // Set even when OverWrite skips the fill: text backgrounds and the gaps of dotted lines take
    // the brush colour.
    canvas.SetBrushColor(kWhite);
    if (!OverWrite) canvas.FillRect(0, 0, Width, Height);
    // An undetermined logarithmic scale is reported, if there is a handler, and the drawing goes
    // on.
    if (!LinearX && SValueX == 0 && error) error("X Logarithmic Scale can not be determind.", "X Scale Error");
    if (!LinearY && SValueY == 0 && error) error("Y Logarithmic Scale can not be determind.", "Y Scale Error");
    // Whole pixels per division, so neither grid count may be 0. The frame ends on its last grid
    // line: a WidthX of 500 in 7 divisions gives gx = 71 and right = OriginX + 497.
    const int gx = WidthX / NGridX;
    const int gy = HeightY / NGridY;
    const int top = OriginY - NGridY * gy;
    const int right = OriginX + NGridX * gx;

    // Each axis chooses for itself. A zoomed one finds its own steps and label format, so SubX and
    // formatX play no part in it.
    if (ViewX.zoomed) {
        ZoomedGrid(canvas, true, top, right);
    } else {
        for (int r = 0; r <= NGridX; ++r) {
            const int x = OriginX + r * gx;
            canvas.SetPenColor(kBlack);
            canvas.SetPenStyle(PenStyle::Solid);
            if (r == 0 || r == NGridX) canvas.SetPenWidth(2);
            canvas.MoveTo(x, OriginY);
            canvas.LineTo(x, top);
            canvas.SetPenWidth(1);
            const std::string label = FrameLabel(ViewX, LinearX, SValueX, VValueX, r, formatX);
            canvas.TextOut(x - Half(canvas.TextWidth(label)), OriginY + 5, label);
            canvas.SetPenStyle(PenStyle::Dot);
            // The last line closes the frame; minor lines after it would lie outside.
            if (r == NGridX) continue;
            auto minor = [&](int c) {
                canvas.MoveTo(c, OriginY);
                if (SubAxis) {
                    canvas.LineTo(c, top);
                } else {
                    canvas.SetPenStyle(PenStyle::Solid);
                    canvas.LineTo(c, OriginY - 7);
                }
            };
            if (LinearX) {
                // Multiplying before dividing keeps the rounding from adding up: gx = 74 with SubX
                // = 5 gives 14, 29, 44 and 59, where steps of 74 / 5 = 14 would end at 56.
                for (int p = 1; p < SubX; ++p) minor(x + (p * gx) / SubX);
            } else {
                // One division is a decade, with minor lines at 2, 4, 6 and 8 times its start: for
                // gx = 100, about 30, 60, 78 and 90 pixels along.
                for (int k = 1; k <= 4; ++k) minor(TruncPixel(x + std::log10(2.0 * k) * gx));
            }
        }
    }

    if (ViewY.zoomed) {
        ZoomedGrid(canvas, false, top, right);
    } else {
        for (int r = 0; r <= NGridY; ++r) {
            const int y = OriginY - r * gy;
            // The pass before may have left the pen dotted. Its colour is still the black set
            // while drawing the X axis.
            canvas.SetPenStyle(PenStyle::Solid);
            if (r == 0 || r == NGridY) canvas.SetPenWidth(2);
            canvas.MoveTo(OriginX, y);
            canvas.LineTo(right, y);
            canvas.SetPenWidth(1);
            const std::string label = FrameLabel(ViewY, LinearY, SValueY, VValueY, r, formatY);
            const int h = canvas.TextHeight(label);
            if (LeftScale) {
                canvas.TextOut(OriginX - LabelGapY - canvas.TextWidth(label), y - Half(h), label);
            } else {
                canvas.TextOut(OriginX + WidthX + 5, y - Half(h), label);
            }
            canvas.SetPenStyle(PenStyle::Dot);
            if (r == NGridY) continue;
            auto minor = [&](int w) {
                canvas.MoveTo(OriginX, w);
                if (SubAxis) {
                    canvas.LineTo(right, w);
                } else {
                    canvas.SetPenStyle(PenStyle::Solid);
                    canvas.LineTo(OriginX + 7, w);
                }
            };
            if (LinearY) {
                for (int p = 1; p < SubY; ++p) minor(y - (p * gy) / SubY);
            } else {
                for (int k = 1; k <= 4; ++k) minor(TruncPixel(y - std::log10(2.0 * k) * gy));
            }
        }
    }

    const int a = canvas.TextHeight("A");
    canvas.TextOut(OriginX + Half(WidthX) - Half(canvas.TextWidth(TitleX)), TruncPixel(OriginY + 1.4 * a), TitleX);
    const int titleRow = TruncPixel(OriginY - HeightY - 1.3 * a);
    if (LeftScale) {
        canvas.TextOut(OriginX + 10, titleRow, TitleY);
    } else {
        canvas.TextOut(OriginX + WidthX - canvas.TextWidth(TitleY) - 5, titleRow, TitleY);
    }
    // The grid loops end with a dotted pen, which would otherwise carry over into the caller's
    // next lines.
    canvas.SetPenStyle(PenStyle::Solid);
}

// Draws one axis of a zoomed view, whose value view.start lies at the origin and which covers
// view.step per division. Lines fall on round values, so they need not meet the division marks.
void GraphModel::ZoomedGrid(ICanvas& canvas, bool horizontal, int top, int right) const
{
    const ViewAxis& view = horizontal ? ViewX : ViewY;
    const int divisions = std::max(horizontal ? NGridX : NGridY, 1);
    const int pitch = horizontal ? WidthX / divisions : HeightY / divisions;
    const double span = divisions * view.step;
    // Lines at round values of the view, at most five divisions of it.
    const double major = FirstNiceStep(1e-12, [&](double c, double q) { return span / (c * q) <= 5; });
    std::string format;
    // At least 1, since subs divides major and is the divisor in fmod below. With 1, every line is
    // a major one.
    const int subs = std::max(sub_scale(static_cast<float>(major), format), 1);
    if (format.empty()) format = "%g";
    const double minor = major / subs;
    // With start 2, step 0.5 and pitch 80, the value 3 lies two divisions or 160 pixels from the
    // origin. Rows count downwards, so the vertical axis subtracts.
    auto pixel = [&](double v) {
        const double offset = ((v - view.start) / view.step) * pitch;
        return TruncPixel(horizontal ? OriginX + offset : OriginY - offset);
    };
    auto line = [&](int p, bool full) {
        if (horizontal) {
            canvas.MoveTo(p, OriginY);
            canvas.LineTo(p, full ? top : OriginY - 7);
        } else {
            canvas.MoveTo(OriginX, p);
            canvas.LineTo(full ? right : OriginX + 7, p);
        }
    };
    canvas.SetPenColor(kBlack);
    canvas.SetPenStyle(PenStyle::Solid);
    canvas.SetPenWidth(2);
    // The two edges are drawn on their own, because the ends of the view are seldom round values
    // that the loop would reach.
    line(horizontal ? OriginX : OriginY, true);
    line(horizontal ? right : top, true);
    canvas.SetPenWidth(1);
    // Lines are counted in whole minor steps from the value 0, which keeps rounding errors from
    // piling up. A view from 1.25 to 3.75 with minor = 0.5 runs from m = 3 to 7, the values 1.5 to
    // 3.5.
    const double first = std::ceil(view.start / minor);
    const double last = std::floor((view.start + span) / minor);
    // The second condition stops the loop after 1000 lines at most.
    for (double m = first; m <= last && m - first < 1000; ++m) {
        const double v = m * minor;
        const int p = pixel(v);
        // As m counts from 0, major lines fall on multiples of major wherever the view starts:
        // with subs = 5, at m = -5, 0 and 5.
        const bool isMajor = std::fmod(m, subs) == 0;
        if (!isMajor) {
            canvas.SetPenStyle(SubAxis ? PenStyle::Dot : PenStyle::Solid);
            line(p, SubAxis);
            continue;
        }
        // A minor line before this one may have left the pen dotted.
        canvas.SetPenStyle(PenStyle::Solid);
        line(p, true);
        std::string label = Printf(format.c_str(), v);
        if (zero_string(label)) label = "0";
        if (horizontal) {
            canvas.TextOut(p - Half(canvas.TextWidth(label)), OriginY + 5, label);
        } else if (LeftScale) {
            // A long label keeps its start in the picture.
            canvas.TextOut(std::max(0, OriginX - 10 - canvas.TextWidth(label)), p - Half(canvas.TextHeight(label)),
                           label);
        } else {
            canvas.TextOut(OriginX + WidthX + 5, p - Half(canvas.TextHeight(label)), label);
        }
    }
    canvas.SetPenStyle(PenStyle::Solid);
}
}  // namespace trevalon
