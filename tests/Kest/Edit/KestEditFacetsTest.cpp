// The repair, light-room and LUT facets over a timeline's shared state, seen through the effects
// a renderer configures from that state.
#include <gtest/gtest.h>

#include <fstream>

#include "Kest/Factory/KestTimelineFacets.h"
#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

using namespace kest;

namespace {

// Builds a fresh shared state over a ten-frame 64x48 MJPEG clip in AVI, with gop 1 and no
// B-frames. A failed probe is recorded as a test failure and gives null, so each caller asserts on
// the result before using it.
std::shared_ptr<KestTimelineState> newState() {
    FrameCodedClip::Options o;
    o.codec = FrameCodedClip::Codec::Mjpeg;
    o.container = FrameCodedClip::Container::Avi;
    o.frames = 10;
    o.width = 64;
    o.height = 48;
    o.gop = 1;
    o.bFrames = 0;
    auto probe = KestMediaProbe::open(FrameCodedClip::make(o));
    EXPECT_TRUE(probe);
    return probe ? std::make_shared<KestTimelineState>(probe) : nullptr;
}

template <class I>
KestComPtr<I> facet(IUnknown* (*make)(std::shared_ptr<KestTimelineState>),
                    const std::shared_ptr<KestTimelineState>& state) {
    auto any = KestComPtr<IUnknown>::adopt(make(state));
    return any.queryInterface<I>();
}

// A picture with edges, so that every effect (also a geometric one) shows.
KestPicture stripes() {
    // 64x36 opaque picture of vertical stripes four pixels wide, alternating grey 170 and grey 60.
    KestPicture p = KestPicture::make(64, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = p.at(x, y);
            px[0] = px[1] = px[2] = (x % 8 < 4) ? 170 : 60;
            px[3] = 255;
        }
    return p;
}

// Whether a renderer configured from the state changes a picture.
bool changesPicture(const KestTimelineState& state) {
    // Uses a fresh renderer on each call, so nothing from an earlier configuration carries over.
    // It applies frame 0 and compares against a newly drawn stripes picture.
    KestEffects fx;
    fx.configure(state.effects());
    KestPicture p = stripes();
    fx.apply(p, 0);
    return p != stripes();
}

// Each char becomes one wchar_t, so only ASCII paths come through unchanged.
std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

}  // namespace

TEST(KestEditFacets, LightRoomStagesGateTheirValues) {
    auto state = newState();
    ASSERT_TRUE(state);
    auto light = facet<IKestLightRoomProcessor>(makeLightRoomFacet, state);
    ASSERT_TRUE(light);
    // Starts at -1 so that a getter that writes nothing would fail the expectation.
    int32_t v = -1;
    light->GetTemperature(&v);
    EXPECT_EQ(v, 11500);
    for (int stage = 0; stage < 4; ++stage) {
        light->GetStageEnable(stage, &v);
        EXPECT_EQ(v, 0);
    }
    // Stage indices run 0 to 3. Both 4 and -1 fall outside that range and are refused.
    EXPECT_EQ(light->SetStageEnable(4, 1), E_INVALIDARG);
    EXPECT_EQ(light->GetStageEnable(-1, &v), E_INVALIDARG);
    EXPECT_EQ(light->GetTint(nullptr), E_POINTER);

    // A member-function pointer with inclusive bounds lets one loop check every setter. One below
    // lo and one above hi are refused, and both ends are accepted.
    struct Range {
        HRESULT (IKestLightRoomProcessor::*set)(int32_t);
        int32_t lo, hi;
    };
    for (Range r : {Range{&IKestLightRoomProcessor::SetBrightness, -100, 100},
                    Range{&IKestLightRoomProcessor::SetContrast, -100, 100},
                    Range{&IKestLightRoomProcessor::SetSaturation, -100, 100},
                    Range{&IKestLightRoomProcessor::SetTint, -100, 100},
                    Range{&IKestLightRoomProcessor::SetVignette, -100, 100},
                    Range{&IKestLightRoomProcessor::SetTemperature, 3000, 15180}}) {
        EXPECT_EQ(((*light).*r.set)(r.lo - 1), E_INVALIDARG);
        EXPECT_EQ(((*light).*r.set)(r.hi + 1), E_INVALIDARG);
        EXPECT_EQ(((*light).*r.set)(r.lo), S_OK);
        EXPECT_EQ(((*light).*r.set)(r.hi), S_OK);
        ((*light).*r.set)(r.lo == 3000 ? 11500 : 0);
    }
    // 11536 lies inside 3000..15180, and the getter returns it without rounding.
    light->SetTemperature(11536);  // what the colour panel writes for its slider at 1
    light->GetTemperature(&v);
    EXPECT_EQ(v, 11536);

    // Values are kept while their stage is off, and reach the picture once it is on.
    light->SetBrightness(40);
    // Brightness 40 is stored, but with the tone stage off the picture stays as decoded.
    EXPECT_FALSE(changesPicture(*state));
    light->SetStageEnable(kKestLightRoomStage_Tone, 1);
    // Enabling the stage passes the kept value into the shared effects state.
    EXPECT_EQ(state->effects().lightRoom.brightness, 40);
    EXPECT_TRUE(changesPicture(*state));
    light->SetStageEnable(kKestLightRoomStage_Tone, 0);
    EXPECT_FALSE(changesPicture(*state));
    light->GetBrightness(&v);
    EXPECT_EQ(v, 40);
}

