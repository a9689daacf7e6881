// The series: polylines through the mapped points, and marker plots.
#include "GraphModel.h"

#include <algorithm>
#include <cmath>

namespace trevalon {

namespace {

constexpr double kReach = kFarLimit;  // exact: a power of two

bool WithinReach(double x, double y) { return std::fabs(x) <= kReach && std::fabs(y) <= kReach; }

// A line with an end beyond the canvas's reach: only its part within the
// reach is drawn, found in extended precision so that it keeps its
// direction. The pen ends at (x1, y1), or as near to it as the canvas holds.
void FarLine(ICanvas& canvas, double x0, double y0, double x1, double y1)
{
    constexpr long double reach = kReach;
    const long double p[2] = {x0, y0};
    const long double d[2] = {static_cast<long double>(x1) - x0, static_cast<long double>(y1) - y0};
    long double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (std::fabs(p[axis]) > reach) t0 = 2;  // parallel to the reach, outside it
            continue;
        }
        long double ta = (-reach - p[axis]) / d[axis], tb = (reach - p[axis]) / d[axis];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    auto hold = [&](long double v) { return static_cast<Coord>(std::clamp(v, -reach, reach)); };
    if (t0 > t1) {
        canvas.MoveTo(hold(x1), hold(y1));
        return;
    }
    // Ends within the reach are taken as they are, not recomputed.
    canvas.MoveTo(hold(t0 == 0 ? p[0] : p[0] + t0 * d[0]), hold(t0 == 0 ? p[1] : p[1] + t0 * d[1]));
    canvas.LineTo(hold(t1 == 1 ? x1 : p[0] + t1 * d[0]), hold(t1 == 1 ? y1 : p[1] + t1 * d[1]));
}

}  // namespace
void GraphModel::DrawGraph(ICanvas& canvas, int n, const float* x, const float* y, const int* rows) const
{
    const AxisMap mx = MapOfX(), my = MapOfY();
    constexpr int kBlock = 1024;
    int px[kBlock], ownRows[kBlock];
    bool nearX[kBlock], nearY[kBlock];
    Point batch[kBlock];
    int count = 0;
    bool started = false;
    double lastX = 0, lastY = 0;  // the last point placed, truncated but not held
    for (int from = 0; from < n; from += kBlock) {
        const int m = std::min(kBlock, n - from);
        const int farX = mx.Near(x + from, m, px, nearX);
        // Rows mapped beforehand are all near.
        const int* py = rows ? rows + from : ownRows;
        const int farY = rows ? 0 : my.Near(y + from, m, ownRows, nearY);
        if (farX + farY == 0 && (!started || WithinReach(lastX, lastY))) {
            // The common case: every point of the block placed, none far.
            int first = 0;
            if (!started) {
                canvas.MoveTo(px[0], py[0]);
                started = true;
                first = 1;
            }
            canvas.PolylineTo(px + first, py + first, m - first);
            lastX = px[m - 1];
            lastY = py[m - 1];
            continue;
        }
        for (int k = 0; k < m; ++k) {
            double fx = px[k], fy = py[k];
            if (!((farX == 0 || nearX[k]) && (farY == 0 || nearY[k]))) {
                // Not placed at all (left out and bridged), or far off.
                fx = mx.Exact(x[from + k]);
                fy = my.Exact(y[from + k]);
                if (std::isnan(fx) || std::isnan(fy)) continue;
            }
            const bool reach = WithinReach(fx, fy);
            if (!started) {
                started = true;
                // A far first point only parks the pen; its line is found
                // with the next point.
                canvas.MoveTo(static_cast<Coord>(std::clamp(fx, -kReach, kReach)),
                              static_cast<Coord>(std::clamp(fy, -kReach, kReach)));
            } else if (reach && WithinReach(lastX, lastY)) {
                batch[count++] = {static_cast<Coord>(fx), static_cast<Coord>(fy)};
            } else {
                canvas.PolylineTo(batch, count);
                count = 0;
                FarLine(canvas, lastX, lastY, fx, fy);
            }
            lastX = fx;
            lastY = fy;
        }
        canvas.PolylineTo(batch, count);
        count = 0;
    }
}

bool GraphModel::MarkerPoint(float x, float y, int& px, int& py, bool& stop) const
{
    if (!MapX(x, px)) return false;
    if (px > OriginX + WidthX) {
        stop = true;
        return false;
    }
    return MapY(y, py);
}

void GraphModel::Marker(ICanvas& canvas, int px, int py, int type, int s)
{
    const int h = (s + 1) / 2;
    auto outline = [&](std::initializer_list<Point> points) {
        const Point* p = points.begin();
        canvas.MoveTo(p->x, p->y);
        for (++p; p != points.end(); ++p) canvas.LineTo(p->x, p->y);
        canvas.LineTo(points.begin()->x, points.begin()->y);
    };
    switch (type) {
    case 0:
        canvas.Ellipse(px - s, py - s, px + s, py + s);
        break;
    case 1:
        canvas.Polygon({{px, py - s}, {px - s, py + h}, {px + s, py + h}});
        outline({{px, py - s}, {px - s, py + h}, {px + s, py + h}});
        break;
    case 2:
        canvas.FillRect(px - h, py - h, px + h, py + h);
        outline({{px - h, py - h}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}});
        break;
    case 3:
        canvas.Polygon({{px, py - h}, {px - h, py}, {px, py + h}, {px + h, py}});
        outline({{px, py - h}, {px - h, py}, {px, py + h}, {px + h, py}});
        break;
    case 4:
        canvas.MoveTo(px - s, py - s);
        canvas.LineTo(px + s, py + s);
        canvas.MoveTo(px + s, py - s);
        canvas.LineTo(px - s, py + s);
        break;
    case 5:
        canvas.MoveTo(px, py - s);
        canvas.LineTo(px, py + s);
        canvas.MoveTo(px + s, py);
        canvas.LineTo(px - s, py);
        break;
    default:
        break;
    }
}

void GraphModel::PlotGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size) const
{
    for (int i = 0; i < n; ++i) {
        int px = 0, py = 0;
        bool stop = false;
        if (!MarkerPoint(x[i], y[i], px, py, stop)) {
            if (stop) return;
            continue;
        }
        Marker(canvas, px, py, type, size);
    }
}

void GraphModel::SkipGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size,
                           int skip) const
{
    if (skip == 0) return;
    for (int i = 0; i < n; ++i) {
        if (skip > 1 && i % skip != 0) continue;
        int px = 0, py = 0;
        bool stop = false;
        if (!MarkerPoint(x[i], y[i], px, py, stop)) {
            if (stop) return;
            continue;
        }
        const PenStyle kept = canvas.GetPenStyle();
        canvas.SetPenStyle(PenStyle::Solid);
        Marker(canvas, px, py, type, size);
        canvas.SetPenStyle(kept);
    }
}
}  // namespace trevalon
