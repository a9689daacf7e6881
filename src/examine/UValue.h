#pragma once
// The clicked-point window: shows the point clicked on the graph and the
// sample found there.

#include "app/Windows.h"

#include <QWidget>

namespace trevalon {

class TValue : public QWidget {
    Q_OBJECT
public:
    explicit TValue(TWindows& windows);
};

}  // namespace trevalon
