#include "USimuDel.h"

#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "data/MeasureSet.h"

namespace trevalon {

TSimuDel::TSimuDel(TWindows& windows) : QWidget(nullptr, Qt::Window), w_(windows)
{
    w_.SimuDel = this;
    setWindowTitle(QString::fromUtf8("連続同一データ削除"));
    StyleWindow(this, WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    setPalette(pal);
    setFixedSize(470, 336);  // 478 × 370 with its frame
    PlaceLabel(this, 380, 250, QString::fromUtf8("残データ数"));
    Label9 = PlaceLabel(this, 380, 270, "");
}

void TSimuDel::Open()
{
    show();
    raise();
}

void TSimuDel::ClearList() {}

void TSimuDel::RecordLoaded()
{
    Label9->SetText(QString::number(w_.Data->DataCount()));
    ClearList();
}

}  // namespace trevalon
