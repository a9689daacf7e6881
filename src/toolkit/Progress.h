#pragma once
// Long work (reading a big record) reports its progress now and then; each
// report lets the windows repaint (user input to them is held back), and
// after half a second a progress box with a cancel button appears.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace trevalon {

// Reports progress; returns false once the user has cancelled.
using ProgressFn = std::function<bool(uint64_t done, uint64_t total)>;

// Runs work(progress). Returns false when the user cancelled (the work saw
// progress return false); exceptions of work pass through.
bool RunWithProgress(QWidget* parent, const QString& label, const std::function<void(const ProgressFn&)>& work);

// Tests: sees every report of the work; returning false cancels, as the
// box's button does. An empty function removes it.
void SetProgressObserver(ProgressFn observer);

}  // namespace trevalon
