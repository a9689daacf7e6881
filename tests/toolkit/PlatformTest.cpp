#include "toolkit/Platform.h"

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

}  // namespace
}  // namespace trevalon
