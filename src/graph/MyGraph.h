#pragma once
// TMyGraph: the picture-backed X-Y chart control. The properties, mapping
// and drawing logic live in GraphModel; this widget owns the picture and
// shows it. The picture and the way a scale error is said come from the
// layer that has canvases and dialogs (GraphSupport() of the toolkit).

#include "graph/GraphModel.h"
#include "graph/Picture.h"

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace trevalon {

class TMyGraph : public QWidget, public GraphModel {
    Q_OBJECT
public:
    explicit TMyGraph(IGraphSupport& support, QWidget* parent = nullptr);

    // The picture's canvas; the picture is made on first use with the
    // control's size at that moment.
    PictureCanvas& Canvas();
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

    // How the frame (false) and the signed scale selection (true) say a
    // scale they cannot lay out.
    ScaleError ScaleErrors(bool warning);

    // The text shown while the pointer rests at (x, y); none when empty.
    using Readout = std::function<QString(int x, int y)>;
    void SetReadout(Readout readout);

signals:
    // A mouse button went down on the picture at (x, y): the left button at
    // once, the others when released without a drag (a drag zooms or pans).
    void mouseDown(Qt::MouseButton button, int x, int y);
    // Wheel notches at (x, y), positive away from the user; the axes to zoom.
    void wheelZoom(int x, int y, int steps, bool horizontal, bool vertical);
    // A box drawn with the right button, corner to corner.
    void boxZoom(QRect box);
    // The picture dragged with the middle button by (dx, dy).
    void panned(int dx, int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ShowReadout();
    IGraphSupport& support_;
    std::unique_ptr<PictureCanvas> canvas_;
    // A drag under way: its button, where it began and where it is now.
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint dragFrom_, dragTo_;
    int wheelAngle_ = 0;  // eighths of a degree not yet a whole notch
    Readout readout_;
    QTimer rest_;
    QPoint restAt_;
};

}  // namespace trevalon
