// The panel over our real engine with the shipped profiles: every template the profile list
// names loads, and choosing it through the panel changes the rendered picture.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "Kest/Edit/KestLensTemplate.h"
#include "Modal/KestCommonObjectFactory.h"
#include "RepairPanelTestSupport.h"
#include "Tools/TabSelectView.h"
#include "support/EngineClip.h"

using engineclip::renderedPixels;

// Opens a four-frame 320x180 clip on the real engine, keeps its uncorrected rendering, and binds
// it to a panel that reads its own bundled resources. With the lens level at 100 and the lens box
// on, it walks every profile and every resolution the device dictionary lists, choosing each
// through the pop-ups as a user would. Each choice must give a template path that KestLensTemplate
// loads with a negative k1. The clip's lens keys must hold enabled, that path and level 100, and
// the picture must differ from the plain one. Choosing the placeholder resolution at the end must
// switch correction off and bring back the plain pixels.
TEST(RepairPanelOnTheEngine, EveryShippedTemplateLoadsAndChangesThePicture) {
    FrameCodedClip::Options o;
    o.frames = 4;
    o.width = 320;
    o.height = 180;
    auto clip = engineclip::open(o);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->repairPointer()) << "the engine offers no repair stage";
    // The uncorrected frame, taken before the panel is bound. Every template's rendering must
    // differ from it, and the final reset must match it exactly.
    const std::vector<uint8_t> plain = renderedPixels(*clip);
    ASSERT_FALSE(plain.empty());

    RepairViewController panel;  // the bundle's own resources
    panel.view();
    panel.setRepairMediaObj(clip);
    // Set before any template is chosen, so each choice below carries level 100, which the
    // OVLensLevelKey check expects.
    panel._defishSlider->setValue(100);
    panel.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(panel._repairSelectView, 0, true);
    ASSERT_TRUE(panel.defishDeviceDic);
    const QStringList profiles = RepairViewController::profileNames(*panel.defishDeviceDic);
    EXPECT_GE(profiles.size(), 5);
    int templates = 0;
    for (const QString& profile : profiles) {
        const auto resolutions =
            RepairViewController::resolutionsOf(*panel.defishDeviceDic, profile);
        ASSERT_TRUE(resolutions) << profile.toStdString();
        EXPECT_GE(resolutions->size(), 3u) << profile.toStdString();
        panel._defishPopButton->setCurrentIndex(panel._defishPopButton->findText(profile));
        panel.defishDeviceSelectClick();
        for (const auto& [label, file] : *resolutions) {
            SCOPED_TRACE((profile + " " + label).toStdString());
            panel._defishResolutionPopButton->setCurrentIndex(
                panel._defishResolutionPopButton->findText(label));
            panel.defishResolutionSelectClick();
            const auto templatePath = panel.getDefishXMLFullPath();
            ASSERT_TRUE(templatePath);
            std::string error;
            const auto lens = kest::KestLensTemplate::load(templatePath->toStdString(), &error);
            ASSERT_TRUE(lens) << error;
            EXPECT_LT(lens->k1, 0) << "barrel correction";
            EXPECT_EQ(clip->editParamWithKey(OVEnableLensCorrectionKey), QVariant(1));
            EXPECT_EQ(clip->editParamWithKey(OVLensModalKey), QVariant(*templatePath));
            EXPECT_EQ(clip->editParamWithKey(OVLensLevelKey), QVariant(100));
            EXPECT_NE(renderedPixels(*clip), plain);
            ++templates;
        }
    }
    // Five profiles of three resolutions each would give only 15, so this asks for more templates
    // than the per-profile minimums alone guarantee.
    EXPECT_GE(templates, 20);

    // Back to "Select a Resolution": correction off, the plain picture again.
    panel._defishResolutionPopButton->setCurrentIndex(0);
    panel.defishResolutionSelectClick();
    EXPECT_EQ(clip->editParamWithKey(OVEnableLensCorrectionKey), QVariant(0));
    EXPECT_EQ(renderedPixels(*clip), plain);
}
