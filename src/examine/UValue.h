#pragma once
// The clicked-point window: shows the point clicked on the graph and the
// sample found there.

#include "app/Windows.h"

#include <QWidget>

class QPushButton;

namespace trevalon {

class TValue : public QWidget {
    Q_OBJECT
public:
    explicit TValue(TWindows& windows);

    QPushButton* Button2;  // "補　間", disabled until a pick finds a sample
};

}  // namespace trevalon
