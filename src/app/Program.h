#pragma once
// The run: the data set and the five windows, created in their fixed order;
// only the main window is shown.

#include "app/Windows.h"
#include "data/MeasureSet.h"

#include <memory>

namespace trevalon {

class TProgram {
public:
    // Needs a QApplication; sets its title and the fonts.
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TMeasureSet Data;
    TWindows Windows;
};

// The application's title.
inline constexpr char kApplicationTitle[] = "Trevalon V5.0";

}  // namespace trevalon
