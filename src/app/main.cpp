#include "app/UOpen.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !(platform && *platform)) {
        std::fprintf(stderr,
                     "trevalon: no display found; start it on a desktop, or without one: xvfb-run -a build/src/trevalon\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Trevalon V5.0");
    trevalon::TOpen open;
    open.show();
    return app.exec();
}
