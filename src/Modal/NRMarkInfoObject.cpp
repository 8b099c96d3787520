/*
 * Wraps one engine mark: the two edges are cached in mutable fields, while speed, reverse and
 * replay go to the engine at each call. A synced edge set moves the engine range, keeping
 * minFrameIndexs_ frames to the other edge, then caches what the engine reports; an unsynced set
 * moves only the cache. Engine-writing setters surround the write with will-change 1 and changed
 * 0.
 */
#include "Modal/NRMarkInfoObject.h"

#include <algorithm>

#include "Modal/NRTimelineNotifications.h"

namespace {

// Added before truncating to tenths so that a value such as 0.3 (0.29999...) keeps its tenth.
constexpr double kSpeedRoundingGuard = 0.0001;
// Denominator of every stored speed, so the numerator counts tenths.
constexpr int64_t kSpeedDenominator = 10;

}  // namespace

NRMarkInfoObject::NRMarkInfoObject(IKestMarkdown* pointer) : pointer_(pointer) {}

int32_t NRMarkInfoObject::minFrameIndexsDuration() const {
    const double speed = speedValue();
    // Speed 3.7 gives 3; any speed from just above 1 up to 2 gives 2 through std::max.
    if (speed > 1.0)
        return static_cast<int32_t>(std::max(speed, 2.0));
    return 2;
}

double NRMarkInfoObject::maxSpeedValue() const {
    // The span is taken in 64 bits so extreme edges cannot overflow; edges 100..103 give 3, and
    // equal edges give 0 and then the floor 0.1.
    const double span = static_cast<double>(int64_t{endFrameIndex()} - int64_t{startFrameIndex()});
    return std::max(kMinSpeedValue, std::min(kMaxSpeedValue, span));
}

int32_t NRMarkInfoObject::startFrameIndex() const {
    // A failed engine read leaves the cache empty, so the next call asks the engine again.
    if (startFrameIndex_ >= 0)
        return startFrameIndex_;
    KestRange range{0, 0};
    if (pointer_ && SUCCEEDED(pointer_->GetRange(&range)))
        startFrameIndex_ = range.first;
    return range.first;
}

int32_t NRMarkInfoObject::endFrameIndex() const {
    if (endFrameIndex_ >= 0)
        return endFrameIndex_;
    KestRange range{0, 0};
    if (pointer_ && SUCCEEDED(pointer_->GetRange(&range)))
        endFrameIndex_ = range.last;
    return range.last;
}

void NRMarkInfoObject::setStartFrameIndex(int32_t frame, bool isSyncData) {
    if (isSyncData) {
        setStartFrameIndex(frame);
        return;
    }
    // No clamp here: the cached edge may pass the other edge or go negative, and a negative value
    // reads as uncached, so the getter falls back to the engine.
    startFrameIndex_ = frame;
    postChangeMarkInfoNotification(0);
}

void NRMarkInfoObject::setEndFrameIndex(int32_t frame, bool isSyncData) {
    if (isSyncData) {
        setEndFrameIndex(frame);
        return;
    }
    endFrameIndex_ = frame;
    postChangeMarkInfoNotification(0);
}

void NRMarkInfoObject::setStartFrameIndex(int32_t frame) {
    postMarkInfoWillChangeNotification(1);
    KestRange range{0, 0};
    if (pointer_ && SUCCEEDED(pointer_->GetRange(&range))) {
        // Start may go no later than last minus minFrameIndexs_: last 100 and frame 99 give 98;
        // there is no lower bound.
        const int64_t limit = int64_t{range.last} - minFrameIndexs_;
        range.first = static_cast<int32_t>(std::min<int64_t>(frame, limit));
        pointer_->SetRange(range);
        // What the engine kept is what the mark now is; a failed read leaves no stale cache.
        startFrameIndex_ = SUCCEEDED(pointer_->GetRange(&range)) ? range.first : kNotCached;
    }
    postChangeMarkInfoNotification(0);
}

void NRMarkInfoObject::setEndFrameIndex(int32_t frame) {
    postMarkInfoWillChangeNotification(1);
    KestRange range{0, 0};
    if (pointer_ && SUCCEEDED(pointer_->GetRange(&range))) {
        // End may go no earlier than first plus minFrameIndexs_: first 10 and frame 11 give 12.
        const int64_t limit = int64_t{range.first} + minFrameIndexs_;
        range.last = static_cast<int32_t>(std::max<int64_t>(frame, limit));
        pointer_->SetRange(range);
        endFrameIndex_ = SUCCEEDED(pointer_->GetRange(&range)) ? range.last : kNotCached;
    }
    postChangeMarkInfoNotification(0);
}

