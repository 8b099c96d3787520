// The engine's timeline object through the factory: opening, properties and render sources.
#include <gtest/gtest.h>

#include <QFile>
#include <utility>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"
#include "support/FrameCodedClip.h"
#include "support/TempDir.h"

namespace {

// Returns whatever GetFactory put into the holder without checking its HRESULT, so a failed call
// gives an empty pointer; open() tests for that with !f.
KestComPtr<IKestFactory> factory() {
    KestComPtr<IKestFactory> f;
    KestCommon::GetFactory(nullptr, f.put());
    return f;
}

// Answers an empty pointer when there is no factory, when CreateTimeline fails, or when the
// created object does not answer IKestTimelineBase; the tests stop on that with ASSERT_TRUE.
KestComPtr<IKestTimelineBase> open(const std::string& path) {
    KestComPtr<IUnknown> created;
    auto f = factory();
    if (!f || FAILED(f->CreateTimeline(kest::fromUtf8(path).c_str(), 0, created.put())))
        return {};
    return created.queryInterface<IKestTimelineBase>();
}

}  // namespace

// Only audio and frame count are set on the options, so the expected 160 x 120 picture and
// 30000/1001 rate are the clip maker's own values.
TEST(KestTimeline, OpensAClipAndAnswersItsProperties) {
    FrameCodedClip::Options o;
    o.audio = true;
    o.frames = 36;
    // An empty path means the clip could not be made, so the test stops before trying to open it.
    const std::string path = FrameCodedClip::make(o);
    ASSERT_FALSE(path.empty());
    auto timeline = open(path);
    ASSERT_TRUE(timeline);
    auto props = timeline.queryInterface<IKestProperties>();
    ASSERT_TRUE(props);

    KestSize size;
    ASSERT_EQ(props->GetSize(KestKey::Source::kSource_Size, &size), S_OK);
    EXPECT_EQ(size.width, 160);
    EXPECT_EQ(size.height, 120);
    KestRational rate;
    ASSERT_EQ(props->GetRational(KestKey::Render::kRender_Framerate, &rate), S_OK);
    EXPECT_EQ(rate, (KestRational{30000, 1001}));
    int32_t fourcc = -1;
    ASSERT_EQ(props->GetInt(KestKey::Codec::Video::kFourCC, &fourcc), S_OK);
    EXPECT_EQ(fourcc, 0x34363248);  // "H264"
    int32_t sampleRate = 0;
    // EXPECT rather than ASSERT, so a missing sample rate is reported and the remaining checks
    // still run.
    EXPECT_EQ(props->GetInt(KestKey::Render::kRender_SampleRate, &sampleRate), S_OK);
    EXPECT_EQ(sampleRate, 48000);

    // Render size: defaults to the source size, follows a write, refuses a degenerate one.
    ASSERT_EQ(props->GetSize(KestKey::Render::kRender_Size, &size), S_OK);
    // Before any write, the render width equals the 160 source width read above.
    EXPECT_EQ(size.width, 160);
    EXPECT_EQ(props->SetSize(KestKey::Render::kRender_Size, {64, 36}), S_OK);
    // One bound for every side: 2 to 8192 (beyond it `width * 4` and the encoder overflow).
    const std::pair<KestSize, HRESULT> sizes[] = {
        {{0, 0}, E_INVALIDARG},   {{1, 100}, E_INVALIDARG},        {{2, 2}, S_OK},
        {{8192, 8192}, S_OK},     {{8193, 100}, E_INVALIDARG},     {{100, 8193}, E_INVALIDARG},
        {{-4, 36}, E_INVALIDARG}, {{0x40000000, 2}, E_INVALIDARG},
    };
    // Each pair is a requested size and the answer expected for it; the size is printed on
    // failure. 2 and 8192 pass at both ends, while 1, 8193, zero and negative sides fail.
    // 0x40000000 times 4 is 2^32, past any 32-bit int, so that case catches a check made only
    // after the product wraps.
    for (const auto& [asked, answer] : sizes)
        EXPECT_EQ(props->SetSize(KestKey::Render::kRender_Size, asked), answer)
            << asked.width << " x " << asked.height;
    // Sets a known good size so the refused write below can be shown to leave it untouched.
    EXPECT_EQ(props->SetSize(KestKey::Render::kRender_Size, {64, 36}), S_OK);
    EXPECT_EQ(props->SetSize(KestKey::Render::kRender_Size, {9000, 36}), E_INVALIDARG);
    // The answer is not checked here because the same read already succeeded above; the 9000-wide
    // refusal must keep 64 x 36.
    props->GetSize(KestKey::Render::kRender_Size, &size);
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 36);

    // The markdowns-render switch starts off and takes only 0 or 1.
    int32_t on = -1;
    EXPECT_EQ(props->GetInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable, &on), S_OK);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(props->SetInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable, 1), S_OK);
    // 7 is refused, and the read below shows the earlier 1 survives the refused write.
    EXPECT_EQ(props->SetInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable, 7), E_INVALIDARG);
    props->GetInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable, &on);
    EXPECT_EQ(on, 1);

    // A key the set does not hold fails and leaves the preset value.
    int32_t preset = -1;
    // The general codec key is not in this timeline's set, unlike its video variant; the unchanged
    // -1 shows a failed read does not write its output.
    EXPECT_EQ(props->GetInt(KestKey::Codec::kFourCC, &preset), KEST_E_NOPROPERTY);
    EXPECT_EQ(preset, -1);

    // Render sources carry the timeline's state and outlive the timeline.
    KestComPtr<IUnknown> playerSource, viewSource;
    ASSERT_EQ(timeline->GetRenderSources(playerSource.put(), viewSource.put()), S_OK);
    // Both timeline holders are dropped first, so from here on only the two render sources keep
    // the state alive.
    props.reset();
    timeline.reset();
    // 36 matches o.frames, and width 64 is the last accepted render size write, so the source saw
    // the timeline's edits.
    auto state = kest::timelineStateOf(playerSource.get());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->probe().frameCount(), 36);
    EXPECT_EQ(state->renderSize().width, 64);
}

