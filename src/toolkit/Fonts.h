#pragma once
// The fonts and the colour the windows share. The layouts ask for the
// Japanese Windows font names; they are mapped to installed Japanese fonts
// whose line height matches the layouts' 13 pixels.

#include "data/Color.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class QWidget;

namespace trevalon {

inline constexpr char kPGothic[] = "ＭＳ Ｐゴシック";
inline constexpr char kGothic[] = "ＭＳ ゴシック";

// The faces the two names stand for, best first. BIZ UD Gothic has a real
// bold weight and the Windows fonts' vertical metrics (a 13-pixel font is
// 13 pixels high), so the fixed layouts keep their room; IPA Gothic, which
// has no bold of its own, is the fallback.
inline const QStringList kPGothicFaces = {"BIZ UDPGothic", "IPAPGothic", "IPAGothic"};
inline const QStringList kGothicFaces = {"BIZ UDGothic", "IPAGothic"};

// Maps the Windows font names to the installed fonts; once, before any window.
void InstallFontSubstitutes();

// A font of the given family and pixel height, antialiased and hinted only
// vertically: at 13 pixels bold kanji keep their strokes apart and still
// look bold (full hinting thins the bold stems to one pixel).
QFont PixelFont(const char* family, int pixels, bool bold);
// The bold 13-pixel font of every window.
inline QFont WindowFont() { return PixelFont(kPGothic, 13, true); }
// The font of a new picture's canvas: the graph's scale numbers and titles,
// drawn pixel for pixel without antialiasing.
QFont CanvasFont();

// The background of every window but the About box: RGB(185, 255, 220).
inline constexpr TColor kWindowColour = RGBColor(185, 255, 220);
QColor ToQColor(TColor colour);

// Gives a window the shared background colour and the given font.
void StyleWindow(QWidget* window, const QFont& font);

}  // namespace trevalon
