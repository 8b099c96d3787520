// The strip widget with a recording delegate: edge drags, their release and a press that loses
// its grab.
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "FilmStripTestSupport.h"

namespace {

// Qt::LeftButton is always the button that caused the event. The buttons still held are passed
// separately, which is why a release passes NoButton.
void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// The strip is placed in an 834-wide host with time zero at x 17, and holds one trim mark from 100
// to 300.
class FilmStripViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.resize(834, 77);
        strip = new FilmStripView(&host);
        strip->startPosOfZeroTime = 17;
        strip->trimMarkDrawType = TrimMarkDrawType::InSideDraw;
        strip->setBoundsSize(QSizeF(834, 77));
        strip->delegate = &delegate;
        // The mark's edges sit at 100 + 17 and 300 + 17 on screen, so presses at 120 and 315 land
        // on the left and right handles.
        delegate.marks = std::vector<MarkInfo>{trimRecord(100, 300, 0, 280, 120, 700)};
        host.show();
    }

    QWidget host;
    FilmStripView* strip = nullptr;
    FakeStripDelegate delegate;
};

}  // namespace

// Each move sends its edge in strip coordinates: 150 − 17 = 133, then 153. The release repeats the
// last position as a synced copy. Its endPos is −1 because only the left edge was dragged.
TEST_F(FilmStripViewTest, DraggingAnEdgeSendsUnsyncedCopiesThenOneSyncedCopy) {
    sendMouse(strip, QEvent::MouseButtonPress, {120, 40}, Qt::LeftButton);
    EXPECT_EQ(strip->mouseType(), FilmStripMouseType::TrimLeft);
    sendMouse(strip, QEvent::MouseMove, {150, 40}, Qt::LeftButton);
    sendMouse(strip, QEvent::MouseMove, {170, 40}, Qt::LeftButton);
    sendMouse(strip, QEvent::MouseButtonRelease, {170, 40}, Qt::NoButton);
    ASSERT_EQ(delegate.changes.size(), 3u);
    EXPECT_EQ(delegate.changes[0].mark.startPos, 133);
    EXPECT_FALSE(delegate.changes[0].sync);
    EXPECT_EQ(delegate.changes[1].mark.startPos, 153);
    EXPECT_FALSE(delegate.changes[1].sync);
    EXPECT_EQ(delegate.changes[2].mark.startPos, 153);
    EXPECT_EQ(delegate.changes[2].mark.endPos, -1);
    EXPECT_TRUE(delegate.changes[2].sync);
    EXPECT_EQ(strip->mouseType(), FilmStripMouseType::None);
}

// The right edge moves to 400 − 17 = 383. Losing the window ends the drag as if it had been
// released: the change is committed with sync and startPos −1.
TEST_F(FilmStripViewTest, ADragEndedByALostGrabIsCommittedWithSync) {
    sendMouse(strip, QEvent::MouseButtonPress, {315, 40}, Qt::LeftButton);  // right handle
    sendMouse(strip, QEvent::MouseMove, {400, 40}, Qt::LeftButton);
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(strip, &deactivate);
    ASSERT_EQ(delegate.changes.size(), 2u);
    EXPECT_TRUE(delegate.changes[1].sync);
    EXPECT_EQ(delegate.changes[1].mark.endPos, 383);
    EXPECT_EQ(delegate.changes[1].mark.startPos, -1);
    // The late release finds no press to end.
    sendMouse(strip, QEvent::MouseButtonRelease, {400, 40}, Qt::NoButton);
    EXPECT_EQ(delegate.changes.size(), 2u);
    EXPECT_EQ(strip->mouseType(), FilmStripMouseType::None);
}

// A press away from the marks reports a pixel on the scrolled canvas: 50 + 1000 − 17 = 1033. The
// widget is never wider than the canvas left to show: 5000 − 4500 = 500.
TEST_F(FilmStripViewTest, PressesAwayFromMarksReportTheirPixelFromTheScrolledCanvas) {
    strip->setBoundsSize(QSizeF(5000, 77));
    strip->setScrollOffset(1000);
    sendMouse(strip, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton);
    EXPECT_EQ(delegate.positions, (std::vector<int32_t>{1033}));
    EXPECT_EQ(strip->width(), 834);
    strip->setScrollOffset(4500);  // only 500 points of strip are left to show
    EXPECT_EQ(strip->width(), 500);
}
