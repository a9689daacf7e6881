#include "app/Program.h"
#include "app/UOpen.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Handlers run inside their own guard; this catches what an event of the
// toolkit itself lets escape, shows it and goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            trevalon::Dialogs().Error(nullptr, QString::fromUtf8(e.what()));
        } catch (...) {
            trevalon::Dialogs().Error(nullptr, QString());
        }
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        std::fprintf(stderr, "trevalon: no display found; start it on a desktop, or without one: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the main window's exit ends the run
    trevalon::TProgram program;
    program.Windows.Open->show();
    return app.exec();
}
