/*
 * Runs long work on the calling thread while the windows stay alive: the work calls a progress
 * function, and each call may create the box, moves its bar, handles pending events and answers
 * whether to go on. Meanwhile an event filter on the application holds input back from everything
 * but the box. Cancelling is cooperative: the box only sets a flag, and the work learns of it from
 * a false return. The observer and the show-at-once switch are shared by all runs and stay set
 * until changed.
 */
#include "Progress.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace trevalon {

namespace {

constexpr int kShowAfterMs = 500;
// A box that would vanish at once is only a flicker (and costs time).
constexpr int kWorthShowingMs = 250;
ProgressFn observer;
bool atOnce = false;

const char* const kCancel = "キャンセル";

// Extrapolates linearly from the time spent so far: 600 ms for 300 of 400 leaves 600 * 100 / 300 =
// 200 ms, less than kWorthShowingMs, so no box. With nothing to extrapolate from it returns the
// threshold itself, which still counts as worth showing.
double RemainingMs(qint64 elapsed, uint64_t done, uint64_t total)
{
    if (total == 0 || done == 0) return kWorthShowingMs;
    return static_cast<double>(elapsed) * static_cast<double>(total - std::min(done, total)) / static_cast<double>(done);
}

// Holds back user input (and close requests) to every window but the
// progress box while the work runs. Input reaches a window's QWindow
// before its widgets, so the box's QWindow is let through as well.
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
        case QEvent::Drop:
            return !Allowed(watched);
        default:
            return false;
        }
    }

private:
    bool Allowed(QObject* watched) const
    {
        if (!allowed_) return false;
        // Asked afresh for each event, since the box gets its QWindow only when shown, which is
        // after Allow.
        if (watched->isWindowType()) return watched == allowed_->windowHandle();
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && (widget == allowed_ || allowed_->isAncestorOf(widget));
    }

    QWidget* allowed_ = nullptr;
};

}  // namespace

TProgressBox::TProgressBox(const QString& label, QWidget* parent)
    : QDialog(parent), Label(new QLabel(label, this)), Bar(new QProgressBar(this)),
      CancelButton(new QPushButton(QString::fromUtf8(kCancel), this))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    Bar->setRange(0, 1000);
    Bar->setValue(0);
    Bar->setMinimumWidth(300);
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &TProgressBox::reject);
    auto* layout = new QVBoxLayout(this);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(Label);
    layout->addWidget(Bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // The box is exactly as big as what it holds.
    setFixedSize(sizeHint());
}

void TProgressBox::SetProgress(int permille) { Bar->setValue(std::clamp(permille, 0, 1000)); }

void TProgressBox::reject()
{
    // The box is only hidden by the base call and lives on until RunWithProgress ends, so the flag
    // can still be read.
    cancelled_ = true;
    QDialog::reject();
}

bool RunWithProgress(QWidget* parent, const QString& label, const std::function<void(const ProgressFn&)>& work)
{
    InputBlocker blocker;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared after the blocker and so destroyed before it: input stays held back until the box
    // is gone.
    std::unique_ptr<TProgressBox> box;
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    const ProgressFn progress = [&](uint64_t done, uint64_t total) {
        if (!box && !cancelled &&
            (atOnce || (clock.elapsed() >= kShowAfterMs && RemainingMs(clock.elapsed(), done, total) >= kWorthShowingMs))) {
            box = std::make_unique<TProgressBox>(label, parent);
            blocker.Allow(box.get());
            box->show();
        }
        // Capped and computed in double, so a huge done cannot overflow: 3 of 4 gives 750, 5 of 4
        // gives 1000. A total of 0 leaves the bar where it is.
        if (box && total > 0) box->SetProgress(static_cast<int>(static_cast<double>(std::min(done, total)) * 1000 / total));
        // A click on the cancel button is delivered here, so Cancelled() is read only afterwards.
        QCoreApplication::processEvents();
        if (observer && !observer(done, total)) cancelled = true;
        cancelled = cancelled || (box && box->Cancelled());
        return !cancelled;
    };
    // A destructor, so the wait cursor also goes when work throws.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    work(progress);
    return !cancelled;
}

void SetProgressObserver(ProgressFn fn) { observer = std::move(fn); }
void ShowProgressAtOnce(bool once) { atOnce = once; }

}  // namespace trevalon