TEST(KestTimeline, ATurnedClipReportsItsDisplayedSize) {
    // Stored 120 x 160, shown a quarter turn clockwise: the source and render sizes are 160 x 120.
    FrameCodedClip::Options o;
    o.frames = 12;
    o.rotation = 90;
    auto timeline = open(FrameCodedClip::make(o));
    ASSERT_TRUE(timeline);
    auto props = timeline.queryInterface<IKestProperties>();
    // The source size and the render size both give the displayed orientation, not the stored one.
    for (KestPropertyKey key : {KestKey::Source::kSource_Size, KestKey::Render::kRender_Size}) {
        KestSize size;
        ASSERT_EQ(props->GetSize(key, &size), S_OK);
        EXPECT_EQ(size.width, 160);
        EXPECT_EQ(size.height, 120);
    }
}

// Default options make a clip with no audio track, so both audio keys are missing and v keeps its
// -1.
TEST(KestTimeline, AFileWithoutAudioLacksTheAudioProperties) {
    auto timeline = open(FrameCodedClip::make({}));
    ASSERT_TRUE(timeline);
    auto props = timeline.queryInterface<IKestProperties>();
    int32_t v = -1;
    EXPECT_EQ(props->GetInt(KestKey::Codec::Audio::kFourCC, &v), KEST_E_NOPROPERTY);
    EXPECT_EQ(props->GetInt(KestKey::Render::kRender_Channels, &v), KEST_E_NOPROPERTY);
    EXPECT_EQ(v, -1);
}

// Five inputs: a text file named .mp4, a missing file, a concat: path over a real clip, an http
// URL and an empty string. Each must fail with KEST_E_CANNOTOPEN and leave no object behind.
TEST(KestTimeline, RefusesWhatIsNotALocalVideoFile) {
    TempDir dir;
    QFile text(dir.file("notes.mp4"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a movie");
    text.close();
    for (const std::string& path :
         {dir.file("notes.mp4").toStdString(), dir.file("missing.mp4").toStdString(),
          std::string("concat:") + FrameCodedClip::make({}), std::string("http://127.0.0.1/x.mp4"),
          std::string("")}) {
        KestComPtr<IUnknown> created;
        EXPECT_EQ(factory()->CreateTimeline(kest::fromUtf8(path).c_str(), 0, created.put()),
                  KEST_E_CANNOTOPEN)
            << path;
        EXPECT_FALSE(created);
    }
}

TEST(KestFactory, GlobalSettingsAreOneSharedSet) {
    KestComPtr<IKestProperties> a, b;
    ASSERT_EQ(factory()->GetGlobalSettings(a.put()), S_OK);
    ASSERT_EQ(factory()->GetGlobalSettings(b.put()), S_OK);
    // Two calls hand out the same object, so a write through a is read back through b.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->SetInt(KestKey::GlobalSetting::kGlobalSetting_DecoderType, 1), S_OK);
    int32_t v = 0;
    EXPECT_EQ(b->GetInt(KestKey::GlobalSetting::kGlobalSetting_DecoderType, &v), S_OK);
    EXPECT_EQ(v, 1);
    // Render keys belong to timelines, so the global set does not hold them.
    EXPECT_EQ(a->GetInt(KestKey::Render::kRender_Size, &v), KEST_E_NOPROPERTY);
}

TEST(KestStrings, Utf8RoundTripAndInvalidInput) {
    // U+00E9 becomes two bytes and U+1F3AC four.
    EXPECT_EQ(kest::toUtf8(L"Clip \u00e9\U0001F3AC"), "Clip \xc3\xa9\xf0\x9f\x8e\xac");
    EXPECT_EQ(kest::fromUtf8("Clip \xc3\xa9\xf0\x9f\x8e\xac"), L"Clip \u00e9\U0001F3AC");
    // The literal is split because a hex escape takes every following hex digit, and "\xffb" would
    // be one escape. 0xFF never occurs in UTF-8, so it becomes a single U+FFFD between a and b.
    EXPECT_EQ(kest::fromUtf8("a\xff"
                             "b"),
              L"a\uFFFDb");
    // A three-byte sequence cut after two bytes gives one replacement character per byte, not one
    // for the whole sequence.
    EXPECT_EQ(kest::fromUtf8("\xe2\x82"), L"\uFFFD\uFFFD");
    // A null pointer gives an empty string rather than failing.
    EXPECT_EQ(kest::toUtf8(nullptr), "");
}
