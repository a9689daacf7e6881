#pragma once
// Lets a window take one file dropped from a file manager. The filter
// accepts a drag that carries exactly one local file, and hands the file on
// once the drop has returned to the event loop, so a question or a warning
// shown by the handler never holds up the drag's source.

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace trevalon {

class TFileDrop : public QObject {
    Q_OBJECT
public:
    explicit TFileDrop(std::function<void(const QString&)> open, QObject* parent = nullptr);

    // Makes window take drops and filters its drag events.
    void Watch(QWidget* window);

    // The one local file a drag carries, or the empty text.
    static QString DroppedFile(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> open_;
};

}  // namespace trevalon
