/*
 * Imports media files into a list of timeline clips on a serial worker queue and exports the first
 * clip through one engine encoder. addFiles queues runImport, which rebuilds the clip and failure
 * lists under listMutex_, reports progress per file and posts copies of both lists to the main
 * queue. start fills the encoder's properties in initEncoderParams (size, rounded frame rate, bit
 * rate, codes chosen by the output extension) and then starts it. Engine callbacks reach the
 * converter on the main queue only through a weak pointer to the current EncoderSession, so
 * reports queued before releaseMediaEncode are dropped. endExport and stop both unlock the clip's
 * render size and release the encoder.
 */
#include "Modal/OVTimelineConverter.h"

#include <QFileInfo>
#include <QtGlobal>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "Kest/Media/KestMediaProbe.h"
#include "Kest/Runtime/KestOutputFiles.h"
#include "Modal/KestCommonFunc.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/KestPropComPtr.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/StringPrivate.h"
#include "Platform/MainQueue.h"
#include "Platform/ProcessEnd.h"
#include "Platform/SerialQueue.h"

namespace {

// sourceCodecInfo divides the time from frameNumberToPTS by this to get seconds.
constexpr double kTicksPerSecond = 10'000'000.0;
constexpr int32_t kCreateEncoderOptions = 0;

// The array size of 5 counts the terminating null, so only four-character literals compile;
// constexpr lets the codes below be fixed at compile time.
constexpr uint32_t fourcc(const char (&s)[5]) {
    return KestMediaProbe::fourCC(s);
}
constexpr uint32_t kH264 = fourcc("H264");
// H.264 at a level that allows pictures above 1920 x 1080.
constexpr uint32_t kK264 = kH264 + 3;
// Holds when the first character sits in the lowest byte, since 'H' plus 3 is 'K' with no carry.
// FourCCToString reads the bytes in the same order.
static_assert(kK264 == fourcc("K264"));

// Output pixel counts up to each bound take its bit rate; the bounds are one below 848 x 480,
// 1280 x 720, 1920 x 1080, 2704 x 1520 and 3840 x 2160.
struct BitrateBand {
    int64_t maxPixels;
    int32_t bitrate;
};
// Searched in order, and the first bound at or above the pixel count wins. For example, 1280 x 720
// is 921,600 pixels, one over the second bound, so it takes 8,000,000; 848 x 480 is 407,040 and
// takes 5,000,000.
constexpr BitrateBand kBitrateBands[] = {
    {407'039, 3'000'000},    {921'599, 5'000'000},    {2'073'599, 8'000'000},
    {4'110'079, 15'000'000}, {8'294'399, 20'000'000},
};
// Used above 8,294,399 pixels, so 3840 x 2160 (8,294,400) already takes it.
constexpr int32_t kTopBitrate = 30'000'000;

// Truncates toward zero into 32 bits, saturating; NaN gives 0.
int32_t truncatedInt32(double value) {
    // Tested first because every comparison with NaN is false and casting NaN would be undefined.
    if (std::isnan(value))
        return 0;
    // Casting an out-of-range double to int32_t is undefined, so both ends saturate. Both limits
    // are exact in double.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // Truncates toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int32_t>(value);
}

}  // namespace

// The callback's context for one encoder. The converter drops it when it releases that encoder;
// reports already queued for the main thread then find it gone.
struct OVTimelineConverter::EncoderSession : std::enable_shared_from_this<EncoderSession> {
    explicit EncoderSession(OVTimelineConverter* c) : converter(c) {}
    OVTimelineConverter* const converter;  // valid while the session is held by it
};

// lifetime_ lives as long as the converter and serves reportFailedStart. session_ follows each
// encoder. If the first encoder cannot be made, converter_ stays null and mediaEncodePointer tries
// again later.
OVTimelineConverter::OVTimelineConverter()
    : lifetime_(std::make_shared<EncoderSession>(this)),
      importQueue_(std::make_unique<SerialQueue>("converter.import")) {
    recreateMediaEncode();
}

OVTimelineConverter::~OVTimelineConverter() {
    // Imports still queued do nothing once the converter goes, and the one running stops before
    // its next file; the queue's thread is joined. closing_ alone says so: the cancel flag is the
    // user's, and a job clears it as it begins, which would undo a cancel set here.
    lifetime_.reset();
    // Set before the queue is reset, so the job being joined sees it at its next file and also
    // skips its final report.
    closing_.store(true);
    importQueue_.reset();
    // Runs after the join, so no import job is still reading the clip list.
    releaseMediaEncode();
    std::lock_guard lock(listMutex_);
    arrFilesInfo_.clear();
}

