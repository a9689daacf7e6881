#pragma once
// The identical-run removal window.

#include "app/Windows.h"

#include <QWidget>

namespace trevalon {

class TLabel;

class TSimuDel : public QWidget {
    Q_OBJECT
public:
    explicit TSimuDel(TWindows& windows);

    TLabel* Label9;  // remaining count

    // Opens the window (the main window's "同一削除").
    void Open();
    // Empties the deletion listing.
    void ClearList();
    // A new record has been loaded: the remaining count shows its data count
    // and the listing is emptied.
    void RecordLoaded();

private:
    TWindows& w_;
};

}  // namespace trevalon
