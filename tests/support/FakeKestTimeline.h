#pragma once

// Recording fakes of a timeline and its facets: property set, mark book with marks and
// freezes, repair, light room with its 3D LUT stage, and the pre-render task. Each records its
// calls in the timeline's shared log and answers from public fields a test sets. The fakes keep
// what is set (a read gives back the last write) but apply no engine policy: the mark book keeps
// ranges as passed, in adding order, and checks nothing unless a test tells it to refuse.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestFreeze.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestMarkBook.h"
#include "Kest/Runtime/IKestMarkdown.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/IKestTask.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "support/FakeKestCallLog.h"
#include "support/FakeKestObject.h"

// ---- Property set ---------------------------------------------------------------------------
// Holds whatever is set; a read of a key never set (or listed in failingKeys) answers
// KEST_E_NOPROPERTY and leaves the out value untouched. Lines: "<name>.SetInt(<key>, <value>)",
// also for reads ("<name>.GetInt(<key>)").
class FakeKestProperties : public FakeKestObject<IKestProperties> {
  public:
    explicit FakeKestProperties(FakeKestLogPtr log = nullptr, std::string name = "Properties");

    HRESULT GetInt(KestPropertyKey key, int32_t* value) override;
    HRESULT SetInt(KestPropertyKey key, int32_t value) override;
    HRESULT GetSize(KestPropertyKey key, KestSize* value) override;
    HRESULT SetSize(KestPropertyKey key, KestSize value) override;
    HRESULT GetRational(KestPropertyKey key, KestRational* value) override;
    HRESULT SetRational(KestPropertyKey key, KestRational value) override;
    HRESULT GetFloat(KestPropertyKey key, float* value) override;
    HRESULT SetFloat(KestPropertyKey key, float value) override;

    // Test side (no log line).
    void putInt(KestPropertyKey key, int32_t value);
    void putSize(KestPropertyKey key, KestSize value);
    void putRational(KestPropertyKey key, KestRational value);
    void putFloat(KestPropertyKey key, float value);
    bool hasInt(KestPropertyKey key) const;
    int32_t intValue(KestPropertyKey key) const;  // 0 when absent
    KestSize sizeValue(KestPropertyKey key) const;
    KestRational rationalValue(KestPropertyKey key) const;  // {0, 1} when absent
    float floatValue(KestPropertyKey key) const;
    bool hasFloat(KestPropertyKey key) const;
    void failKey(KestPropertyKey key);  // reads and writes of it fail

    const FakeKestLogPtr log;
    const std::string name;

  private:
    mutable std::mutex mutex_;
    std::map<KestPropertyKey, int32_t> ints_;
    std::map<KestPropertyKey, KestSize> sizes_;
    std::map<KestPropertyKey, KestRational> rationals_;
    std::map<KestPropertyKey, float> floats_;
    std::set<KestPropertyKey> failing_;
};

// ---- Marks and freezes ----------------------------------------------------------------------
class FakeKestMarkdown : public FakeKestObject<IKestMarkdown> {
  public:
    explicit FakeKestMarkdown(FakeKestLogPtr log, KestRange range);

    HRESULT GetRange(KestRange* range) override;
    HRESULT SetRange(const KestRange& range) override;
    HRESULT GetSpeedEnable(bool* enabled) override;
    HRESULT SetSpeedEnable(bool enabled) override;
    HRESULT GetSpeed(KestRational* speed) override;
    HRESULT SetSpeed(KestRational speed) override;
    HRESULT GetReverse(bool* reverse, bool* keepAudio) override;
    HRESULT SetReverse(bool reverse, bool keepAudio) override;
    HRESULT GetReplayEnable(bool* enabled) override;
    HRESULT SetReplayEnable(bool enabled) override;
    HRESULT GetReplayTimes(int32_t* times) override;
    HRESULT SetReplayTimes(int32_t times) override;

    // State (a test may set it directly). The defaults are deliberately not the ones the tool
    // writes for a new mark, so that a test sees whether it wrote them.
    KestRange range;
    bool speedEnable = true;
    KestRational speed{3, 1};
    bool reverse = true;
    bool keepAudio = false;
    bool replayEnable = true;
    int32_t replayTimes = 7;
    // When set, SetRange stores this transform of the range asked for (the engine's clamping).
    std::function<KestRange(KestRange)> adjustRange;
    bool failGets = false;  // every getter answers E_FAIL and touches nothing

    const FakeKestLogPtr log;
};