TEST(KestEditFacets, LutStageThroughTheLightRoom) {
    TempDir dir;
    // Writes a two-point cube whose entries are 1 minus each coordinate, with red varying fastest.
    // This table inverts every channel.
    const std::string good = dir.path().toStdString() + "/invert.cube";
    {
        std::ofstream out(good);
        out << "LUT_3D_SIZE 2\n";
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    out << 1 - r << " " << 1 - g << " " << 1 - b << "\n";
    }
    const std::string bad = dir.path().toStdString() + "/bad.3dl";
    std::ofstream(bad) << "not a table\n";

    auto state = newState();
    ASSERT_TRUE(state);
    auto light = facet<IKestLightRoomProcessor>(makeLightRoomFacet, state);
    auto lut = light.queryInterface<IKestCubeLUT>();
    ASSERT_TRUE(lut);
    // Querying back from the LUT facet gives the same object as the light room, so the two
    // interfaces share one identity.
    EXPECT_EQ(lut.queryInterface<IKestLightRoomProcessor>().get(), light.get());

    EXPECT_EQ(lut->SetLUT(wide(good).c_str(), L"Invert"), S_OK);
    EXPECT_FALSE(changesPicture(*state));  // the stage is off
    EXPECT_EQ(lut->SetEnable(true), S_OK);
    EXPECT_TRUE(changesPicture(*state));
    // lutEnabled stays set after the tone stage is switched on, so the two switches are separate
    // fields.
    light->SetStageEnable(kKestLightRoomStage_Tone, 1);  // the light room keeps the LUT switch
    EXPECT_TRUE(state->effects().lightRoom.lutEnabled);
    // GetAlias hands out a BSTR that the caller frees with SysFreeString.
    BSTR alias = nullptr;
    EXPECT_EQ(lut->GetAlias(&alias), S_OK);
    EXPECT_EQ(std::wstring(alias), L"Invert");
    SysFreeString(alias);

    // A file that fails to load still records its alias, but no table is in effect, so the picture
    // is unchanged.
    EXPECT_EQ(lut->SetLUT(wide(bad).c_str(), L"Broken"), KEST_E_CANNOTOPEN);
    EXPECT_FALSE(changesPicture(*state));
    lut->GetAlias(&alias);
    EXPECT_EQ(std::wstring(alias), L"Broken");
    SysFreeString(alias);

    EXPECT_EQ(lut->SetLUT(wide(good).c_str(), L"Invert"), S_OK);
    // A null path clears both the table and the alias, whatever alias is passed.
    EXPECT_EQ(lut->SetLUT(nullptr, L"ignored"), S_OK);
    EXPECT_FALSE(changesPicture(*state));
    lut->GetAlias(&alias);
    EXPECT_EQ(std::wstring(alias), L"");
    SysFreeString(alias);
    EXPECT_EQ(lut->GetAlias(nullptr), E_POINTER);
}

