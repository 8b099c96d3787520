#pragma once

// The recording fake factory and the installer that puts the whole fake engine in place of the
// real one for a test:
//
//   FakeKestEngine engine;                    // registers the fake classes
//   ... code under test calls KestCommonObjectFactory / CoCreateInstance ...
//   engine.factory->timelines[0]->markBook->... // what the tool did
//
// The factory makes a new FakeKestTimeline for every path it is asked to open (unless the path
// is refused), a new FakeKestPlayer per player and a new FakeKestMediaEncoder per encoder, and
// keeps each for the test. Everything shares the engine's log.

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "support/FakeKestCallLog.h"
#include "support/FakeKestMedia.h"
#include "support/FakeKestMediaEncoder.h"
#include "support/FakeKestObject.h"
#include "support/FakeKestPlayer.h"
#include "support/FakeKestTimeline.h"

// Lines: "Factory.CreateTimeline(<path>, <options>)", "Factory.CreatePlayer()",
// "Factory.CreateMediaEncoder(<options>)", "Factory.GetGlobalSettings()".
class FakeKestFactory : public FakeKestObject<IKestFactory> {
  public:
    explicit FakeKestFactory(FakeKestLogPtr log = nullptr);

    HRESULT CreateTimeline(const wchar_t* path, int32_t options, IUnknown** object) override;
    HRESULT CreatePlayer(IUnknown** object) override;
    HRESULT CreateMediaEncoder(int32_t options, IUnknown** object) override;
    HRESULT GetGlobalSettings(IKestProperties** settings) override;

    // Test side (locked: the import queue opens timelines off the main thread).
    void refusePath(const std::string& utf8Path);
    // Called for each new timeline before it is handed out (e.g. to set its properties).
    void setTimelineSetup(std::function<void(FakeKestTimeline&)> setup);
    std::vector<KestComPtr<FakeKestTimeline>> timelines() const;
    KestComPtr<FakeKestTimeline> lastTimeline() const;  // null before any

    const FakeKestLogPtr log;
    std::atomic<bool> refusePlayers{false};
    std::atomic<bool> refuseEncoders{false};
    KestComPtr<FakeKestProperties> globalSettings;
    std::vector<KestComPtr<FakeKestPlayer>> players;
    std::vector<KestComPtr<FakeKestMediaEncoder>> encoders;

  private:
    mutable std::mutex mutex_;
    std::set<std::string> refused_;
    std::function<void(FakeKestTimeline&)> setup_;
    std::vector<KestComPtr<FakeKestTimeline>> timelines_;
};

// Installs the fake engine for the scope: CLSID_CKestFactory answers `factory`,
// CLSID_CDecMgr answers `decMgr`, CLSID_CSnapshotStream a new FakeSnapshotStream each time
// (kept in `snapshotStreams`); the classes registered before are put back at the end. The
// tool's process-wide factory slot is emptied on entry and on exit, so each test starts from a
// fresh engine. Main thread.
class FakeKestEngine {
  public:
    FakeKestEngine();
    ~FakeKestEngine();
    FakeKestEngine(const FakeKestEngine&) = delete;
    FakeKestEngine& operator=(const FakeKestEngine&) = delete;

    std::vector<KestComPtr<FakeSnapshotStream>> snapshotStreams() const;

    const FakeKestLogPtr log;
    const KestComPtr<FakeKestFactory> factory;
    const KestComPtr<FakeDecMgr> decMgr;
    std::atomic<int> factoryRequests{0};  // how often the engine was asked for its factory
    std::atomic<bool> refuseFactory{false};
    std::atomic<bool> refuseSnapshotStreams{false};

  private:
    mutable std::mutex mutex_;
    std::vector<KestComPtr<FakeSnapshotStream>> streams_;
    kest::ClassCreator previous_[3];
};
