#include "UOpen.h"

#include "app/UOpenTexts.h"
#include "data/MeasureSet.h"
#include "editor/UDatalist.h"
#include "examine/Picking.h"
#include "examine/UValue.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Placement.h"

#include <QPushButton>
#include <algorithm>
#include <climits>

namespace trevalon {

namespace {
namespace text = open_text;
using text::T;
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
    const std::optional<int> found = FindClickedSample(xv, yv, tx, ty, {sw.x.data(), sw.y.data(), n});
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
    int ch = 10 * (r - 1) + std::clamp(x / 24, 0, 9) + 1;
    if (ch > w_.Data->ChannelCount()) ch = 1;
    UpDown1->SetPosition(ch);
    Button3Click();
}

void TOpen::Button7Click() { w_.Value->Button2Click(); }

}  // namespace trevalon
