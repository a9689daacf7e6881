// What the error box says when a handler throws.
#include "toolkit/Guard.h"

#include "FakeDialogs.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace trevalon {
namespace {

TEST(GuardTest, TheErrorBoxSaysWhatStoppedTheHandlerInJapanese)
{
    const struct {
        const char* name;
        std::function<void()> handler;
        QString shown;  // empty: nothing
    } cases[] = {
        {"memory ran out", [] { throw std::bad_alloc(); }, "error||" + NoMemoryText()},
        {"an array too long", [] { throw std::bad_array_new_length(); }, "error||" + NoMemoryText()},
        {"an error with a message", [] { throw std::runtime_error("'x' は整数ではありません"); },
         "error||'x' は整数ではありません"},
        {"something else", [] { throw 42; }, "error||"},
        {"nothing", [] {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeDialogs dialogs;
        Guard(nullptr, c.handler);
        // An empty shown stands for an empty list, and other text for a list of exactly that one
        // entry, so a second box fails the case too. "error||" is a box without a message, which
        // is not the same as no box.
        EXPECT_EQ(dialogs.shown, c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
    }
    // The cases compare with NoMemoryText() itself, whatever it says, so the start of its wording
    // is pinned here.
    EXPECT_TRUE(NoMemoryText().startsWith("メモリが足りません"));
}

}  // namespace
}  // namespace trevalon