// ---- Import -----------------------------------------------------------------------------------

void OVTimelineConverter::addFiles(const QStringList& files, const QStringList&) {
    // The raw this is valid because the destructor joins the queue. Jobs run one at a time in call
    // order. The second list is ignored.
    importQueue_->async([this, files] { runImport(files); });
}

void OVTimelineConverter::runImport(const QStringList& files) {
    if (closing_.load())
        return;
    // Each job starts uncancelled and replaces the previous job's results rather than adding to
    // them.
    cancelImportFiles_.store(false);
    {
        std::lock_guard lock(listMutex_);
        arrFilesInfo_.clear();
        arrFailedFiles_.clear();
    }
    isNeedNotAllow4kTip_.store(false);

    const auto count = static_cast<qulonglong>(files.size());
    for (const QString& path : files) {
        // The destructor waits for this job: once it has begun, no further file is opened.
        if (cancelImportFiles_.load() || closing_.load())
            break;
        if (auto delegate = importDelegate()) {
            delegate->fileImportProgress(QVariantMap{
                {ImportCurrentMediaFileKey, path},
                {ImportCurrentMediaFileIndexKey, static_cast<qulonglong>(files.indexOf(path))},
                {ImportMediaFileCountKey, count},
            });
        }
        // A null result sends the path to the failed list.
        auto clip =
            NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, path}});
        // Taken only after the clip is made, so opening a file does not block readers of the
        // lists.
        std::lock_guard lock(listMutex_);
        if (clip) {
            isNeedNotAllow4kTip_.store(false);
            arrFilesInfo_.push_back(std::move(clip));
        } else {
            arrFailedFiles_.append(path);
        }
    }
    if (closing_.load())
        return;

    // Copies: a following import must not change the lists under the receiver.
    auto objects = filesInfo();
    auto failed = failedFiles();
    const bool tip = isNeedNotAllow4kTip_.load();
    // Weak, so a delegate destroyed before the main queue runs the block gets nothing.
    std::weak_ptr<LosslessCopyFileImportDelegate> weakDelegate = importDelegate();
    MainQueue::async([weakDelegate, objects = std::move(objects), failed = std::move(failed), tip] {
        if (auto delegate = weakDelegate.lock())
            delegate->fileImportFinishedWithObjects(objects, failed, tip);
    });
}

void OVTimelineConverter::clearObject() {
    std::lock_guard lock(listMutex_);
    arrFilesInfo_.clear();
}

// ---- Encoder ----------------------------------------------------------------------------------

void OVTimelineConverter::createMediaEncode() {
    // Does nothing when an encoder exists, which lets mediaEncodePointer call it on every use.
    if (converter_)
        return;
    auto factory = KestCommonObjectFactory::getSiglentonFactory();
    if (!factory)
        return;
    KestComPtr<IUnknown> made;
    // On failure converter_ stays null and no session is made.
    if (FAILED(factory->CreateMediaEncoder(kCreateEncoderOptions, made.put())) || !made)
        return;
    converter_ = made.queryInterface<IKestMediaEncoder>();
    // A new session per encoder means reports queued for an earlier encoder hold a weak pointer to
    // a session that no longer exists.
    if (converter_)
        session_ = std::make_shared<EncoderSession>(this);
}

void OVTimelineConverter::recreateMediaEncode() {
    releaseMediaEncode();
    createMediaEncode();
}

void OVTimelineConverter::releaseMediaEncode() {
    if (!converter_)
        return;
    // Releasing the encoder ends its callbacks; only then may the context go.
    converter_.reset();
    session_.reset();
}

IKestMediaEncoder* OVTimelineConverter::mediaEncodePointer() {
    // Creates the encoder on demand.
    createMediaEncode();
    return converter_.get();
}

// ---- Export settings ----------------------------------------------------------------------------

void OVTimelineConverter::setOutput(const QString& path) {
    strOutputFile_ = path;
}

void OVTimelineConverter::setEncodeParams(const QVariantMap& params) {
    dicEncodeParams_ = params;
}

