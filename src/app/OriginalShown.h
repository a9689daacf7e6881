#pragma once
// Whether the main window draws the original under the changed stretches
// ("元のデータを重ねる"), kept between runs: off unless kept as on.

namespace trevalon {

bool KeptOriginalShown();
void KeepOriginalShown(bool on);

}  // namespace trevalon
