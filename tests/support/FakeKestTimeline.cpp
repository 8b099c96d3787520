/*
 * Implements the timeline fakes: a property set, a mark book with its marks and freezes, repair,
 * the light room with its cube LUT, the pre-render task, and the timeline that ties them together.
 * Every fake writes its calls to one shared log, and the timeline passes that log to each facet it
 * builds. The timeline, and the light room for its LUT, answer interface queries through
 * queryOther by handing out an added reference to the member object. Tests steer behaviour through
 * public fields such as fail flags, refuse flags and function hooks. The property set and the task
 * delegate are guarded by mutexes because tests may reach them from other threads.
 */
#include "support/FakeKestTimeline.h"

#include "Kest/Runtime/KestRuntime.h"

namespace {

// Shares the caller's log when one is given and otherwise starts a fresh one.
FakeKestLogPtr orNew(FakeKestLogPtr log) {
    return log ? std::move(log) : std::make_shared<FakeKestCallLog>();
}

// A null out pointer wins over the fail flag and answers E_POINTER. A failing get answers E_FAIL
// and leaves *out unwritten.
template <class T>
HRESULT answer(bool fail, T* out, const T& value) {
    if (!out)
        return E_POINTER;
    if (fail)
        return E_FAIL;
    *out = value;
    return S_OK;
}

}  // namespace

// Gives log lines a readable key name. The static table is built once, on the first call.
std::string fakeKestKeyName(KestPropertyKey key) {
    static const std::map<KestPropertyKey, const char*> names = {
        {KestKey::Source::kSource_Size, "Source::kSource_Size"},
        {KestKey::Source::kSource_Framerate, "Source::kSource_Framerate"},
        {KestKey::Render::kRender_Size, "Render::kRender_Size"},
        {KestKey::Render::kRender_Framerate, "Render::kRender_Framerate"},
        {KestKey::Render::kRender_Channels, "Render::kRender_Channels"},
        {KestKey::Render::kRender_SampleRate, "Render::kRender_SampleRate"},
        {KestKey::Render::kRender_BitsPerSample, "Render::kRender_BitsPerSample"},
        {KestKey::MarkBook::Render::kRender_MarkdownsEnable,
         "MarkBook::Render::kRender_MarkdownsEnable"},
        {KestKey::Codec::kFourCC, "Codec::kFourCC"},
        {KestKey::Codec::kVideo_Disable, "Codec::kVideo_Disable"},
        {KestKey::Codec::kAudio_Disable, "Codec::kAudio_Disable"},
        {KestKey::Codec::Video::kFourCC, "Codec::Video::kFourCC"},
        {KestKey::Codec::Video::kBitrate, "Codec::Video::kBitrate"},
        {KestKey::Codec::Video::kWidth, "Codec::Video::kWidth"},
        {KestKey::Codec::Video::kHeight, "Codec::Video::kHeight"},
        {KestKey::Codec::Video::kFrameRate, "Codec::Video::kFrameRate"},
        {KestKey::Codec::Audio::kFourCC, "Codec::Audio::kFourCC"},
        {KestKey::Codec::Audio::kBitrate, "Codec::Audio::kBitrate"},
        {KestKey::Codec::Audio::kBitsPerSample, "Codec::Audio::kBitsPerSample"},
        {KestKey::Codec::Audio::kIsVBR, "Codec::Audio::kIsVBR"},
        {KestKey::Codec::Audio::kSampleRate, "Codec::Audio::kSampleRate"},
        {KestKey::Codec::Audio::kChannels, "Codec::Audio::kChannels"},
        {KestKey::GlobalSetting::kGlobalSetting_DecoderType,
         "GlobalSetting::kGlobalSetting_DecoderType"},
        {KestKey::GlobalSetting::kGlobalSetting_AccType, "GlobalSetting::kGlobalSetting_AccType"},
    };
    auto it = names.find(key);
    if (it != names.end())
        return it->second;
    // A key missing from the table prints as zero-padded hex, so its log lines still stay stable.
    return fakeKestFormat("0x%08x", key);
}

