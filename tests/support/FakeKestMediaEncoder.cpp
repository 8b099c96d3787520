/*
 * Implements the recording fake encoder: every call logs its line, SetSource keeps the timeline,
 * callback and context, and report() replays engine callbacks with them on the calling thread.
 * Start answers E_INVALIDARG while startFails is set, and IKestProperties queries are answered by
 * the separate properties object.
 */
#include "support/FakeKestMediaEncoder.h"

FakeKestMediaEncoder::FakeKestMediaEncoder(FakeKestLogPtr log)
    : log(log ? std::move(log) : std::make_shared<FakeKestCallLog>()),
      properties(KestComPtr<FakeKestProperties>::adopt(
          new FakeKestProperties(this->log, "EncoderProperties"))) {}

HRESULT FakeKestMediaEncoder::SetSource(IKestTimelineBase* t, MediaEncoderCallback cb, void* ctx) {
    log->add(fakeKestFormat("Encoder.SetSource(%s, %s)", t ? "timeline" : "null",
                            cb ? "callback" : "null"));
    // A null timeline is turned down before the stored timeline, callback or context change.
    if (!t)
        return E_POINTER;
    timeline = KestComPtr<IKestTimelineBase>(t);
    callback = cb;
    context = ctx;
    return S_OK;
}

HRESULT FakeKestMediaEncoder::SetOutputFile(const wchar_t* path) {
    log->add("Encoder.SetOutputFile(" + fakeKestText(path) + ")");
    // A null path is kept as an empty string.
    outputFile = path ? path : L"";
    return S_OK;
}

HRESULT FakeKestMediaEncoder::Start() {
    log->add("Encoder.Start()");
    return startFails ? E_INVALIDARG : S_OK;
}
HRESULT FakeKestMediaEncoder::Pause() {
    log->add("Encoder.Pause()");
    return S_OK;
}
HRESULT FakeKestMediaEncoder::Resume() {
    log->add("Encoder.Resume()");
    return S_OK;
}
HRESULT FakeKestMediaEncoder::Stop() {
    log->add("Encoder.Stop()");
    return S_OK;
}

int32_t FakeKestMediaEncoder::report(int32_t type, int32_t progress, int32_t state) {
    if (!callback)
        return -1;
    // Progress reports carry state 0 and state reports carry progress 0, so a test only fills the
    // field the type uses.
    KestEncoderCallbackData data;
    data.progress = progress;
    data.state = state;
    return callback(static_cast<KestEncoderCallbackType>(type), &data, context);
}
int32_t FakeKestMediaEncoder::reportProgress(int32_t hundredths) {
    return report(KestEncoderCallback_Progress, hundredths, 0);
}
int32_t FakeKestMediaEncoder::reportState(int32_t state) {
    return report(KestEncoderCallback_State, 0, state);
}

bool FakeKestMediaEncoder::queryOther(REFIID iid, void** object) {
    // With properties null the query is turned down and the base answers E_NOINTERFACE; on success
    // the added reference belongs to the caller, as the base expects.
    if (iid == IID_IKestProperties && properties) {
        properties->AddRef();
        *object = static_cast<IKestProperties*>(properties.get());
        return true;
    }
    return false;
}
