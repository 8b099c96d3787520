// The time ruler: press classification, the playhead's origin, times under the pointer, file
// drops, and the press, drag and release of the widget.
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "Modal/TimelineRuler.h"

namespace {

using MoveType = TimeScaleMoveMoveType;

// Records every drag start and every reported time. It allows operations but not multi-file drops.
class RecordingRulerDelegate : public TimeScaleViewDelegate {
  public:
    std::optional<QColor> timeScaleBkColor() override { return QColor(235, 235, 235); }
    QImage timeScaleBkImage() override { return {}; }
    void timeScaleDraggingStart() override { ++starts; }
    void timeScaleDraggingChangedPosition(int64_t time) override { times.push_back(time); }
    void timeScaleDraggingChangeScaleZoom(double) override {}
    void timeScaleDraggingEnd() override {}
    bool timeScaleCanOperation() override { return true; }
    bool timeScaleCanAddMultiFiles() override { return false; }
    void timeScaleWillAddFiles(const QStringList&) override {}

    int starts = 0;
    std::vector<int64_t> times;
};

void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

}  // namespace

// classifyPress works in y-up coordinates, so the top strip is y 93 to 100 and a press at widget y
// 3 falls in it. Within the strip, a press on the playhead's head drags it and any other press
// clicks.
TEST(TimeScaleModel, PressesOnTheHeadDragAndElsewhereInTheTopStripClick) {
    const QRectF bounds(0, 0, 1000, 100);  // top strip: y 93 .. 100
    const QRectF vernier(13, 0, 9, 100);   // head: x 13 .. 22, y 93 .. 100
    struct Case {
        QPointF point;
        MoveType expected;
    } cases[] = {
        {{15, 96}, MoveType::MoveVernier},  // on the head, which also lies in the strip
        {{13, 93}, MoveType::MoveVernier},  // head corners are included
        {{22, 100}, MoveType::MoveVernier}, {{100, 96}, MoveType::MovePostion},
        {{100, 93}, MoveType::MovePostion}, {{100, 92.5}, MoveType::MoveNone},  // below the strip
        {{15, 50}, MoveType::MoveNone},  // the playhead's body is not its head
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x());
        EXPECT_EQ(TimeScaleModel::classifyPress(c.point, vernier, bounds), c.expected);
    }
    // Without a playhead frame, every press in the strip is a plain click.
    EXPECT_EQ(TimeScaleModel::classifyPress({15, 96}, std::nullopt, bounds), MoveType::MovePostion);
}

// For a 9-point playhead the origin is 4 left of pixel + zero offset, so the middle of the 9
// columns stands on the pixel: 100 + 17 − 4 = 113.
TEST(TimeScaleModel, PlayheadOriginPutsItsMiddleColumnOnThePixel) {
    EXPECT_DOUBLE_EQ(TimeScaleModel::vernierOriginX(0, 0, 9), -4);
    EXPECT_DOUBLE_EQ(TimeScaleModel::vernierOriginX(0, 17, 9), 13);
    EXPECT_DOUBLE_EQ(TimeScaleModel::vernierOriginX(100, 17, 9), 113);
}

// At 80 points a second, x 417 is 400 points past zero, which is 5000 ms. Points left of zero give
// 0, and points past the 800-point clip give its 10000 ms end.
TEST(TimeScaleModel, TimesUnderThePointerAreClampedToTheClip) {
    TimelineRuler ruler;
    ruler.setZoom(190);  // 80 pixels a second
    EXPECT_EQ(TimeScaleModel::timeUnderX(-50, ruler, 17, 800), 0);
    EXPECT_EQ(TimeScaleModel::timeUnderX(417, ruler, 17, 800), 5000);
    EXPECT_EQ(TimeScaleModel::timeUnderX(5000, ruler, 17, 800), 10000);
}