// ---- Property set ---------------------------------------------------------------------------

FakeKestProperties::FakeKestProperties(FakeKestLogPtr log, std::string name)
    : log(orNew(std::move(log))), name(std::move(name)) {}

// Shared body of the four typed getters. A null out answers E_POINTER. A key that was never
// stored, or that is marked failing, answers KEST_E_NOPROPERTY and leaves *value untouched. The
// caller's log line is written before the lock is taken.
#define FAKE_KEST_GET(MAP, OUT_EXPR)            \
    std::lock_guard lock(mutex_);               \
    if (!value)                                 \
        return E_POINTER;                       \
    auto it = MAP.find(key);                    \
    if (it == MAP.end() || failing_.count(key)) \
        return KEST_E_NOPROPERTY;               \
    *value = it->second;                        \
    (void)(OUT_EXPR);                           \
    return S_OK

HRESULT FakeKestProperties::GetInt(KestPropertyKey key, int32_t* value) {
    log->add(name + ".GetInt(" + fakeKestKeyName(key) + ")");
    FAKE_KEST_GET(ints_, 0);
}
HRESULT FakeKestProperties::GetSize(KestPropertyKey key, KestSize* value) {
    log->add(name + ".GetSize(" + fakeKestKeyName(key) + ")");
    FAKE_KEST_GET(sizes_, 0);
}
HRESULT FakeKestProperties::GetRational(KestPropertyKey key, KestRational* value) {
    log->add(name + ".GetRational(" + fakeKestKeyName(key) + ")");
    FAKE_KEST_GET(rationals_, 0);
}
HRESULT FakeKestProperties::GetFloat(KestPropertyKey key, float* value) {
    log->add(name + ".GetFloat(" + fakeKestKeyName(key) + ")");
    FAKE_KEST_GET(floats_, 0);
}
#undef FAKE_KEST_GET

// The setters log before checking for a failing key, so a refused write still shows up in the log.
// A failing key keeps whatever value it had.
HRESULT FakeKestProperties::SetInt(KestPropertyKey key, int32_t value) {
    log->add(name + ".SetInt(" + fakeKestKeyName(key) + ", " + std::to_string(value) + ")");
    std::lock_guard lock(mutex_);
    if (failing_.count(key))
        return KEST_E_NOPROPERTY;
    ints_[key] = value;
    return S_OK;
}
HRESULT FakeKestProperties::SetSize(KestPropertyKey key, KestSize value) {
    log->add(name + ".SetSize(" + fakeKestKeyName(key) +
             fakeKestFormat(", %d x %d)", value.width, value.height));
    std::lock_guard lock(mutex_);
    if (failing_.count(key))
        return KEST_E_NOPROPERTY;
    sizes_[key] = value;
    return S_OK;
}
HRESULT FakeKestProperties::SetRational(KestPropertyKey key, KestRational value) {
    log->add(name + ".SetRational(" + fakeKestKeyName(key) +
             fakeKestFormat(", %lld/%lld)", static_cast<long long>(value.num),
                            static_cast<long long>(value.den)));
    std::lock_guard lock(mutex_);
    if (failing_.count(key))
        return KEST_E_NOPROPERTY;
    // The zero-denominator check comes after the failing check, so a failing key answers
    // KEST_E_NOPROPERTY even for den 0. putRational skips this check.
    if (value.den == 0)
        return E_INVALIDARG;
    rationals_[key] = value;
    return S_OK;
}
HRESULT FakeKestProperties::SetFloat(KestPropertyKey key, float value) {
    log->add(name + ".SetFloat(" + fakeKestKeyName(key) + fakeKestFormat(", %.6f)", value));
    std::lock_guard lock(mutex_);
    if (failing_.count(key))
        return KEST_E_NOPROPERTY;
    floats_[key] = value;
    return S_OK;
}

