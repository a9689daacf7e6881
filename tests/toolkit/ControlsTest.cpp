#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace trevalon {
namespace {

// A window of three boxes, the middle one with an up-down over 1 to 12,
// as the channel boxes are.
class UpDownTest : public ::testing::Test {
protected:
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QLineEdit* box = new QLineEdit("2", &window);
    TUpDown* upDown = new TUpDown(box, &window);
    QLineEdit* after = new QLineEdit(&window);
    QSignalSpy clicks{upDown, &TUpDown::clicked};
    QSignalSpy typings{upDown, &TUpDown::typed};

    UpDownTest()
    {
        before->setGeometry(0, 0, 40, 21);
        box->setGeometry(50, 0, 33, 21);
        upDown->setGeometry(83, 0, 16, 21);
        after->setGeometry(110, 0, 40, 21);
        upDown->SetRange(1, 12);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
    }
    // Keys as the platform delivers them: to the window, then its focus.
    void Key(Qt::Key key) { QTest::keyClick(window.windowHandle(), key); }
    void Type(const char* text) { QTest::keyClicks(QApplication::focusWidget(), text); }
};

TEST_F(UpDownTest, TabReachesTheBoxWhichTakesTypingAndTheArrowKeys)
{
    Key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box);
    box->selectAll();
    Type("3");
    EXPECT_EQ(upDown->Position(), 3);
    Key(Qt::Key_Up);
    EXPECT_EQ(upDown->Position(), 4);
    EXPECT_EQ(box->text(), "4");
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(upDown->Position(), 2);
    ASSERT_EQ(clicks.size(), 3);
    EXPECT_EQ(clicks[0][0].toBool(), true);
    EXPECT_EQ(clicks[2][0].toBool(), false);
    EXPECT_EQ(QApplication::focusWidget(), box);  // the arrows take no focus
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// What a typed text makes of the position, and what the box shows once
// typing ends (Enter, or Tab away).
TEST_F(UpDownTest, ATypedNumberIsThePositionWithinTheRange)
{
    const struct {
        const char* typed;
        Qt::Key ending;
        int position;
        const char* shown;
        bool typedSignal;
    } cases[] = {
        {"7", Qt::Key_Return, 7, "7", true},
        {"12", Qt::Key_Tab, 12, "12", true},
        {"150", Qt::Key_Return, 12, "12", true},   // beyond the top: the top
        {"0", Qt::Key_Return, 1, "1", true},       // below the bottom: the bottom
        {"x", Qt::Key_Return, 2, "2", false},      // not a digit: not taken
        {"", Qt::Key_Return, 2, "2", false},       // emptied: the position stays
        {"02", Qt::Key_Return, 2, "2", false},     // the same position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        upDown->SetPosition(2);
        typings.clear();
        box->setFocus();
        box->selectAll();
        if (*c.typed) {
            Type(c.typed);
        } else {
            Key(Qt::Key_Backspace);
        }
        EXPECT_EQ(upDown->Position(), c.position);
        Key(c.ending);
        EXPECT_EQ(upDown->Position(), c.position);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_EQ(typings.size(), c.typedSignal ? 1 : 0);
    }
    EXPECT_TRUE(clicks.isEmpty());  // typing is no click
}

TEST_F(UpDownTest, TheArrowKeysStopAtTheEndsAndNotWhenDisabled)
{
    box->setFocus();
    upDown->SetPosition(12);
    Key(Qt::Key_Up);
    EXPECT_EQ(upDown->Position(), 12);
    EXPECT_EQ(clicks.size(), 1);  // a click at the end still counts
    upDown->SetPosition(1);
    Key(Qt::Key_Down);
    EXPECT_EQ(upDown->Position(), 1);
    upDown->setEnabled(false);
    Key(Qt::Key_Up);
    EXPECT_EQ(upDown->Position(), 1);
    EXPECT_EQ(clicks.size(), 2);
}

}  // namespace
}  // namespace trevalon
