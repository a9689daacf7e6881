#include "WindowDrawing.h"

#include "app/OriginalOverlay.h"
#include "data/MeasureSet.h"
#include "data/ShiftJis.h"
#include "graph/Raster.h"

#include <algorithm>
#include <optional>
#include <string>

namespace trevalon {

namespace {

// "name [unit]" of a channel, for an axis title.
std::string AxisTitle(const TChannelHeader& h)
{
    return SjisToUtf8Lenient(h.nameText) + " [" + SjisToUtf8Lenient(h.unitText) + "]";
}

// The scale of one axis for a column: zero-centred, or fitted to the
// column's values.
struct Scale {
    float start, step;  // SValue, VValue
    GraphModel::ViewAxis view;
};

// The line clip around the plot area while the series are drawn.
class PlotClip {
public:
    PlotClip(ICanvas& canvas, const GraphModel& graph) : canvas_(canvas)
    {
        const PlotArea area = PlotAreaOf(graph);
        canvas_.SetLineClip(area.left, area.bottom - area.height, area.left + area.width + 1, area.bottom + 1);
    }
    ~PlotClip() { canvas_.ClearLineClip(); }
    PlotClip(const PlotClip&) = delete;
    PlotClip& operator=(const PlotClip&) = delete;

private:
    ICanvas& canvas_;
};

// The original values of the series' changed stretches, in grey and
// dashed, each through its series' mapping; the pen as it was after.
template <typename Model>
void DrawOriginalUnder(const TWindowPlan& plan, ICanvas& canvas, const std::vector<int>& channels,
                       const std::vector<const WindowNumbers::Column*>& series, const float* y, const Model& modelOf)
{
    const TChangedWindow changed(*plan.original, plan.first, plan.count);
    if (changed.Empty()) return;
    const TColor colour = canvas.PenColor();
    const PenStyle style = canvas.GetPenStyle();
    canvas.SetPenColor(kOriginalColour);
    canvas.SetPenStyle(PenStyle::Dash);
    for (size_t s = 0; s < series.size(); ++s)
        changed.Draw(modelOf(s), canvas, channels[s], plan.common, series[s]->values, y);
    canvas.SetPenColor(colour);
    canvas.SetPenStyle(style);
}

}  // namespace

void ZeroCentredScale(GraphModel& graph, bool vertical, float largest, bool anyValue)
{
    if (vertical) {
        graph.YScaleUnit(anyValue ? 1 : 0, &largest);
        graph.VValueY = 2 * graph.VValueY;
        graph.SValueY = -2 * graph.VValueY;
    } else {
        graph.XScaleUnit(anyValue ? 1 : 0, &largest);
        graph.VValueX = 2 * graph.VValueX;
        graph.SValueX = -2 * graph.VValueX;
    }
}

AxisScale FittedScaleOf(const WindowNumbers::Column& column, int divisions)
{
    return column.smallest <= column.greatest ? FittedScale(divisions, column.smallest, column.greatest)
                                              : FittedScale(divisions, 0, 0);
}

std::vector<int> TWindowPlan::Plotted() const
{
    std::vector<int> plotted;
    for (int r = firstChannel; r <= lastChannel; ++r)
        if (r != common) plotted.push_back(r);
    return plotted;
}

TWindowDrawn DrawWindow(const TWindowPlan& plan, GraphModel& graph, ICanvas& canvas,
                        const GraphModel::ScaleError& error,
                        const std::function<bool(uint64_t done, uint64_t total)>& progress)
{
    const TMeasureSet& data = plan.data;
    const int count = plan.count;
    const std::vector<int> plotted = plan.Plotted();
    TWindowDrawn drawn;
    // Converting the numbers, then plotting them, on one progress.
    const uint64_t plotting = static_cast<uint64_t>(count) * plotted.size();
    uint64_t converting = 0;
    const auto converted = [&](uint64_t done, uint64_t total) {
        converting = total;
        return progress(done, total + plotting);
    };
    if (!plan.numbers.Prepare(data, plan.first, count, plan.common, plotted, converted)) {
        drawn.outcome = TWindowDrawn::Outcome::Cancelled;
        return drawn;
    }
    const WindowNumbers::Column& y = *plan.numbers.Find(plan.common);
    if (const int stop = y.StopAsCommon(count); stop < count) {
        drawn.outcome = TWindowDrawn::Outcome::Refused;
        drawn.refusedChannel = plan.common;
        drawn.refusedAt = stop;
        return drawn;
    }
    const bool fitted = plan.mode == ScaleMode::DataRange;
    const auto fit = [&](const WindowNumbers::Column& c, float& start, float& step, int divisions) {
        if (!fitted || count == 0) return;
        const AxisScale s = FittedScaleOf(c, divisions);
        start = s.start;
        step = s.step;
    };
    // Drawn in the view when fitted or zoomed; else by the properties alone.
    const bool viewed = fitted || !plan.view.Whole();
    const auto viewOf = [&](float start, float step, int divisions, bool vertical) {
        if (!viewed) return GraphModel::ViewAxis{};
        return vertical ? plan.view.ApplyY(start, step, divisions) : plan.view.ApplyX(start, step, divisions);
    };
    // The scale selection needs only the largest magnitude.
    ZeroCentredScale(graph, true, y.largest, count > 0);
    fit(y, graph.SValueY, graph.VValueY, graph.NGridY);
    graph.ViewY = viewOf(graph.SValueY, graph.VValueY, graph.NGridY, true);
    graph.TitleY = AxisTitle(data.Header(plan.common));
    graph.DrawWaku(canvas, error);

    // The series drawn: the plotted channels before the first one whose
    // reading stops, each on its own horizontal scale.
    std::vector<const WindowNumbers::Column*> series;
    std::vector<int> seriesChannels;
    std::vector<Scale> scales;
    std::vector<TColor> colours;
    for (int r : plotted) {
        const WindowNumbers::Column& x = *plan.numbers.Find(r);
        if (const int stop = x.StopAsPlotted(count); stop < count) {
            drawn.outcome = TWindowDrawn::Outcome::Refused;
            drawn.refusedChannel = r;
            drawn.refusedAt = stop;
            break;
        }
        ZeroCentredScale(graph, false, x.largest, count > 0);
        fit(x, graph.SValueX, graph.VValueX, graph.NGridX);
        graph.ViewX = viewOf(graph.SValueX, graph.VValueX, graph.NGridX, false);
        graph.TitleX = "";
        series.push_back(&x);
        seriesChannels.push_back(r);
        scales.push_back({graph.SValueX, graph.VValueX, graph.ViewX});
        colours.push_back(data.Colour(r));
        drawn.lastDrawn = r;
    }
    // One channel has its own frame, with its scale and title.
    if (plan.firstChannel == plan.lastChannel && !series.empty()) {
        graph.TitleX = AxisTitle(data.Header(plotted.front()));
        graph.DrawWaku(canvas, error);
    }
    const GraphModel model = graph;
    {
        // Zoomed, the series stay within the frame.
        std::optional<PlotClip> clip;
        if (model.ViewY.zoomed || std::any_of(scales.begin(), scales.end(), [](const Scale& s) { return s.view.zoomed; }))
            clip.emplace(canvas, model);
        // Every series is drawn against the same vertical values: their rows
        // are mapped once.
        std::vector<int> rows(static_cast<size_t>(count));
        const bool rowsNear = model.MapRowsNear(count, y.values, rows.data());
        const auto ownModel = [&](size_t s) {
            GraphModel own = model;
            const Scale& scale = scales[s];
            own.SValueX = scale.start;
            own.VValueX = scale.step;
            own.ViewX = scale.view;
            return own;
        };
        if (plan.original) DrawOriginalUnder(plan, canvas, seriesChannels, series, y.values, ownModel);
        const bool complete = DrawSeries(
            canvas, colours,
            [&](ICanvas& c, int s) {
                ownModel(static_cast<size_t>(s))
                    .DrawGraph(c, count, series[static_cast<size_t>(s)]->values, y.values, rowsNear ? rows.data() : nullptr);
            },
            [&](int done) {
                return progress(converting + static_cast<uint64_t>(done) * static_cast<uint64_t>(count),
                                converting + plotting);
            });
        if (!complete) {
            drawn.outcome = TWindowDrawn::Outcome::Cancelled;
            return drawn;
        }
    }
    // As if about to draw the refused channel.
    if (drawn.outcome == TWindowDrawn::Outcome::Refused) canvas.SetPenColor(data.Colour(drawn.refusedChannel));
    return drawn;
}

}  // namespace trevalon
