#pragma once

#include <cstdint>

#include "Kest/Runtime/IKestFreeze.h"
#include "Kest/Runtime/KestComPtr.h"

// The tool's view of one engine freeze: a source frame held for a number of rendered frames.
// Made only by the clip's list rebuilding. Values are read from and written to the engine at
// each call; the setters post will-change 1 / changed 0 (NRTimelineNotifications.h). Holds a
// reference to its engine freeze, as NRMarkInfoObject does. Main thread.
class NRFreezeObject {
  public:
    // Takes its own reference on `pointer`.
    explicit NRFreezeObject(IKestFreeze* pointer);
    NRFreezeObject(const NRFreezeObject&) = delete;
    NRFreezeObject& operator=(const NRFreezeObject&) = delete;

    IKestFreeze* pointerValue() const { return pointer_.get(); }
    KestComPtr<IKestFreeze> freezePointer() const { return pointer_; }

    // Length in frames (the engine keeps a 32-bit count; longer lengths are saturated). Setting
    // the length the freeze already has does nothing and posts nothing.
    int64_t freezeLength() const;
    void setFreezeLength(int64_t length);
    // The held source frame.
    int32_t freezePosition() const;
    // 0 first play, 1 last play, 2 every play. Setting posts also when unchanged.
    int32_t type() const;
    void setType(int32_t type);

    bool isFocus() const { return isFocus_; }
    void setIsFocus(bool focus) { isFocus_ = focus; }

    void postFreezeWillChangeNotification(int32_t number) const;
    void postChangeFreezeNotification(int32_t number) const;

  private:
    KestComPtr<IKestFreeze> pointer_;
    bool isFocus_ = false;
};