OVFourccInfo OVTimelineConverter::fouccInfoWithSize(const QSizeF& size) const {
    // With no output path the codes are MP4's. The extension is lower-cased, so ".MOV" counts as
    // mov.
    const QString extension = strOutputFile_.isEmpty()
                                  ? QStringLiteral("mp4")
                                  : QFileInfo(strOutputFile_).suffix().toLower();
    // Either dimension is enough: a portrait 1080 x 1920 has height 1920 > 1080, so it takes the K
    // codes.
    const bool large = size.width() > 1920 || size.height() > 1080;
    if (extension == QLatin1String("mp4"))
        return large ? OVFourccInfo{fourcc("KMP4"), kK264, fourcc("AAC ")}
                     : OVFourccInfo{fourcc("MP4 "), kH264, fourcc("AAC ")};
    if (extension == QLatin1String("mov"))
        return large ? OVFourccInfo{fourcc("KMOV"), kK264, fourcc("AAC ")}
                     : OVFourccInfo{fourcc("MOV "), kH264, fourcc("AAC ")};
    // WMV ignores the size.
    if (extension == QLatin1String("wmv"))
        return {fourcc("WMV "), fourcc("WMV2"), fourcc("WMA2")};
    // Any other extension gets MP4's small-picture codes.
    return {fourcc("MP4 "), kH264, fourcc("AAC ")};
}

int32_t OVTimelineConverter::videoBitrateFor(int32_t width, int32_t height, int32_t sourceBitrate,
                                             uint32_t sourceVideoFourcc) {
    // Only a plain H264 source keeps its own bit rate. A K264 or other source falls through to the
    // bands.
    if (sourceBitrate != 0 && sourceVideoFourcc == kH264)
        return sourceBitrate;
    // The product is taken in 64 bits, since a 32-bit multiply overflows above 46,341 x 46,341.
    const int64_t pixels = int64_t{width} * height;
    for (const auto& band : kBitrateBands) {
        if (pixels <= band.maxPixels)
            return band.bitrate;
    }
    return kTopBitrate;
}

float OVTimelineConverter::roundedFrameRate(double fps) {
    // Rounds to six decimals: 29.97002997 gives 29,970,030.47, truncated to 29,970,030, then
    // 29.97003.
    const int32_t micro = truncatedInt32(fps * 1'000'000.0 + 0.5);
    return static_cast<float>(micro) / 1'000'000.0f;
}

