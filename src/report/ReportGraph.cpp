/*
 * Draws one stretch of changed samples with its surroundings as a graph. The texts of the window
 * are read once into three series (original, corrected, changed), whose extremes give the scales;
 * the GraphModel then gets its grid and margins and draws the frame. The series follow from back
 * to front: original, corrected, markers.
 */
#include "ReportGraph.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/ShiftJis.h"
#include "graph/GraphModel.h"
#include "graph/GraphView.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trevalon {

namespace {

constexpr TColor kOriginalGrey = RGBColor(150, 150, 150);
constexpr int kMarkerSpacing = 6;  // pixels between two markers, at the least

// A series in pieces: a value that is no number, or a data deleted, ends
// a piece.
struct Series {
    // x and y grow together, so an index into one is valid in the other.
    std::vector<float> x, y;
    std::vector<size_t> ends;  // where each piece ends in x and y
    bool any = false;
    float lo = 0, hi = 0;
    void Add(int k, std::string_view text)
    {
        double v = 0;
        // The number is tested as the float it is drawn as: one too large for a float ends the
        // piece like a text that is no number.
        if (!TryStrictNumber(text, v) || !std::isfinite(static_cast<float>(v))) {
            Break();
            return;
        }
        const float f = static_cast<float>(v);
        x.push_back(static_cast<float>(k));
        y.push_back(f);
        // The first value replaces the initial 0, so a series of 5 to 7 has its low at 5.
        lo = any ? std::min(lo, f) : f;
        hi = any ? std::max(hi, f) : f;
        any = true;
    }
    void Break()
    {
        // Two breaks in a row, or one before the first point, add nothing. Two points, two breaks
        // and a third point give ends = {2}: the pieces are points 0 to 1 and point 2.
        if (ends.empty() ? !x.empty() : ends.back() != x.size()) ends.push_back(x.size());
    }
    template <typename F>
    void Pieces(F&& f) const
    {
        size_t from = 0;
        for (const size_t end : ends) {
            if (end > from) f(static_cast<int>(end - from), x.data() + from, y.data() + from);
            from = end;
        }
        // The last piece has no entry in ends unless a break followed it.
        if (x.size() > from) f(static_cast<int>(x.size() - from), x.data() + from, y.data() + from);
    }
};

// The scale over lo .. hi on 4 to 8 divisions that wastes least of the
// axis; whole: whole steps only (data numbers).
struct Scale {
    AxisScale axis;
    int divisions;
};
// The waste is judged by the length covered, divisions times step: 6 of 20 (120) beat 4 of 50
// (200). On a tie the fewer divisions stay, since the comparison is strict.
Scale TightScale(double lo, double hi, bool whole)
{
    Scale best{FittedScale(4, lo, hi), 4};
    for (int d = 4; d <= 8; ++d) {
        AxisScale s = FittedScale(d, lo, hi);
        if (whole && (s.step < 1 || std::floor(s.step) != s.step)) {
            // A step of 2.5 becomes 5, and with lo at 12 the start moves down to 10. Four
            // divisions then reach 30, so with hi at 33 this candidate is passed over.
            s.step = std::max(1.0f, std::ceil(s.step / 5) * 5);
            s.start = std::floor(static_cast<float>(lo) / s.step) * s.step;
            if (s.start + d * s.step < hi) continue;
        }
        if (d * s.step < best.divisions * best.axis.step) best = {s, d};
    }
    return best;
}

std::string AxisTitle(const TMeasureSet& set, int c)
{
    const TChannelHeader& h = set.Header(c);
    return set.ToUtf8(h.nameText) + " [" + set.ToUtf8(h.unitText) + "]";
}

}  // namespace

TGraphWindow WindowAround(const TReportStretch& stretch, int loadedData)
{
    // The stretch in the middle third, and ten data each side at the least.
    const int span = stretch.lastLoaded - stretch.firstLoaded + 1;
    // For 100 to 104 the margin is 10 and the window 90 to 114; for 100 to 129 it is 30 and the
    // window 70 to 159. Near an end of the record the window is cut, and the stretch is no longer
    // in the middle.
    const int margin = std::max(10, span);
    return {std::max(1, stretch.firstLoaded - margin), std::min(loadedData, stretch.lastLoaded + margin)};
}

