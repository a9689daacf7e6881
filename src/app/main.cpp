#include "app/Program.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Translations.h"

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
    // --help, --version and mistakes are answered without a display.
    trevalon::TCommandLine command;
    {
        QCoreApplication core(argc, argv);
        trevalon::InstallTranslations(core);
        command = trevalon::ParseCommandLine(QCoreApplication::arguments());
    }
    if (!command.run) {
        std::fputs(command.output.toUtf8().constData(), command.exitCode == 0 ? stdout : stderr);
        return command.exitCode;
    }

    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        std::fprintf(stderr, "trevalon: no display found; start it on a desktop, or without one: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);  // the main window's exit ends the run
    trevalon::InstallTranslations(app);
    trevalon::TProgram program;
    program.Start(command.file);
    return app.exec();
}
