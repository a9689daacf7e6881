#pragma once
// TMyGraph: the picture-backed X-Y chart control. The properties, mapping
// and drawing logic live in GraphModel; this widget owns the picture, shows
// it, and reports scale errors through the toolkit's dialogs.

#include "graph/GraphModel.h"
#include "toolkit/RasterCanvas.h"

#include <QWidget>
#include <memory>

namespace trevalon {

class TMyGraph : public QWidget, public GraphModel {
    Q_OBJECT
public:
    explicit TMyGraph(QWidget* parent = nullptr);

    // The picture's canvas; the picture is made on first use with the
    // control's size at that moment.
    RasterCanvas& Canvas();
    bool HasPicture() const { return canvas_ != nullptr; }

    // Sets the control's size (Width, Height).
    void SetSize(int width, int height);

    void Clear(TColor colour);
    void DrawWaku();
    void DrawWakuN();
    void XScaleUnit1(int n, const float* values);
    void YScaleUnit1(int n, const float* values);
    void DrawGraph(int n, const float* x, const float* y);
    void PlotGraph(int n, const float* x, const float* y, int type, int size);
    void SkipGraph(int n, const float* x, const float* y, int type, int size, int skip);

    // Puts the picture on the clipboard.
    void Copy();
    // Writes the picture as a PNG file of Width × Height; throws
    // std::runtime_error with the writer's reason when the file cannot be
    // written.
    void Save_PNG(const QString& fileName);

    using GraphModel::XScaleUnit;
    using GraphModel::YScaleUnit;

signals:
    // A mouse button went down on the picture at (x, y).
    void mouseDown(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ScaleError ErrorBox();
    std::unique_ptr<RasterCanvas> canvas_;
};

}  // namespace trevalon
