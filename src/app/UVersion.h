/*
 * Declares a dialog that enters itself in TWindows when built and is dismissed by hiding, so the
 * same object can be shown again.
 */
#pragma once
// The About box.

#include "app/Windows.h"

#include <QDialog>

class QPushButton;

namespace trevalon {

class TLabel;
class TPicture;

class TVersion : public QDialog {
    Q_OBJECT
public:
    explicit TVersion(TWindows& windows);

    TPicture* ProgramIcon;
    TPicture* Image1;
    TLabel* Version;
    TLabel* Label1;
    TLabel* Maker1;
    TLabel* Maker2;
    QPushButton* OKButton;

    void OKButtonClick();
    void ProgramIconClick();
};

}  // namespace trevalon
