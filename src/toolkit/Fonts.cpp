#include "Fonts.h"

#include <QWidget>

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

void StyleWindow(QWidget* window, const QFont& font)
{
    window->setFont(font);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, ToQColor(kWindowColour));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

}  // namespace trevalon
