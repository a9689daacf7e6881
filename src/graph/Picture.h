#pragma once
// The picture a graph control shows, and what it is given by the layer that
// has canvases and dialogs (the toolkit: GraphSupport()). Qt GUI types, no
// toolkit.

#include "graph/Raster.h"

#include <QImage>
#include <memory>
#include <string>

class QWidget;

namespace trevalon {

// The picture a graph control draws on and shows: a raster whose pixels are
// a QImage.
class PictureCanvas : public Raster {
public:
    virtual QImage& Image() = 0;
    virtual const QImage& Image() const = 0;
};

// What a graph control is given.
class IGraphSupport {
public:
    virtual ~IGraphSupport() = default;
    // A white picture of width × height.
    virtual std::unique_ptr<PictureCanvas> Picture(int width, int height) = 0;
    // A scale the frame (a message) or the signed scale selection (a
    // warning) cannot lay out: said, and the program asked to end.
    virtual void ScaleError(QWidget* graph, const std::string& text, const std::string& caption, bool warning) = 0;
};

}  // namespace trevalon
