#include "Raster.h"

#include "graph/ColumnRuns.h"
#include "graph/LineSorts.h"
#include "graph/PixelWriters.h"

#include <algorithm>
#include <type_traits>

namespace trevalon {

void Raster::SetLineClip(int left, int top, int right, int bottom) { clip_ = {left, top, right, bottom}; }

void Raster::ClearLineClip() { clip_ = {0, 0, INT_MAX, INT_MAX}; }

void Raster::MoveTo(Coord x, Coord y)
{
    pen_ = Hold(Point{x, y});
    dashPhase_ = 0;
    ++penMoves_;
}

void Raster::LineTo(Coord x, Coord y)
{
    const Point to{x, y};
    PolylineTo(&to, 1);
}

void Raster::PolylineTo(const Point* points, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidPolyline(n, [points](int i) { return Hold(points[i]); });
            return;
        }
        // Held first, so that the runs are those of the points drawn.
        Coord xs[kPointChunk], ys[kPointChunk];
        for (int from = 0; from < n; from += kPointChunk) {
            const int m = std::min(kPointChunk, n - from);
            for (int i = 0; i < m; ++i) {
                const Point p = Hold(points[from + i]);
                xs[i] = p.x;
                ys[i] = p.y;
            }
            SolidRuns<kPointChunk>(xs, ys, m);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Point to = Hold(points[i]);
        PenLine(pen_, to);
        pen_ = to;
    }
}

void Raster::PolylineTo(const int* xs, const int* ys, int n)
{
    penMoves_ += n > 0;
    if (penStyle_ == PenStyle::Solid && penWidth_ == 1) {
        if (runs_ == Runs::Off) {
            SolidSteps(xs, ys, n);
            return;
        }
        for (int from = 0; from < n; from += kRunChunk)
            SolidRuns<kRunChunk>(xs + from, ys + from, std::min(kRunChunk, n - from));
        return;
    }
    ICanvas::PolylineTo(xs, ys, n);
}

void Raster::PrepareShortLines(ptrdiff_t stride)
{
    shortStride_ = stride;
    shortLines_.assign(kShortSide * kShortSide * kShortReach, 0);
    for (int dy = -kShortReach; dy <= kShortReach; ++dy) {
        for (int dx = -kShortReach; dx <= kShortReach; ++dx) {
            Walk w = Whole({0, 0}, {dx, dy});
            int32_t* offsets = &shortLines_[static_cast<size_t>(ShortLine(dx, dy))];
            w.Step();
            for (Coord k = 1; k < w.count; ++k, w.Step())
                offsets[k - 1] = static_cast<int32_t>(w.y * shortStride_ + w.x);
        }
    }
}

bool Raster::LineTarget(void* target)
{
    const Surface s = Pixels();
    if (s.stride != shortStride_) PrepareShortLines(s.stride);
    const Coord left = std::max(clip_.left, 0), top = std::max(clip_.top, 0);
    const Coord right = std::min(clip_.right, s.width), bottom = std::min(clip_.bottom, s.height);
    *static_cast<SolidTarget*>(target) = {s.bits, s.stride, ToRgb(penColour_), left, top, right, bottom,
                                          shortLines_.data()};
    return right > left && bottom > top;
}

template <class At>
void Raster::SolidPolyline(int n, At at)
{
    SolidTarget set;
    if (!LineTarget(&set)) {
        if (n > 0) pen_ = at(n - 1);
        return;
    }
    // A copy whose address goes nowhere: the picture's writes leave it be.
    const SolidTarget target = set;
    uint32_t sink = 0;
    Point from = pen_;
    bool fromInside = target.Inside(from);
    for (int i = 0; i < n; ++i) {
        const Point to = at(i);
        const bool toInside = target.Inside(to);
        target.Line(from, to, fromInside, toInside, &sink);
        from = to;
        fromInside = toInside;
    }
    pen_ = from;
}

void Raster::SolidSteps(const int* xs, const int* ys, int n)
{
    SolidTarget set;
    if (!LineTarget(&set) || n <= 0) {
        if (n > 0) pen_ = {xs[n - 1], ys[n - 1]};
        return;
    }
    const SolidTarget target = set;
    uint32_t sink = 0;
    // Every write here is in one colour, so the lines may be drawn in any
    // order: those whose pixels are known at once are sorted out first,
    // several at a time, and their pixels written one after another; the
    // others follow one by one. A line of no length draws nothing, but its pixel is
    // drawn all the same by the line that leaves it, unless none does: the
    // lines at the end that stay on the last point are left out (the line
    // from the pen is drawn the long way, and so never sorted).
    int drawn = n;
    while (drawn > 1 && xs[drawn - 2] == xs[n - 1] && ys[drawn - 2] == ys[n - 1]) --drawn;
    const StepBox box{static_cast<int>(target.left), static_cast<int>(target.top), static_cast<int>(target.right),
                      static_cast<int>(target.bottom), static_cast<int>(target.stride)};
    // Room for the pixels of every line and a full store of sixteen lanes beyond.
    int32_t pixels[kMostSorted * kStepChunk + 16];
    int others[kStepChunk + 16];
    for (int first = 0; first < drawn; first += kStepChunk) {
        const int last = std::min(drawn, first + kStepChunk);
        StepSort sort{pixels, others};
        if (first == 0) sort.others[sort.otherCount++] = 0;  // from the pen
        SortSteps(xs, ys, std::max(first, 1), last, box, sort);
        const int pixelCount = sort.pixelCount, otherCount = sort.otherCount;
        for (int k = 0; k < pixelCount; ++k) target.bits[pixels[k]] = target.on;
        for (int k = 0; k < otherCount; ++k) {
            const int i = others[k];
            const Point from = i == 0 ? pen_ : Point{xs[i - 1], ys[i - 1]};
            const Point to{xs[i], ys[i]};
            target.Line(from, to, target.Inside(from), target.Inside(to), &sink);
        }
    }
    pen_ = {xs[n - 1], ys[n - 1]};
}

