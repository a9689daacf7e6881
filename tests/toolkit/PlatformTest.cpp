#include "toolkit/Platform.h"

#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace trevalon {
namespace {

// Only the opener's exit status tells whether the page could be shown;
// one still running after the wait has started a viewer.
TEST(RunOpener, SuccessIsTheOpenersExitStatus)
{
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        bool opened;
    } cases[] = {
        {"ends well", "true", {}, true},
        {"reports failure", "sh", {"-c", "echo 'xdg-open: no method available' >&2; exit 3"}, false},
        {"cannot start", "/nonexistent/opener", {}, false},
        {"killed", "sh", {"-c", "kill -9 $$"}, false},
        {"still running", "sleep", {"2"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(RunOpener(c.program, c.arguments, 300), c.opened) << c.name;
}

TEST(OpenDocument, AMissingPageIsNotOpened)
{
    EXPECT_FALSE(OpenDocument("/nonexistent/help/trevalon_readme.htm"));
}

// Whether a browser can be started is known before trying: the opener and
// a browser (or a page's default application) must be there.
TEST(BrowserAvailable, NeedsTheOpenerAndABrowser)
{
    const test::TempDir bin;
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    qputenv("PATH", QByteArray::fromStdString(bin.path()));
    qunsetenv("BROWSER");
    auto tool = [&](const std::string& name, const std::string& script) {
        const std::string file = bin.Write(name, "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(QString::fromStdString(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    EXPECT_FALSE(BrowserAvailable()) << "no opener";
    tool("xdg-open", "exit 3");
    tool("xdg-mime", "exit 0");  // knows no application for a web page
    EXPECT_FALSE(BrowserAvailable()) << "an opener with nothing to start";
    tool("xdg-mime", "echo firefox-esr.desktop");
    EXPECT_TRUE(BrowserAvailable()) << "a default application for web pages";
    tool("xdg-mime", "exit 0");
    qputenv("BROWSER", "w3m");
    EXPECT_TRUE(BrowserAvailable()) << "$BROWSER";
    qunsetenv("BROWSER");
    tool("x-www-browser", "exit 0");
    EXPECT_TRUE(BrowserAvailable()) << "a browser on the path";
    qputenv("PATH", path);
    if (!browser.isNull()) qputenv("BROWSER", browser);
}

}  // namespace
}  // namespace trevalon
