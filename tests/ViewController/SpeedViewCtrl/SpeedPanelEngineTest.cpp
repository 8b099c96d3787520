// The panel over our real engine with a generated clip: each step of the panel shows in the
// clip's marks and its rendered length.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "SpeedPanelTestSupport.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/SpeedViewCtrl/RadioMatrix.h"
#include "support/EngineClip.h"

TEST(SpeedPanelOnTheEngine, MarksAndFreezesFollowThePanelIntoTheRenderedLength) {
    FrameCodedClip::Options o;
    o.frames = 100;
    o.rateNum = 25;
    o.rateDen = 1;
    auto clip = engineclip::open(o);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->markBookPointer()) << "the engine offers no mark book";
    ASSERT_EQ(clip->RenderDuration(), 100);

    FakeSpeedOwner owner;
    owner.length = 19;
    SpeedViewController panel;
    panel.view();
    panel._delegate = &owner;
    panel.setSpeedMediaObj(clip);

    // A mark at the playhead over frames 10 .. 29, at speed 2.
    panel.setCurrentFrameIndex(10);
    panel.addMarkerClick();
    ASSERT_EQ(clip->markInfoCount(), 1);
    EXPECT_EQ(clip->markInfoAtIndex(0)->endFrameIndex(), 29);
    panel._speedChkBtn->setChecked(true);
    panel.speedChkBtnClick();
    panel._inSpeedTxtField->setText("2");
    panel.controlTextDidEndEditing(panel._inSpeedTxtField);
    EXPECT_EQ(clip->RenderDuration(), 100 - 20 + 10);

    // Three plays, reversed without audio.
    panel._replayTimesPopBtn->setCurrentIndex(panel._replayTimesPopBtn->findText("3"));
    panel._reverseChkBtn->setChecked(true);
    panel._reverseMatrix->selectCellAtRow(1);
    panel._replayChkBtn->setChecked(true);
    panel.replayChkBtnClick();
    const auto mark = clip->markInfoAtIndex(0);
    EXPECT_TRUE(mark->enabledReverse());
    EXPECT_FALSE(mark->keepReverseAudio());
    EXPECT_EQ(mark->replayTimes(), 3);
    EXPECT_EQ(clip->RenderDuration(), 100 - 20 + 30);

    // A one-second freeze outside the mark, then both deleted again.
    panel.setCurrentFrameIndex(60);
    panel.addFreezeFrameClick();
    ASSERT_EQ(clip->freezeCount(), 1);
    EXPECT_EQ(clip->RenderDuration(), 110 + 25);
    panel.deleteFreezeFrameClick();
    EXPECT_EQ(clip->RenderDuration(), 110);
    panel.setCurrentFrameIndex(20);
    panel.deleteMarkerClick();
    EXPECT_EQ(clip->markInfoCount(), 0);
    EXPECT_EQ(clip->RenderDuration(), 100);
    panel._delegate = nullptr;
}
