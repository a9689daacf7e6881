#pragma once
// The clicked-point window: shows the point clicked on the graph and the
// sample found there, and interpolates that sample.

#include "editor/EditSession.h"

#include <QWidget>

class QPushButton;

namespace trevalon {

class TDataList;
class TLabel;

class TValue : public QWidget, private IEditListener {
    Q_OBJECT
public:
    TValue(TEditSession& session, TDataList& list);

    // Left column: the vertical axis (common channel); right column: the
    // horizontal channel.
    TLabel* Label3;   // "クリックした点は"
    TLabel* Label9;   // common channel number
    TLabel* Label10;  // horizontal channel number
    TLabel* Label4;   // common channel name
    TLabel* Label5;   // horizontal channel name
    TLabel* Label2;   // clicked vertical value
    TLabel* Label1;   // clicked horizontal value
    TLabel* Label6;   // the result
    TLabel* Label7;   // vertical value of the sample found
    TLabel* Label8;   // horizontal value of the sample found
    QPushButton* Button2;  // "補　間", disabled until a pick finds a sample
    QPushButton* Button1;  // "閉じる"

    // Rows 1 to 3: the clicked values yv on the common channel c and xv on
    // channel h. A channel outside the record shows no number or name.
    void ShowClickedPoint(int c, int h, float yv, float xv);
    // Rows 4 and 5: data d was found with values y and x, or nothing.
    void ShowFound(int d, float y, float x);
    void ShowNothingFound();
    // The sample found was deleted since the graph was drawn.
    void ShowRemoved();

    // Handlers.
    void Button2Click();
    void Button1Click();

private:
    // The sample shown follows its number, and its deletion is said; the
    // button follows the pick.
    void PickChanged(TPickEvent event) override;

    TEditSession& session_;
    TDataList& list_;
    int common_ = 0;
    int horizontal_ = 0;
    bool showing_ = false;  // rows 4 and 5 show the pick
    // Hears the session until this goes (declared last: it ends first).
    TSubscription subscription_;
};

}  // namespace trevalon
