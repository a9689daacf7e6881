// Test main for window tests: an offscreen QApplication around the tests.
#include "toolkit/Fonts.h"
#include "toolkit/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/trevalon-runtime-" + QByteArray::number(getuid());
        mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    trevalon::InstallFontSubstitutes();
    // Never the user's settings: a file of this run, gone after it.
    const QString settings =
        QDir::tempPath() + "/trevalon-test-settings-" + QString::number(QCoreApplication::applicationPid()) + ".conf";
    trevalon::SetSettingsFile(settings);
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{settings};
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