bool NRMarkInfoObject::enabledSpeed() const {
    bool enabled = false;
    if (pointer_)
        pointer_->GetSpeedEnable(&enabled);
    return enabled;
}

void NRMarkInfoObject::setEnabledSpeed(bool enabled) {
    postMarkInfoWillChangeNotification(1);
    if (pointer_)
        pointer_->SetSpeedEnable(enabled);
    postChangeMarkInfoNotification(0);
}

double NRMarkInfoObject::speedValue() const {
    KestRational speed{0, 1};
    if (pointer_)
        pointer_->GetSpeed(&speed);
    // A zero denominator would divide by zero, so it reads as speed 0.
    if (speed.den == 0)
        return 0;
    // The quotient is taken in float, so 3/10 widens to about 0.30000001 rather than the double
    // 0.3.
    return static_cast<double>(static_cast<float>(speed.num) / static_cast<float>(speed.den));
}

void NRMarkInfoObject::setSpeedValue(double speed) {
    postMarkInfoWillChangeNotification(1);
    // Clamped into 0.1 .. maxSpeedValue: 0.05 becomes 0.1, and 50 on edges 100..103 becomes 3.
    double value = std::min(speed, maxSpeedValue());
    if (!(value >= kMinSpeedValue))  // also catches NaN
        value = kMinSpeedValue;
    // Truncated to tenths after the guard: 0.3 gives 3.001 and so 3, and 1.55 gives 15.
    const auto tenths = static_cast<int32_t>((value + kSpeedRoundingGuard) * kSpeedDenominator);
    if (pointer_)
        pointer_->SetSpeed(KestRational{tenths, kSpeedDenominator});
    postChangeMarkInfoNotification(0);
}

bool NRMarkInfoObject::enabledReverse() const {
    bool reverse = false, keepAudio = false;
    if (pointer_)
        pointer_->GetReverse(&reverse, &keepAudio);
    return reverse;
}

void NRMarkInfoObject::setEnabledReverse(bool enabled) {
    postMarkInfoWillChangeNotification(1);
    if (pointer_) {
        bool reverse = false, keepAudio = false;
        // Reverse and keep-audio are written as a pair, so the current keep-audio is read first
        // and written back unchanged.
        pointer_->GetReverse(&reverse, &keepAudio);
        pointer_->SetReverse(enabled, keepAudio);
    }
    postChangeMarkInfoNotification(0);
}

bool NRMarkInfoObject::keepReverseAudio() const {
    bool reverse = false, keepAudio = false;
    if (pointer_)
        pointer_->GetReverse(&reverse, &keepAudio);
    return keepAudio;
}

void NRMarkInfoObject::setKeepReverseAudio(bool keep) {
    postMarkInfoWillChangeNotification(1);
    if (pointer_) {
        bool reverse = false, keepAudio = false;
        pointer_->GetReverse(&reverse, &keepAudio);
        // As above, the current reverse flag is kept while keep-audio changes.
        pointer_->SetReverse(reverse, keep);
    }
    postChangeMarkInfoNotification(0);
}

bool NRMarkInfoObject::enableReplay() const {
    bool enabled = false;
    if (pointer_)
        pointer_->GetReplayEnable(&enabled);
    return enabled;
}

void NRMarkInfoObject::setEnableReplay(bool enabled) {
    postMarkInfoWillChangeNotification(1);
    if (pointer_)
        pointer_->SetReplayEnable(enabled);
    postChangeMarkInfoNotification(0);
}

int32_t NRMarkInfoObject::replayTimes() const {
    int32_t times = 0;
    if (pointer_)
        pointer_->GetReplayTimes(&times);
    return times;
}

void NRMarkInfoObject::setReplayTimes(int32_t times) {
    postMarkInfoWillChangeNotification(1);
    if (pointer_)
        pointer_->SetReplayTimes(times);
    postChangeMarkInfoNotification(0);
}

void NRMarkInfoObject::postMarkInfoWillChangeNotification(int32_t number) const {
    postTimelineEditParamWillChange(number);
}

void NRMarkInfoObject::postChangeMarkInfoNotification(int32_t number) const {
    postTimelineEditParamChanged(number);
}