void OVTimelineConverter::initEncoderParams() {
    IKestMediaEncoder* encoder = mediaEncodePointer();
    // Works on a copy, and only the first clip is exported.
    const auto clips = filesInfo();
    if (!encoder || clips.empty())
        return;
    const auto& clip = clips.front();

    // Stays locked until unlockRenderSize runs from stop or endExport.
    clip->setEnableChangeRenderSize(false);
    exportClip_ = clip;
    const KestPropComPtr source(clip->propertiesPointer());

    QSizeF size;
    // A resolution given in the encode parameters wins over the source size.
    if (dicEncodeParams_.contains(OVEncodeParamResolutionKey)) {
        size = dicEncodeParams_.value(OVEncodeParamResolutionKey).toSizeF();
    } else {
        KestSize sourceSize{0, 0};
        source.GetSize(KestKey::Source::kSource_Size, &sourceSize);
        size = QSizeF(sourceSize.width, sourceSize.height);
    }
    double fps = 0;
    if (dicEncodeParams_.contains(OVEncodeParamFrameRateKey)) {
        // Passed through float, so a given rate keeps only float precision, the same as the
        // source's path.
        fps = static_cast<float>(dicEncodeParams_.value(OVEncodeParamFrameRateKey).toDouble());
    } else {
        KestRational rate{0, 1};
        source.GetRational(KestKey::Source::kSource_Framerate, &rate);
        // A zero denominator gives 0 fps rather than a division by zero.
        fps = rate.den != 0 ? static_cast<float>(rate.num) / static_cast<float>(rate.den) : 0.0f;
    }

    int32_t channels = 0, sampleRate = 0, bitsPerSample = 0, audioBitrate = 0;
    source.GetInt(KestKey::Render::kRender_Channels, &channels);
    source.GetInt(KestKey::Render::kRender_SampleRate, &sampleRate);
    source.GetInt(KestKey::Render::kRender_BitsPerSample, &bitsPerSample);
    source.GetInt(KestKey::Codec::Audio::kBitrate, &audioBitrate);

    const OVFourccInfo codes = fouccInfoWithSize(size);
    const int32_t width = truncatedInt32(size.width());
    const int32_t height = truncatedInt32(size.height());

    const KestPropComPtr out(
        KestComPtr<IKestMediaEncoder>(encoder).queryInterface<IKestProperties>());
    out.SetInt(KestKey::Codec::kVideo_Disable, 0);
    out.SetInt(KestKey::Codec::Video::kWidth, width);
    out.SetInt(KestKey::Codec::Video::kHeight, height);
    out.SetFloat(KestKey::Codec::Video::kFrameRate, roundedFrameRate(fps));

    int32_t sourceBitrate = 0;
    // Starts as the output's video code, so that code is compared when GetInt leaves it unchanged.
    auto sourceVideoCode = static_cast<int32_t>(codes.videoFourcc);
    source.GetInt(KestKey::Codec::Video::kBitrate, &sourceBitrate);
    source.GetInt(KestKey::Codec::Video::kFourCC, &sourceVideoCode);
    out.SetInt(
        KestKey::Codec::Video::kBitrate,
        videoBitrateFor(width, height, sourceBitrate, static_cast<uint32_t>(sourceVideoCode)));

    out.SetInt(KestKey::Codec::kAudio_Disable, 0);
    out.SetInt(KestKey::Codec::Audio::kBitsPerSample, bitsPerSample);
    out.SetInt(KestKey::Codec::Audio::kIsVBR, 0);
    out.SetInt(KestKey::Codec::kFourCC, static_cast<int32_t>(codes.fileFourcc));
    out.SetInt(KestKey::Codec::Video::kFourCC, static_cast<int32_t>(codes.videoFourcc));
    out.SetInt(KestKey::Codec::Audio::kFourCC, static_cast<int32_t>(codes.audioFourcc));
    std::printf("export codes: file %s, video %s, audio %s\n",
                qPrintable(FourCCToString(codes.fileFourcc)),
                qPrintable(FourCCToString(codes.videoFourcc)),
                qPrintable(FourCCToString(codes.audioFourcc)));
    out.SetInt(KestKey::Codec::Audio::kBitrate, audioBitrate);
    out.SetInt(KestKey::Codec::Audio::kSampleRate, sampleRate);
    out.SetInt(KestKey::Codec::Audio::kChannels, channels);

    // The context is session_'s raw pointer. It stays valid because releaseMediaEncode drops the
    // encoder before the session.
    encoder->SetSource(clip->pointerValue(), &OVTimelineConverter::mediaEncoderCallback,
                       session_.get());
    const std::wstring path = getWCharString(strOutputFile_);
    encoder->SetOutputFile(path.c_str());
}

// ---- Running ------------------------------------------------------------------------------------

void OVTimelineConverter::start() {
    // Nothing to convert (no import, a failed one or Clear): the export window would wait for
    // an end that never comes.
    if (filesInfo().empty()) {
        // Reported through the main queue, as an engine failure would be.
        reportFailedStart();
        return;
    }
    // A process ended at once by the link's death removes the export's unfinished output.
    static std::once_flag removalAtProcessEnd;
    // Registered once per process, however many exports start.
    std::call_once(removalAtProcessEnd,
                   [] { ProcessEnd::addStep([] { kest::removeUnfinishedFiles(); }); });
    // Returns without setting anything when there is no encoder or no clip; the check below then
    // catches a missing encoder.
    initEncoderParams();
    // An encoder that cannot be made or refuses to start would leave the export waiting
    // forever: report the failure instead.
    if (!converter_ || FAILED(converter_->Start()))
        reportFailedStart();
}

void OVTimelineConverter::reportFailedStart() {
    // Uses lifetime_ rather than session_ because this failure must arrive even when no encoder,
    // and so no session, exists.
    std::weak_ptr<EncoderSession> weak = lifetime_;
    MainQueue::async([weak] {
        if (auto s = weak.lock())
            s->converter->converterFailed();
    });
}

void OVTimelineConverter::pause() {
    if (converter_)
        converter_->Pause();
}

void OVTimelineConverter::resume() {
    if (converter_)
        converter_->Resume();
}

void OVTimelineConverter::stop() {
    // stop sends no delegate report itself. Releasing the session also drops state reports already
    // queued.
    unlockRenderSize();
    if (converter_)
        converter_->Stop();
    releaseMediaEncode();
}

