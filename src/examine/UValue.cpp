/*
 * Shows the point last clicked on the graph, the sample found for it and a button that
 * interpolates that sample. ShowClickedPoint goes before ShowFound, because it stores the two
 * channel numbers whose units ShowFound appends to its values. Session events arrive in
 * PickChanged, which switches the button, while the Show methods leave it alone. showing_ links
 * the two paths: a renumbering or a deletion rewrites the result rows just while they show a found
 * sample.
 */
#include "UValue.h"

#include "data/MeasureSet.h"
#include "editor/UDatalist.h"
#include "examine/UValueTexts.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Platform.h"

#include <QPushButton>

namespace trevalon {

namespace {
namespace text = value_text;
}  // namespace

TValue::TValue(TEditSession& session, TDataList& list)
    : QWidget(nullptr, Qt::Window), session_(session), list_(list)
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, WindowFont());
    setFixedSize(258, 198);  // 266 × 232 with its frame
    Label3 = PlaceLabel(this, 16, 8, T(text::kClickedPoint));
    Label9 = PlaceLabel(this, 16, 32, "");
    Label10 = PlaceLabel(this, 136, 32, "");
    Label4 = PlaceLabel(this, 16, 52, "");
    Label5 = PlaceLabel(this, 136, 52, "");
    Label2 = PlaceLabel(this, 16, 72, "");
    Label1 = PlaceLabel(this, 136, 72, "");
    Label6 = PlaceLabel(this, 16, 104, "");
    Label7 = PlaceLabel(this, 16, 128, "");
    Label8 = PlaceLabel(this, 136, 128, "");
    Button2 = Place<QPushButton>(this, 32, 160, 75, 25, T(text::kInterpolate));
    Button2->setToolTip(T(text::kInterpolateHint));
    Button2->setEnabled(false);
    Button1 = Place<QPushButton>(this, 144, 160, 75, 25, T(text::kClose));
    Bind(Button2, &QPushButton::clicked, this, &TValue::Button2Click);
    Bind(Button1, &QPushButton::clicked, this, &TValue::Button1Click);
    // Comes after the controls are placed, since PickChanged writes to the labels and Button2.
    subscription_ = session_.Subscribe(this);
    // The data table's "行間補間" of the pick switches this button off.
    connect(&list_, &TDataList::pointInterpolated, this, [this] { Button2->setEnabled(false); });
}

namespace {

// "%.2f %s" with the channel's unit.
QString ValueWithUnit(float v, const QString& unit) { return QString::asprintf("%.2f ", static_cast<double>(v)) + unit; }

// A header text of channel ch, or nothing for channel 0 (none).
QString HeaderText(const TMeasureSet& data, int ch, std::string TChannelHeader::*field)
{
    // Channel 0 returns before data.Header is asked, so a channel outside the record gives an
    // empty text.
    return ch ? QString::fromStdString(data.ToUtf8(data.Header(ch).*field)) : QString();
}

}  // namespace

void TValue::ShowClickedPoint(int c, int h, float yv, float xv)
{
    const TMeasureSet& data = session_.Data();
    // Both numbers are held to 1 … ChannelCount: with 8 channels, 0 and 9 are both stored as 0.
    // The clicked value is still shown then, as in "12.50 ", with no unit after it.
    common_ = c >= 1 && c <= data.ChannelCount() ? c : 0;
    horizontal_ = h >= 1 && h <= data.ChannelCount() ? h : 0;
    auto number = [](int ch) { return ch ? T(text::kChannel).arg(ch) : QString(); };
    Label1->SetText(ValueWithUnit(xv, HeaderText(data, horizontal_, &TChannelHeader::unitText)));
    Label2->SetText(ValueWithUnit(yv, HeaderText(data, common_, &TChannelHeader::unitText)));
    Label4->SetText(HeaderText(data, common_, &TChannelHeader::nameText));
    Label5->SetText(HeaderText(data, horizontal_, &TChannelHeader::nameText));
    Label9->SetText(number(common_));
    Label10->SetText(number(horizontal_));
}

// The channels are those of the last ShowClickedPoint. Setting showing_ lets later session events
// update these rows.
void TValue::ShowFound(int d, float y, float x)
{
    const TMeasureSet& data = session_.Data();
    Label6->SetText(T(text::kFound).arg(d));
    Label8->SetText(ValueWithUnit(x, HeaderText(data, horizontal_, &TChannelHeader::unitText)));
    Label7->SetText(ValueWithUnit(y, HeaderText(data, common_, &TChannelHeader::unitText)));
    showing_ = true;
}

// With showing_ off, a later Renumbered or Removed event leaves this message as it is.
void TValue::ShowNothingFound()
{
    Label6->SetText(T(text::kNotFound));
    Label7->SetText("");
    Label8->SetText("");
    showing_ = false;
}

void TValue::ShowRemoved()
{
    Label6->SetText(T(text::kRemoved));
    Label7->SetText("");
    Label8->SetText("");
    showing_ = false;
}

void TValue::PickChanged(TPickEvent event)
{
    switch (event) {
    case TPickEvent::Picked: Button2->setEnabled(true); break;
    case TPickEvent::Renumbered:
        // The sample is the same one under a new number, say 11 instead of 12, so its values in
        // Label7 and Label8 stay.
        if (showing_) Label6->SetText(T(text::kFound).arg(session_.PickedData()));
        break;
    case TPickEvent::Removed:
        if (showing_) ShowRemoved();
        Button2->setEnabled(false);
        break;
    case TPickEvent::Loaded:
        // Nothing of the last record stays: empty and closed, as before the first pick.
        for (TLabel* label : {Label9, Label10, Label4, Label5, Label2, Label1, Label6, Label7, Label8}) label->SetText("");
        showing_ = false;
        Button2->setEnabled(false);
        hide();
        break;
    // The texts stay readable after the pick has gone; just the button goes off.
    case TPickEvent::Missed:
    case TPickEvent::Disarmed: Button2->setEnabled(false); break;
    }
}

void TValue::Button2Click()
{
    // Only an interpolation made switches the buttons off and marks the
    // record (the correction itself marked it).
    if (list_.Button5Click()) session_.Disarm();
}

// Hides without clearing: the texts and the subscription stay, so session events still update the
// window while it is out of sight.
void TValue::Button1Click() { hide(); }

}  // namespace trevalon
