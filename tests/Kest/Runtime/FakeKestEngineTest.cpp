// The fake engine that model tests rely on: it installs through the runtime like the real one,
// answers facets with correct references, records calls and puts the registry back.

#include <gtest/gtest.h>

#include "Kest/Factory/KestFactory.h"

#include "Kest/Runtime/KestRuntime.h"
#include "support/FakeKestFactory.h"

// Constructing FakeKestEngine installs its fake factory, so GetFactory below returns the fake.
// refusePath makes CreateTimeline fail for that path. The setup callback runs on each timeline the
// fake opens. timelineLife is kept outside the scope so the timeline's destruction can still be
// checked after the engine is gone.
TEST(FakeKestEngine, OpensTimelinesWhoseFacetsAnswerThroughQueryInterface) {
    std::shared_ptr<FakeKestLifetime> timelineLife;
    {
        FakeKestEngine engine;
        engine.factory->refusePath("/clips/bad.mp4");
        engine.factory->setTimelineSetup([](FakeKestTimeline& t) {
            t.properties->putSize(KestKey::Source::kSource_Size, {1920, 1080});
        });

        KestComPtr<IKestFactory> factory;
        ASSERT_EQ(KestCommon::GetFactory(nullptr, factory.put()), S_OK);
        KestComPtr<IUnknown> made;
        // The refused path gives KEST_E_CANNOTOPEN and leaves the out pointer empty. The fake
        // still logs the call, as the expected log below shows.
        EXPECT_EQ(factory->CreateTimeline(L"/clips/bad.mp4", 0, made.put()), KEST_E_CANNOTOPEN);
        EXPECT_FALSE(made);
        ASSERT_EQ(factory->CreateTimeline(L"/clips/a.mp4", 0, made.put()), S_OK);
        auto timeline = made.queryInterface<IKestTimelineBase>();
        // Dropping the IUnknown holder leaves `timeline` as the only reference the test holds to
        // the new timeline.
        made.reset();
        ASSERT_TRUE(timeline);
        timelineLife = engine.factory->lastTimeline()->lifetime();

        auto props = timeline.queryInterface<IKestProperties>();
        KestSize size;
        ASSERT_EQ(props->GetSize(KestKey::Source::kSource_Size, &size), S_OK);
        EXPECT_EQ(size.width, 1920);
        auto lightRoom = timeline.queryInterface<IKestLightRoomProcessor>();
        // The cube LUT is reached through the light-room facet, not through the timeline directly.
        auto lut = lightRoom.queryInterface<IKestCubeLUT>();
        ASSERT_TRUE(lut);
        lut->SetLUT(L"/luts/warm.cube", L"Warm");
        // GetAlias hands back a BSTR that the caller owns and must free with SysFreeString.
        BSTR alias = nullptr;
        ASSERT_EQ(lut->GetAlias(&alias), S_OK);
        EXPECT_EQ(std::wstring(alias), L"Warm");
        SysFreeString(alias);
        EXPECT_TRUE(timeline.queryInterface<IKestMarkBook>());
        EXPECT_TRUE(timeline.queryInterface<IKestTask>());
        EXPECT_FALSE(timeline.queryInterface<IKestPlayer>());

        // Only calls the fakes record appear here, in call order. GetAlias, the Get calls behind
        // the interface queries and the refused timeline's missing object leave no entry.
        EXPECT_EQ(engine.log->calls(), (std::vector<std::string>{
                                           "Factory.CreateTimeline(/clips/bad.mp4, 0)",
                                           "Factory.CreateTimeline(/clips/a.mp4, 0)",
                                           "Properties.GetSize(Source::kSource_Size)",
                                           "CubeLUT.SetLUT(/luts/warm.cube, Warm)",
                                       }));

        // Removing a facet makes the timeline stop offering it.
        engine.factory->lastTimeline()->properties.reset();
        // The timeline answers QueryInterface from its facet members, so clearing the member makes
        // the query come back empty.
        EXPECT_FALSE(timeline.queryInterface<IKestProperties>());

        KestComPtr<IDecMgr> decMgr;
        // While the engine lives, both classes are registered for CoCreateInstance. The engine
        // keeps each snapshot stream it makes, so the count is 1.
        EXPECT_EQ(CoCreateInstance(CLSID_CDecMgr, IID_IDecMgr, decMgr.putVoid()), S_OK);
        KestComPtr<ISnapshotStream> stream;
        EXPECT_EQ(CoCreateInstance(CLSID_CSnapshotStream, IID_ISnapshotStream, stream.putVoid()),
                  S_OK);
        EXPECT_EQ(engine.snapshotStreams().size(), 1u);
    }
    // The engine, its timelines and its classes are gone with the scope.
    EXPECT_TRUE(timelineLife->destroyed.load());
    // The engine's own factory is back.
    KestComPtr<IKestFactory> restored;
    // Leaving the scope has re-registered the real kest::KestFactory, which the dynamic_cast on
    // the next line confirms.
    ASSERT_EQ(KestCommon::GetFactory(nullptr, restored.put()), S_OK);
    EXPECT_NE(dynamic_cast<kest::KestFactory*>(restored.get()), nullptr);
}

TEST(FakeKestEngine, CallbacksReachTheCodeUnderTest) {
    FakeKestPlayer player;  // stack object: its creation reference is never given back
    struct Seen {
        uint64_t message = 0;
        int64_t position = -1;
    } seen;
    // The context pointer is &seen. The position pointer may be null, which the callback turns
    // into -1.
    player.SetMessageCallback(
        [](void* context, uint32_t, uint64_t message, const int64_t* position) -> int32_t {
            auto* s = static_cast<Seen*>(context);
            s->message = message;
            s->position = position ? *position : -1;
            return 0;
        },
        &seen);
    // sendMessage returns the callback's result, 0. The callback gets the message's raw numeric
    // value and a pointer to the position 42.
    EXPECT_EQ(player.sendMessage(KestPlayerMsg_SourcePosition, 42), 0);
    EXPECT_EQ(seen.message, 112u);
    EXPECT_EQ(seen.position, 42);
    // With no position argument the callback receives a null pointer, so seen.position becomes -1.
    player.sendMessage(KestPlayerMsg_ReachEnd);
    EXPECT_EQ(seen.position, -1);
}
