#include "app/Program.h"
#include "data/PosixFiles.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Guard.h"
#include "toolkit/Translations.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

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
        } catch (...) {
            trevalon::ShowCaught(nullptr);
        }
        return false;
    }
};

// --help, --version and mistakes: the answer on its stream and the exit code.
int Answer(const trevalon::TCommandLine& command)
{
    std::fputs(command.output.toUtf8().constData(), command.exitCode == 0 ? stdout : stderr);
    return command.exitCode;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A write beyond `ulimit -f` fails with EFBIG and is said, file by file.
    trevalon::IgnoreFileSizeSignal();
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        // --help and --version still answer without a display.
        QCoreApplication core(argc, argv);
        trevalon::InstallTranslations(core);
        const trevalon::TCommandLine command = trevalon::ParseCommandLine(QCoreApplication::arguments());
        if (!command.run) return Answer(command);
        std::fprintf(stderr, "trevalon: no display found; start it on a desktop, or without one: xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    Application app(argc, argv);  // takes Qt's own options (-platform, -style, ...) off the arguments
    app.setQuitOnLastWindowClosed(false);  // the main window's exit ends the run
    trevalon::InstallTranslations(app);
    const trevalon::TCommandLine command = trevalon::ParseCommandLine(QCoreApplication::arguments());
    if (!command.run) return Answer(command);
    trevalon::TProgram program;
    program.Start(command.file);
    return app.exec();
}
