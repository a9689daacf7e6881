/*
 * Shows a chart's picture and turns mouse and wheel input into signals. Drawing calls pass the
 * canvas to GraphModel and then ask for a repaint, while paintEvent copies the finished picture
 * and adds any drag feedback. Press, move and release share one drag state, from which the release
 * tells a click from a box or a pan. Apart from that, a timer restarted by moves outside a drag
 * brings up the readout once the pointer rests.
 */
#include "MyGraph.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <stdexcept>

namespace trevalon {

namespace {

// A drag shorter than this either way is a click.
constexpr int kDragSlack = 3;
// How long the pointer rests before the readout shows.
constexpr int kRestMs = 350;

bool Dragged(QPoint from, QPoint to)
{
    return std::abs(to.x() - from.x()) >= kDragSlack || std::abs(to.y() - from.y()) >= kDragSlack;
}

}  // namespace

TMyGraph::TMyGraph(IGraphSupport& support, QWidget* parent) : QWidget(parent), support_(support)
{
    // Qt then skips clearing the background, so whatever paintEvent leaves untouched keeps its old
    // pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetSize(Width, Height);
    rest_.setSingleShot(true);
    rest_.setInterval(kRestMs);
    connect(&rest_, &QTimer::timeout, this, &TMyGraph::ShowReadout);
}

void TMyGraph::SetReadout(Readout readout)
{
    readout_ = std::move(readout);
    // Without tracking, Qt sends moves just while a button is held, and the rest timer would not
    // start.
    setMouseTracking(static_cast<bool>(readout_));
}

void TMyGraph::ShowReadout()
{
    // Checked again at the timeout, since SetReadout may have emptied the readout while the timer
    // ran.
    if (!readout_ || dragButton_ != Qt::NoButton || !underMouse()) return;
    const QString text = readout_(restAt_.x(), restAt_.y());
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The tip holds while the pointer stays within two pixels of where it rested.
    QToolTip::showText(mapToGlobal(restAt_), text, this, QRect(restAt_ - QPoint(2, 2), QSize(5, 5)));
}

void TMyGraph::SetSize(int width, int height)
{
    Width = width;
    Height = height;
    resize(width, height);
}

PictureCanvas& TMyGraph::Canvas()
{
    if (!canvas_) canvas_ = support_.Picture(Width, Height);
    return *canvas_;
}

GraphModel::ScaleError TMyGraph::ScaleErrors(bool warning)
{
    // The returned function keeps this, so it must not outlive the widget.
    return [this, warning](const std::string& text, const std::string& caption) {
        support_.ScaleError(this, text, caption, warning);
    };
}

void TMyGraph::Clear(TColor colour)
{
    // The widget's own Clear hides the model's, hence the qualified call.
    GraphModel::Clear(Canvas(), colour);
    update();
}

void TMyGraph::DrawWaku()
{
    GraphModel::DrawWaku(Canvas(), ScaleErrors(false));
    update();
}

void TMyGraph::DrawWakuN()
{
    GraphModel::DrawWakuN(Canvas(), ScaleErrors(false));
    update();
}

void TMyGraph::XScaleUnit1(int n, const float* values) { GraphModel::XScaleUnit1(n, values, ScaleErrors(true)); }

void TMyGraph::YScaleUnit1(int n, const float* values) { GraphModel::YScaleUnit1(n, values, ScaleErrors(true)); }

void TMyGraph::DrawGraph(int n, const float* x, const float* y)
{
    GraphModel::DrawGraph(Canvas(), n, x, y);
    update();
}

void TMyGraph::PlotGraph(int n, const float* x, const float* y, int type, int size)
{
    GraphModel::PlotGraph(Canvas(), n, x, y, type, size);
    update();
}

void TMyGraph::SkipGraph(int n, const float* x, const float* y, int type, int size, int skip)
{
    GraphModel::SkipGraph(Canvas(), n, x, y, type, size, skip);
    update();
}

void TMyGraph::Copy()
{
    QGuiApplication::clipboard()->setImage(Canvas().Image());
}

void TMyGraph::Save_PNG(const QString& fileName)
{
    // The picture's Width × Height rectangle, pixel for pixel.
    const QImage picture = Canvas().Image().copy(0, 0, Width, Height);
    QImageWriter writer(fileName, "png");
    if (!writer.write(picture)) throw std::runtime_error(writer.errorString().toStdString() + ": " + fileName.toStdString());
}

void TMyGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Tested directly rather than through Canvas(), so that painting does not create the picture
    // and fix its size early.
    if (!canvas_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    if (dragButton_ == Qt::MiddleButton) {
        // The picture follows the pointer until the view is drawn anew.
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(dragTo_ - dragFrom_, canvas_->Image());
        return;
    }
    painter.drawImage(0, 0, canvas_->Image());
    // The same slack as on release: a box is shown just when letting go there would zoom.
    if (dragButton_ == Qt::RightButton && Dragged(dragFrom_, dragTo_)) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 255, 24));
        painter.drawRect(QRect(dragFrom_, dragTo_).normalized());
    }
}

void TMyGraph::mousePressEvent(QMouseEvent* event)
{
    rest_.stop();
    QToolTip::hideText();
    const QPoint at = event->position().toPoint();
    // A further button pressed during a drag is reported at once and leaves the drag as it is.
    if (event->button() == Qt::LeftButton || dragButton_ != Qt::NoButton ||
        (event->button() != Qt::RightButton && event->button() != Qt::MiddleButton)) {
        emit mouseDown(event->button(), at.x(), at.y());
        return;
    }
    dragButton_ = event->button();
    dragFrom_ = dragTo_ = at;
}

void TMyGraph::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragButton_ != Qt::NoButton) {
        dragTo_ = at;
        update();
        return;
    }
    restAt_ = at;
    QToolTip::hideText();
    if (readout_) rest_.start();
}

void TMyGraph::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases of buttons that did not start the drag are ignored.
    if (event->button() != dragButton_) return;
    const Qt::MouseButton button = dragButton_;
    const QPoint from = dragFrom_, to = event->position().toPoint();
    // The drag ends before any signal goes out, so a slot that repaints or opens a dialog finds
    // none under way.
    dragButton_ = Qt::NoButton;
    update();
    if (!Dragged(from, to)) {
        // A click counts where the button went down, not where it came up.
        emit mouseDown(button, from.x(), from.y());
    } else if (button == Qt::RightButton) {
        emit boxZoom(QRect(from, to).normalized());
    } else {
        emit panned(to.x() - from.x(), to.y() - from.y());
    }
}

void TMyGraph::wheelEvent(QWheelEvent* event)
{
    // Notches of 120 eighths; fine-grained wheels add up to one.
    wheelAngle_ += event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // Division drops towards zero and the remainder keeps its sign: 300 gives 2 steps and leaves
    // 60, −50 gives none and stays.
    const int steps = wheelAngle_ / 120;
    wheelAngle_ -= steps * 120;
    event->accept();
    if (steps == 0) return;
    const QPoint at = event->position().toPoint();
    const Qt::KeyboardModifiers keys = event->modifiers();
    const bool onlyX = keys & Qt::ControlModifier, onlyY = keys & Qt::ShiftModifier;
    // Ctrl alone zooms horizontally and Shift alone vertically; both keys or neither zoom both
    // axes.
    emit wheelZoom(at.x(), at.y(), steps, onlyX || !onlyY, onlyY || !onlyX);
}

void TMyGraph::leaveEvent(QEvent*)
{
    rest_.stop();
}

}  // namespace trevalon
