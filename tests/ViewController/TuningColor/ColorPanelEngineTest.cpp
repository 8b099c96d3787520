// The panel over our real engine: a new clip's colour values as the engine answers them, and
// the panel's writes reaching the rendered picture.
#include <gtest/gtest.h>

#include <QLabel>

#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "support/EngineClip.h"

using engineclip::renderedPixels;

TEST(ColorPanelOnTheEngine, ANewClipIsNeutralAndSliderMovesRender) {
    FrameCodedClip::Options o;
    o.frames = 4;
    auto clip = engineclip::open(o);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->lighRoomPointer()) << "the engine offers no light-room stage";
    ASSERT_TRUE(clip->cubeLUTPointer()) << "the engine offers no 3D LUT stage";
    EXPECT_EQ(clip->editParamWithKey(OVTemperatureValueKey), QVariant(11500));
    EXPECT_EQ(clip->editParamWithKey(OV3DLUTFileAliasKey), QVariant(QString()));
    EXPECT_EQ(clip->editParamWithKey(OVEnable3DLUTKey), QVariant(1));
    const std::vector<uint8_t> plain = renderedPixels(*clip);
    ASSERT_FALSE(plain.empty());

    TuningColorController panel;
    panel.view();
    panel.setColorTuningMediaObj(clip);
    EXPECT_EQ(panel._oldColorTuningParam, STColorTuningParam{});
    EXPECT_FALSE(panel.isAdjustedColorTuning());
    EXPECT_EQ(renderedPixels(*clip), plain) << "the write-back of a neutral clip changes nothing";

    // A user move of the temperature slider reaches the picture; Reset takes it back.
    for (int i = 0; i < 40; ++i)
        panel._temperatureSlider->keyDownWithKeyCode(VekSilderView::kLeftArrowKeyCode);
    EXPECT_EQ(clip->editParamWithKey(OVTemperatureValueKey), QVariant(8100));
    EXPECT_NE(renderedPixels(*clip), plain);
    panel.clickResetAllColorParams();
    EXPECT_EQ(clip->editParamWithKey(OVTemperatureValueKey), QVariant(11500));
    EXPECT_EQ(renderedPixels(*clip), plain);
}
