#include "Fonts.h"

namespace trevalon {

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions(kPGothic, {"IPAPGothic", "IPA Pゴシック", "IPAGothic"});
    QFont::insertSubstitutions(kGothic, {"IPAGothic", "IPAゴシック"});
}

QFont PixelFont(const char* family, int pixels, bool bold)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QFont CanvasFont()
{
    return PixelFont(kPGothic, 12, false);
}

QColor ToQColor(TColor colour)
{
    return QColor(Red(colour), Green(colour), Blue(colour));
}

}  // namespace trevalon