// The put helpers skip both the log and the failing set, so a test can seed a value for a key it
// has made fail; reads of that key still fail.
void FakeKestProperties::putInt(KestPropertyKey key, int32_t value) {
    std::lock_guard lock(mutex_);
    ints_[key] = value;
}
void FakeKestProperties::putSize(KestPropertyKey key, KestSize value) {
    std::lock_guard lock(mutex_);
    sizes_[key] = value;
}
void FakeKestProperties::putRational(KestPropertyKey key, KestRational value) {
    std::lock_guard lock(mutex_);
    rationals_[key] = value;
}
void FakeKestProperties::putFloat(KestPropertyKey key, float value) {
    std::lock_guard lock(mutex_);
    floats_[key] = value;
}
bool FakeKestProperties::hasInt(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    return ints_.count(key) != 0;
}
// Answers 0 for an absent key, so use hasInt to tell an absent key from a stored zero.
int32_t FakeKestProperties::intValue(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    auto it = ints_.find(key);
    return it == ints_.end() ? 0 : it->second;
}
KestSize FakeKestProperties::sizeValue(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    auto it = sizes_.find(key);
    return it == sizes_.end() ? KestSize{} : it->second;
}
KestRational FakeKestProperties::rationalValue(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    auto it = rationals_.find(key);
    // The default {0, 1} keeps a nonzero denominator, so a caller can divide by it.
    return it == rationals_.end() ? KestRational{0, 1} : it->second;
}
float FakeKestProperties::floatValue(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    auto it = floats_.find(key);
    return it == floats_.end() ? 0.0f : it->second;
}
bool FakeKestProperties::hasFloat(KestPropertyKey key) const {
    std::lock_guard lock(mutex_);
    return floats_.count(key) != 0;
}
// Affects reads and writes through the interface, but not the put or value helpers.
void FakeKestProperties::failKey(KestPropertyKey key) {
    std::lock_guard lock(mutex_);
    failing_.insert(key);
}

// ---- Marks and freezes ----------------------------------------------------------------------

FakeKestMarkdown::FakeKestMarkdown(FakeKestLogPtr log, KestRange range)
    : range(range), log(orNew(std::move(log))) {}

HRESULT FakeKestMarkdown::GetRange(KestRange* out) {
    return answer(failGets, out, range);
}
// The log shows the range that was asked for, while the stored range may be the adjusted one. A
// hook that caps last at 99 turns a request for (30, 150) into (30, 99), yet the log still reads
// 150.
HRESULT FakeKestMarkdown::SetRange(const KestRange& r) {
    log->add(fakeKestFormat("Markdown.SetRange(%d, %d)", r.first, r.last));
    range = adjustRange ? adjustRange(r) : r;
    return S_OK;
}
HRESULT FakeKestMarkdown::GetSpeedEnable(bool* out) {
    return answer(failGets, out, speedEnable);
}
HRESULT FakeKestMarkdown::SetSpeedEnable(bool enabled) {
    log->add(fakeKestFormat("Markdown.SetSpeedEnable(%d)", enabled));
    speedEnable = enabled;
    return S_OK;
}
HRESULT FakeKestMarkdown::GetSpeed(KestRational* out) {
    return answer(failGets, out, speed);
}
HRESULT FakeKestMarkdown::SetSpeed(KestRational s) {
    log->add(fakeKestFormat("Markdown.SetSpeed(%lld/%lld)", static_cast<long long>(s.num),
                            static_cast<long long>(s.den)));
    speed = s;
    return S_OK;
}
// Both out pointers must be non-null. Otherwise neither is written, even when only one is null.
HRESULT FakeKestMarkdown::GetReverse(bool* outReverse, bool* outKeepAudio) {
    if (!outReverse || !outKeepAudio)
        return E_POINTER;
    if (failGets)
        return E_FAIL;
    *outReverse = reverse;
    *outKeepAudio = keepAudio;
    return S_OK;
}
HRESULT FakeKestMarkdown::SetReverse(bool r, bool k) {
    log->add(fakeKestFormat("Markdown.SetReverse(%d, %d)", r, k));
    reverse = r;
    keepAudio = k;
    return S_OK;
}
HRESULT FakeKestMarkdown::GetReplayEnable(bool* out) {
    return answer(failGets, out, replayEnable);
}
HRESULT FakeKestMarkdown::SetReplayEnable(bool enabled) {
    log->add(fakeKestFormat("Markdown.SetReplayEnable(%d)", enabled));
    replayEnable = enabled;
    return S_OK;
}
HRESULT FakeKestMarkdown::GetReplayTimes(int32_t* out) {
    return answer(failGets, out, replayTimes);
}
HRESULT FakeKestMarkdown::SetReplayTimes(int32_t times) {
    log->add(fakeKestFormat("Markdown.SetReplayTimes(%d)", times));
    replayTimes = times;
    return S_OK;
}

