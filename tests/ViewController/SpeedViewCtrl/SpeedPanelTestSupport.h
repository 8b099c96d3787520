#pragma once

// The speed panel over the recording fake engine: one clip (250 source frames at 25 fps unless
// a test sets another rate), the panel built and bound, and an owner answering a mark length.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Kest/Runtime/KestKey.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "support/FakeKestFactory.h"

class FakeSpeedOwner : public SpeedViewControllerDelegate {
  public:
    int32_t getMarkFrameLengthValue() override {
        ++asked;
        return length;
    }
    int32_t length = 30;
    int asked = 0;
};

class SpeedPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/ride.mp4")}});
        ASSERT_TRUE(clip);
        timeline = engine.factory->lastTimeline();
        book = timeline->markBook.get();
        book->sourceDuration = 250;
        setRate(25, 1);
        panel.view();
        panel._delegate = &owner;
        panel.setSpeedMediaObj(clip);
        engine.log->clear();
    }
    void TearDown() override { panel._delegate = nullptr; }

    void setRate(int num, int den) {
        timeline->properties->putRational(KestKey::Render::kRender_Framerate, {num, den});
    }
    // Adds a mark through the clip and makes `frame` the panel's current frame.
    std::shared_ptr<NRMarkInfoObject> markAt(int32_t first, int32_t last, int32_t frame) {
        clip->addMarkInfoWithStartFrameIndex(first, last);
        panel.setCurrentFrameIndex(frame);
        engine.log->clear();
        return panel._markInfoObj;
    }
    std::shared_ptr<NRFreezeObject> freezeAt(int32_t frame, int64_t length, int32_t type = 0) {
        clip->addFreezeWithFrameIndex(frame, length, type);
        panel.setCurrentFrameIndex(frame);
        engine.log->clear();
        return panel._freezeObj;
    }
    std::vector<std::string> calls() const { return engine.log->calls(); }

    FakeKestEngine engine;
    std::shared_ptr<NRTimelineObject> clip;
    KestComPtr<FakeKestTimeline> timeline;
    FakeKestMarkBook* book = nullptr;
    FakeSpeedOwner owner;
    SpeedViewController panel;
};
