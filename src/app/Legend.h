#pragma once
// The main window's legend: ten colours, one for each channel of the chosen
// group. A click on one draws its channel alone; with the focus on it, Left
// and Right move a frame from colour to colour and Enter or Space choose the
// framed one as a click there does.

#include "toolkit/Controls.h"

namespace trevalon {

class TLegend : public TPicture {
    Q_OBJECT
public:
    static constexpr int kSlots = 10;
    static constexpr int kSlotWidth = 24;
    explicit TLegend(QWidget* parent);
    int Slot() const { return slot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int slot_ = 0;
};

}  // namespace trevalon
