#include "UValue.h"

#include "toolkit/Fonts.h"

#include <QPushButton>

namespace trevalon {

TValue::TValue(TWindows& windows) : QWidget(nullptr, Qt::Window)
{
    windows.Value = this;
    setWindowTitle(QString::fromUtf8("データ表示"));
    StyleWindow(this, WindowFont());
    setFixedSize(258, 198);  // 266 × 232 with its frame
    Button2 = new QPushButton(QString::fromUtf8("補　間"), this);
    Button2->setEnabled(false);
}

}  // namespace trevalon
