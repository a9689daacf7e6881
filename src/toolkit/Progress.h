#pragma once
// Long work (reading a big record, drawing a big window) reports its
// progress now and then; each report lets the windows repaint (user input
// to them is held back), and after half a second a progress box with a
// cancel button appears. Its button, Escape and closing the box cancel.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace trevalon {

// Reports progress; returns false once the user has cancelled.
using ProgressFn = std::function<bool(uint64_t done, uint64_t total)>;

// Runs work(progress). Returns false when the user cancelled (the work saw
// progress return false); exceptions of work pass through.
bool RunWithProgress(QWidget* parent, const QString& label, const std::function<void(const ProgressFn&)>& work);

// The box: the label, the bar and "キャンセル" under it at the right, laid
// out with even margins and no room left over.
class TProgressBox : public QDialog {
    Q_OBJECT
public:
    TProgressBox(const QString& label, QWidget* parent);
    // done of 1000.
    void SetProgress(int permille);
    bool Cancelled() const { return cancelled_; }

    QLabel* Label;
    QProgressBar* Bar;
    QPushButton* CancelButton;

protected:
    // Escape, the button and the window's close box all come here.
    void reject() override;

private:
    bool cancelled_ = false;
};

// Tests: sees every report of the work, before the box is asked whether
// it was cancelled; returning false cancels, as the box's button does. An
// empty function removes it.
void SetProgressObserver(ProgressFn observer);
// Tests: the box shows at the first report instead of after half a second.
void ShowProgressAtOnce(bool atOnce);

}  // namespace trevalon
