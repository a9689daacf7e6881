#include "UValue.h"

#include "toolkit/Fonts.h"

namespace trevalon {

TValue::TValue(TWindows& windows) : QWidget(nullptr, Qt::Window)
{
    windows.Value = this;
    setWindowTitle(QString::fromUtf8("データ表示"));
    StyleWindow(this, WindowFont());
    setFixedSize(258, 198);  // 266 × 232 with its frame
}

}  // namespace trevalon