FakeKestFreeze::FakeKestFreeze(FakeKestLogPtr log, int32_t position)
    : position(position), log(orNew(std::move(log))) {}

HRESULT FakeKestFreeze::GetLength(int32_t* out) {
    return answer(failGets, out, length);
}
HRESULT FakeKestFreeze::SetLength(int32_t frames) {
    log->add(fakeKestFormat("Freeze.SetLength(%d)", frames));
    length = frames;
    return S_OK;
}
HRESULT FakeKestFreeze::GetPosition(int32_t* out) {
    return answer(failGets, out, position);
}
HRESULT FakeKestFreeze::GetType(int32_t* out) {
    return answer(failGets, out, type);
}
HRESULT FakeKestFreeze::SetType(int32_t t) {
    log->add(fakeKestFormat("Freeze.SetType(%d)", t));
    type = t;
    return S_OK;
}

FakeKestMarkBook::FakeKestMarkBook(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

int32_t FakeKestMarkBook::GetSourceDuration() {
    return sourceDuration;
}
int32_t FakeKestMarkBook::GetRenderDuration() {
    // A negative renderDuration falls back to the source length: the default -1 with
    // sourceDuration 100 answers 100.
    return renderDuration < 0 ? sourceDuration : renderDuration;
}
int32_t FakeKestMarkBook::GetRenderPosition(int32_t sourceFrame) {
    log->add(fakeKestFormat("MarkBook.GetRenderPosition(%d)", sourceFrame));
    // Without a hook this is the identity, so render and source frames match.
    return renderPosition ? renderPosition(sourceFrame) : sourceFrame;
}
int32_t FakeKestMarkBook::GetWardPosition(int32_t frame, bool forward) {
    log->add(fakeKestFormat("MarkBook.GetWardPosition(%d, %d)", frame, forward));
    return wardPosition ? wardPosition(frame, forward) : frame;
}
HRESULT FakeKestMarkBook::SetRenderMode(int32_t mode) {
    log->add(fakeKestFormat("MarkBook.SetRenderMode(%d)", mode));
    renderMode = mode;
    return S_OK;
}
// The range is appended as passed, with no sorting, overlap or bounds check. The returned pointer
// comes from the book's own list.
HRESULT FakeKestMarkBook::AddMarkdown(KestRange& range, IKestMarkdown** mark) {
    log->add(fakeKestFormat("MarkBook.AddMarkdown(%d, %d)", range.first, range.last));
    if (!mark)
        return E_POINTER;
    *mark = nullptr;
    if (refuseMarkdowns)
        return E_INVALIDARG;
    *mark = putMarkdown(range);
    return S_OK;
}
HRESULT FakeKestMarkBook::RemoveMarkdown(IKestMarkdown* mark) {
    // Finds the mark by identity and logs its index at the moment of removal. Removing the second
    // of three logs #1, and the later marks then shift down one place. The removed mark is kept in
    // removedMarks_.
    for (size_t i = 0; i < marks_.size(); ++i) {
        if (marks_[i].get() == mark) {
            log->add(fakeKestFormat("MarkBook.RemoveMarkdown(#%zu)", i));
            removedMarks_.push_back(marks_[i]);
            marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(i));
            return S_OK;
        }
    }
    // A pointer the book does not hold, including null, is logged as unknown and answers
    // E_INVALIDARG.
    log->add("MarkBook.RemoveMarkdown(unknown)");
    return E_INVALIDARG;
}
int32_t FakeKestMarkBook::GetMarkdownCount() {
    return static_cast<int32_t>(marks_.size());
}
IKestMarkdown* FakeKestMarkBook::GetMarkdown(int32_t index) {
    // Listed indexes answer null even when a mark exists there. GetMarkdownCount is unaffected, so
    // a caller sees a gap.
    for (int32_t n : nullMarkdownIndexes) {
        if (n == index)
            return nullptr;
    }
    return markdown(index);
}
// Same order as AddMarkdown: log, pointer check, clear, refuse. The new freeze gets length 1 and
// type 0.
HRESULT FakeKestMarkBook::AddFreeze(int32_t position, IKestFreeze** freeze) {
    log->add(fakeKestFormat("MarkBook.AddFreeze(%d)", position));
    if (!freeze)
        return E_POINTER;
    *freeze = nullptr;
    if (refuseFreezes)
        return E_INVALIDARG;
    *freeze = putFreeze(position);
    return S_OK;
}
// Matches by identity like RemoveMarkdown; the removed freeze stays alive in removedFreezes_.
HRESULT FakeKestMarkBook::RemoveFreeze(IKestFreeze* freeze) {
    for (size_t i = 0; i < freezes_.size(); ++i) {
        if (freezes_[i].get() == freeze) {
            log->add(fakeKestFormat("MarkBook.RemoveFreeze(#%zu)", i));
            removedFreezes_.push_back(freezes_[i]);
            freezes_.erase(freezes_.begin() + static_cast<std::ptrdiff_t>(i));
            return S_OK;
        }
    }
    log->add("MarkBook.RemoveFreeze(unknown)");
    return E_INVALIDARG;
}
int32_t FakeKestMarkBook::GetFreezeCount() {
    return static_cast<int32_t>(freezes_.size());
}
IKestFreeze* FakeKestMarkBook::GetFreeze(int32_t index) {
    return freeze(index);
}

