#pragma once
// The history's items of a menu "編集": "元に戻す" (Ctrl+Z), "やり直し"
// (Ctrl+Y, Ctrl+Shift+Z) and "変更履歴...". The first two name the entry
// they would undo or redo and are enabled only when there is one.

#include "editor/EditSession.h"

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace trevalon {

class THistoryActions : public QObject, private IEditListener {
public:
    // The handlers run inside the toolkit's guard of window.
    THistoryActions(TEditSession& session, QMenu* menu, QWidget* window, std::function<void()> undo,
                    std::function<void()> redo, std::function<void()> history);
    ~THistoryActions() override;

    QAction* Undo;
    QAction* Redo;
    QAction* History;

private:
    void HistoryChanged() override;

    TEditSession& session_;
    TSubscription subscription_;
};

// "元に戻す: 行間補間 223 ～ 232（2 チャンネル）", or "元に戻す" when there is
// nothing to undo; the same with "やり直し".
QString UndoText(const TEditSession& session);
QString RedoText(const TEditSession& session);

}  // namespace trevalon
