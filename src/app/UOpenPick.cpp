#include "UOpen.h"

#include "app/Legend.h"
#include "app/UOpenTexts.h"
#include "data/MeasureSet.h"
#include "editor/UDatalist.h"
#include "examine/Picking.h"
#include "examine/UValue.h"
#include "graph/MyGraph.h"
#include "graph/SampleMarkers.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"

#include <QPushButton>
#include <algorithm>
#include <climits>

namespace trevalon {

namespace {
namespace text = open_text;
}  // namespace

void TOpen::MyGraph1MouseDown(int x, int y)
{
    const TStepWindow& sw = StepWindow;
    if (sw.firstChannel != sw.lastChannel) {
        Dialogs().Warning(this, T(text::kPickNeedsChannel), T(text::kPickCaption));
        return;
    }
    const int h = sw.lastChannel;
    const int c = sw.commonChannel;
    const float xv = PixelToValue(PickAxis::Horizontal, x, *MyGraph1);
    const float yv = PixelToValue(PickAxis::Vertical, y, *MyGraph1);
    TValue& value = *w_.Value;
    value.ShowClickedPoint(c, h, yv, xv);
    const float tx = TwoPixelSpan(PickAxis::Horizontal, x, *MyGraph1);
    const float ty = TwoPixelSpan(PickAxis::Vertical, y, *MyGraph1);

    // The samples the last drawing left; none when the chosen channel was
    // the common one, since nothing was plotted then and the horizontal
    // values are an older drawing's.
    int n = std::clamp(sw.count, 0, static_cast<int>(std::min(sw.x.size(), sw.y.size())));
    if (h == c) n = 0;
    std::optional<int> found = FindClickedSample(xv, yv, tx, ty, {sw.x.data(), sw.y.data(), n});
    // Zoomed in, a click on the line between two samples picks the nearer.
    if (!found && !view_.Whole()) found = SampleOnSegment(x, y, *MyGraph1, n, sw.x.data(), sw.y.data(), kPickTolerance);
    long long d = found ? static_cast<long long>(sw.firstData) + *found : 0;
    TDataList& list = *w_.DataList;
    // Rows deleted or put back since the drawing: the sample drawn there
    // has another number now, or none.
    bool gone = false;
    if (found && d >= 1 && d <= INT_MAX) {
        d = movesSinceDrawn_.Follow(static_cast<int>(d));
        gone = d == 0;
    }
    if (gone) {
        value.ShowRemoved();
        w_.Session->Disarm(TPickEvent::Missed);
    } else if (found && d >= 1 && d <= INT_MAX) {
        const int i = *found;
        value.ShowFound(static_cast<int>(d), sw.y[i], sw.x[i]);
        // The pick names the sample; the three "補　間" buttons go on.
        w_.Session->Pick(h, static_cast<int>(d));
        if (d <= w_.Data->DataCount()) list.MoveToData(static_cast<int>(d));
        list.show();
    } else {
        value.ShowNothingFound();
        w_.Session->Disarm(TPickEvent::Missed);
    }
    ShowClear(&value, this);
}

void TOpen::Image1MouseDown(int x, int)
{
    const int r = RadioGroup2->ItemIndex();
    if (r <= 0) return;
    RadioGroup1->SetItemIndex(1);
    RadioGroup1Click();
    int ch = 10 * (r - 1) + std::clamp(x / TLegend::kSlotWidth, 0, TLegend::kSlots - 1) + 1;
    if (ch > w_.Data->ChannelCount()) ch = 1;
    UpDown1->SetPosition(ch);
    Button3Click();
}

void TOpen::CursorKey(int samples)
{
    const int n = PickableCount();
    if (n <= 0) {
        cursor_ = -1;
        MyGraph1->SetCursorMark({});
        return;
    }
    cursor_ = cursor_ < 0 ? 0 : std::clamp(cursor_ + samples, 0, n - 1);
    const TStepWindow& sw = StepWindow;
    int x = 0, y = 0;
    // Outside a zoomed view the cursor goes on, unmarked.
    const bool shown = MyGraph1->MapX(sw.x[cursor_], x) && MyGraph1->MapY(sw.y[cursor_], y);
    MyGraph1->SetCursorMark(shown ? std::optional<QPoint>(QPoint(x, y)) : std::nullopt, ReadoutOf(cursor_));
}

void TOpen::ChannelKey(int step)
{
    TStepWindow& sw = StepWindow;
    if (sw.count <= 0 || !w_.Data->Loaded()) return;
    // Several channels drawn: the first of them alone; else the next one.
    const int from = sw.lastChannel;
    const int channel = sw.firstChannel != sw.lastChannel ? sw.firstChannel
                                                          : std::clamp(from + step, 1, w_.Data->ChannelCount());
    if (channel == from && sw.firstChannel == sw.lastChannel) {
        Beep();
        return;
    }
    DrawingScope scope(*this);
    RadioGroup1->SetItemIndex(1);
    RadioGroup1Click();
    UpDown1->SetPosition(channel);
    sw.firstChannel = sw.lastChannel = channel;
    drawn_.firstChannel = drawn_.lastChannel = channel;
    view_.Reset();  // the view was of the other channel's values
    DrawAgain();
    if (cursor_ >= 0) CursorKey(0);
}

void TOpen::PickKey()
{
    const std::optional<QPoint> at = MyGraph1->CursorMark();
    if (cursor_ < 0 || !at) {
        Beep();
        return;
    }
    MyGraph1MouseDown(at->x(), at->y());
}

void TOpen::Button7Click() { w_.Value->Button2Click(); }

}  // namespace trevalon
