#include "Fonts.h"

#include <QWidget>

namespace trevalon {

void InstallFontSubstitutes()
{
    QFont::insertSubstitutions(kPGothic, kPGothicFaces);
    QFont::insertSubstitutions(kGothic, kGothicFaces);
}

QFont PixelFont(const char* family, int pixels, bool bold)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QFont CanvasFont()
{
    // The graph keeps the face and size it was laid out with; its texts
    // are smoothed like the rest of the window's.
    QFont font(QStringLiteral("IPAPGothic"));
    font.setFamilies({QStringLiteral("IPAPGothic"), QString::fromUtf8(kPGothic)});
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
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
