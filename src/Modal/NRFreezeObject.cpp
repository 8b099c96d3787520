/*
 * Forwards each freeze value to the engine at call time: getters return 0 when there is no engine
 * freeze or the call leaves the value as preset, and setters surround the write with will-change 1
 * and changed 0.
 */
#include "Modal/NRFreezeObject.h"

#include <algorithm>
#include <limits>

#include "Modal/NRTimelineNotifications.h"

NRFreezeObject::NRFreezeObject(IKestFreeze* pointer) : pointer_(pointer) {}

int64_t NRFreezeObject::freezeLength() const {
    int32_t frames = 0;
    if (pointer_)
        pointer_->GetLength(&frames);
    return frames;
}

void NRFreezeObject::setFreezeLength(int64_t length) {
    // A length above 2,147,483,647 never matches the engine's 32-bit count, so it always posts and
    // is then stored saturated.
    if (length == freezeLength())
        return;
    postFreezeWillChangeNotification(1);
    // Saturated rather than wrapped: a wrapped count would be an unrelated, possibly tiny length.
    const auto frames = static_cast<int32_t>(std::clamp<int64_t>(
        length, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    if (pointer_)
        pointer_->SetLength(frames);
    postChangeFreezeNotification(0);
}

int32_t NRFreezeObject::freezePosition() const {
    int32_t position = 0;
    if (pointer_)
        pointer_->GetPosition(&position);
    return position;
}

int32_t NRFreezeObject::type() const {
    int32_t type = 0;
    if (pointer_)
        pointer_->GetType(&type);
    return type;
}

void NRFreezeObject::setType(int32_t type) {
    // Unlike the length, there is no equality check: setting the same type posts both
    // notifications again.
    postFreezeWillChangeNotification(1);
    if (pointer_)
        pointer_->SetType(type);
    postChangeFreezeNotification(0);
}

void NRFreezeObject::postFreezeWillChangeNotification(int32_t number) const {
    postTimelineEditParamWillChange(number);
}

void NRFreezeObject::postChangeFreezeNotification(int32_t number) const {
    postTimelineEditParamChanged(number);
}
