#pragma once
// The chart's properties, its value-to-pixel mapping, the automatic scale
// selection, the label texts and the drawing of frame and series on a
// canvas. No Qt: the widget TMyGraph wraps this.

#include "graph/Canvas.h"

#include <functional>
#include <string>
#include <string_view>

namespace trevalon {

class GraphModel {
public:
    // Properties, with their construction values.
    int NGridX = 4;
    int NGridY = 4;
    int WidthX = 250;
    int HeightY = 250;
    int OriginX = 35;
    int OriginY = 270;
    bool LinearX = true;
    bool LinearY = true;
    float SValueX = 0;
    float SValueY = 0;
    float VValueX = 5;
    float VValueY = 10;
    bool SubAxis = true;
    bool OverWrite = false;
    bool LeftScale = true;
    int LabelGapY = 10;  // pixels between a left scale's labels and the axis
    int SubX = 5;
    int SubY = 5;
    std::string TitleX = "TitleX [unit]";  // UTF-8
    std::string TitleY = "TitleY [unit]";
    // The control's size in pixels.
    int Width = 300;
    int Height = 300;

    // A linear axis shown other than by its properties (a fitted or zoomed
    // view): the first division's value and the value per division in
    // double, which the mapping, the labels and picking then use.
    struct ViewAxis {
        bool on = false;
        double start = 0;
        double step = 1;
        // Zoomed or panned: the frame's grid lines then fall on round
        // values of the view rather than on its divisions.
        bool zoomed = false;
    };
    ViewAxis ViewX;
    ViewAxis ViewY;
    // The axes' mapping as drawn: the view's when on, else the properties'.
    double StartX() const { return ViewX.on ? ViewX.start : SValueX; }
    double StepX() const { return ViewX.on ? ViewX.step : VValueX; }
    double StartY() const { return ViewY.on ? ViewY.start : SValueY; }
    double StepY() const { return ViewY.on ? ViewY.step : VValueY; }

    // Shows a message box (text, caption) and asks the application to end;
    // called by the frame drawing and the signed scale selection for a
    // logarithmic axis they cannot lay out.
    using ScaleError = std::function<void(const std::string& text, const std::string& caption)>;

    // Column of x, or false when it cannot be placed: not finite, or not
    // positive on a logarithmic axis. Far-off columns are held to ±2^30.
    bool MapX(float x, int& px) const;
    bool MapY(float y, int& py) const;

    // Range from values that are not negative (start 0 on a linear axis).
    // Values that are not finite take no part.
    void XScaleUnit(int n, const float* values);
    void YScaleUnit(int n, const float* values);
    // Range from signed values: symmetric about 0 when any is negative.
    void XScaleUnit1(int n, const float* values, const ScaleError& error = {});
    void YScaleUnit1(int n, const float* values, const ScaleError& error = {});

    static std::string _round_number(float value);
    static bool zero_string(std::string_view text);
    // Label format for a grid step and the minor divisions it suits; 0 and
    // format untouched when the step is not positive or not finite.
    static int sub_scale(float step, std::string& format);

    void Clear(ICanvas& canvas, TColor colour) const;
    void DrawWaku(ICanvas& canvas, const ScaleError& error = {}) const;
    void DrawWakuN(ICanvas& canvas, const ScaleError& error = {});
    // rows, when given, are MapRowsNear's rows of y: series drawn against
    // the same vertical values map them once.
    void DrawGraph(ICanvas& canvas, int n, const float* x, const float* y, const int* rows = nullptr) const;
    // The rows of n values into rows; false when any is not placed or far
    // off (rows is then of no use).
    bool MapRowsNear(int n, const float* y, int* rows) const;
    void PlotGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size) const;
    void SkipGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size, int skip) const;

private:
    // value in printf's format (of one double).
    static std::string Printf(const char* format, double value);
    // The mapping of one axis, with its derived values worked out once.
    struct AxisMap {
        int origin;
        int pitch;
        double start;
        double step;
        double logStep;  // log10 of the ratio, on a logarithmic axis
        bool linear;
        int sign;  // +1 rightwards, -1 upwards
        // The pixel position before truncation; NaN when v cannot be placed.
        double Exact(float v) const;
        bool Map(float v, int& pixel) const;
        // Columns (or rows) of n values, those within ±2^30 (whose pixel
        // it gives) marked near; returns how many are not. When none is,
        // near may be left as it was.
        int Near(const float* v, int n, int* pixel, bool* near) const;
    };
    AxisMap MapOfX() const;
    AxisMap MapOfY() const;
    struct Axis;
    Axis AxisX();
    Axis AxisY();
    static void ScaleUnit(Axis axis, int n, const float* values);
    static void ScaleUnit1(Axis axis, int n, const float* values, const ScaleError& error);
    // Frame drawing; labelFormat is empty for DrawWaku.
    void DrawFrame(ICanvas& canvas, const ScaleError& error, const std::string* formatX,
                   const std::string* formatY) const;
    std::string Label(bool linear, float start, float step, int r, const std::string* format) const;
    void ZoomedGrid(ICanvas& canvas, bool horizontal, int top, int right) const;
    std::string FrameLabel(const ViewAxis& view, bool linear, float start, float step, int r,
                           const std::string* format) const;
    // Steps 1 to 3 of the marker plots; false to skip the point, and stop
    // set when the plot ends at the right edge.
    bool MarkerPoint(float x, float y, int& px, int& py, bool& stop) const;
    static void Marker(ICanvas& canvas, int px, int py, int type, int size);
};

// Truncation toward zero of a pixel position, held inside int range.
int TruncPixel(double v);

}  // namespace trevalon
