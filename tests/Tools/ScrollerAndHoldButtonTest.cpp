/*
 * Checks the custom scroll bar and the press-and-hold button. For the scroll bar, the tests check
 * the pieces its slot image is cut into, which images it picks for each direction, and when all
 * four arrow images count as set. For the button, mouse events sent straight to it walk through
 * press, leaving while pressed, release, other mouse buttons and the disabled state, while the
 * test checks the image it shows and the actions it calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include "Tools/CATOriginalButton.h"
#include "Tools/ControlArtwork.h"
#include "Tools/CustomizeScroller.h"
#include "Tools/ToolsTestSupport.h"

// An 11-wide image gives 5-point caps on either side of a 1-point middle column at x 5. On a
// 200-wide bar the right cap lands at 195, and the middle stretches over the 190 points between
// the caps.
TEST(CustomizeScroller, SlotPieces) {
    // Horizontal with a knob: caps 5 from an 11-wide image, placed from the bar's origin.
    auto p = CustomizeScroller::knobSlotPieces({11, 11}, {0, 0, 200, 15}, true, true);
    ASSERT_EQ(p.size(), 3u);
    expectPiece(p[0], QRectF(0, 0, 5, 11), QRectF(0, 0, 5, 15));
    expectPiece(p[1], QRectF(6, 0, 5, 11), QRectF(195, 0, 5, 15));
    expectPiece(p[2], QRectF(5, 0, 1, 11), QRectF(5, 0, 190, 15));

    // No knob: the middle over the whole slot, its source as tall as the slot.
    p = CustomizeScroller::knobSlotPieces({11, 11}, {3, 2, 200, 15}, true, false);
    // Without a knob only the middle column is drawn: its source takes the slot's height of 15,
    // not the image's 11, and the destination keeps the slot's offset of 3, 2.
    ASSERT_EQ(p.size(), 1u);
    expectPiece(p[0], QRectF(5, 0, 1, 15), QRectF(3, 2, 200, 15));

    // Vertically the caps run along y: the second cap starts at 100 minus 5, and the middle covers
    // 5 to 95.
    p = CustomizeScroller::knobSlotPieces({11, 11}, {0, 0, 15, 100}, false, true);
    EXPECT_EQ(p[1].destination, QRectF(0, 95, 15, 5));
    EXPECT_EQ(p[2].destination, QRectF(0, 5, 15, 90));
}

TEST(CustomizeScroller, ImagesFollowOrientationAndArrowsNeedAllFour) {
    CustomizeScroller made;
    EXPECT_FALSE(made.isHorizontal());
    // A scroller built without an orientation is vertical and loads the vertical images.
    EXPECT_EQ(made.bkImage, ControlArtwork::image("v_background"));

    QScrollArea area;
    auto* bar = new CustomizeScroller;
    bar->setOrientation(Qt::Horizontal);
    area.setHorizontalScrollBar(bar);
    EXPECT_TRUE(bar->isHorizontal());
    // Setting the orientation does not reload the images; only awakeFromNib picks them again for
    // the new direction.
    EXPECT_EQ(bar->bkImage, ControlArtwork::image("v_background")) << "chosen when made";
    bar->awakeFromNib();
    EXPECT_EQ(bar->bkImage, ControlArtwork::image("h_background"));
    EXPECT_EQ(bar->knobImage, ControlArtwork::image("h_knob"));

    // Arrows need the increase, decrease and both highlight images; three set is still not enough.
    EXPECT_FALSE(bar->allArrowImagesSet());
    bar->increaseImage = bar->decreaseImage = bar->increaseHightlightImage =
        ControlArtwork::image("upButton");
    EXPECT_FALSE(bar->allArrowImagesSet());
    bar->decreaseHightlightImage = ControlArtwork::image("downButton");
    EXPECT_TRUE(bar->allArrowImagesSet());
}

namespace {

// Sends a mouse event with an explicit set of held buttons, so moves report the left button still
// down.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, held, {});
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(CATOriginalButton, PressLeaveAndReleaseActions) {
    CATOriginalButton button;
    button.resize(30, 30);
    const QImage normal = solidImage(20, 20, Qt::gray), down = solidImage(20, 20, Qt::black);
    button.setImageDown(down);
    button.setImageNor(normal);
    EXPECT_EQ(button.shownImage(), normal) << "shown at once";
    std::vector<std::string> actions;
    button.downAction = [&](CATOriginalButton* s) {
        EXPECT_EQ(s, &button);
        actions.push_back("down");
    };
    button.upAction = [&](CATOriginalButton*) { actions.push_back("up"); };

    // A press shows the down image and records "down"; a move still inside adds no action.
    sendMouse(&button, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_EQ(button.shownImage(), down);
    sendMouse(&button, QEvent::MouseMove, {15, 15}, Qt::LeftButton);  // still inside
    EXPECT_EQ(actions.size(), 1u);
    sendMouse(&button, QEvent::MouseMove, {50, 15}, Qt::LeftButton);  // left while pressed
    // Leaving while pressed shows the normal image again.
    EXPECT_EQ(button.shownImage(), normal);
    sendMouse(&button, QEvent::MouseMove, {60, 15}, Qt::LeftButton);
    sendMouse(&button, QEvent::MouseButtonRelease, {60, 15}, Qt::NoButton);
    // By the release outside, "up" has been recorded twice after the pointer left.
    EXPECT_EQ(actions, (std::vector<std::string>{"down", "up", "up"}));

    // Only the primary button holds it down.
    for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
        // Right and middle presses neither change the image nor call an action.
        QTest::mousePress(&button, other, {}, QPoint(10, 10));
        EXPECT_EQ(button.shownImage(), normal);
        QTest::mouseRelease(&button, other, {}, QPoint(10, 10));
    }
    EXPECT_EQ(actions.size(), 3u);

    // Leaving while released does nothing; a disabled button takes no click.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    EXPECT_EQ(actions.size(), 3u);
    // A disabled button ignores the left click: no action, and the image stays normal.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(actions.size(), 3u);
    EXPECT_EQ(button.shownImage(), normal);
}