std::optional<QVariantMap> OVTimelineConverter::sourceCodecInfo() {
    const auto clips = filesInfo();
    // Makes sure an encoder exists, although only the clip's properties are read.
    if (!mediaEncodePointer() || clips.empty())
        return std::nullopt;
    const auto& clip = clips.front();
    int32_t bitrate = 0;
    KestPropComPtr(clip->propertiesPointer()).GetInt(KestKey::Codec::Video::kBitrate, &bitrate);
    const int64_t frames = clip->RenderDuration();
    // Clamped into int32_t for frameNumberToPTS; a negative duration counts as 0.
    const int32_t frames32 =
        static_cast<int32_t>(std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max()));
    const double seconds =
        static_cast<double>(KestCommonFunc::frameNumberToPTS(frames32, clip->frameRate())) /
        kTicksPerSecond;
    return QVariantMap{{SourceCodecBitrateKey, bitrate}, {SourceCodecDurationKey, seconds}};
}

// ---- Engine callback
// ------------------------------------------------------------------------------

int32_t OVTimelineConverter::mediaEncoderCallback(KestEncoderCallbackType type,
                                                  const KestEncoderCallbackData* data,
                                                  void* context) {
    auto* session = static_cast<EncoderSession*>(context);
    if (!session || !data)
        return 0;
    // Valid because every session is owned by a shared_ptr.
    std::weak_ptr<EncoderSession> weak = session->weak_from_this();
    if (type == KestEncoderCallback_Progress) {
        // Integer division drops the remainder: 4550 gives 45.
        const int percent = data->progress / 100;
        MainQueue::async([weak, percent] {
            if (auto s = weak.lock())
                s->converter->converterProgressChanged(percent);
        });
    } else if (type == KestEncoderCallback_State && data->state != KestEncoderState_Encoding) {
        // Encoding reports are ignored. Completed finishes the export, and every other state fails
        // it.
        const int32_t state = data->state;
        MainQueue::async([weak, state] {
            if (auto s = weak.lock()) {
                if (state == KestEncoderState_Completed)
                    s->converter->converterFinished();
                else
                    s->converter->converterFailed();
            }
        });
        std::printf("--------------------state %d\n", state);
    }
    return 0;
}

void OVTimelineConverter::converterProgressChanged(int percent) {
    if (auto delegate = convertDelegate())
        delegate->converterProgressChanged(percent);
}

void OVTimelineConverter::converterFinished() {
    endExport(true);
}

void OVTimelineConverter::converterFailed() {
    endExport(false);
}

void OVTimelineConverter::endExport(bool completed) {
    // Does the same unlocking and releasing as stop, then tells the delegate.
    unlockRenderSize();
    releaseMediaEncode();
    if (auto delegate = convertDelegate()) {
        if (completed)
            delegate->converterFinished();
        else
            delegate->converterFailed();
    }
}

void OVTimelineConverter::unlockRenderSize() {
    if (exportClip_)
        exportClip_->setEnableChangeRenderSize(true);
    exportClip_.reset();
}

// ---- Offered helpers
// ------------------------------------------------------------------------------

double OVTimelineConverter::getAbsolutevalue(double value) {
    return std::fabs(value);
}

namespace {
template <size_t N>
void toNearest(int32_t* value, const int32_t (&candidates)[N]) {
    // A null pointer is left alone.
    if (!value)
        return;
    int32_t best = candidates[0];
    for (int32_t c : candidates) {
        // Strictly less, so a tie keeps the earlier candidate: 46050 is 1950 from both 44100 and
        // 48000 and becomes 44100. The 64-bit difference cannot overflow.
        if (std::llabs(int64_t{*value} - c) < std::llabs(int64_t{*value} - best))
            best = c;
    }
    *value = best;
}
}  // namespace

void OVTimelineConverter::sortAudioEncodeParamsWithSystemEncoder(int32_t* channels,
                                                                 int32_t* sampleRate,
                                                                 int32_t* bitrate) {
    static constexpr int32_t kChannels[] = {1, 2};
    static constexpr int32_t kSampleRates[] = {44100, 48000};
    static constexpr int32_t kBitrates[] = {96000, 128000, 192000};
    toNearest(channels, kChannels);
    toNearest(sampleRate, kSampleRates);
    toNearest(bitrate, kBitrates);
}

QString FourCCToString(uint32_t code) {
    QString text;
    for (int i = 0; i < 4; ++i)
        text.append(QChar(static_cast<char16_t>((code >> (8 * i)) & 0xFF)));
    return text;
}