class FakeKestFreeze : public FakeKestObject<IKestFreeze> {
  public:
    FakeKestFreeze(FakeKestLogPtr log, int32_t position);

    HRESULT GetLength(int32_t* frames) override;
    HRESULT SetLength(int32_t frames) override;
    HRESULT GetPosition(int32_t* sourceFrame) override;
    HRESULT GetType(int32_t* type) override;
    HRESULT SetType(int32_t type) override;

    int32_t length = 1;
    int32_t position = 0;
    int32_t type = 0;
    bool failGets = false;

    const FakeKestLogPtr log;
};

// Lines: "MarkBook.AddMarkdown(30, 60)", "MarkBook.RemoveMarkdown(#<index>)", ...
class FakeKestMarkBook : public FakeKestObject<IKestMarkBook> {
  public:
    explicit FakeKestMarkBook(FakeKestLogPtr log);

    int32_t GetSourceDuration() override;
    int32_t GetRenderDuration() override;
    int32_t GetRenderPosition(int32_t sourceFrame) override;
    int32_t GetWardPosition(int32_t frame, bool forward) override;
    HRESULT SetRenderMode(int32_t mode) override;
    HRESULT AddMarkdown(KestRange& range, IKestMarkdown** mark) override;
    HRESULT RemoveMarkdown(IKestMarkdown* mark) override;
    int32_t GetMarkdownCount() override;
    IKestMarkdown* GetMarkdown(int32_t index) override;
    HRESULT AddFreeze(int32_t position, IKestFreeze** freeze) override;
    HRESULT RemoveFreeze(IKestFreeze* freeze) override;
    int32_t GetFreezeCount() override;
    IKestFreeze* GetFreeze(int32_t index) override;

    // Test side: add a mark or freeze without a log line.
    FakeKestMarkdown* putMarkdown(KestRange range);
    FakeKestFreeze* putFreeze(int32_t position, int32_t length = 1, int32_t type = 0);
    FakeKestMarkdown* markdown(int index) const;  // null outside the list
    FakeKestFreeze* freeze(int index) const;

    int32_t sourceDuration = 100;
    int32_t renderDuration = -1;  // -1: the same as sourceDuration
    int32_t renderMode = 0;
    bool refuseMarkdowns = false;  // AddMarkdown answers E_INVALIDARG and no mark
    bool refuseFreezes = false;
    std::vector<int32_t> nullMarkdownIndexes;            // GetMarkdown answers null for these
    std::function<int32_t(int32_t)> renderPosition;      // default: the frame itself
    std::function<int32_t(int32_t, bool)> wardPosition;  // default: the frame itself

    const FakeKestLogPtr log;

  private:
    std::vector<KestComPtr<FakeKestMarkdown>> marks_;
    std::vector<KestComPtr<FakeKestFreeze>> freezes_;
    // Removed ones stay alive with the book, as the engine promises.
    std::vector<KestComPtr<FakeKestMarkdown>> removedMarks_;
    std::vector<KestComPtr<FakeKestFreeze>> removedFreezes_;
};

// ---- Repair, light room, 3D LUT -------------------------------------------------------------
class FakeKestRepair : public FakeKestObject<IKestRepair> {
  public:
    explicit FakeKestRepair(FakeKestLogPtr log);

    HRESULT GetStageEnable(int32_t stage, bool* enabled) override;
    HRESULT SetStageEnable(int32_t stage, bool enabled) override;
    HRESULT GetLens(const wchar_t** profile, int32_t* level) override;
    HRESULT SetLens(const wchar_t* profile, int32_t level) override;
    HRESULT GetStabilityLevel(int32_t* level) override;
    HRESULT SetStabilityLevel(int32_t level) override;
    HRESULT GetDenoiseLevel(int32_t* level) override;
    HRESULT SetDenoiseLevel(int32_t level) override;
    HRESULT GetDefogLevel(int32_t* level) override;
    HRESULT SetDefogLevel(int32_t level) override;
    // Kept, not logged: the engine's analysis passes are what call it.
    HRESULT SetMotionAnalysisCallback(KestMotionAnalysisCallback callback, void* context) override;

    bool stages[4] = {false, false, false, false};
    std::wstring lensProfile;
    bool lensProfileNull = false;  // GetLens answers a null profile
    int32_t lensLevel = 0;
    int32_t stabilityLevel = 0;
    int32_t denoiseLevel = 0;
    int32_t defogLevel = 0;
    bool failGets = false;
    KestMotionAnalysisCallback analysisCallback = nullptr;
    void* analysisContext = nullptr;