// Skips the log and refuseMarkdowns, so a test can seed marks that the code under test did not
// add.
FakeKestMarkdown* FakeKestMarkBook::putMarkdown(KestRange range) {
    marks_.push_back(KestComPtr<FakeKestMarkdown>::adopt(new FakeKestMarkdown(log, range)));
    return marks_.back().get();
}
FakeKestFreeze* FakeKestMarkBook::putFreeze(int32_t position, int32_t length, int32_t type) {
    // f stays valid after it is returned because freezes_ holds the adopted reference.
    auto* f = new FakeKestFreeze(log, position);
    f->length = length;
    f->type = type;
    freezes_.push_back(KestComPtr<FakeKestFreeze>::adopt(f));
    return f;
}
FakeKestMarkdown* FakeKestMarkBook::markdown(int index) const {
    // An index outside 0..size-1 answers null, with no error.
    if (index < 0 || index >= static_cast<int>(marks_.size()))
        return nullptr;
    return marks_[static_cast<size_t>(index)].get();
}
FakeKestFreeze* FakeKestMarkBook::freeze(int index) const {
    if (index < 0 || index >= static_cast<int>(freezes_.size()))
        return nullptr;
    return freezes_[static_cast<size_t>(index)].get();
}

// ---- Repair, light room, 3D LUT -------------------------------------------------------------

