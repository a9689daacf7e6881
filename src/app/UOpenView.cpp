/*
 * Changes how the drawn window is seen and draws it again. The commands alter the zoom, the scale
 * mode or the overlay of original values, and all end in DrawAgain, which plots StepWindow anew
 * and puts the former drawing back when plotting fails. The zoom and pan commands open a
 * DrawingScope before they touch view_, so that the old view is what it holds. HoverText draws
 * nothing and reads the samples the last drawing left.
 */
#include "UOpen.h"

#include "app/OriginalShown.h"
#include "data/MeasureSet.h"
#include "examine/Picking.h"
#include "graph/MyGraph.h"
#include "toolkit/Platform.h"

#include <QAction>
#include <algorithm>
#include <climits>
#include <cmath>

namespace trevalon {

namespace {

// One wheel notch zooms in to this part of the span, or out by its inverse.
constexpr double kWheelFactor = 0.8;

}  // namespace

void TOpen::SetScaleMode(ScaleMode mode)
{
    // Set before the early return: clicking the mode already chosen unchecks its item, and this
    // checks it again.
    ZeroCentredItem->setChecked(mode == ScaleMode::ZeroCentred);
    DataRangeItem->setChecked(mode == ScaleMode::DataRange);
    if (mode == scaleMode_) return;
    scaleMode_ = mode;
    // A zoom was made on the old scale's range and would show some other part on the new one.
    view_.Reset();
    DrawAgain();
}

void TOpen::SetOriginalShown(bool on)
{
    OriginalItem->setChecked(on);
    if (on == original_) return;
    original_ = on;
    KeepOriginalShown(on);
    DrawAgain();
}

void TOpen::WheelZoom(int x, int y, int steps, bool horizontal, bool vertical)
{
    if (StepWindow.count <= 0 || steps == 0) return;
    DrawingScope scope(*this);  // a cancelled drawing keeps the view it had
    // Positive steps zoom in: two give 0.8 × 0.8 = 0.64 of the span, minus one gives 1.25 times
    // it. The clamp keeps one call between about 0.107 and 9.3 times.
    view_.Wheel(PlotAreaOf(*MyGraph1), x, y, std::pow(kWheelFactor, std::clamp(steps, -10, 10)), horizontal,
                vertical);
    DrawAgain();
}

void TOpen::BoxZoom(int x0, int y0, int x1, int y1)
{
    if (StepWindow.count <= 0) return;
    DrawingScope scope(*this);
    // Box answers whether it took the rectangle; if not, the picture stands as it is.
    if (view_.Box(PlotAreaOf(*MyGraph1), x0, y0, x1, y1)) DrawAgain();
}

void TOpen::Pan(int dx, int dy)
{
    if (StepWindow.count <= 0 || (dx == 0 && dy == 0)) return;
    DrawingScope scope(*this);
    view_.Pan(PlotAreaOf(*MyGraph1), dx, dy);
    DrawAgain();
}

void TOpen::WholeView()
{
    if (view_.Whole()) return;
    DrawingScope scope(*this);
    view_.Reset();
    DrawAgain();
}

// True also when there was nothing to draw; false only when plotting failed and the former drawing
// was restored.
bool TOpen::DrawAgain()
{
    TStepWindow& sw = StepWindow;
    if (sw.count <= 0 || !w_.Data->Loaded()) return true;
    DrawingScope scope(*this);
    // Rows deleted since: the window ends at the last data.
    sw.lastData = std::min(sw.lastData, w_.Data->DataCount());
    // With 950 data left, a window of 901 to 1000 becomes 901 to 950. If none remain in it, the
    // return comes before Clear and the old picture stays.
    sw.count = WindowCount(sw.firstData, sw.lastData);
    if (sw.count <= 0) return true;
    MyGraph1->Clear(kWhite);
    if (!PlotStepWindow()) {
        RestoreDrawing();
        return false;
    }
    return true;
}

QString TOpen::HoverText(int x, int y) const
{
    const TStepWindow& sw = StepWindow;
    const TMeasureSet& data = *w_.Data;
    // As a click: one channel drawn, not the common one.
    if (sw.count <= 0 || sw.firstChannel != sw.lastChannel || sw.lastChannel == sw.commonChannel) return {};
    // Bounded by both arrays as well as the count, so an index found is valid in each.
    const int n = std::clamp(sw.count, 0, static_cast<int>(std::min(sw.x.size(), sw.y.size())));
    const std::optional<int> found = SampleUnder(x, y, *MyGraph1, {sw.x.data(), sw.y.data(), n});
    if (!found) return {};
    // Added as long long, since a first data number near INT_MAX plus the index could overflow an
    // int.
    const long long drawn = static_cast<long long>(sw.firstData) + *found;
    if (drawn < 1 || drawn > INT_MAX) return {};
    // Rows may have been deleted or put back since the drawing; Follow gives the sample's present
    // number, or 0 when it is gone.
    const int d = movesSinceDrawn_.Follow(static_cast<int>(drawn));
    if (d < 1 || d > data.DataCount()) return {};
    auto reading = [&](int channel) {
        const TChannelHeader& h = data.Header(channel);
        return ChannelReading{FromSjis(h.nameText).toStdString(), FromSjis(data.ValueText(channel, d)).toStdString(),
                              FromSjis(h.unitText).toStdString()};
    };
    return QString::fromStdString(SampleReadout(d, reading(sw.commonChannel), reading(sw.lastChannel)));
}

}  // namespace trevalon