template <int N, class V>
void Raster::SolidRuns(const V* xs, const V* ys, int n)
{
    // Each stretch keeps its own first and last point, so a run split
    // between two of them still draws the same.
    V columnX[N], columnY[N], rowX[N], rowY[N];
    const bool always = runs_ == Runs::Always;
    if (always || ColumnRunsPay(xs, n)) {
        n = ReduceColumnRuns(xs, ys, n, columnX, columnY);
        xs = columnX;
        ys = columnY;
    }
    if (always || ColumnRunsPay(ys, n)) {
        n = ReduceColumnRuns(ys, xs, n, rowY, rowX);
        xs = rowX;
        ys = rowY;
    }
    if constexpr (std::is_same_v<V, int>) {
        SolidSteps(xs, ys, n);
    } else {
        SolidPolyline(n, [xs, ys](int i) { return Point{xs[i], ys[i]}; });
    }
}

void Raster::PenLine(Point from, Point to)
{
    // The pen's square of w pixels from (x − w/2, y − w/2) reaches the
    // pixels written (the picture within the clip) from centres this far
    // outside them.
    const Surface s = Pixels();
    const int w = penWidth_;
    const int left = std::max(clip_.left, 0), top = std::max(clip_.top, 0);
    const int right = std::min(clip_.right, s.width), bottom = std::min(clip_.bottom, s.height);
    const Coord before = w - 1 - w / 2, after = w / 2;
    Walk walk = Visible(from, to, {left - before, top - before, right - 1 + after, bottom - 1 + after});
    const uint32_t on = ToRgb(penColour_), off = ToRgb(brushColour_);
    constexpr Coord kDashPeriod = kDashOn + kDashOff;
    for (Coord k = 0; k < walk.count; ++k, walk.Step()) {
        // The dots count from the start of the line, seen or not; dashes
        // from the polyline's start.
        const Coord m = walk.first + k;
        const bool gap = penStyle_ == PenStyle::Dot    ? (m & 1) != 0
                         : penStyle_ == PenStyle::Dash ? (dashPhase_ + m) % kDashPeriod >= kDashOn
                                                       : false;
        if (gap && penStyle_ == PenStyle::Dash) continue;
        const uint32_t rgb = gap ? off : on;
        const int x0 = static_cast<int>(walk.x - after), y0 = static_cast<int>(walk.y - after);
        for (int y = std::max(y0, top); y < std::min(y0 + w, bottom); ++y) {
            uint32_t* line = s.bits + y * s.stride;
            for (int x = std::max(x0, left); x < std::min(x0 + w, right); ++x) line[x] = rgb;
        }
    }
    if (penStyle_ == PenStyle::Dash) {
        const Walk whole = Whole(from, to);
        dashPhase_ = (dashPhase_ + whole.a % kDashPeriod) % kDashPeriod;
    }
}

void Raster::FillRect(int left, int top, int right, int bottom)
{
    const Surface s = Pixels();
    const uint32_t rgb = ToRgb(brushColour_);
    for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y) {
        uint32_t* line = s.bits + y * s.stride;
        std::fill(line + std::clamp(left, 0, s.width), line + std::clamp(right, 0, s.width), rgb);
    }
}

void Raster::Polygon(const std::vector<Point>& points)
{
    if (points.empty()) return;
    FillPolygon(points);
    // The outline through the canvas's own lines, with the pen as set; the
    // pen position stays where it was.
    const Point kept = pen_;
    pen_ = Hold(points.front());
    PolylineTo(points.data() + 1, static_cast<int>(points.size()) - 1);
    LineTo(points.front().x, points.front().y);
    pen_ = kept;
}

PixelRaster::PixelRaster(int width, int height, uint32_t fill)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_))  // zeros, as memset writes them
{
    if (fill != 0) std::fill(pixels_.begin(), pixels_.end(), fill);
}

TColor PixelRaster::Pixel(int x, int y) const
{
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return kWhite;
    return FromRgb(Row(y)[x]);
}

}  // namespace trevalon
