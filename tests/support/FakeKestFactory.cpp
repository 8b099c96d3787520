/*
 * Implements the recording fake factory and the installer that puts the fake engine classes in
 * place for a test's scope. Each Create call logs its line before checking its arguments, so a
 * rejected call still shows in the log. Each object made is adopted into a KestComPtr and kept for
 * the test, and detach() hands the local pointer's reference to the caller. FakeKestEngine saves
 * the three creators registered before it in its constructor and puts them back in its destructor.
 */
#include "support/FakeKestFactory.h"

#include <QString>

#include "Kest/Runtime/KestRuntime.h"
#include "Modal/KestCommonObjectFactory.h"

// A null log gets a fresh one. The settings are built from this->log, the member, because the
// parameter has already been moved from by then.
FakeKestFactory::FakeKestFactory(FakeKestLogPtr log)
    : log(log ? std::move(log) : std::make_shared<FakeKestCallLog>()),
      globalSettings(KestComPtr<FakeKestProperties>::adopt(
          new FakeKestProperties(this->log, "GlobalSettings"))) {}

HRESULT FakeKestFactory::CreateTimeline(const wchar_t* path, int32_t options, IUnknown** object) {
    log->add("Factory.CreateTimeline(" + fakeKestText(path) + fakeKestFormat(", %d)", options));
    // A null path or out-pointer answers E_POINTER after the call is logged; *object is left
    // untouched when object itself is null.
    if (!object || !path)
        return E_POINTER;
    *object = nullptr;
    std::function<void(FakeKestTimeline&)> setup;
    {
        // The refused check and the copy of the setup hook happen under the lock, but the hook
        // runs outside it, so a hook can call timelines() or refusePath() without deadlocking on
        // the non-recursive mutex.
        std::lock_guard lock(mutex_);
        // Paths are matched as UTF-8, exactly as given to refusePath; a refused path makes no
        // timeline and adds nothing to timelines().
        if (refused_.count(QString::fromWCharArray(path).toStdString())) {
            return KEST_E_CANNOTOPEN;
        }
        setup = setup_;
    }
    auto timeline = KestComPtr<FakeKestTimeline>::adopt(new FakeKestTimeline(path, log));
    // The hook runs before the timeline is listed or handed out, so the caller only ever sees it
    // already set up.
    if (setup)
        setup(*timeline);
    {
        std::lock_guard lock(mutex_);
        timelines_.push_back(timeline);
    }
    *object = static_cast<IKestTimelineBase*>(timeline.detach());
    return S_OK;
}

HRESULT FakeKestFactory::CreatePlayer(IUnknown** object) {
    log->add("Factory.CreatePlayer()");
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // A refused player is still logged but nothing is made or kept.
    if (refusePlayers)
        return E_FAIL;
    auto player = KestComPtr<FakeKestPlayer>::adopt(new FakeKestPlayer(log));
    players.push_back(player);
    *object = static_cast<IKestPlayer*>(player.detach());
    return S_OK;
}

HRESULT FakeKestFactory::CreateMediaEncoder(int32_t options, IUnknown** object) {
    log->add(fakeKestFormat("Factory.CreateMediaEncoder(%d)", options));
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (refuseEncoders)
        return E_FAIL;
    auto encoder = KestComPtr<FakeKestMediaEncoder>::adopt(new FakeKestMediaEncoder(log));
    encoders.push_back(encoder);
    *object = static_cast<IKestMediaEncoder*>(encoder.detach());
    return S_OK;
}

HRESULT FakeKestFactory::GetGlobalSettings(IKestProperties** settings) {
    log->add("Factory.GetGlobalSettings()");
    if (!settings)
        return E_POINTER;
    // Every call answers the same settings object, with one added reference for the caller.
    globalSettings->AddRef();
    *settings = globalSettings.get();
    return S_OK;
}

void FakeKestFactory::refusePath(const std::string& utf8Path) {
    std::lock_guard lock(mutex_);
    refused_.insert(utf8Path);
}

void FakeKestFactory::setTimelineSetup(std::function<void(FakeKestTimeline&)> setup) {
    std::lock_guard lock(mutex_);
    setup_ = std::move(setup);
}

std::vector<KestComPtr<FakeKestTimeline>> FakeKestFactory::timelines() const {
    std::lock_guard lock(mutex_);
    return timelines_;
}

KestComPtr<FakeKestTimeline> FakeKestFactory::lastTimeline() const {
    std::lock_guard lock(mutex_);
    // A default, null pointer when no timeline has been opened yet.
    return timelines_.empty() ? KestComPtr<FakeKestTimeline>() : timelines_.back();
}

FakeKestEngine::FakeKestEngine()
    : log(std::make_shared<FakeKestCallLog>()),
      factory(KestComPtr<FakeKestFactory>::adopt(new FakeKestFactory(log))),
      decMgr(KestComPtr<FakeDecMgr>::adopt(new FakeDecMgr(log))) {
    KestCommonObjectFactory::resetForTesting();
    // The earlier creators are saved, empty or not, so the destructor can put each one back.
    previous_[0] = kest::registeredClass(CLSID_CKestFactory);
    previous_[1] = kest::registeredClass(CLSID_CDecMgr);
    previous_[2] = kest::registeredClass(CLSID_CSnapshotStream);
    // Every request is counted, even a refused one, which answers null; otherwise the single
    // factory is shared with one added reference per request.
    kest::registerClass(CLSID_CKestFactory, [this]() -> IUnknown* {
        ++factoryRequests;
        if (refuseFactory)
            return nullptr;
        factory->AddRef();
        return static_cast<IKestFactory*>(factory.get());
    });
    kest::registerClass(CLSID_CDecMgr, [this]() -> IUnknown* {
        decMgr->AddRef();
        return static_cast<IDecMgr*>(decMgr.get());
    });
    // Unlike the factory and decoder manager, each request makes a new stream, listed under the
    // lock and handed out through detach().
    kest::registerClass(CLSID_CSnapshotStream, [this]() -> IUnknown* {
        if (refuseSnapshotStreams)
            return nullptr;
        auto stream = KestComPtr<FakeSnapshotStream>::adopt(new FakeSnapshotStream(log));
        {
            std::lock_guard lock(mutex_);
            streams_.push_back(stream);
        }
        return static_cast<ISnapshotStream*>(stream.detach());
    });
}

FakeKestEngine::~FakeKestEngine() {
    // registerClass with an empty creator removes the class.
    kest::registerClass(CLSID_CKestFactory, previous_[0]);
    kest::registerClass(CLSID_CDecMgr, previous_[1]);
    kest::registerClass(CLSID_CSnapshotStream, previous_[2]);
    KestCommonObjectFactory::resetForTesting();
}

std::vector<KestComPtr<FakeSnapshotStream>> FakeKestEngine::snapshotStreams() const {
    std::lock_guard lock(mutex_);
    return streams_;
}
