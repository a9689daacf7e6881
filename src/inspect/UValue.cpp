/*
 * Builds a parentless top-level window of fixed size, with its own font and background colour, and
 * makes it reachable through windows.Value.
 */
#include "UValue.h"

#include "toolkit/Fonts.h"

namespace trevalon {

TValue::TValue(TWindows& windows) : QWidget(nullptr, Qt::Window)
{
    windows.Value = this;
    setWindowTitle(QString::fromUtf8("データ表示"));
    setFont(WindowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(kWindowColour));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(258, 198);  // 266 × 232 with its frame
}

}  // namespace trevalon
