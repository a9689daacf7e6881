#include "toolkit/Dialogs.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace trevalon {
namespace {

// The choice is known by its button, whatever a style makes of the button's
// text (an accelerator mark, say); a box closed otherwise chose nothing.
TEST(ChoiceBox, TheButtonClickedNamesTheChoice)
{
    for (int clicked : {0, 1, -1}) {
        const auto box = ChoiceBox(nullptr, "text", "caption", {QString::fromUtf8("復元する"), QString::fromUtf8("破棄する")});
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        for (QAbstractButton* b : buttons) b->setText("&" + b->text());
        for (QAbstractButton* b : buttons) {
            if (clicked >= 0 && b->text() == "&" + QString::fromUtf8(clicked == 0 ? "復元する" : "破棄する")) b->click();
        }
        EXPECT_EQ(ChoiceMade(*box), clicked);
    }
}

}  // namespace
}  // namespace trevalon
