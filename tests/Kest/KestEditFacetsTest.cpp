// The repair, light-room and LUT facets over one effects stage.
#include <gtest/gtest.h>

#include <fstream>

#include "Kest/KestComPtr.h"
#include "Kest/KestEffects.h"
#include "Kest/KestLightRoomProcessor.h"
#include "Kest/KestRepair.h"
#include "Kest/KestRuntime.h"
#include "support/TempDir.h"

using namespace kest;

namespace {

// The pixels are four bytes each: every fourth byte, the alpha, is 255, and the colour bytes are a
// flat 100.
KestPicture grey() {
    KestPicture p = KestPicture::make(64, 36);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = (i % 4 == 3) ? 255 : 100;
    return p;
}

// Each call builds two fresh grey pictures, so the answer is true only if some enabled stage
// alters a flat grey. Effects that need detail, such as lens correction, do not show here.
bool changesPicture(KestEffects& fx) {
    KestPicture p = grey();
    fx.apply(p, 0);
    return p != grey();
}

}  // namespace

TEST(KestEditFacets, LightRoomStagesGateTheirValues) {
    auto fx = std::make_shared<KestEffects>();
    // A null owner makes the processor its own object. fx is shared, so the stages it sets are
    // seen by the changesPicture calls below.
    auto light = KestComPtr<KestLightRoomProcessor>::adopt(new KestLightRoomProcessor(nullptr, fx));
    int32_t v = -1;
    // 11500 is the starting temperature; the stage enables start at 0.
    light->GetTemperature(&v);
    EXPECT_EQ(v, 11500);
    // Stages 0 to 3 exist, so 4 and -1 are refused below.
    for (int stage = 0; stage < 4; ++stage) {
        light->GetStageEnable(stage, &v);
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(light->SetStageEnable(4, 1), E_INVALIDARG);
    EXPECT_EQ(light->GetStageEnable(-1, &v), E_INVALIDARG);

    // Pairs a setter, as a member-function pointer, with its inclusive bounds, so one loop can
    // check every control.
    struct Range {
        HRESULT (KestLightRoomProcessor::*set)(int32_t);
        int32_t lo, hi;
    };
    for (Range r : {Range{&KestLightRoomProcessor::SetBrightness, -100, 100},
                    Range{&KestLightRoomProcessor::SetContrast, -100, 100},
                    Range{&KestLightRoomProcessor::SetSaturation, -100, 100},
                    Range{&KestLightRoomProcessor::SetTint, -100, 100},
                    Range{&KestLightRoomProcessor::SetVignette, -100, 100},
                    Range{&KestLightRoomProcessor::SetTemperature, 3000, 15180}}) {
        // One past each bound fails and both bounds pass, so each range is exactly [lo, hi].
        EXPECT_EQ(((*light).*r.set)(r.lo - 1), E_INVALIDARG);
        EXPECT_EQ(((*light).*r.set)(r.hi + 1), E_INVALIDARG);
        EXPECT_EQ(((*light).*r.set)(r.lo), S_OK);
        EXPECT_EQ(((*light).*r.set)(r.hi), S_OK);
    }
    light->SetTemperature(11536);  // what the colour panel writes for its slider at 1
    // The stored value is exactly what was written.
    light->GetTemperature(&v);
    EXPECT_EQ(v, 11536);

    // Values are kept while their stage is off, and reach the picture once it is on.
    light->SetBrightness(40);
    // The brightness set just above does not change the picture while the tone stage is off.
    EXPECT_FALSE(changesPicture(*fx));
    light->SetStageEnable(kKestLightRoomStage_Tone, 1);
    // Enabling the stage copies the kept value into the shared effects.
    EXPECT_EQ(fx->lightRoom().brightness, 40);
    EXPECT_TRUE(changesPicture(*fx));
    light->SetStageEnable(kKestLightRoomStage_Tone, 0);
    // Turning the stage off again gives back an unchanged picture.
    EXPECT_FALSE(changesPicture(*fx));
}

TEST(KestEditFacets, LutStageThroughTheLightRoom) {
    TempDir dir;
    const std::string good = dir.path().toStdString() + "/invert.cube";
    {
        // Writes a 2 x 2 x 2 table with red varying fastest; each entry is one minus its input,
        // which inverts every channel, so grey 100 is moved and the picture changes.
        std::ofstream out(good);
        out << "LUT_3D_SIZE 2\n";
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    out << 1 - r << " " << 1 - g << " " << 1 - b << "\n";
    }
    const std::string bad = dir.path().toStdString() + "/bad.3dl";
    // A file with a table extension whose content is no table, used for the failed load below.
    std::ofstream(bad) << "not a table\n";

    auto fx = std::make_shared<KestEffects>();
    // adopt takes the new object's first reference without adding one.
    auto light =
        KestComPtr<IKestLightRoomProcessor>::adopt(new KestLightRoomProcessor(nullptr, fx));
    auto lut = light.queryInterface<IKestCubeLUT>();
    ASSERT_TRUE(lut);
    // Going from the LUT interface back to the processor gives the same object, so both interfaces
    // share one identity.
    EXPECT_EQ(lut.queryInterface<IKestLightRoomProcessor>().get(), light.get());

    const std::wstring goodW(good.begin(), good.end()), badW(bad.begin(), bad.end());
    EXPECT_EQ(lut->SetLUT(goodW.c_str(), L"Invert"), S_OK);
    EXPECT_FALSE(changesPicture(*fx));  // the stage is off
    EXPECT_EQ(lut->SetEnable(true), S_OK);
    EXPECT_TRUE(changesPicture(*fx));
    BSTR alias = nullptr;
    // GetAlias hands out a new BSTR on each call, so each one is freed with SysFreeString.
    EXPECT_EQ(lut->GetAlias(&alias), S_OK);
    EXPECT_EQ(std::wstring(alias), L"Invert");
    SysFreeString(alias);

    // The failed load still takes the new alias, and the stage, though still enabled, no longer
    // changes the picture.
    EXPECT_EQ(lut->SetLUT(badW.c_str(), L"Broken"), KEST_E_CANNOTOPEN);
    EXPECT_FALSE(changesPicture(*fx));
    lut->GetAlias(&alias);
    EXPECT_EQ(std::wstring(alias), L"Broken");
    SysFreeString(alias);

    // A null path clears the table and the alias; the alias passed in is not kept.
    EXPECT_EQ(lut->SetLUT(nullptr, L"ignored"), S_OK);
    lut->GetAlias(&alias);
    EXPECT_EQ(std::wstring(alias), L"");
    SysFreeString(alias);
    // A null out pointer is refused with E_POINTER.
    EXPECT_EQ(lut->GetAlias(nullptr), E_POINTER);
}

TEST(KestEditFacets, RepairStagesAndLens) {
    TempDir dir;
    const std::string path = dir.path().toStdString() + "/w.lens";
    // A lens profile holding one coefficient, used by the lens correction below.
    std::ofstream(path) << "k1 = -0.3\n";
    const std::wstring pathW(path.begin(), path.end());

    auto fx = std::make_shared<KestEffects>();
    auto repair = KestComPtr<KestRepair>::adopt(new KestRepair(nullptr, fx));
    // Starts true so that each stage reading false shows GetStageEnable really wrote it.
    bool on = true;
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(repair->GetStageEnable(stage, &on), S_OK);
        EXPECT_FALSE(on);
    }
    EXPECT_EQ(repair->SetStageEnable(4, true), E_INVALIDARG);
    const wchar_t* profile = nullptr;
    int32_t level = -1;
    // With no lens set, the profile is an empty string, not null; the level is not checked.
    EXPECT_EQ(repair->GetLens(&profile, &level), S_OK);
    EXPECT_EQ(std::wstring(profile), L"");

    // A level of 101 is refused and 80 is kept. The profile pointer read back is not freed by the
    // caller.
    EXPECT_EQ(repair->SetLens(pathW.c_str(), 101), E_INVALIDARG);
    EXPECT_EQ(repair->SetLens(pathW.c_str(), 80), S_OK);
    repair->GetLens(&profile, &level);
    EXPECT_EQ(std::wstring(profile), pathW);
    EXPECT_EQ(level, 80);
    EXPECT_FALSE(changesPicture(*fx));  // lens correction still off
    // Only now can the lens profile reach the picture.
    repair->SetStageEnable(kKestRepairStage_LensCorrection, true);
    {
        // A grid shows the correction (a flat picture would not).
        KestPicture p = KestPicture::make(64, 36);
        // Vertical stripes 4 pixels wide, alternating 200 and 30. A warp moves their edges, where
        // a flat picture would look the same.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t* px = p.at(x, y);
                px[0] = px[1] = px[2] = (x % 8 < 4) ? 200 : 30;
                px[3] = 255;
            }
        KestPicture q = p;
        // The effects run on a copy, so p stays the reference.
        fx->apply(q, 0);
        EXPECT_NE(q, p);
    }
    // An unknown profile is kept and corrects nothing.
    EXPECT_EQ(repair->SetLens(L"/nowhere/none.lens", 80), S_OK);
    repair->GetLens(&profile, &level);
    EXPECT_EQ(std::wstring(profile), L"/nowhere/none.lens");
    EXPECT_TRUE(fx->isNeutral());

    // Each setter is paired with its getter: -1 is refused, and 33 is stored and read back.
    for (auto [set, get] :
         {std::pair{&KestRepair::SetStabilityLevel, &KestRepair::GetStabilityLevel},
          {&KestRepair::SetDenoiseLevel, &KestRepair::GetDenoiseLevel},
          {&KestRepair::SetDefogLevel, &KestRepair::GetDefogLevel}}) {
        EXPECT_EQ(((*repair).*set)(-1), E_INVALIDARG);
        EXPECT_EQ(((*repair).*set)(33), S_OK);
        EXPECT_EQ(((*repair).*get)(&level), S_OK);
        EXPECT_EQ(level, 33);
    }
    // Enabling denoise carries both the flag and the kept level 33 into the shared effects.
    repair->SetStageEnable(kKestRepairStage_Denoise, true);
    EXPECT_TRUE(fx->repair().denoiseEnabled);
    EXPECT_EQ(fx->repair().denoiseLevel, 33);
}

