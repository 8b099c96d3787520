/*
 * Wraps an engine timeline opened for one media file as the open clip: lengths and rates come from
 * the mark book and the properties, edit parameters go to the repair, light-room and cube-LUT
 * interfaces, and the render size and mode are set, with lists of mark and freeze wrappers
 * alongside. Every engine interface is queried anew from the single timeline pointer, so any of
 * them may be missing, and the method then falls back to 0, an empty value or doing nothing. Most
 * edits post a will-change notification before and a changed one after, and the mark and freeze
 * lists are rebuilt from the mark book after each add or remove.
 */
#include "Modal/NRTimelineObject.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Kest/Runtime/KestRuntime.h"
#include "Modal/KestCommonFunc.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/KestPropComPtr.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineNotifications.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Modal/StringPrivate.h"
#include "Platform/MainQueue.h"

namespace {

// Engine time stamps count 10,000,000 ticks per second, so 2.5 s is 25,000,000 ticks.
constexpr double kTicksPerSecond = 10'000'000.0;
// Option value of CreateTimeline: the first video and first audio stream.
constexpr int32_t kCreateTimelineOptions = 0;
// Light-room stages switched on when a clip is opened.
constexpr int32_t kLightRoomStages[] = {kKestLightRoomStage_Tone, kKestLightRoomStage_Color,
                                        kKestLightRoomStage_WhiteBalance,
                                        kKestLightRoomStage_Vignette};
// Speed written to a new mark: 1.0, with the precision the speed panel's arithmetic expects.
constexpr KestRational kNewMarkSpeed{1'000'000, 1'000'000};
constexpr int32_t kNewMarkReplayTimes = 2;

// Narrows values for the engine: 3,000,000,000 becomes 2,147,483,647 instead of wrapping, and
// large negatives become the int32 minimum.
int32_t saturatedInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Truncates toward zero, saturating (NaN gives 0) instead of the undefined out-of-range cast.
template <class Int>
Int truncatedSaturated(double value) {
    if (std::isnan(value))
        return 0;
    constexpr auto lo = static_cast<double>(std::numeric_limits<Int>::min());
    // For int64 the maximum rounds up to 2^63 as a double, so the >= test catches that value
    // before the cast could overflow.
    constexpr auto hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= lo)
        return std::numeric_limits<Int>::min();
    if (value >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// A switch value: the number's integer value taken as a one-byte boolean.
bool switchValue(const QVariant& value) {
    // Only the low byte decides: 1 gives true, 0 gives false, and 256 gives false because its low
    // byte is 0.
    return static_cast<uint8_t>(value.toLongLong()) != 0;
}

int32_t integerValue(const QVariant& value) {
    return value.toInt();
}

float rateOf(const KestComPtr<IKestProperties>& properties, KestPropertyKey key) {
    if (!properties)
        return 0;
    KestRational rate{0, 1};
    KestPropComPtr(properties).GetRational(key, &rate);
    // If the engine fills nothing, the rate stays 0/1 and the answer is 0; a 0 denominator also
    // gives 0. For 30000/1001 the answer is about 29.97.
    if (rate.den == 0)
        return 0;
    return static_cast<float>(rate.num) / static_cast<float>(rate.den);
}

// The edit-parameter keys in the order setEditParams applies them.
const QStringList& editParamKeys() {
    // When a map holds both lens keys, the template is applied first with the engine's current
    // level, then the level with the template just set, so both end up as given.
    static const QStringList keys = {
        OVEnableLensCorrectionKey, OVLensModalKey,       OVLensLevelKey,      OVEnabledStabilityKey,
        OVStabilityLevelKey,       OVEnableDenoiseKey,   OVDenoiseLevelKey,   OVEnableDefogKey,
        OVDefogLevelKey,           OVBrightnessValueKey, OVContrastValueKey,  OVSatuationValueKey,
        OVTemperatureValueKey,     OVTinitValueKey,      OVVignetterValueKey, OVEnable3DLUTKey,
        OV3DLUTFileAliasKey,
    };
    return keys;
}

// Every key but the lens template, which is read only when named.
const QStringList& defaultReadKeys() {
    static const QStringList keys = [] {
        QStringList list = editParamKeys();
        list.removeAll(QString::fromLatin1(OVLensModalKey));
        return list;
    }();
    return keys;
}

// Maps the four switch keys to their repair stage; -1 tells callers the key is not a switch.
int32_t repairStageOfSwitch(const QString& key) {
    if (key == QLatin1String(OVEnableLensCorrectionKey))
        return kKestRepairStage_LensCorrection;
    if (key == QLatin1String(OVEnabledStabilityKey))
        return kKestRepairStage_Stabilization;
    if (key == QLatin1String(OVEnableDenoiseKey))
        return kKestRepairStage_Denoise;
    if (key == QLatin1String(OVEnableDefogKey))
        return kKestRepairStage_Defog;
    return -1;
}

using LevelGetter = HRESULT (IKestRepair::*)(int32_t*);
using LevelSetter = HRESULT (IKestRepair::*)(int32_t);
struct RepairLevel {
    const char* key;
    LevelGetter get;
    LevelSetter set;
};
// applyEditParam and readEditParam both work from these tables through member-function pointers,
// so a new level or colour key needs an entry here and one in editParamKeys.
constexpr RepairLevel kRepairLevels[] = {
    {OVStabilityLevelKey, &IKestRepair::GetStabilityLevel, &IKestRepair::SetStabilityLevel},
    {OVDenoiseLevelKey, &IKestRepair::GetDenoiseLevel, &IKestRepair::SetDenoiseLevel},
    {OVDefogLevelKey, &IKestRepair::GetDefogLevel, &IKestRepair::SetDefogLevel},
};

using ColourGetter = HRESULT (IKestLightRoomProcessor::*)(int32_t*);
using ColourSetter = HRESULT (IKestLightRoomProcessor::*)(int32_t);
struct ColourValue {
    const char* key;
    ColourGetter get;
    ColourSetter set;
};
constexpr ColourValue kColourValues[] = {
    {OVBrightnessValueKey, &IKestLightRoomProcessor::GetBrightness,
     &IKestLightRoomProcessor::SetBrightness},
    {OVContrastValueKey, &IKestLightRoomProcessor::GetContrast,
     &IKestLightRoomProcessor::SetContrast},
    {OVSatuationValueKey, &IKestLightRoomProcessor::GetSaturation,
     &IKestLightRoomProcessor::SetSaturation},
    {OVTemperatureValueKey, &IKestLightRoomProcessor::GetTemperature,
     &IKestLightRoomProcessor::SetTemperature},
    {OVTinitValueKey, &IKestLightRoomProcessor::GetTint, &IKestLightRoomProcessor::SetTint},
    {OVVignetterValueKey, &IKestLightRoomProcessor::GetVignette,
     &IKestLightRoomProcessor::SetVignette},
};

}  // namespace

// ---- Creation ---------------------------------------------------------------------------------

std::shared_ptr<NRTimelineObject> NRTimelineObject::initWithFileInfo(
    const std::optional<QVariantMap>& fileInfo) {
    // A clip needs a dictionary with a non-empty path and the shared engine factory; any failure
    // in opening the file or in finding the timeline interface gives null.
    if (!fileInfo)
        return nullptr;
    const QString path = fileInfo->value(NROrignMediaFilePathKey).toString();
    if (path.isEmpty())
        return nullptr;
    const KestComPtr<IKestFactory> factory = KestCommonObjectFactory::getSiglentonFactory();
    if (!factory)
        return nullptr;
    KestComPtr<IUnknown> created;
    if (FAILED(factory->CreateTimeline(getWCharString(path).c_str(), kCreateTimelineOptions,
                                       created.put())) ||
        !created) {
        return nullptr;
    }
    // The created object must offer IKestTimelineBase; every other interface is queried from it
    // later.
    KestComPtr<IKestTimelineBase> timeline = created.queryInterface<IKestTimelineBase>();
    if (!timeline)
        return nullptr;
    return std::make_shared<NRTimelineObject>(Private{}, path, std::move(timeline));
}

NRTimelineObject::NRTimelineObject(Private, QString path, KestComPtr<IKestTimelineBase> timeline)
    : pointer_(std::move(timeline)) {
    // filePath_ belongs to the base, so it is assigned in the body rather than in the initializer
    // list.
    filePath_ = std::move(path);

    if (const auto properties = propertiesPointer()) {
        const KestPropComPtr props(properties);
        KestSize size{0, 0};
        // If the engine writes nothing, the size stays 0 x 0.
        props.GetSize(KestKey::Source::kSource_Size, &size);
        resolution_ = QSizeF(size.width, size.height);

        // A code or rate is kept only when the engine gives one above 0.
        auto positive = [&](KestPropertyKey key) -> std::optional<int64_t> {
            // Starting at -1 means a value the engine did not write is rejected as well.
            int32_t value = -1;
            if (SUCCEEDED(props.GetInt(key, &value)) && value > 0)
                return value;
            return std::nullopt;
        };
        videoFoucc_ = positive(KestKey::Codec::Video::kFourCC);
        videoBitrate_ = positive(KestKey::Codec::Video::kBitrate);
        audioFoucc_ = positive(KestKey::Codec::Audio::kFourCC);
    }

    if (const auto lightRoom = lighRoomPointer()) {
        for (int32_t stage : kLightRoomStages)
            lightRoom->SetStageEnable(stage, 1);
    }
    if (const auto cubeLUT = cubeLUTPointer())
        cubeLUT->SetEnable(true);
    // The pre-render and an export find the camera's path on their own threads; the paused
    // preview shows the steadied picture only once it is told to draw again.
    if (const auto repair = repairPointer())
        repair->SetMotionAnalysisCallback(&NRTimelineObject::motionAnalysisStored, this);
}

NRTimelineObject::~NRTimelineObject() {
    // Returns once no report is being made: none reaches this clip afterwards.
    if (const auto repair = repairPointer())
        repair->SetMotionAnalysisCallback(nullptr, nullptr);
    // Wrappers go first; each holds its own reference, so one kept elsewhere stays usable.
    arrMarkDownObj_.clear();
    arrFreezeObj_.clear();
    // pointer_ gives the timeline back here, closing the file once no one else holds it.
}

void NRTimelineObject::motionAnalysisStored(void* context) {
    // Runs on the pre-render or export thread and reads only alive_; if the clip has ended by the
    // time the main queue runs the lambda, the expired weak pointer drops the notification.
    const auto* self = static_cast<const NRTimelineObject*>(context);
    // The steadied picture is a change of the picture, as a level change is.
    MainQueue::async([alive = std::weak_ptr<const bool>(self->alive_)] {
        if (!alive.expired())
            postTimelineEditParamChanged(1);
    });
}

QString NRTimelineObject::fileName() const {
    return QFileInfo(filePath_).fileName();
}

// Each accessor queries the timeline again and returns an empty pointer when the timeline lacks
// that interface.
KestComPtr<IKestMarkBook> NRTimelineObject::markBookPointer() const {
    return pointer_.queryInterface<IKestMarkBook>();
}
KestComPtr<IKestProperties> NRTimelineObject::propertiesPointer() const {
    return pointer_.queryInterface<IKestProperties>();
}
KestComPtr<IKestLightRoomProcessor> NRTimelineObject::lighRoomPointer() const {
    return pointer_.queryInterface<IKestLightRoomProcessor>();
}
KestComPtr<IKestRepair> NRTimelineObject::repairPointer() const {
    return pointer_.queryInterface<IKestRepair>();
}
KestComPtr<IKestCubeLUT> NRTimelineObject::cubeLUTPointer() const {
    // The cube LUT is reached through the light-room interface, so without a light room there is
    // no LUT.
    return lighRoomPointer().queryInterface<IKestCubeLUT>();
}

// ---- Lengths and rates --------------------------------------------------------------------

int64_t NRTimelineObject::markDownDuration() const {
    const auto book = markBookPointer();
    // Without a mark book the source duration is 0 frames.
    return book ? int64_t{book->GetSourceDuration()} : 0;
}

int64_t NRTimelineObject::RenderDuration() const {
    const auto book = markBookPointer();
    return book ? int64_t{book->GetRenderDuration()} : 0;
}

double NRTimelineObject::length() const {
    // The mark book's render duration, as a double and not converted to seconds.
    return static_cast<double>(RenderDuration());
}

double NRTimelineObject::orignSourceLength() const {
    // Takes the last source frame, the duration minus 1 (300 frames gives 299), turns it into
    // ticks at the render rate and then into seconds; an empty clip gives frame -1.
    const int32_t lastFrame = saturatedInt32(markDownDuration() - 1);
    return static_cast<double>(KestCommonFunc::frameNumberToPTS(lastFrame, frameRate())) /
           kTicksPerSecond;
}

float NRTimelineObject::frameRate() const {
    // The render rate, not the source rate that originFrameRate reads.
    return rateOf(propertiesPointer(), KestKey::Render::kRender_Framerate);
}

float NRTimelineObject::originFrameRate() const {
    return rateOf(propertiesPointer(), KestKey::Source::kSource_Framerate);
}

double NRTimelineObject::frameIndexsToTime(int64_t frameIndex) const {
    return static_cast<double>(
               KestCommonFunc::frameNumberToPTS(saturatedInt32(frameIndex), frameRate())) /
           kTicksPerSecond;
}

int64_t NRTimelineObject::timeToFrameIndexs(double seconds) const {
    // Seconds become ticks with truncation toward zero, so 1.23456789 s is 12,345,678 ticks; NaN
    // gives 0, and huge values saturate before the engine turns ticks into a frame at the render
    // rate.
    const auto ticks = truncatedSaturated<int64_t>(seconds * kTicksPerSecond);
    return KestCommonFunc::PTSToFrameNumber(ticks, frameRate());
}

int64_t NRTimelineObject::renderPositionFromMarkDownPosition(int64_t sourceFrame) const {
    const auto book = markBookPointer();
    // Source frames beyond int32 saturate before the engine maps them; without a mark book the
    // answer is 0.
    return book ? int64_t{book->GetRenderPosition(saturatedInt32(sourceFrame))} : 0;
}

int64_t NRTimelineObject::wardPositionWithMarkPosition(int64_t frame, bool isForward) const {
    const auto book = markBookPointer();
    return book ? int64_t{book->GetWardPosition(saturatedInt32(frame), isForward)} : 0;
}

// ---- Edit parameters ----------------------------------------------------------------------

void NRTimelineObject::setEditParams(const std::optional<QVariantMap>& params) {
    if (!params)
        return;
    // The pair is posted even when no key is applied, as with an empty map, so listeners always
    // see both halves.
    postEditParamsWillChangeNotification(0);
    // Keys are applied in editParamKeys order, not the map's order, and keys outside that list are
    // ignored.
    for (const QString& key : editParamKeys()) {
        const auto it = params->constFind(key);
        if (it != params->cend())
            applyEditParam(key, *it);
    }
    postEditParamsChangeNotification(1);
}

void NRTimelineObject::setEditParam(const QVariant& value, const QString& key) {
    QVariantMap params;
    // An invalid value leaves the map empty: nothing is applied, but both notifications are still
    // posted.
    if (value.isValid())
        params.insert(key, value);
    setEditParams(params);
}

void NRTimelineObject::applyEditParam(const QString& key, const QVariant& value) {
    // Each branch returns after the first matching key; an unknown key matches none and does
    // nothing.
    if (const int32_t stage = repairStageOfSwitch(key); stage >= 0) {
        if (const auto repair = repairPointer())
            repair->SetStageEnable(stage, switchValue(value));
        return;
    }
    if (key == QLatin1String(OVLensModalKey)) {
        // The engine takes template and level together, so the other half is read back from the
        // engine first.
        const int32_t level = editParamWithKey(OVLensLevelKey).toInt();
        if (const auto repair = repairPointer())
            repair->SetLens(getWCharString(value.toString()).c_str(), level);
        return;
    }
    if (key == QLatin1String(OVLensLevelKey)) {
        const QString profile = editParamWithKey(OVLensModalKey).toString();
        if (const auto repair = repairPointer())
            repair->SetLens(getWCharString(profile).c_str(), integerValue(value));
        return;
    }
    for (const RepairLevel& level : kRepairLevels) {
        if (key == QLatin1String(level.key)) {
            if (const auto repair = repairPointer())
                ((*repair).*level.set)(integerValue(value));
            return;
        }
    }
    for (const ColourValue& colour : kColourValues) {
        if (key == QLatin1String(colour.key)) {
            if (const auto lightRoom = lighRoomPointer())
                ((*lightRoom).*colour.set)(integerValue(value));
            return;
        }
    }
    if (key == QLatin1String(OVEnable3DLUTKey)) {
        if (const auto cubeLUT = cubeLUTPointer())
            cubeLUT->SetEnable(switchValue(value));
        return;
    }
    if (key == QLatin1String(OV3DLUTFileAliasKey)) {
        const QString alias = value.toString();
        // The shared LUT manager turns the alias into a file path, and the engine receives both.
        const QString path =
            OV3DLUTFileManager::sharedOV3DLUTFileManager().cubeLUTFilePathWithAlians(alias);
        if (const auto cubeLUT = cubeLUTPointer())
            cubeLUT->SetLUT(getWCharString(path).c_str(), getWCharString(alias).c_str());
    }
}

QVariantMap NRTimelineObject::editParamsWithKeys(const std::optional<QStringList>& keys) const {
    QVariantMap values;
    // Without a key list the default keys are read; only an unknown key gives an invalid value,
    // and that key is left out of the result.
    for (const QString& key : keys ? *keys : defaultReadKeys()) {
        const QVariant value = readEditParam(key);
        if (value.isValid())
            values.insert(key, value);
    }
    return values;
}

QVariant NRTimelineObject::editParamWithKey(const QString& key) const {
    return readEditParam(key);
}

QVariant NRTimelineObject::readEditParam(const QString& key) const {
    if (const int32_t stage = repairStageOfSwitch(key); stage >= 0) {
        // Without a repair interface a switch reads as 0, not as missing.
        bool enabled = false;
        if (const auto repair = repairPointer())
            repair->GetStageEnable(stage, &enabled);
        return QVariant(enabled ? 1 : 0);
    }
    if (key == QLatin1String(OVLensModalKey) || key == QLatin1String(OVLensLevelKey)) {
        const wchar_t* profile = nullptr;  // the engine's string: not ours to free
        int32_t level = 0;
        QString profileText;
        if (const auto repair = repairPointer()) {
            // A failed GetLens gives an empty template and level 0, whatever the engine wrote.
            if (SUCCEEDED(repair->GetLens(&profile, &level)))
                profileText = stringWithWCharString(profile);  // copied before the next SetLens
            else
                level = 0;
        }
        // Both lens keys share one engine read, and each returns its own half.
        if (key == QLatin1String(OVLensModalKey))
            return QVariant(profileText);
        return QVariant(static_cast<int>(level));
    }
    for (const RepairLevel& entry : kRepairLevels) {
        if (key == QLatin1String(entry.key)) {
            int32_t level = 0;
            if (const auto repair = repairPointer())
                ((*repair).*entry.get)(&level);
            return QVariant(static_cast<int>(level));
        }
    }
    for (const ColourValue& entry : kColourValues) {
        if (key == QLatin1String(entry.key)) {
            int32_t value = 0;
            if (const auto lightRoom = lighRoomPointer())
                ((*lightRoom).*entry.get)(&value);
            return QVariant(static_cast<int>(value));
        }
    }
    if (key == QLatin1String(OVEnable3DLUTKey)) {
        bool enabled = false;
        if (const auto cubeLUT = cubeLUTPointer())
            cubeLUT->GetEnable(&enabled);
        return QVariant(enabled ? 1 : 0);
    }
    if (key == QLatin1String(OV3DLUTFileAliasKey)) {
        QString aliasText;
        if (const auto cubeLUT = cubeLUTPointer()) {
            // The caller frees the BSTR; SysFreeString accepts the null left by a failed call.
            BSTR alias = nullptr;
            if (SUCCEEDED(cubeLUT->GetAlias(&alias)))
                aliasText = stringWithWCharString(alias);
            SysFreeString(alias);
        }
        return QVariant(aliasText);
    }
    return {};
}

// ---- Render size and mode -----------------------------------------------------------------

void NRTimelineObject::setRenderSize(const QSizeF& size) {
    // With render-size changes switched off, the request is dropped without notice.
    if (!enabledChangeRenderSize_)
        return;
    if (const auto properties = propertiesPointer()) {
        // Fractions are truncated, so 1279.9 x 720.5 becomes 1279 x 720, and out-of-range sides
        // saturate.
        KestPropComPtr(properties)
            .SetSize(KestKey::Render::kRender_Size,
                     KestSize{truncatedSaturated<int32_t>(size.width()),
                              truncatedSaturated<int32_t>(size.height())});
    }
}

QSizeF NRTimelineObject::renderSize() const {
    KestSize size{0, 0};
    if (const auto properties = propertiesPointer())
        KestPropComPtr(properties).GetSize(KestKey::Render::kRender_Size, &size);
    return QSizeF(size.width, size.height);
}

void NRTimelineObject::setRenderMode(int32_t mode) {
    if (const auto book = markBookPointer())
        book->SetRenderMode(mode);
    // Posts changed 1 with no will-change, even when there is no mark book.
    postEditParamsChangeNotification(1);
}

void NRTimelineObject::enableMarkdownsRending(bool enabled) {
    // Only the property is set; nothing is posted.
    if (const auto properties = propertiesPointer())
        KestPropComPtr(properties)
            .SetInt(KestKey::MarkBook::Render::kRender_MarkdownsEnable, enabled ? 1 : 0);
}

void NRTimelineObject::postEditParamsWillChangeNotification(int32_t number) const {
    postTimelineEditParamWillChange(number);
}

void NRTimelineObject::postEditParamsChangeNotification(int32_t number) const {
    postTimelineEditParamChanged(number);
}

// ---- Marks and freezes --------------------------------------------------------------------

int32_t NRTimelineObject::markInfoCount() const {
    return static_cast<int32_t>(arrMarkDownObj_.size());
}

void NRTimelineObject::addMarkInfoWithStartFrameIndex(int32_t startFrameIndex,
                                                      int32_t endFrameIndex) {
    postEditParamsWillChangeNotification(1);
    // The end is capped at the last source frame: with 300 frames, an end of 500 becomes 299.
    const int32_t lastFrame = saturatedInt32(markDownDuration() - 1);
    const int32_t s = startFrameIndex;
    const int32_t e = std::min(endFrameIndex, lastFrame);

    // Clip the end at the first listed mark that starts inside the range, and the start past
    // the first listed mark that holds it after its first frame. Both passes test the requested
    // start; what remains (possibly reversed) is for the mark book to accept or refuse.
    int32_t first = s;
    int32_t last = e;
    for (const auto& mark : arrMarkDownObj_) {
        const int32_t markStart = mark->startFrameIndex();
        // With one mark at 100..200, a request for 50..150 becomes 50..99 here, and a request for
        // 150..250 becomes 201..250 in the second pass.
        if (s < markStart && e >= markStart) {
            // The subtraction is done in int64, so a mark starting at the int32 minimum saturates
            // instead of wrapping.
            last = saturatedInt32(int64_t{markStart} - 1);
            break;
        }
    }
    last = std::min(last, lastFrame);
    for (const auto& mark : arrMarkDownObj_) {
        const int32_t markStart = mark->startFrameIndex();
        const int32_t markEnd = mark->endFrameIndex();
        if (markStart < s && s <= markEnd) {
            first = saturatedInt32(int64_t{markEnd} + 1);
            break;
        }
    }

    const auto book = markBookPointer();
    if (!book)
        return;
    KestRange range{first, last};
    IKestMarkdown* added = nullptr;
    book->AddMarkdown(range, &added);
    if (!added)
        return;
    const KestComPtr<IKestMarkdown> mark(added);  // borrowed from the book: hold it while set up
    mark->SetSpeedEnable(false);
    mark->SetSpeed(kNewMarkSpeed);
    mark->SetReplayEnable(false);
    mark->SetReplayTimes(kNewMarkReplayTimes);
    mark->SetReverse(false, true);

    // The list is rebuilt from the book rather than appended to, so every wrapper is a new object,
    // and wrappers held elsewhere no longer match list entries by pointer.
    rebuildMarkInfoList();
    postEditParamsChangeNotification(0);
}

void NRTimelineObject::removeMarkInfo(const std::shared_ptr<NRMarkInfoObject>& markInfo) {
    if (!markInfo)
        return;
    postEditParamsWillChangeNotification(1);
    if (const auto book = markBookPointer())
        book->RemoveMarkdown(markInfo->pointerValue());
    rebuildMarkInfoList();
    postEditParamsChangeNotification(0);
}

std::shared_ptr<NRMarkInfoObject> NRTimelineObject::markInfoAtIndex(int32_t index) const {
    if (index < 0 || index >= markInfoCount())
        return nullptr;
    return arrMarkDownObj_[static_cast<size_t>(index)];
}

std::shared_ptr<NRMarkInfoObject> NRTimelineObject::markInfoFromFrameIndex(
    int32_t frameIndex) const {
    for (const auto& mark : arrMarkDownObj_) {
        // The first listed mark whose range holds the frame, with both ends included.
        if (mark->startFrameIndex() <= frameIndex && frameIndex <= mark->endFrameIndex())
            return mark;
    }
    return nullptr;
}

std::shared_ptr<NRMarkInfoObject> NRTimelineObject::focusMarkInfo() const {
    for (const auto& mark : arrMarkDownObj_) {
        if (mark->isFocus())
            return mark;
    }
    return nullptr;
}

int32_t NRTimelineObject::freezeCount() const {
    return static_cast<int32_t>(arrFreezeObj_.size());
}

void NRTimelineObject::addFreezeWithFrameIndex(int32_t frameIndex, int64_t freezeLength,
                                               int32_t freezeType) {
    postEditParamsWillChangeNotification(1);
    const auto book = markBookPointer();
    if (!book)
        return;
    IKestFreeze* added = nullptr;
    // The engine decides whether a freeze can go at that frame; if it adds nothing, nothing is
    // rebuilt.
    book->AddFreeze(frameIndex, &added);
    if (!added)
        return;
    const KestComPtr<IKestFreeze> freeze(added);
    // Lengths beyond int32 saturate before the engine receives them.
    freeze->SetLength(saturatedInt32(freezeLength));
    freeze->SetType(freezeType);

    rebuildFreezeList();
    postEditParamsChangeNotification(0);
}

void NRTimelineObject::removeFreezeObject(const std::shared_ptr<NRFreezeObject>& freeze) {
    if (!freeze)
        return;
    postEditParamsWillChangeNotification(1);
    if (const auto book = markBookPointer())
        book->RemoveFreeze(freeze->pointerValue());
    rebuildFreezeList();
    postEditParamsChangeNotification(0);
}

std::shared_ptr<NRFreezeObject> NRTimelineObject::freezeAtIndex(int32_t index) const {
    if (index < 0 || index >= freezeCount())
        return nullptr;
    return arrFreezeObj_[static_cast<size_t>(index)];
}

std::shared_ptr<NRFreezeObject> NRTimelineObject::freezeFromFrameIndex(int32_t frameIndex) const {
    for (const auto& freeze : arrFreezeObj_) {
        // A freeze matches only at its exact position.
        if (freeze->freezePosition() == frameIndex)
            return freeze;
    }
    return nullptr;
}

std::shared_ptr<NRFreezeObject> NRTimelineObject::focusFreeze() const {
    for (const auto& freeze : arrFreezeObj_) {
        if (freeze->isFocus())
            return freeze;
    }
    return nullptr;
}

void NRTimelineObject::setFocusMarkInfoObject(const std::shared_ptr<NRMarkInfoObject>& markInfo) {
    for (const auto& mark : arrMarkDownObj_)
        mark->setIsFocus(mark == markInfo);
}

void NRTimelineObject::setFocusFreezeObject(const std::shared_ptr<NRFreezeObject>& freeze) {
    for (const auto& f : arrFreezeObj_)
        f->setIsFocus(f == freeze);
}

void NRTimelineObject::updateFocusObjectByFrameIndex(int32_t frameIndex) {
    for (const auto& mark : arrMarkDownObj_) {
        // Every mark and freeze is updated, so focus moves to whatever lies at the frame and is
        // cleared everywhere else.
        mark->setIsFocus(mark->startFrameIndex() <= frameIndex &&
                         frameIndex < mark->endFrameIndex());
    }
    for (const auto& freeze : arrFreezeObj_)
        freeze->setIsFocus(freeze->freezePosition() == frameIndex);
}

void NRTimelineObject::rebuildMarkInfoList() {
    // Cleared first, so a missing mark book leaves an empty list.
    arrMarkDownObj_.clear();
    const auto book = markBookPointer();
    if (!book)
        return;
    const int32_t count = book->GetMarkdownCount();
    for (int32_t i = 0; i < count; ++i) {
        // A null entry from the book is skipped, so list indexes can differ from the book's.
        if (IKestMarkdown* mark = book->GetMarkdown(i))
            arrMarkDownObj_.push_back(std::make_shared<NRMarkInfoObject>(mark));
    }
}

void NRTimelineObject::rebuildFreezeList() {
    arrFreezeObj_.clear();
    const auto book = markBookPointer();
    if (!book)
        return;
    const int32_t count = book->GetFreezeCount();
    for (int32_t i = 0; i < count; ++i) {
        // As with marks, a null freeze is skipped and indexes can shift.
        if (IKestFreeze* freeze = book->GetFreeze(i))
            arrFreezeObj_.push_back(std::make_shared<NRFreezeObject>(freeze));
    }
}
