#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestLightRoomProcessor.h"
#include "Kest/Runtime/IKestMarkBook.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/IKestRepair.h"
#include "Kest/Runtime/IKestTimelineBase.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Modal/NRFreezeObject.h"
#include "Modal/NRMarkInfoObject.h"
#include "Modal/NRMediaObject.h"
#include "Modal/NRTimelineNotifications.h"

// Edit-parameter keys (each key's text is its own name), in the order setEditParams applies
// them. Switches are numbers 0/1, levels and colour values integers, the two others strings.
inline constexpr const char* OVEnableLensCorrectionKey = "OVEnableLensCorrectionKey";
// The full path of the lens template file, as the repair panel writes it and the engine reads
// it; passed to the engine unchanged.
inline constexpr const char* OVLensModalKey = "OVLensModalKey";
inline constexpr const char* OVLensLevelKey = "OVLensLevelKey";
inline constexpr const char* OVEnabledStabilityKey = "OVEnabledStabilityKey";
inline constexpr const char* OVStabilityLevelKey = "OVStabilityLevelKey";
inline constexpr const char* OVEnableDenoiseKey = "OVEnableDenoiseKey";
inline constexpr const char* OVDenoiseLevelKey = "OVDenoiseLevelKey";
inline constexpr const char* OVEnableDefogKey = "OVEnableDefogKey";
inline constexpr const char* OVDefogLevelKey = "OVDefogLevelKey";
inline constexpr const char* OVBrightnessValueKey = "OVBrightnessValueKey";
inline constexpr const char* OVContrastValueKey = "OVContrastValueKey";
inline constexpr const char* OVSatuationValueKey = "OVSatuationValueKey";
inline constexpr const char* OVTemperatureValueKey = "OVTemperatureValueKey";
inline constexpr const char* OVTinitValueKey = "OVTinitValueKey";
inline constexpr const char* OVVignetterValueKey = "OVVignetterValueKey";
inline constexpr const char* OVEnable3DLUTKey = "OVEnable3DLUTKey";
// A LUT alias of the 3D LUT store (OV3DLUTFileManager).
inline constexpr const char* OV3DLUTFileAliasKey = "OV3DLUTFileAliasKey";

// The open clip: one engine timeline opened from a media file, with its marks and freezes, its
// edit parameters (held by the engine only), its render size and render mode. Changes are
// announced with the two notifications of NRTimelineNotifications.h:
//   setEditParams / setEditParam        will-change 0, changed 1
//   setRenderMode                       changed 1
//   adding or removing a mark or freeze will-change 1, changed 0 (no changed when the engine
//                                       makes nothing)
//   setRenderSize, enableMarkdownsRending, creation: nothing
//
// The clip holds one reference to its engine timeline and gives it back when it goes away; the
// mark and freeze wrappers hold their own references (NRMarkInfoObject). Engine facets are
// obtained anew for each operation; a facet the engine does not offer makes its operations do
// nothing and its reads answer 0, NO, 0 x 0 or "".
//
// Threads: initWithFileInfo on any thread (the import queue); everything else on the main thread.
class NRTimelineObject : public NRMediaObject {
    struct Private {};

  public:
    // Opens the file at the dictionary's NROrignMediaFilePathKey (the only key read) in the
    // engine. Null when there is no dictionary or path, no engine factory, or the engine cannot
    // open the file. Posts nothing, touches no widget.
    static std::shared_ptr<NRTimelineObject> initWithFileInfo(
        const std::optional<QVariantMap>& fileInfo);

    NRTimelineObject(Private, QString path, KestComPtr<IKestTimelineBase> timeline);
    ~NRTimelineObject() override;

    // The engine timeline (no reference added; valid while the clip lives).
    IKestTimelineBase* pointerValue() const { return pointer_.get(); }
    // The file name shown in the window title.
    QString fileName() const;

    // Engine facets, each with its own reference; empty when not offered.
    KestComPtr<IKestTimelineBase> timelineBase() const { return pointer_; }
    KestComPtr<IKestMarkBook> markBookPointer() const;
    KestComPtr<IKestProperties> propertiesPointer() const;
    KestComPtr<IKestLightRoomProcessor> lighRoomPointer() const;
    KestComPtr<IKestRepair> repairPointer() const;
    KestComPtr<IKestCubeLUT> cubeLUTPointer() const;

