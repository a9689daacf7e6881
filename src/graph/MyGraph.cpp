#include "MyGraph.h"

#include "toolkit/Dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <stdexcept>

namespace trevalon {

TMyGraph::TMyGraph(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetSize(Width, Height);
}

void TMyGraph::SetSize(int width, int height)
{
    Width = width;
    Height = height;
    resize(width, height);
}

RasterCanvas& TMyGraph::Canvas()
{
    if (!canvas_) canvas_ = std::make_unique<RasterCanvas>(Width, Height);
    return *canvas_;
}

GraphModel::ScaleError TMyGraph::ErrorBox()
{
    return [this](const std::string& text, const std::string& caption) {
        Dialogs().Message(this, QString::fromStdString(text), QString::fromStdString(caption));
        RequestQuit();
    };
}

void TMyGraph::Clear(TColor colour)
{
    GraphModel::Clear(Canvas(), colour);
    update();
}

void TMyGraph::DrawWaku()
{
    GraphModel::DrawWaku(Canvas(), ErrorBox());
    update();
}

void TMyGraph::DrawWakuN()
{
    GraphModel::DrawWakuN(Canvas(), ErrorBox());
    update();
}

void TMyGraph::XScaleUnit1(int n, const float* values)
{
    GraphModel::XScaleUnit1(n, values, [this](const std::string& text, const std::string& caption) {
        Dialogs().Warning(this, QString::fromStdString(text), QString::fromStdString(caption));
        RequestQuit();
    });
}

void TMyGraph::YScaleUnit1(int n, const float* values)
{
    GraphModel::YScaleUnit1(n, values, [this](const std::string& text, const std::string& caption) {
        Dialogs().Warning(this, QString::fromStdString(text), QString::fromStdString(caption));
        RequestQuit();
    });
}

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
    if (canvas_) {
        painter.drawImage(0, 0, canvas_->Image());
    } else {
        painter.fillRect(rect(), palette().window());
    }
}

void TMyGraph::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button(), event->position().toPoint().x(), event->position().toPoint().y());
}

}  // namespace trevalon