// A facet made with an owner passes references and unknown interfaces to it.
TEST(KestEditFacets, FacetReferencesGoToTheOwner) {
    // The owner is a repair object here, but the facet only forwards to it.
    auto fx = std::make_shared<KestEffects>();
    auto owner = KestComPtr<KestRepair>::adopt(new KestRepair(nullptr, fx));  // any object
    {
        KestFacetPtr<KestLightRoomProcessor> light(new KestLightRoomProcessor(owner.get(), fx));
        // AddRef returns the new count, so minus one is the count before the probe, and Release
        // undoes the probe.
        const uint32_t before = owner->AddRef() - 1;
        owner->Release();
        {
            // Taking a reference on the facet raises the owner's count by one.
            KestComPtr<IKestLightRoomProcessor> held(light.get());
            EXPECT_EQ(owner->AddRef() - 1, before + 1);
            owner->Release();
            // The light room does not implement IKestRepair, so the owner answers, and the LUT
            // interface forwards the same way.
            EXPECT_EQ(held.queryInterface<IKestRepair>().get(), owner.get());
            auto lut = held.queryInterface<IKestCubeLUT>();
            ASSERT_TRUE(lut);
            EXPECT_EQ(lut.queryInterface<IKestRepair>().get(), owner.get());
        }
        // When held goes out of scope, its reference leaves the owner and the count is back where
        // it started.
        EXPECT_EQ(owner->AddRef() - 1, before);
        owner->Release();
    }  // the facet ends with its owner's holder
}
