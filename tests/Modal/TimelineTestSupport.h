#pragma once

// Shared by the clip tests: the fake engine with one opened clip, and a recorder that writes the
// clip's two notifications into the engine's call log, so that a test sees them in order with
// the engine calls ("will 1", "MarkBook.AddMarkdown(10, 29)", "changed 0").

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeKestFactory.h"

class NotificationRecorder {
  public:
    explicit NotificationRecorder(FakeKestLogPtr log) : log_(std::move(log)) {
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, NRTimelineEditParamWillChangeNotification, nullptr,
                           [this](const Notification& n) { note("will", n); });
        center.addObserver(this, NRTimelineEditParamChangedNotification, nullptr,
                           [this](const Notification& n) { note("changed", n); });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(this); }

    // The notifications alone, in order.
    const std::vector<std::string>& posted() const { return posted_; }
    void clear() { posted_.clear(); }

  private:
    void note(const char* what, const Notification& n) {
        const bool isInt = n.object.typeId() == QMetaType::Int;
        std::string line = std::string(what) + " " +
                           (isInt ? std::to_string(n.object.toInt()) : std::string("(not an int)"));
        posted_.push_back(line);
        log_->add(line);
    }

    FakeKestLogPtr log_;
    std::vector<std::string> posted_;
};

class ClipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip = NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, kPath}});
        ASSERT_TRUE(clip);
        timeline = engine.factory->lastTimeline();
        book = timeline->markBook.get();
        engine.log->clear();
    }

    static inline const QString kPath = QStringLiteral("/clips/ride.mp4");

    FakeKestEngine engine;
    NotificationRecorder notes{engine.log};
    std::shared_ptr<NRTimelineObject> clip;
    KestComPtr<FakeKestTimeline> timeline;
    FakeKestMarkBook* book = nullptr;
};