    const FakeKestLogPtr log;
};

class FakeKestCubeLUT : public FakeKestObject<IKestCubeLUT> {
  public:
    explicit FakeKestCubeLUT(FakeKestLogPtr log);

    HRESULT GetEnable(bool* enabled) override;
    HRESULT SetEnable(bool enabled) override;
    HRESULT SetLUT(const wchar_t* path, const wchar_t* alias) override;
    HRESULT GetAlias(BSTR* alias) override;

    bool enabled = false;
    std::wstring path;
    std::wstring alias;
    bool failGets = false;
    // Every runtime string handed out by GetAlias; the runtime frees them, a test may compare.
    std::atomic<int> aliasesHandedOut{0};

    const FakeKestLogPtr log;
};

class FakeKestLightRoom : public FakeKestObject<IKestLightRoomProcessor> {
  public:
    explicit FakeKestLightRoom(FakeKestLogPtr log);

    HRESULT GetStageEnable(int32_t stage, int32_t* enabled) override;
    HRESULT SetStageEnable(int32_t stage, int32_t enabled) override;
    HRESULT GetBrightness(int32_t* value) override;
    HRESULT SetBrightness(int32_t value) override;
    HRESULT GetContrast(int32_t* value) override;
    HRESULT SetContrast(int32_t value) override;
    HRESULT GetSaturation(int32_t* value) override;
    HRESULT SetSaturation(int32_t value) override;
    HRESULT GetTemperature(int32_t* value) override;
    HRESULT SetTemperature(int32_t value) override;
    HRESULT GetTint(int32_t* value) override;
    HRESULT SetTint(int32_t value) override;
    HRESULT GetVignette(int32_t* value) override;
    HRESULT SetVignette(int32_t value) override;

    int32_t stages[4] = {0, 0, 0, 0};
    int32_t brightness = 0, contrast = 0, saturation = 0, temperature = 0, tint = 0, vignette = 0;
    bool failGets = false;
    KestComPtr<FakeKestCubeLUT> cubeLUT;  // answered for IKestCubeLUT; null: not offered

    const FakeKestLogPtr log;

  protected:
    bool queryOther(REFIID iid, void** object) override;
};

// ---- Pre-render task ------------------------------------------------------------------------
class FakeKestTask : public FakeKestObject<IKestTask> {
  public:
    explicit FakeKestTask(FakeKestLogPtr log);

    HRESULT SetTaskDelegate(uint32_t id, IKestTaskDelegate* delegate, void* context) override;
    uint32_t GetTaskID() override;
    HRESULT Start() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    int32_t GetState() override;
    HRESULT Discard() override;

    // Test side: reports to the installed delegate on the calling thread (the test plays the
    // engine thread). Does nothing without a delegate.
    void reportStatus(enumTaskState status, uint32_t value);
    KestComPtr<IKestTaskDelegate> delegate() const;
    void dropDelegate();  // the engine lets go of the delegate

    uint32_t taskID = 0x5A17;
    std::atomic<int32_t> state{kKestTaskState_NotStarted};  // GetState's answer
    void* context = nullptr;

    const FakeKestLogPtr log;

  private:
    mutable std::mutex mutex_;
    KestComPtr<IKestTaskDelegate> delegate_;
};

// ---- Timeline -------------------------------------------------------------------------------
// Answers QueryInterface for each facet that is set (null: not offered). Render sources are two
// plain objects (playerSource, viewSource).
class FakeKestTimeline : public FakeKestObject<IKestTimelineBase> {
  public:
    explicit FakeKestTimeline(std::wstring path = L"", FakeKestLogPtr log = nullptr);

    HRESULT GetRenderSources(IUnknown** playerSource, IUnknown** viewSource) override;

    const std::wstring path;
    const FakeKestLogPtr log;
    KestComPtr<FakeKestProperties> properties;
    KestComPtr<FakeKestMarkBook> markBook;
    KestComPtr<FakeKestRepair> repair;
    KestComPtr<FakeKestLightRoom> lightRoom;
    KestComPtr<FakeKestTask> task;
    KestComPtr<IUnknown> playerSource;
    KestComPtr<IUnknown> viewSource;
    bool failRenderSources = false;

  protected:
    bool queryOther(REFIID iid, void** object) override;
};

// A plain engine object (render sources and the like).
class FakeKestPlainObject : public FakeKestObject<IUnknown> {};