    // ---- Lengths and rates ----
    // Source frames, and rendered frames after speeds, replays and freezes.
    int64_t markDownDuration() const;
    int64_t RenderDuration() const;
    // RenderDuration as a double.
    double length() const override;
    // Seconds to the start of the last source frame, at the render frame rate.
    double orignSourceLength() const override;
    // Render and source frame rates; 0 when the engine gives none.
    float frameRate() const override;
    float originFrameRate() const override;
    // Frame index <-> seconds at the render frame rate; a frame converted to seconds and back
    // gives the same frame.
    double frameIndexsToTime(int64_t frameIndex) const;
    int64_t timeToFrameIndexs(double seconds) const;
    // The mark book's arithmetic, passed through.
    int64_t renderPositionFromMarkDownPosition(int64_t sourceFrame) const;
    int64_t wardPositionWithMarkPosition(int64_t frame, bool isForward) const;

    // ---- Edit parameters ----
    // Applies the keys it knows, in key-table order; the lens template and level reach the
    // engine together (a new template with the current level, a new level with the current
    // template). No dictionary: nothing at all. An empty one still posts both notifications.
    void setEditParams(const std::optional<QVariantMap>& params);
    // setEditParams with this one entry; an invalid value gives an empty dictionary.
    void setEditParam(const QVariant& value, const QString& key);
    // The engine's current values of the known keys listed; no list: every key but
    // OVLensModalKey. Switches as int 0/1, levels as int, the two strings as QString.
    QVariantMap editParamsWithKeys(const std::optional<QStringList>& keys) const;
    // One value; invalid for a key that is not an edit-parameter key.
    QVariant editParamWithKey(const QString& key) const;

    // ---- Render size and mode ----
    // While false (an export encodes), setRenderSize is ignored.
    void setEnableChangeRenderSize(bool enabled) { enabledChangeRenderSize_ = enabled; }
    bool enableChangeRenderSize() const { return enabledChangeRenderSize_; }
    // Sets the rendered picture size, each side truncated to whole pixels. Posts nothing.
    void setRenderSize(const QSizeF& size);
    QSizeF renderSize() const;
    // 0 the edited picture, 1 before and after; posts changed 1.
    void setRenderMode(int32_t mode);
    // Whether marks shape the rendered picture (the player turns it on only while playing).
    void enableMarkdownsRending(bool enabled);

    void postEditParamsWillChangeNotification(int32_t number) const;
    void postEditParamsChangeNotification(int32_t number) const;

    // ---- Marks and freezes ----
    // The lists hold one wrapper per engine mark or freeze, in the book's order; each add or
    // remove rebuilds its list with new wrappers (focus flags and cached edges are not kept).
    int32_t markInfoCount() const;
    // Adds a mark over source frames (first, last), clipped to the clip and away from the
    // edges of existing marks; the new mark gets the tool's defaults.
    void addMarkInfoWithStartFrameIndex(int32_t startFrameIndex, int32_t endFrameIndex);
    void removeMarkInfo(const std::shared_ptr<NRMarkInfoObject>& markInfo);
    // Null for an index outside 0 .. markInfoCount - 1.
    std::shared_ptr<NRMarkInfoObject> markInfoAtIndex(int32_t index) const;
    // The first mark with start <= frame <= end.
    std::shared_ptr<NRMarkInfoObject> markInfoFromFrameIndex(int32_t frameIndex) const;
    std::shared_ptr<NRMarkInfoObject> focusMarkInfo() const;

    int32_t freezeCount() const;
    void addFreezeWithFrameIndex(int32_t frameIndex, int64_t freezeLength, int32_t freezeType);
    void removeFreezeObject(const std::shared_ptr<NRFreezeObject>& freeze);
    std::shared_ptr<NRFreezeObject> freezeAtIndex(int32_t index) const;
    // The first freeze holding exactly that source frame.
    std::shared_ptr<NRFreezeObject> freezeFromFrameIndex(int32_t frameIndex) const;
    std::shared_ptr<NRFreezeObject> focusFreeze() const;

    // Focus the given wrapper (by identity) and unfocus the rest of its list.
    void setFocusMarkInfoObject(const std::shared_ptr<NRMarkInfoObject>& markInfo);
    void setFocusFreezeObject(const std::shared_ptr<NRFreezeObject>& freeze);
    // Focus the marks with start <= frame < end and the freezes at the frame.
    void updateFocusObjectByFrameIndex(int32_t frameIndex);

  private:
    // The engine's report that it stored a motion analysis (engine thread).
    static void motionAnalysisStored(void* context);
    void applyEditParam(const QString& key, const QVariant& value);
    QVariant readEditParam(const QString& key) const;
    void rebuildMarkInfoList();
    void rebuildFreezeList();

    KestComPtr<IKestTimelineBase> pointer_;
    std::vector<std::shared_ptr<NRMarkInfoObject>> arrMarkDownObj_;
    std::vector<std::shared_ptr<NRFreezeObject>> arrFreezeObj_;
    bool enabledChangeRenderSize_ = true;
    // Expires with the clip, so that a report still queued for the main thread then posts nothing.
    const std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
