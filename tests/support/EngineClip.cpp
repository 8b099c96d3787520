/*
 * Builds a generated clip into a timeline object and renders its first source frame, so engine
 * tests can check real pixels. open() resets the object factory before making the clip, and
 * renderedPixels() then works on the object open() returns.
 */
#include "support/EngineClip.h"

#include <QString>
#include <QVariantMap>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Playback/KestRenderer.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"

namespace engineclip {

std::shared_ptr<NRTimelineObject> open(const FrameCodedClip::Options& options) {
    // Reset before the clip is made, so the object below comes from a freshly reset factory.
    KestCommonObjectFactory::resetForTesting();
    const std::string path = FrameCodedClip::make(options);
    if (path.empty())
        return nullptr;
    return NRTimelineObject::initWithFileInfo(
        QVariantMap{{NROrignMediaFilePathKey, QString::fromStdString(path)}});
}

std::vector<uint8_t> renderedPixels(NRTimelineObject& clip) {
    auto state = kest::timelineStateOf(clip.pointerValue());
    if (!state)
        return {};
    kest::KestRendererOptions o;
    o.decoderThreads = 1;
    kest::KestRenderer renderer(state, o);
    // Only source frame 0 is rendered, on one decoder thread; a missing picture gives an empty
    // vector.
    const kest::KestRenderedFrame frame = renderer.renderSourceFrame(0);
    if (!frame.picture)
        return {};
    return {frame.picture->pixels.begin(), frame.picture->pixels.end()};
}

}  // namespace engineclip
