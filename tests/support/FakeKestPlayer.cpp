/*
 * Implements recording fakes of the engine player, its view manager and the views that manager
 * creates. Each interface call appends one formatted line to a shared call log, and any state the
 * call carries is stored in a public field that a test can read. The player builds its view
 * manager on the same log and hands it out through GetPlayerViewMgr. The manager keeps every view
 * it creates. Nothing runs by itself: a test acts as the engine side by calling sendMessage or
 * sendAudio, which forward to whatever callbacks the code under test installed.
 */
#include "support/FakeKestPlayer.h"

namespace {

// Shares the caller's log when one is given and otherwise starts a fresh one, so a fake built
// alone still has somewhere to record.
FakeKestLogPtr orNew(FakeKestLogPtr log) {
    return log ? std::move(log) : std::make_shared<FakeKestCallLog>();
}

}  // namespace

FakeKestPlayerView::FakeKestPlayerView(FakeKestLogPtr log, QWidget* parent, KestRect box,
                                       bool makeNativeView)
    : log(std::move(log)), parent(parent), box(box) {
    // The child widget is made only when asked for and only when there is a parent to own it. The
    // geometry turns the rect's edges into a size: left 10 and right 110 give a width of 100.
    if (makeNativeView && parent) {
        native_ = new QWidget(parent);
        native_->setObjectName(QStringLiteral("FakeKestPlayerView"));
        native_->setGeometry(box.left, box.top, box.right - box.left, box.bottom - box.top);
    }
}

FakeKestPlayerView::~FakeKestPlayerView() {
    // native_ is a QPointer, so it reads null if the parent already destroyed the child, and
    // deleting null does nothing.
    delete native_.data();
}

HRESULT FakeKestPlayerView::SetSource(IUnknown* renderSource, int32_t m) {
    log->add(fakeKestFormat("PlayerView.SetSource(%s, %d)", renderSource ? "source" : "null", m));
    source = KestComPtr<IUnknown>(renderSource);
    mode = m;
    return S_OK;
}

QWidget* FakeKestPlayerView::GetNativeView() {
    return native_.data();
}

FakeKestPlayerViewMgr::FakeKestPlayerViewMgr(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

HRESULT FakeKestPlayerViewMgr::CreatePlayerView(QWidget* parent, const KestRect& box,
                                                IPlayerView** view) {
    log->add(fakeKestFormat("PlayerViewMgr.CreatePlayerView(%d, %d, %d, %d)", box.left, box.top,
                            box.right, box.bottom));
    // The log line is written before these checks, so even a rejected call is recorded. The out
    // value is cleared before the later failures, so a caller never keeps a stale pointer.
    if (!view)
        return E_POINTER;
    *view = nullptr;
    if (!parent)
        return E_POINTER;
    if (refuseViews)
        return E_FAIL;
    // Each made view is also kept in views, in creation order, so a test can inspect it after the
    // caller lets go. detach passes the made pointer's ownership to the caller.
    auto made = KestComPtr<FakeKestPlayerView>::adopt(
        new FakeKestPlayerView(log, parent, box, makeNativeViews));
    views.push_back(made);
    *view = made.detach();
    return S_OK;
}

// viewMgr must be given this->log, the member already filled in by orNew, because the parameter
// has been moved from by then. This relies on log being declared before viewMgr.
FakeKestPlayer::FakeKestPlayer(FakeKestLogPtr log)
    : log(orNew(std::move(log))),
      viewMgr(KestComPtr<FakeKestPlayerViewMgr>::adopt(new FakeKestPlayerViewMgr(this->log))) {}

HRESULT FakeKestPlayer::SetMessageCallback(KestPlayerCallback callback, void* context) {
    log->add(fakeKestFormat("Player.SetMessageCallback(%s)", callback ? "callback" : "null"));
    messageCallback = callback;
    messageContext = context;
    return S_OK;
}

HRESULT FakeKestPlayer::SetAudioCallback(KestAudioCallback callback, void* context) {
    log->add(fakeKestFormat("Player.SetAudioCallback(%s)", callback ? "callback" : "null"));
    audioCallback = callback;
    audioContext = context;
    return S_OK;
}

HRESULT FakeKestPlayer::GetPlayerViewMgr(IPlayerViewMgr** manager) {
    log->add("Player.GetPlayerViewMgr()");
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    if (!viewMgr)
        return E_FAIL;
    // The caller gets its own reference, while the player keeps the one in viewMgr.
    viewMgr->AddRef();
    *manager = viewMgr.get();
    return S_OK;
}

HRESULT FakeKestPlayer::SetSource(IUnknown* renderSource) {
    log->add(fakeKestFormat("Player.SetSource(%s)", renderSource ? "source" : "null"));
    source = KestComPtr<IUnknown>(renderSource);
    return S_OK;
}

HRESULT FakeKestPlayer::Load() {
    log->add("Player.Load()");
    return S_OK;
}
HRESULT FakeKestPlayer::Play() {
    log->add("Player.Play()");
    return S_OK;
}
HRESULT FakeKestPlayer::Pause() {
    log->add("Player.Pause()");
    return S_OK;
}
HRESULT FakeKestPlayer::Stop() {
    log->add("Player.Stop()");
    return S_OK;
}
HRESULT FakeKestPlayer::Seek(int64_t sourceFrame, int32_t mode) {
    log->add(fakeKestFormat("Player.Seek(%lld, %d)", static_cast<long long>(sourceFrame), mode));
    return S_OK;
}
HRESULT FakeKestPlayer::Redraw(int32_t mode) {
    log->add(fakeKestFormat("Player.Redraw(%d)", mode));
    return S_OK;
}
HRESULT FakeKestPlayer::StepForward() {
    log->add("Player.StepForward()");
    return S_OK;
}
HRESULT FakeKestPlayer::StepBackward() {
    log->add("Player.StepBackward()");
    return S_OK;
}

// The second callback argument is always 0. A present position is passed as a pointer to a local
// copy: sendMessage(m, 42) passes &value with value 42. An absent position passes null.
int32_t FakeKestPlayer::sendMessage(uint32_t message, std::optional<int64_t> position) {
    if (!messageCallback)
        return -1;
    int64_t value = position.value_or(0);
    return messageCallback(messageContext, 0, message, position ? &value : nullptr);
}

// As with sendMessage, the answer is -1 when no audio callback is installed; otherwise it is the
// callback's own result.
int32_t FakeKestPlayer::sendAudio(const int16_t* samples, int32_t frameCount, int32_t channels,
                                  int64_t pts) {
    if (!audioCallback)
        return -1;
    return audioCallback(audioContext, samples, frameCount, channels, pts);
}
