#pragma once
// Every handler runs inside Guard: an exception (a conversion error above
// all) stops that handler where it is, the error box shows its message, and
// the program goes on. No exception crosses the Qt event loop.

#include "toolkit/Dialogs.h"

#include <QObject>
#include <QString>
#include <exception>
#include <new>
#include <utility>

class QWidget;

namespace trevalon {

// What the error box says when memory ran out (the library's own words
// would be English).
inline QString NoMemoryText()
{
    return QString::fromUtf8("メモリが足りません．操作を中止しました．\n"
                             "ほかのプログラムを終了するか，小さいデータファイルで試してください．");
}

// Shows the exception being handled in the error box.
inline void ShowCaught(QWidget* parent)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Dialogs().Error(parent, NoMemoryText());
    } catch (const std::exception& e) {
        Dialogs().Error(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        Dialogs().Error(parent, QString());
    }
}

template <typename F>
void Guard(QWidget* parent, F&& handler)
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        ShowCaught(parent);
    }
}

// Connects signal to a handler of window, run inside Guard.
template <typename Sender, typename Signal, typename Window>
void Bind(Sender* sender, Signal signal, Window* window, void (Window::*handler)())
{
    QObject::connect(sender, signal, window, [window, handler] { Guard(window, [&] { (window->*handler)(); }); });
}

}  // namespace trevalon
