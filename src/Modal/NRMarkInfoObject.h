#pragma once

#include <cstdint>

#include "Kest/Runtime/IKestMarkdown.h"
#include "Kest/Runtime/KestComPtr.h"

// Speeds a mark accepts: stored in whole tenths, never below kMinSpeedValue (a stored 0 would
// stop the clip's time) and never above kMaxSpeedValue.
inline constexpr double kMinSpeedValue = 0.1;
inline constexpr double kMaxSpeedValue = 20.0;

// The tool's view of one engine mark: a range of source frames (both ends included) with its
// speed, reverse and replay. Made only by the clip's list rebuilding; a rebuild replaces every
// wrapper of the list. Apart from the focus flag and the cached edges, every value is read from
// and written to the engine mark at each call. Every setter posts will-change 1 / changed 0
// (NRTimelineNotifications.h), except the unsynchronised edge setters (changed 0 only).
//
// The wrapper holds a reference to its engine mark, so a wrapper kept after its mark left the
// book (or after the clip went away) still reaches a live object; its values then no longer
// describe the clip. Main thread.
class NRMarkInfoObject {
  public:
    // Takes its own reference on `pointer`.
    explicit NRMarkInfoObject(IKestMarkdown* pointer);
    NRMarkInfoObject(const NRMarkInfoObject&) = delete;
    NRMarkInfoObject& operator=(const NRMarkInfoObject&) = delete;

    // The engine mark: identifies the mark. No reference added.
    IKestMarkdown* pointerValue() const { return pointer_.get(); }
    // The engine mark with a further reference.
    KestComPtr<IKestMarkdown> markDownPointer() const { return pointer_; }

    // The least span in frames for dragging: 2, or the speed truncated when it is above 2.
    int32_t minFrameIndexsDuration() const;
    // The largest speed the mark accepts: its span in frames, at most 20, at least 0.1.
    double maxSpeedValue() const;

    // First and last source frame: the cached edge when there is one, else the engine's.
    int32_t startFrameIndex() const;
    int32_t endFrameIndex() const;
    // With `isSyncData` false (during a drag) only the cached edge moves and changed 0 is
    // posted; with true, as the setters below.
    void setStartFrameIndex(int32_t frame, bool isSyncData);
    void setEndFrameIndex(int32_t frame, bool isSyncData);
    // Moves the edge in the engine, keeping at least 2 frames to the other edge, and caches
    // what the engine then reports.
    void setStartFrameIndex(int32_t frame);
    void setEndFrameIndex(int32_t frame);

    bool enabledSpeed() const;
    void setEnabledSpeed(bool enabled);
    // Speed factor; stored in whole tenths (1.55 reads back as 1.5), within 0.1 .. maxSpeedValue.
    double speedValue() const;
    void setSpeedValue(double speed);
    bool enabledReverse() const;
    void setEnabledReverse(bool enabled);
    bool keepReverseAudio() const;
    void setKeepReverseAudio(bool keep);
    bool enableReplay() const;
    void setEnableReplay(bool enabled);
    int32_t replayTimes() const;
    void setReplayTimes(int32_t times);  // not bounded here (the speed panel offers 2 .. 10)

    // The wrapper's own flag; not stored in the engine, posts nothing.
    bool isFocus() const { return isFocus_; }
    void setIsFocus(bool focus) { isFocus_ = focus; }

    void postMarkInfoWillChangeNotification(int32_t number) const;
    void postChangeMarkInfoNotification(int32_t number) const;

  private:
    static constexpr int32_t kNotCached = -1;

    KestComPtr<IKestMarkdown> pointer_;
    int32_t minFrameIndexs_ = 2;
    // Cached edges (source frames), kNotCached when the engine's must be read.
    mutable int32_t startFrameIndex_ = kNotCached;
    mutable int32_t endFrameIndex_ = kNotCached;
    bool isFocus_ = false;
};
