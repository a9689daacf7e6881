/*
 * Drives the button with synthetic mouse events and reads the result from its bevel state, its
 * click signal and grabbed images. Pixel probes rely on the default size of 75 by 25, which the
 * first test pins, so a new default size moves them all. Repaints are counted by an event filter
 * on a shown button. Qt needs a QApplication before any of these widgets is constructed.
 */
#include "graph/TkBtn.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <functional>

namespace trevalon {
namespace {

TEST(TkBtn, LowersOnlyWhileTheLeftButtonIsHeld)
{
    TTkBtn button;
    EXPECT_EQ(button.size(), QSize(75, 25));
    int clicks = 0;
    QObject::connect(&button, &TTkBtn::clicked, &button, [&] { ++clicks; });
    // The right press is never released and must leave both the bevel and the click count alone;
    // the single click expected below comes from the left press and release.
    QTest::mousePress(&button, Qt::RightButton);
    EXPECT_EQ(button.BevelOuter(), TTkBtn::Bevel::Raised);
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_EQ(button.BevelOuter(), TTkBtn::Bevel::Lowered);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(button.BevelOuter(), TTkBtn::Bevel::Raised);
    EXPECT_EQ(clicks, 1);
}

TEST(TkBtn, PressedBevelSwapsTheColours)
{
    TTkBtn button;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    button.Set_Picture(picture);
    QTest::mousePress(&button, Qt::LeftButton);
    const QImage shot = button.grab().toImage();
    // The grab happens with the button still held. Column 74 and row 24 are the last ones of a 75
    // by 25 button, and the probes at 10 keep clear of the corners, where the two colours meet.
    EXPECT_EQ(shot.pixelColor(0, 10).rgb(), button.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixelColor(10, 0).rgb(), button.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(shot.pixelColor(74, 10).rgb(), button.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(shot.pixelColor(10, 24).rgb(), button.palette().color(QPalette::Light).rgb());
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for a paint event and 0 for others.
        paints += event->type() == QEvent::Paint;
        // False passes the event on, so the button still paints itself.
        return false;
    }
};

TEST(TkBtn, AssigningAPublishedPropertyRepaints)
{
    const std::pair<const char*, std::function<void(TTkBtn&)>> cases[] = {
        {"Caption", [](TTkBtn& b) { b.Caption = "OK"; }},
        {"Alignment", [](TTkBtn& b) { b.Alignment = Qt::AlignLeft; }},
        {"BevelWidth", [](TTkBtn& b) { b.BevelWidth = 3; }},
        {"Color", [](TTkBtn& b) { b.Color = QColor(10, 20, 30); }},
    };
    for (const auto& [name, assign] : cases) {
        // A new button for each property, so one assignment's repaint cannot count for another.
        TTkBtn button;
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        PaintCounter counter;
        button.installEventFilter(&counter);
        // Delivers the paints still due from showing the window before the baseline is taken; a
        // late one would otherwise pass for the property's own.
        QCoreApplication::processEvents();
        const int before = counter.paints;
        assign(button);
        // A repaint may only be queued by the assignment, so the events have to run before the
        // count is read.
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, before) << name;
    }
}

TEST(TkBtn, PaintsThePictureStretchedWithBevelsAndCaption)
{
    TTkBtn button;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    button.Set_Picture(picture);
    picture.fill(QColor(255, 0, 0));  // the button keeps its own copy
    button.Caption = "OK";
    const QImage shot = button.grab().toImage();
    const QColor light = button.palette().color(QPalette::Light);
    const QColor dark = button.palette().color(QPalette::Dark);
    // Raised, the left edge is light and the right edge dark, the reverse of the pressed button.
    EXPECT_EQ(shot.pixelColor(0, 10).rgb(), light.rgb());
    EXPECT_EQ(shot.pixelColor(74, 10).rgb(), dark.rgb());
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(0, 0, 255));   // picture under the frame
    EXPECT_EQ(shot.pixelColor(70, 20), QColor(0, 0, 255));
    bool caption = false;  // text pixels, no background box around them
    for (int x = 20; x < 55; ++x)
        for (int y = 5; y < 20; ++y) caption |= shot.pixelColor(x, y) != QColor(0, 0, 255);
    EXPECT_TRUE(caption);
    // A point inside the area searched for text that must still show the picture, which a filled
    // box behind the caption would cover.
    EXPECT_EQ(shot.pixelColor(20, 12), QColor(0, 0, 255));
}

}  // namespace
}  // namespace trevalon