// Text widths are measured with the font the canvas has on entry, so the margins depend on it.
TGraphDrawn DrawStretchGraph(const TMeasureSet& set, const TReportStretch& stretch, ICanvas& canvas)
{
    const int c = stretch.channel;
    const TGraphWindow window = WindowAround(stretch, set.LoadedDataCount());
    Series original, corrected, changed;
    for (int k = window.first; k <= window.last; ++k) {
        const std::string_view before = set.LoadedValueText(c, k);
        original.Add(k, before);
        const int now = set.DataNumberOfLoaded(k);
        // 0 stands for a data since deleted. The original has its point already, so only the
        // corrected series gets the gap.
        if (now == 0) {
            corrected.Break();
            continue;
        }
        const std::string_view after = set.ValueText(c, now);
        corrected.Add(k, after);
        // Texts are compared, not numbers: 1.0 made 1.00 counts as changed. A new text that is no
        // number adds no point and so gets no marker.
        if (after != before) changed.Add(k, after);
    }

    GraphModel g;
    g.Width = kGraphWidth;
    g.Height = kGraphHeight;
    const bool any = original.any || corrected.any;
    // A series without points still has 0 as its low and high; taking it in would drag the axis to
    // 0.
    const float lo = !original.any ? corrected.lo : !corrected.any ? original.lo : std::min(original.lo, corrected.lo);
    const float hi = !original.any ? corrected.hi : !corrected.any ? original.hi : std::max(original.hi, corrected.hi);
    const Scale x = TightScale(window.first, window.last, true);
    const Scale y = TightScale(any ? lo : 0, any ? hi : 0, false);
    g.NGridX = x.divisions;
    g.NGridY = y.divisions;
    g.SubX = g.SubY = 2;
    g.SValueX = x.axis.start;
    g.VValueX = x.axis.step;
    g.SValueY = y.axis.start;
    g.VValueY = y.axis.step;
    // The scale's labels clear of the first data number's below them, which
    // the window's small font never meets.
    g.LabelGapY = 10 + canvas.TextWidth("000000") / 2;
    g.OriginX = canvas.TextWidth("-000000.0000") + 30 + g.LabelGapY;
    g.OriginY = kGraphHeight - 3 * kGraphFontPixels - 30;
    // Rounded down to a multiple of the divisions, so the grid's cells are equal in whole pixels.
    // For the height, OriginY is 1000 - 84 - 30 = 886, which leaves 810; 4 divisions take 202
    // each, 808 together.
    g.WidthX = (kGraphWidth - g.OriginX - 60) / g.NGridX * g.NGridX;
    g.HeightY = (g.OriginY - 2 * kGraphFontPixels - 20) / g.NGridY * g.NGridY;
    g.TitleX = "データ番号（読み込んだときの番号）";
    g.TitleY = AxisTitle(set, c);
    g.DrawWaku(canvas);

    TGraphDrawn drawn;
    drawn.originals = static_cast<int>(original.x.size());
    drawn.corrected = static_cast<int>(corrected.x.size());
    drawn.marked = static_cast<int>(changed.x.size());
    canvas.SetBrushColor(kWhite);
    canvas.SetPenColor(kOriginalGrey);
    canvas.SetPenWidth(3);
    canvas.SetPenStyle(PenStyle::Dash);
    // Drawn first, so the corrected line covers it wherever the two agree.
    original.Pieces([&](int n, const float* xs, const float* ys) { g.DrawGraph(canvas, n, xs, ys); });
    canvas.SetPenStyle(PenStyle::Solid);
    canvas.SetPenColor(set.Colour(c));
    canvas.SetPenWidth(3);
    corrected.Pieces([&](int n, const float* xs, const float* ys) { g.DrawGraph(canvas, n, xs, ys); });

    // The changed samples, one marker a few pixels at the most.
    canvas.SetPenWidth(2);
    canvas.SetBrushColor(set.Colour(c));
    std::vector<float> mx, my;
    int lastPx = 0;
    for (size_t i = 0; i < changed.x.size(); ++i) {
        int px = 0;
        // The distance is taken from the last marker kept, not from the last sample: at pixels
        // 100, 103, 106 and 110 the markers stand at 100 and 106. A sample MapX does not place is
        // left out.
        if (!g.MapX(changed.x[i], px) || (!mx.empty() && px - lastPx < kMarkerSpacing)) continue;
        lastPx = px;
        mx.push_back(changed.x[i]);
        my.push_back(changed.y[i]);
    }
    g.PlotGraph(canvas, static_cast<int>(mx.size()), mx.data(), my.data(), 0, 7);
    drawn.markers = static_cast<int>(mx.size());
    canvas.SetPenWidth(1);
    return drawn;
}

}  // namespace trevalon