// The extension is compared in lower case and only the text after the last dot counts, so "tar.gz"
// is checked as "gz". With no delegate any drop is accepted. Without multi-file permission,
// exactly one supported file is required.
TEST(TimeScaleModel, DropsOfOneSupportedFileOrOfAnyWhenSeveralAreAllowed) {
    const QStringList types{"mp4", "mov"};
    const QStringList two{"/a/one.mp4", "/a/two.mp4"};
    struct Case {
        const char* name;
        bool hasDelegate, canOperation, canMulti;
        std::optional<QStringList> paths;
        bool accepted;
    } cases[] = {
        {"refused by the delegate", true, false, true, QStringList{"/a/clip.mp4"}, false},
        {"no file names", true, true, true, std::nullopt, false},
        {"two when one is allowed", true, true, false, two, false},
        {"none when one is allowed", true, true, false, QStringList{}, false},
        {"upper-case extension", true, true, false, QStringList{"/a/clip.MP4"}, true},
        {"judged by the last extension", true, true, false, QStringList{"/a/archive.tar.gz"},
         false},
        {"several allowed", true, true, true, two, true},
        {"no delegate", false, false, false, QStringList{"/a/x.txt", "/a/y"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            TimeScaleModel::acceptsDrop(c.hasDelegate, c.canOperation, c.canMulti, c.paths, types),
            c.accepted);
    }
    EXPECT_EQ(TimeScaleModel::dropExtension("/a/archive.tar.gz"), "gz");
    // With no dot at all the whole path comes back, in lower case.
    EXPECT_EQ(TimeScaleModel::dropExtension("/A/NoExt"), "/a/noext");
}

// The ruler is 1000 wide with the clip's 10 s over 800 points from x 17, at 80 points a second.
// The playhead starts at time zero, origin 13.
class TimeScaleViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.resize(1000, 100);
        view.show();
        view.setBoundsWidth(1000);
        view.startPosOfZeroTime = 17;
        view.maxWidthOfMaxTime = 800;
        view.ruler.setZoom(190);
        view.delegate = &delegate;
        view.changeVernierViewPosition(0);
    }

    TimeScaleView view;
    RecordingRulerDelegate delegate;
};

// Widget y 3 is inside the top strip, so this is a click. It reports nothing while moving and one
// time on release. Pixel 300 − 17 = 283 is 283 / 80 s = 3537.5 ms, reported as 3538. That time
// maps back to pixel 283, so the origin is 296.
TEST_F(TimeScaleViewTest, AClickInTheTopStripMovesThePlayheadWhereItIsReleased) {
    ASSERT_EQ(view.vernierFrame().x(), 13);
    sendMouse(&view, QEvent::MouseButtonPress, {100, 3}, Qt::LeftButton);
    EXPECT_EQ(view.moveType(), MoveType::MovePostion);
    sendMouse(&view, QEvent::MouseMove, {300, 3}, Qt::LeftButton);
    EXPECT_TRUE(delegate.times.empty());
    sendMouse(&view, QEvent::MouseButtonRelease, {300, 3}, Qt::NoButton);
    // Pixel 283: 3537.5 ms rounds away from zero; back to pixel 283.
    ASSERT_EQ(delegate.times.size(), 1u);
    EXPECT_EQ(delegate.times[0], 3538);
    EXPECT_EQ(view.vernierFrame().x(), 283 + 17 - 4);
    EXPECT_EQ(delegate.starts, 0);
    EXPECT_EQ(view.moveType(), MoveType::MoveNone);
}

// The press at x 17 lands on the head (13 to 22), so a drag starts and is counted. Each move
// reports a time clamped to 0 and 10000, and the release reports the last one again.
TEST_F(TimeScaleViewTest, DraggingTheHeadReportsEveryStepClampedToTheClip) {
    sendMouse(&view, QEvent::MouseButtonPress, {17, 2}, Qt::LeftButton);
    EXPECT_EQ(delegate.starts, 1);
    sendMouse(&view, QEvent::MouseMove, {-50, 2}, Qt::LeftButton);
    sendMouse(&view, QEvent::MouseMove, {2000, 2}, Qt::LeftButton);
    // The ruler does not move the playhead while dragging; the player's progress does.
    EXPECT_EQ(view.vernierFrame().x(), 13);
    sendMouse(&view, QEvent::MouseButtonRelease, {2000, 2}, Qt::NoButton);
    EXPECT_EQ(delegate.times, (std::vector<int64_t>{0, 10000, 10000}));
    EXPECT_EQ(view.vernierFrame().x(), 800 + 17 - 4);
}

// A press below the top strip is neither a drag nor a click, so nothing is reported and the
// playhead stays.
TEST_F(TimeScaleViewTest, APressBelowTheTopStripIsNotTheRulers) {
    sendMouse(&view, QEvent::MouseButtonPress, {500, 50}, Qt::LeftButton);
    sendMouse(&view, QEvent::MouseButtonRelease, {500, 50}, Qt::NoButton);
    EXPECT_TRUE(delegate.times.empty());
    EXPECT_EQ(view.vernierFrame().x(), 13);
}

// With no playhead image the playhead is 9 wide. At time zero with no offset its origin is −4, and
// the ruler starts at zoom 304.
TEST(TimeScaleView, AMissingPlayheadImageGivesANinePointPlayhead) {
    TimeScaleView view;
    EXPECT_EQ(view.vernierView()->width(), 9);
    EXPECT_EQ(view.vernierFrame().x(), -4);
    EXPECT_EQ(view.ruler.zoom(), 304);
}
