/*
 * Fills a menu with the undo, redo and history items and keeps the first two in step with the edit
 * session. The constructor builds the actions, wires each to its handler and subscribes. From then
 * on HistoryChanged rewrites texts and enabled states from the session.
 */
#include "HistoryActions.h"

#include "toolkit/Guard.h"
#include "toolkit/Text.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace trevalon {

namespace {
namespace text {
const char* const kUndo = "元に戻す";
const char* const kRedo = "やり直し";
const char* const kHistory = "変更履歴...";
const char* const kNamed = "%1: %2";
}  // namespace text


}  // namespace

QString UndoText(const TEditSession& session)
{
    if (!session.CanUndo()) return T(text::kUndo);
    // Position() counts the changes now done, so the last one is one below it: at position 3, undo
    // names Entry(2) and redo names Entry(3).
    const THistoryInfo info = session.Entry(session.Position() - 1);
    return T(text::kNamed).arg(T(text::kUndo), QString::fromStdString(HistoryTitle(info)));
}

QString RedoText(const TEditSession& session)
{
    if (!session.CanRedo()) return T(text::kRedo);
    const THistoryInfo info = session.Entry(session.Position());
    return T(text::kNamed).arg(T(text::kRedo), QString::fromStdString(HistoryTitle(info)));
}

THistoryActions::THistoryActions(TEditSession& session, QMenu* menu, QWidget* window, std::function<void()> undo,
                                 std::function<void()> redo, std::function<void()> history)
    : QObject(menu), session_(session)
{
    Undo = menu->addAction(T(text::kUndo));
    Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo = menu->addAction(T(text::kRedo));
    Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    menu->addSeparator();
    History = menu->addAction(T(text::kHistory));
    for (const auto& [action, handler] : {std::pair{Undo, undo}, std::pair{Redo, redo}, std::pair{History, history}}) {
        // The handler is captured by value because the constructor's parameters are gone when the
        // action fires. With window as context, Qt drops the connection when window is destroyed.
        QObject::connect(action, &QAction::triggered, window, [window, handler] { Guard(window, handler); });
    }
    subscription_ = session_.Subscribe(this);
    HistoryChanged();
}

THistoryActions::~THistoryActions() = default;

void THistoryActions::HistoryChanged()
{
    Undo->setText(UndoText(session_));
    Undo->setEnabled(session_.CanUndo());
    Redo->setText(RedoText(session_));
    Redo->setEnabled(session_.CanRedo());
}

}  // namespace trevalon
