#pragma once

// Recording fakes of the engine player, its view manager and its views. The player does nothing
// by itself: a test plays the engine thread with sendMessage / sendAudio.

#include <QPointer>
#include <QWidget>
#include <optional>

#include "Kest/Runtime/IKestPlayer.h"
#include "Kest/Runtime/IPlayerView.h"
#include "Kest/Runtime/IPlayerViewMgr.h"
#include "Kest/Runtime/KestComPtr.h"
#include "support/FakeKestCallLog.h"
#include "support/FakeKestObject.h"

// Lines: "PlayerView.SetSource(<source>, 1)" where <source> is "source" or "null".
class FakeKestPlayerView : public FakeKestObject<IPlayerView> {
  public:
    FakeKestPlayerView(FakeKestLogPtr log, QWidget* parent, KestRect box, bool makeNativeView);
    ~FakeKestPlayerView() override;

    HRESULT SetSource(IUnknown* renderSource, int32_t mode) override;
    QWidget* GetNativeView() override;

    const FakeKestLogPtr log;
    QWidget* const parent;
    const KestRect box;
    KestComPtr<IUnknown> source;
    int32_t mode = -1;

  private:
    QPointer<QWidget> native_;
};

// Lines: "PlayerViewMgr.CreatePlayerView(<left>, <top>, <right>, <bottom>)".
class FakeKestPlayerViewMgr : public FakeKestObject<IPlayerViewMgr> {
  public:
    explicit FakeKestPlayerViewMgr(FakeKestLogPtr log);

    HRESULT CreatePlayerView(QWidget* parent, const KestRect& box, IPlayerView** view) override;

    const FakeKestLogPtr log;
    bool refuseViews = false;
    bool makeNativeViews = true;  // views answer a child widget of their parent
    std::vector<KestComPtr<FakeKestPlayerView>> views;  // every view made, in order
};

// Lines: "Player.Load()", "Player.Seek(<frame>, <mode>)", "Player.SetSource(source|null)", ...
class FakeKestPlayer : public FakeKestObject<IKestPlayer> {
  public:
    explicit FakeKestPlayer(FakeKestLogPtr log = nullptr);

    HRESULT SetMessageCallback(KestPlayerCallback callback, void* context) override;
    HRESULT SetAudioCallback(KestAudioCallback callback, void* context) override;
    HRESULT GetPlayerViewMgr(IPlayerViewMgr** manager) override;
    HRESULT SetSource(IUnknown* renderSource) override;
    HRESULT Load() override;
    HRESULT Play() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT Seek(int64_t sourceFrame, int32_t mode) override;
    HRESULT Redraw(int32_t mode) override;
    HRESULT StepForward() override;
    HRESULT StepBackward() override;

    // Test side, on the calling thread (which plays the engine thread): calls the installed
    // message callback; answers its result, or -1 without a callback.
    int32_t sendMessage(uint32_t message, std::optional<int64_t> position = std::nullopt);
    int32_t sendAudio(const int16_t* samples, int32_t frameCount, int32_t channels, int64_t pts);

    const FakeKestLogPtr log;
    KestPlayerCallback messageCallback = nullptr;
    void* messageContext = nullptr;
    KestAudioCallback audioCallback = nullptr;
    void* audioContext = nullptr;
    KestComPtr<IUnknown> source;
    KestComPtr<FakeKestPlayerViewMgr> viewMgr;  // null: GetPlayerViewMgr answers E_FAIL
};
