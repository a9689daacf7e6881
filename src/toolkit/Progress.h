#pragma once
// Long work (reading a big record) runs on a worker thread while the event
// loop goes on: the windows keep painting, user input to them is held back,
// and after half a second a progress box with a cancel button appears.

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace trevalon {

// Reports progress; returns false once the user has cancelled.
using ProgressFn = std::function<bool(uint64_t done, uint64_t total)>;

// Runs work(progress) on a worker thread and waits for it. Returns false when
// the user cancelled; an exception of work is thrown again here.
bool RunWithProgress(QWidget* parent, const QString& label, const std::function<void(const ProgressFn&)>& work);

}  // namespace trevalon
