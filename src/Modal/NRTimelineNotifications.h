#pragma once

#include <cstdint>

// The open clip's two change notifications, posted through NotificationCenter::defaultCenter()
// synchronously on the caller's thread, with no sender and a QVariant int object:
//   will-change 0 / changed 1: the picture (edit parameters, render mode);
//   will-change 1 / changed 0: the structure (marks and freezes and their values).
// A motion analysis that the engine stored for the stabilisation (the pre-render's or an
// export's) posts changed 1 alone, from the main queue: the change has already happened.
// A render-size change and the clip's creation post nothing.
inline constexpr const char* NRTimelineEditParamWillChangeNotification =
    "NRTimelineEditParamWillChangeNotification";
inline constexpr const char* NRTimelineEditParamChangedNotification =
    "NRTimelineEditParamChangedNotification";

// Post one of the two with `number` as its object.
void postTimelineEditParamWillChange(int32_t number);
void postTimelineEditParamChanged(int32_t number);
