// The main window: the channels and the window of data drawn, paging
// through the record, and the drawing kept for a cancel.
#include "UOpen.h"

#include "app/UOpenTexts.h"
#include "app/WindowDrawing.h"
#include "data/CellError.h"
#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "editor/ChangeBrowser.h"
#include "editor/UDatalist.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Platform.h"
#include "toolkit/Progress.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>

namespace trevalon {

namespace {
namespace text = open_text;
}  // namespace

// --- Channels, step window and graph ------------------------------------------

bool TOpen::StepUsable(int step)
{
    if (step >= 1) return true;
    Dialogs().Warning(this, T(text::kStepBelowOne), T(text::kWindowError));
    return false;
}

bool TOpen::BoxValue(const QLineEdit* box, const char* name, int& value)
{
    try {
        value = BoxInteger(box);
        return true;
    } catch (const ConversionError&) {
        Dialogs().Warning(this, T(text::kBoxNotInteger).arg(T(name), box->text()), T(text::kWindowError));
        return false;
    }
}

TOpen::DrawingScope::DrawingScope(TOpen& open) : open_(open)
{
    if (open_.drawingScopes_++ > 0) return;
    TOpen& o = open_;
    const TStepWindow& sw = o.StepWindow;
    o.snapshot_.reset(new DrawingSnapshot{o.Edit2->text(), o.Edit3->text(), o.Label18->text(),
                                          TStepWindow{sw.commonChannel, sw.firstData, sw.lastData, sw.firstChannel,
                                                      sw.lastChannel, sw.count, {}, {}, {}},
                                          *o.MyGraph1, o.MyGraph1->Canvas().Image(),
                                          o.MyGraph1->Canvas().PenColor(), o.view_, o.drawn_});
}

TOpen::DrawingScope::~DrawingScope()
{
    if (--open_.drawingScopes_ == 0) open_.snapshot_.reset();
}

void TOpen::RestoreDrawing()
{
    if (!snapshot_) return;
    const DrawingSnapshot& s = *snapshot_;
    Edit2->setText(s.edit2);
    Edit3->setText(s.edit3);
    Label18->SetText(s.label18);
    TStepWindow& sw = StepWindow;
    sw.commonChannel = s.window.commonChannel;
    sw.firstData = s.window.firstData;
    sw.lastData = s.window.lastData;
    sw.firstChannel = s.window.firstChannel;
    sw.lastChannel = s.window.lastChannel;
    sw.count = s.window.count;
    static_cast<GraphModel&>(*MyGraph1) = s.graph;
    MyGraph1->Canvas().Image() = s.picture;
    MyGraph1->Canvas().SetPenColor(s.pen);
    view_ = s.view;
    drawn_ = s.drawn;
    MyGraph1->update();
}

void TOpen::Button3Click()
{
    DrawingScope scope(*this);
    // A window that cannot be drawn is said, box by box, before anything
    // is drawn: the graph stays as it was. One outside the record is never
    // read.
    int step = 0, first = 0, last = 0;
    if (!BoxValue(Edit4, text::kStepBox, step) || !StepUsable(step)) return;
    Step = step;
    if (!BoxValue(Edit2, text::kFirstBox, first)) return;
    if (first < 1) {
        Dialogs().Warning(this, T(text::kFirstBelowOne), T(text::kWindowError));
        return;
    }
    if (!BoxValue(Edit3, text::kLastBox, last)) return;
    if (const int n = w_.Data->DataCount(); w_.Data->Loaded()) {
        // A last data beyond the record is cut to it when drawn.
        if (first > n) {
            Dialogs().Warning(this, T(text::kFirstBeyond).arg(first).arg(n), T(text::kWindowError));
            return;
        }
        if (first > last) {
            Dialogs().Warning(this, T(text::kFirstAfterLast).arg(first).arg(last), T(text::kWindowError));
            return;
        }
    }
    StepWindow.commonChannel = UpDown2->Position();
    MyGraph1->Clear(kWhite);
    if (!DrawStepWindow()) {
        RestoreDrawing();
        return;
    }
    // In 64 bits: a typed first data number near the top of int plus the
    // step would overflow.
    const int n = w_.Data->DataCount();
    int64_t next = int64_t{BoxInteger(Edit2)} + Step;
    if (next > n) {
        Beep();
        next = 1;
    }
    const int64_t nextLast = std::min<int64_t>(next + Step - 1, n);
    SetBoxInteger(Edit2, static_cast<int>(next));
    SetBoxInteger(Edit3, static_cast<int>(nextLast));
    Image2->hide();
}

bool TOpen::DrawChannels()
{
    const ChannelChoice choice = ChooseChannels(RadioGroup1->ItemIndex() == 1, UpDown1->Position(),
                                                RadioGroup2->ItemIndex(), w_.Data->ChannelCount());
    StepWindow.firstChannel = choice.first;
    StepWindow.lastChannel = choice.last;
    if (!choice.ok) Dialogs().Warning(this, T(text::kRangeError), T(text::kRangeCaption));
    return choice.ok;
}

namespace {

// The conversion error of the text the drawing stopped at.
[[noreturn]] void Refuse(const TMeasureSet& data, int channel, int k)
{
    throw CellConversionError(data, channel, k);
}

}  // namespace

bool TOpen::DrawStepWindow()
{
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    if (!DrawChannels()) return true;

    sw.firstData = BoxInteger(Edit2);
    if (BoxInteger(Edit3) > data.DataCount()) SetBoxInteger(Edit3, data.DataCount());
    sw.lastData = BoxInteger(Edit3);
    Label18->SetText(Edit2->text() + T(text::kTilde) + Edit3->text());
    // Only data 1 .. N are read: the last is at most N, and a first below 1
    // was refused before the drawing (Button3Click).
    sw.count = sw.firstData >= 1 ? WindowCount(sw.firstData, sw.lastData) : 0;
    // Zoom and pan hold only while this window is drawn again for a change
    // shown in place.
    const DrawnWindow drawn{sw.firstData, Step, sw.firstChannel, sw.lastChannel, sw.commonChannel};
    if (!keepView_ || drawn != drawn_) view_.Reset();
    drawn_ = drawn;
    cursor_ = -1;  // another window: the keys start at its first sample
    return PlotStepWindow();
}

bool TOpen::PlotStepWindow()
{
    redraw_ = TRedraw::None;  // whatever drawing comes shows the record as it is
    MyGraph1->SetCursorMark({});  // its place is the last drawing's
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    if (static_cast<int>(sw.y.size()) < sw.count) {
        sw.x.resize(static_cast<size_t>(sw.count));
        sw.y.resize(static_cast<size_t>(sw.count));
        sw.magnitudes.resize(static_cast<size_t>(sw.count));
    }
    TWindowPlan plan{data,           numbers_,        sw.firstData, sw.count, sw.commonChannel,
                     sw.firstChannel, sw.lastChannel, scaleMode_,   view_};
    if (original_) plan.original = &w_.DataList->Changes().Marks();
    // Converting and plotting a big window takes a while: the progress box
    // of loading, with cancel.
    TWindowDrawn drawn;
    const bool complete = RunWithProgress(this, T(text::kDrawing), [&](const ProgressFn& progress) {
        drawn = DrawWindow(plan, *MyGraph1, MyGraph1->Canvas(), MyGraph1->ScaleErrors(false), progress);
    });
    MyGraph1->update();
    if (!complete || drawn.outcome == TWindowDrawn::Outcome::Cancelled) return false;
    // The step window's arrays take the values only when the drawing ends
    // (or stops at a refused text), so a cancelled one leaves them alone.
    movesSinceDrawn_.Clear();  // the arrays hold this record's numbering again
    const int count = sw.count;
    const WindowNumbers::Column& y = *numbers_.Find(sw.commonChannel);
    const bool refused = drawn.outcome == TWindowDrawn::Outcome::Refused;
    if (refused && drawn.refusedChannel == sw.commonChannel) {
        std::copy_n(y.values, drawn.refusedAt, sw.y.begin());
        Refuse(data, sw.commonChannel, sw.firstData + drawn.refusedAt);
    }
    std::copy_n(y.values, count, sw.y.begin());
    if (drawn.lastDrawn) std::copy_n(numbers_.Find(drawn.lastDrawn)->values, count, sw.x.begin());
    if (refused) {
        // As reading value by value leaves them: the channel before's
        // values, overwritten up to the refused one.
        std::copy_n(numbers_.Find(drawn.refusedChannel)->values, drawn.refusedAt, sw.x.begin());
        Refuse(data, drawn.refusedChannel, sw.firstData + drawn.refusedAt);
    }
    return true;
}

void TOpen::Redisplay()
{
    // A cancelled drawing puts back the boxes written here too.
    DrawingScope scope(*this);
    // Typed numbers: the window is worked out in 64 bits; what is written
    // back lies between 1 and N (or the start when that is above N).
    int first = 0, step = 0, last = 0;
    // The last must hold a whole number; its value is not used.
    if (!BoxValue(Edit2, text::kFirstBox, first) || !BoxValue(Edit4, text::kStepBox, step) ||
        !BoxValue(Edit3, text::kLastBox, last) || !StepUsable(step))
        return;
    int64_t s = first;
    const int64_t t = step;
    s -= t;
    if (s <= 0) s = 1;
    int64_t e = s + t - 1;
    if (e >= w_.Data->DataCount()) e = w_.Data->DataCount();
    SetBoxInteger(Edit2, static_cast<int>(s));
    SetBoxInteger(Edit3, static_cast<int>(e));
    // The change is seen in place: the view holds when this is the window
    // drawn last.
    keepView_ = true;
    struct Release {
        bool& keep;
        ~Release() { keep = false; }
    } release{keepView_};
    Button3Click();
}

void TOpen::Refresh()
{
    if (StepWindow.count > 0) Redisplay();
}

void TOpen::Button5Click()
{
    DrawingScope scope(*this);
    int first = 0, step = 0, last = 0;
    // The last must hold a whole number; its value is not used.
    if (!BoxValue(Edit2, text::kFirstBox, first) || !BoxValue(Edit4, text::kStepBox, step) ||
        !BoxValue(Edit3, text::kLastBox, last) || !StepUsable(step))
        return;
    // In 64 bits: twice a typed step overflows int.
    int64_t s = int64_t{first} - 2 * int64_t{step};
    if (s <= 0) {
        Beep();
        s = 1;
    }
    const int64_t e = std::min<int64_t>(s + step - 1, w_.Data->DataCount());
    SetBoxInteger(Edit2, static_cast<int>(s));
    SetBoxInteger(Edit3, static_cast<int>(e));
    Button3Click();
}

void TOpen::Button4Click()
{
    Edit2->setText("1");
    SetBoxInteger(Edit3, Step < w_.Data->DataCount() ? Step : w_.Data->DataCount());
}

void TOpen::RadioGroup1Click()
{
    const bool single = RadioGroup1->ItemIndex() == 1;
    RadioGroup2->setEnabled(!single);
    Edit1->setEnabled(single);
    UpDown1->setEnabled(single);
}

void TOpen::RadioGroup2Click()
{
    DrawingScope scope(*this);
    Button4Click();
    Button3Click();
}

void TOpen::UpDown1Click()
{
    DrawingScope scope(*this);
    Button4Click();
    Button3Click();
}

void TOpen::ChooseStep(QAction* item, int step)
{
    for (QAction* other : {N1001, N2501, N5001, N10001, N25001}) other->setChecked(other == item);
    Edit4->setText(item->text());
    Step = step;
}

}  // namespace trevalon
