// A speed edit as a user makes it, over the real engine with a generated clip: a mark added at the
// playhead, speed 2 with 3 reversed replays, its end edge dragged on the filmstrip, a freeze frame
// added, then Delete twice. The clip's marks and its render duration follow each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/MainWndTestClip.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/FilmStripViewCtrl/FilmStripView.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "support/HangGuard.h"

namespace {

void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

TEST(MainWndSpeedEdit, MarkSpeedReplayDragFreezeAndDeleteReachTheClip) {
    const QString path = mainWindowTestClip();
    ASSERT_FALSE(path.isEmpty());

    OrvaneMainWndCtrl ctrl(QStringLiteral("OrvaneMainWndCtrl"));
    ctrl.showWindow();
    ctrl.importLocalFiles({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));
    const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
    ASSERT_EQ(clip->markDownDuration(), 100);
    const double plain = clip->length();
    EXPECT_EQ(plain, 100);
    ctrl.clickSpeedTuning();
    SpeedViewController& panel = *ctrl._speedViewCtr;
    NRBasePlayer& player = *ctrl._playCtrl->_player;
    // Fine enough that a frame is 18 pixels (the slider shows 780 minus the zoom).
    ctrl._filmStripCtrl->setSliderValueByUser(780 - 60);
    ASSERT_EQ(ctrl._filmStripCtrl->timescaleView()->ruler.zoom(), 60);

    // A mark at the playhead, a tenth of the strip long.
    player.seek(10);
    QTest::mouseClick(panel._addMarkerBtn, Qt::LeftButton);
    ASSERT_EQ(clip->markInfoCount(), 1);
    const std::shared_ptr<NRMarkInfoObject> mark = clip->markInfoAtIndex(0);
    EXPECT_EQ(mark->startFrameIndex(), 10);
    const int32_t end = mark->endFrameIndex();
    EXPECT_EQ(end, 10 + ctrl.getMarkFrameLengthValue());
    EXPECT_EQ(clip->length(), plain);  // speed off: nothing changes yet

    // Speed 2 halves the mark's frames; 3 reversed replays play it three times.
    panel._speedChkBtn->setChecked(true);
    panel.speedChkBtnClick();
    panel._inSpeedTxtField->setText("2");
    panel.controlTextDidEndEditing(panel._inSpeedTxtField);
    EXPECT_EQ(mark->speedValue(), 2.0);
    const double atSpeed2 = clip->length();
    EXPECT_LT(atSpeed2, plain);
    panel._replayChkBtn->setChecked(true);
    panel.replayChkBtnClick();
    panel._replayTimesPopBtn->setCurrentText("3");
    panel.replayTimesClick();
    panel._reverseChkBtn->setChecked(true);
    panel.reverseChkBtnClick();
    EXPECT_TRUE(mark->enableReplay());
    EXPECT_EQ(mark->replayTimes(), 3);
    EXPECT_TRUE(mark->enabledReverse());
    const double replayed = clip->length();
    EXPECT_GT(replayed, atSpeed2);

    // The end edge dragged two frames (36 pixels) right on the filmstrip.
    FilmStripView* strip = ctrl._filmStripCtrl->filmView();
    const double x = 17 + ctrl.pixelFrom(end) - strip->scrollOffset();
    const double y = strip->height() / 2.0;
    sendMouse(strip, QEvent::MouseButtonPress, {x - 3, y}, Qt::LeftButton);
    sendMouse(strip, QEvent::MouseMove, {x + 15, y}, Qt::LeftButton);
    sendMouse(strip, QEvent::MouseMove, {x + 33, y}, Qt::LeftButton);
    sendMouse(strip, QEvent::MouseButtonRelease, {x + 33, y}, Qt::NoButton);
    EXPECT_EQ(clip->markInfoAtIndex(0)->endFrameIndex(), end + 2);
    const double dragged = clip->length();
    EXPECT_GT(dragged, replayed);

    // A freeze frame after the mark lengthens the clip.
    player.seek(60);
    QTest::mouseClick(panel._addFreezeFrameBtn, Qt::LeftButton);
    ASSERT_EQ(clip->freezeCount(), 1);
    EXPECT_EQ(clip->freezeAtIndex(0)->freezePosition(), 60);
    const double frozen = clip->length();
    EXPECT_EQ(frozen, dragged + double(clip->freezeAtIndex(0)->freezeLength()));

    // Delete on the filmstrip: the freeze frame at the playhead, then the mark under it.
    auto pressDelete = [&] {
        strip->window()->activateWindow();
        QApplication::setActiveWindow(strip->window());
        strip->setFocus();
        QTest::keyClick(strip, Qt::Key_Delete);
    };
    pressDelete();
    EXPECT_EQ(clip->freezeCount(), 0);
    EXPECT_EQ(clip->markInfoCount(), 1);
    EXPECT_EQ(clip->length(), dragged);
    player.seek(12);
    pressDelete();
    EXPECT_EQ(clip->markInfoCount(), 0);
    EXPECT_EQ(clip->length(), plain);
}

}  // namespace
