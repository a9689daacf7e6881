#include "Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

namespace trevalon {

namespace {

constexpr int kShowAfterMs = 500;
ProgressFn observer;
// A box that would vanish at once is only a flicker (and costs time).
constexpr int kWorthShowingMs = 250;

double RemainingMs(qint64 elapsed, uint64_t done, uint64_t total)
{
    if (total == 0 || done == 0) return kWorthShowingMs;
    return static_cast<double>(elapsed) * static_cast<double>(total - std::min(done, total)) / static_cast<double>(done);
}

// Holds back user input (and close requests) to every window but the
// progress box while the work runs.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    void Allow(QWidget* widget) { allowed_ = widget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::Close:
        // A record dropped now would be loaded under the work still reading.
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* widget = qobject_cast<QWidget*>(watched);
            return !(allowed_ && widget && (widget == allowed_ || allowed_->isAncestorOf(widget)));
        }
        default:
            return false;
        }
    }

private:
    QWidget* allowed_ = nullptr;
};

}  // namespace

bool RunWithProgress(QWidget* parent, const QString& label, const std::function<void(const ProgressFn&)>& work)
{
    InputBlocker blocker;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QProgressDialog> box;
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    const ProgressFn progress = [&](uint64_t done, uint64_t total) {
        if (!box && clock.elapsed() >= kShowAfterMs && RemainingMs(clock.elapsed(), done, total) >= kWorthShowingMs) {
            box = std::make_unique<QProgressDialog>(label, "キャンセル", 0, 1000, parent);
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(0);
            box->setAutoClose(false);
            box->setAutoReset(false);
            blocker.Allow(box.get());
            box->show();
        }
        if (box && total > 0) box->setValue(static_cast<int>(done * 1000 / total));
        QCoreApplication::processEvents();
        cancelled = cancelled || (box && box->wasCanceled()) || (observer && !observer(done, total));
        return !cancelled;
    };
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    work(progress);
    return !cancelled;
}

void SetProgressObserver(ProgressFn fn) { observer = std::move(fn); }

}  // namespace trevalon
