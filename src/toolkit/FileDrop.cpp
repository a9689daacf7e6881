/*
 * Filters the drag events of watched windows, puts drag and drop to the same DroppedFile test, and
 * passes an accepted path to the handler in a queued call.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace trevalon {

TFileDrop::TFileDrop(std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), open_(std::move(open))
{
}

void TFileDrop::Watch(QWidget* window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QString TFileDrop::DroppedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls()) return {};
    // Two files dragged together give the empty text, so the whole drag is refused rather than one
    // file picked.
    const QList<QUrl> urls = mime->urls();
    // toLocalFile is empty for a web address.
    return urls.size() == 1 ? urls.front().toLocalFile() : QString();
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedFile(drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        // Refused or accepted, the event ends here and the window's own drag handlers do not see
        // it.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = DroppedFile(drop->mimeData());
        if (file.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The path is captured by value because the event is gone by then; with this as context,
        // the call is dropped if the filter is destroyed first.
        QMetaObject::invokeMethod(this, [this, file] { open_(file); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace trevalon