FakeKestRepair::FakeKestRepair(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

HRESULT FakeKestRepair::GetStageEnable(int32_t stage, bool* enabled) {
    // Only stages 0 to 3 exist. The range check comes before the pointer check, so stage 4 with a
    // null out answers E_INVALIDARG.
    if (stage < 0 || stage > 3)
        return E_INVALIDARG;
    return answer(failGets, enabled, stages[stage]);
}
HRESULT FakeKestRepair::SetStageEnable(int32_t stage, bool enabled) {
    // Invalid stages are logged too, before they are refused.
    log->add(fakeKestFormat("Repair.SetStageEnable(%d, %d)", stage, enabled));
    if (stage < 0 || stage > 3)
        return E_INVALIDARG;
    stages[stage] = enabled;
    return S_OK;
}
// The profile pointer points into lensProfile's buffer, so it can change with the next SetLens or
// a direct write to that field. lensProfileNull makes the profile come back as null.
HRESULT FakeKestRepair::GetLens(const wchar_t** profile, int32_t* level) {
    if (!profile || !level)
        return E_POINTER;
    if (failGets)
        return E_FAIL;
    *profile = lensProfileNull ? nullptr : lensProfile.c_str();
    *level = lensLevel;
    return S_OK;
}
// A null profile is stored as an empty string, and any set clears lensProfileNull, so GetLens then
// answers a non-null profile.
HRESULT FakeKestRepair::SetLens(const wchar_t* profile, int32_t level) {
    log->add("Repair.SetLens(" + fakeKestText(profile) + fakeKestFormat(", %d)", level));
    lensProfile = profile ? profile : L"";
    lensProfileNull = false;
    lensLevel = level;
    return S_OK;
}
HRESULT FakeKestRepair::GetStabilityLevel(int32_t* level) {
    return answer(failGets, level, stabilityLevel);
}
HRESULT FakeKestRepair::SetStabilityLevel(int32_t level) {
    log->add(fakeKestFormat("Repair.SetStabilityLevel(%d)", level));
    stabilityLevel = level;
    return S_OK;
}
HRESULT FakeKestRepair::GetDenoiseLevel(int32_t* level) {
    return answer(failGets, level, denoiseLevel);
}
HRESULT FakeKestRepair::SetDenoiseLevel(int32_t level) {
    log->add(fakeKestFormat("Repair.SetDenoiseLevel(%d)", level));
    denoiseLevel = level;
    return S_OK;
}
HRESULT FakeKestRepair::GetDefogLevel(int32_t* level) {
    return answer(failGets, level, defogLevel);
}
HRESULT FakeKestRepair::SetDefogLevel(int32_t level) {
    log->add(fakeKestFormat("Repair.SetDefogLevel(%d)", level));
    defogLevel = level;
    return S_OK;
}

// Stored without a log line, so a test can call the callback itself through analysisCallback.
HRESULT FakeKestRepair::SetMotionAnalysisCallback(KestMotionAnalysisCallback callback,
                                                  void* context) {
    analysisCallback = callback;
    analysisContext = context;
    return S_OK;
}

FakeKestCubeLUT::FakeKestCubeLUT(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

HRESULT FakeKestCubeLUT::GetEnable(bool* out) {
    return answer(failGets, out, enabled);
}
HRESULT FakeKestCubeLUT::SetEnable(bool e) {
    log->add(fakeKestFormat("CubeLUT.SetEnable(%d)", e));
    enabled = e;
    return S_OK;
}
HRESULT FakeKestCubeLUT::SetLUT(const wchar_t* p, const wchar_t* a) {
    log->add("CubeLUT.SetLUT(" + fakeKestText(p) + ", " + fakeKestText(a) + ")");
    path = p ? p : L"";
    alias = a ? a : L"";
    return S_OK;
}
// Each success hands the caller a freshly allocated BSTR that it must free with SysFreeString.
HRESULT FakeKestCubeLUT::GetAlias(BSTR* out) {
    if (!out)
        return E_POINTER;
    if (failGets)
        return E_FAIL;
    *out = SysAllocString(alias.c_str());
    // The counter goes up before the allocation result is checked, so a failed allocation is still
    // counted and answers E_OUTOFMEMORY.
    ++aliasesHandedOut;
    return *out ? S_OK : E_OUTOFMEMORY;
}

FakeKestLightRoom::FakeKestLightRoom(FakeKestLogPtr log) : log(orNew(std::move(log))) {
    // The LUT shares the light room's already-resolved log, so its lines appear in the same
    // sequence.
    cubeLUT = KestComPtr<FakeKestCubeLUT>::adopt(new FakeKestCubeLUT(this->log));
}

// Same 0 to 3 stage range as Repair, but the values here are int32_t.
HRESULT FakeKestLightRoom::GetStageEnable(int32_t stage, int32_t* enabled) {
    if (stage < 0 || stage > 3)
        return E_INVALIDARG;
    return answer(failGets, enabled, stages[stage]);
}
HRESULT FakeKestLightRoom::SetStageEnable(int32_t stage, int32_t enabled) {
    log->add(fakeKestFormat("LightRoom.SetStageEnable(%d, %d)", stage, enabled));
    if (stage < 0 || stage > 3)
        return E_INVALIDARG;
    stages[stage] = enabled;
    return S_OK;
}

// Expands to one getter and setter pair per field. The setter logs its name from NAME, so
// Brightness 5 logs "LightRoom.SetBrightness(5)".
#define FAKE_LIGHTROOM_VALUE(NAME, FIELD)                              \
    HRESULT FakeKestLightRoom::Get##NAME(int32_t* value) {             \
        return answer(failGets, value, FIELD);                         \
    }                                                                  \
    HRESULT FakeKestLightRoom::Set##NAME(int32_t value) {              \
        log->add(fakeKestFormat("LightRoom.Set" #NAME "(%d)", value)); \
        FIELD = value;                                                 \
        return S_OK;                                                   \
    }
FAKE_LIGHTROOM_VALUE(Brightness, brightness)
FAKE_LIGHTROOM_VALUE(Contrast, contrast)
FAKE_LIGHTROOM_VALUE(Saturation, saturation)
FAKE_LIGHTROOM_VALUE(Temperature, temperature)
FAKE_LIGHTROOM_VALUE(Tint, tint)
FAKE_LIGHTROOM_VALUE(Vignette, vignette)
#undef FAKE_LIGHTROOM_VALUE

bool FakeKestLightRoom::queryOther(REFIID iid, void** object) {
    // A null cubeLUT makes this answer false, so IKestCubeLUT is not offered. Otherwise the caller
    // gets an added reference.
    if (iid == IID_IKestCubeLUT && cubeLUT) {
        cubeLUT->AddRef();
        *object = static_cast<IKestCubeLUT*>(cubeLUT.get());
        return true;
    }
    return false;
}

// ---- Pre-render task ------------------------------------------------------------------------

FakeKestTask::FakeKestTask(FakeKestLogPtr log) : log(orNew(std::move(log))) {}

// Logs before the id check. A mismatched id answers E_INVALIDARG and leaves the current delegate
// and context as they were.
HRESULT FakeKestTask::SetTaskDelegate(uint32_t id, IKestTaskDelegate* delegate, void* ctx) {
    log->add(fakeKestFormat("Task.SetTaskDelegate(%u, %s, %p)", id, delegate ? "delegate" : "null",
                            ctx));
    if (id != taskID)
        return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    delegate_ = KestComPtr<IKestTaskDelegate>(delegate);
    context = ctx;
    return S_OK;
}
uint32_t FakeKestTask::GetTaskID() {
    log->add("Task.GetTaskID()");
    return taskID;
}
HRESULT FakeKestTask::Start() {
    log->add("Task.Start()");
    return S_OK;
}
HRESULT FakeKestTask::Pause() {
    log->add("Task.Pause()");
    return S_OK;
}
HRESULT FakeKestTask::Stop() {
    log->add("Task.Stop()");
    return S_OK;
}
int32_t FakeKestTask::GetState() {
    log->add("Task.GetState()");
    return state;
}
// Only Discard changes state. Start, Pause and Stop just log, so a test drives state directly.
HRESULT FakeKestTask::Discard() {
    log->add("Task.Discard()");
    state = kKestTaskState_NotStarted;
    return S_OK;
}
void FakeKestTask::reportStatus(enumTaskState status, uint32_t value) {
    // Takes a copy of the delegate under the lock and calls it outside, so a delegate that calls
    // back into the task, for example SetTaskDelegate or dropDelegate, does not block on mutex_.
    KestComPtr<IKestTaskDelegate> d = delegate();
    if (d)
        d->OnStatus(status, value, context);
}
KestComPtr<IKestTaskDelegate> FakeKestTask::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_;
}
void FakeKestTask::dropDelegate() {
    // old is declared before the lock, so it is destroyed after the lock is released. The
    // delegate's last Release therefore runs outside mutex_.
    KestComPtr<IKestTaskDelegate> old;
    std::lock_guard lock(mutex_);
    old = std::move(delegate_);
}

// ---- Timeline -------------------------------------------------------------------------------

FakeKestTimeline::FakeKestTimeline(std::wstring path, FakeKestLogPtr log)
    : path(std::move(path)),
      log(orNew(std::move(log))),
      properties(KestComPtr<FakeKestProperties>::adopt(new FakeKestProperties(this->log))),
      markBook(KestComPtr<FakeKestMarkBook>::adopt(new FakeKestMarkBook(this->log))),
      repair(KestComPtr<FakeKestRepair>::adopt(new FakeKestRepair(this->log))),
      lightRoom(KestComPtr<FakeKestLightRoom>::adopt(new FakeKestLightRoom(this->log))),
      task(KestComPtr<FakeKestTask>::adopt(new FakeKestTask(this->log))),
      playerSource(KestComPtr<IUnknown>::adopt(new FakeKestPlainObject())),
      viewSource(KestComPtr<IUnknown>::adopt(new FakeKestPlainObject())) {}

// Each non-null out is cleared first, and a null out is simply skipped. With failRenderSources
// both outs are left null and the call answers E_FAIL. A null source field gives a null out but
// still S_OK.
HRESULT FakeKestTimeline::GetRenderSources(IUnknown** player, IUnknown** view) {
    log->add("Timeline.GetRenderSources()");
    if (player)
        *player = nullptr;
    if (view)
        *view = nullptr;
    if (failRenderSources)
        return E_FAIL;
    if (player && playerSource) {
        playerSource->AddRef();
        *player = playerSource.get();
    }
    if (view && viewSource) {
        viewSource->AddRef();
        *view = viewSource.get();
    }
    return S_OK;
}

// Checks each facet in turn and offers it only when its member is set. The static_cast yields the
// interface's own address for *object, and the facet is AddRef'd exactly once for the caller.
bool FakeKestTimeline::queryOther(REFIID iid, void** object) {
    IUnknown* facet = nullptr;
    if (iid == IID_IKestProperties && properties) {
        facet = static_cast<IKestProperties*>(properties.get());
    } else if (iid == IID_IKestMarkBook && markBook) {
        facet = static_cast<IKestMarkBook*>(markBook.get());
    } else if (iid == IID_IKestRepair && repair) {
        facet = static_cast<IKestRepair*>(repair.get());
    } else if (iid == IID_IKestLightRoomProcessor && lightRoom) {
        facet = static_cast<IKestLightRoomProcessor*>(lightRoom.get());
    } else if (iid == IID_IKestTask && task) {
        facet = static_cast<IKestTask*>(task.get());
    }
    if (!facet)
        return false;
    facet->AddRef();
    *object = facet;
    return true;
}