TEST(KestEditFacets, RepairStagesAndLens) {
    TempDir dir;
    const std::string path = dir.path().toStdString() + "/w.lens";
    // A profile with only k1 = -0.3 is enough to bend the stripes once the stage is on.
    std::ofstream(path) << "k1 = -0.3\n";

    auto state = newState();
    ASSERT_TRUE(state);
    auto repair = facet<IKestRepair>(makeRepairFacet, state);
    ASSERT_TRUE(repair);
    bool on = true;
    for (int stage = 0; stage < 4; ++stage) {
        EXPECT_EQ(repair->GetStageEnable(stage, &on), S_OK);
        EXPECT_FALSE(on);
    }
    EXPECT_EQ(repair->SetStageEnable(4, true), E_INVALIDARG);
    const wchar_t* profile = nullptr;
    int32_t level = -1;
    EXPECT_EQ(repair->GetLens(&profile, &level), S_OK);
    EXPECT_EQ(std::wstring(profile), L"");

    // The level range tops out at 100.
    EXPECT_EQ(repair->SetLens(wide(path).c_str(), 101), E_INVALIDARG);
    EXPECT_EQ(repair->SetLens(wide(path).c_str(), 80), S_OK);
    repair->GetLens(&profile, &level);
    EXPECT_EQ(std::wstring(profile), wide(path));
    EXPECT_EQ(level, 80);
    // The profile and level are stored but take no effect until the lens stage is enabled.
    EXPECT_FALSE(changesPicture(*state));  // lens correction still off
    repair->SetStageEnable(kKestRepairStage_LensCorrection, true);
    EXPECT_TRUE(changesPicture(*state));
    // An unknown profile is kept and corrects nothing.
    EXPECT_EQ(repair->SetLens(L"/nowhere/none.lens", 80), S_OK);
    repair->GetLens(&profile, &level);
    EXPECT_EQ(std::wstring(profile), L"/nowhere/none.lens");
    EXPECT_FALSE(changesPicture(*state));

    // Three setter/getter pairs share the 0..100 range, checked on both sides. 33 is set and read
    // back exactly.
    for (auto [set, get] :
         {std::pair{&IKestRepair::SetStabilityLevel, &IKestRepair::GetStabilityLevel},
          {&IKestRepair::SetDenoiseLevel, &IKestRepair::GetDenoiseLevel},
          {&IKestRepair::SetDefogLevel, &IKestRepair::GetDefogLevel}}) {
        EXPECT_EQ(((*repair).*set)(-1), E_INVALIDARG);
        EXPECT_EQ(((*repair).*set)(101), E_INVALIDARG);
        EXPECT_EQ(((*repair).*set)(33), S_OK);
        EXPECT_EQ(((*repair).*get)(&level), S_OK);
        EXPECT_EQ(level, 33);
    }
    // A denoise level set while the stage is off is carried into the effects once the stage is
    // enabled.
    repair->SetStageEnable(kKestRepairStage_Denoise, true);
    EXPECT_TRUE(state->effects().repair.denoiseEnabled);
    EXPECT_EQ(state->effects().repair.denoiseLevel, 33);
}

// The LUT stage's references go to its light room, which it answers for in turn.
TEST(KestEditFacets, LutStageKeepsItsLightRoomAlive) {
    auto state = newState();
    ASSERT_TRUE(state);
    // The light-room pointer lives only inside the block below, so afterwards the LUT reference is
    // the only one left. The calls that follow succeed only if that reference keeps the light room
    // alive.
    KestComPtr<IKestCubeLUT> lut;
    {
        auto light = facet<IKestLightRoomProcessor>(makeLightRoomFacet, state);
        lut = light.queryInterface<IKestCubeLUT>();
    }
    ASSERT_TRUE(lut);
    auto light = lut.queryInterface<IKestLightRoomProcessor>();
    ASSERT_TRUE(light);
    EXPECT_EQ(light->SetBrightness(10), S_OK);
    EXPECT_EQ(lut->SetEnable(true), S_OK);
}
