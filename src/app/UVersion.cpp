/*
 * Builds the fixed-size version dialog and fills it with pictures and labels at pixel positions.
 * The constructor enters the dialog in the shared TWindows, and from then on a click on either OK
 * or the program icon hides it.
 */
#include "UVersion.h"

#include "app/Artwork.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace trevalon {

namespace {
namespace text {
const char* const kCaption = "バージョン情報";
const char* const kVersion = "Ver 5.0";
const char* const kDate = "2010/10/10";
const char* const kMaker1 = "TREVALON 開発チーム";
const char* const kMaker2 = "多チャンネル計測データの確認と修正のためのツールです。";
}  // namespace text
}  // namespace

TVersion::TVersion(TWindows& windows)
{
    windows.Version = this;
    setWindowTitle(QString::fromUtf8(text::kCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Not modal, so the other windows can be used while it is open.
    setModal(false);
    setFont(WindowFont());
    setFixedSize(298, 213);

    // A lowered outer and a raised inner bevel.
    auto* outer = Place<QFrame>(this, 8, 8, 281, 161);
    outer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* inner = Place<QFrame>(outer, 1, 1, 279, 159);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Positions count from the inner frame: x is 48 - 2 = 46 there, and 46 + 1 + 8 = 55 in the
    // dialog.
    ProgramIcon = Place<TPicture>(inner, 48 - 2, 14 - 2, 41, 41, ProgramIconPicture());
    Image1 = Place<TPicture>(inner, 104 - 2, 8 - 2, 153, 40, LogoPicture());
    Version = PlaceLabel(inner, 104 - 2, 61 - 2, QString::fromUtf8(text::kVersion));
    Label1 = PlaceLabel(inner, 178 - 2, 61 - 2, QString::fromUtf8(text::kDate));
    Maker1 = PlaceLabel(inner, 35 - 2, 99 - 2, QString::fromUtf8(text::kMaker1));
    Maker2 = Place<TLabel>(inner, 35 - 2, 123 - 2, 230, 30, QString::fromUtf8(text::kMaker2));
    // The sentence may need more than the label's 230 pixels, so it wraps within the fixed height.
    Maker2->setWordWrap(true);
    Maker2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OKButton = Place<QPushButton>(this, 111, 180, 75, 25, "OK");
    OKButton->setDefault(true);
    Bind(OKButton, &QPushButton::clicked, this, &TVersion::OKButtonClick);
    Bind(ProgramIcon, &TPicture::clicked, this, &TVersion::ProgramIconClick);
    // Centred on the area free of task bars; without a screen the position is left alone. With
    // 1920 × 1080 free, the centre (959, 539) less (148, 106) gives (811, 433).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Hidden and not destroyed, because TWindows still points to it.
void TVersion::OKButtonClick() { hide(); }
void TVersion::ProgramIconClick() { hide(); }

}  // namespace trevalon
