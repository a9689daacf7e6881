#pragma once
// Pictures drawn in code: the logo wordmark and the program icon.

#include "data/Color.h"

#include <QImage>
#include <array>

namespace trevalon {

// The 153 × 40 logo shown over the graph and in the About box.
QImage LogoPicture();
// The program icon, 41 × 41.
QImage ProgramIconPicture();
// The 240 × 24 colour legend: box i filled with colour i.
QImage LegendPicture(const std::array<TColor, 10>& colours);

}  // namespace trevalon
