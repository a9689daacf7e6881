#include "Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

namespace trevalon {

namespace {

constexpr int kShowAfterMs = 500;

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
        case QEvent::Close: {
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
    std::atomic<bool> cancelled{false};
    std::atomic<uint64_t> done{0}, total{0};
    std::exception_ptr error;
    const ProgressFn progress = [&](uint64_t d, uint64_t t) {
        done = d;
        total = t;
        return !cancelled.load();
    };

    InputBlocker blocker;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);

    std::unique_ptr<QProgressDialog> box;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!box && clock.elapsed() >= kShowAfterMs) {
            box = std::make_unique<QProgressDialog>(label, "キャンセル", 0, 1000, parent);
            box->setWindowModality(Qt::ApplicationModal);
            box->setMinimumDuration(0);
            box->setAutoClose(false);
            QObject::connect(box.get(), &QProgressDialog::canceled, &loop, [&] { cancelled = true; });
            blocker.Allow(box.get());
            box->show();
        }
        if (box && box->wasCanceled()) cancelled = true;
        if (box && total > 0) box->setValue(static_cast<int>(done * 1000 / total));
    });
    thread->start();
    tick.start();
    loop.exec();
    thread->wait();
    tick.stop();
    box.reset();
    QApplication::restoreOverrideCursor();
    if (error) std::rethrow_exception(error);
    return !cancelled.load();
}

}  // namespace trevalon
