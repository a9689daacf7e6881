#pragma once
// The fonts and the colour the windows share. The layouts ask for the
// Japanese Windows font names; they are mapped to the installed IPA fonts.

#include "data/Color.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace trevalon {

inline constexpr char kPGothic[] = "ＭＳ Ｐゴシック";
inline constexpr char kGothic[] = "ＭＳ ゴシック";

// Maps the Windows font names to the IPA fonts; once, before any window.
void InstallFontSubstitutes();

// A font of the given family and pixel height.
QFont PixelFont(const char* family, int pixels, bool bold);
// The bold 13-pixel font of every window.
inline QFont WindowFont() { return PixelFont(kPGothic, 13, true); }
// The font of a new picture's canvas.
QFont CanvasFont();

// The background of every window but the About box: RGB(185, 255, 220).
inline constexpr TColor kWindowColour = RGBColor(185, 255, 220);
QColor ToQColor(TColor colour);

// Gives a window the shared background colour and the given font.
void StyleWindow(QWidget* window, const QFont& font);

}  // namespace trevalon
