/*
 * Builds an immutable media description from a local file. localFilePath refuses protocol prefixes
 * and anything but a regular file. The builder then opens the file, picks the largest decodable
 * non-cover video stream and the best audio stream, and reads size, rotation, rate and codec
 * details. Frame count and keyframes come from the container index when the demuxer holds every
 * sample (mov family and AVI), refined by the track's own tables, or for AVI with delayed pictures
 * by numbering in decode order. Other containers are read packet by packet. The lookup methods
 * then map between indexes and time stamps, using per-picture times only when the track is off the
 * constant-rate grid.
 */
#include "Kest/Media/KestMediaProbe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavutil/display.h>
}

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestLocalInput.h"
#include "Kest/Media/KestMp4SampleTable.h"
#include "Kest/Runtime/KestRuntime.h"

namespace {

using kest::FormatContextPtr;

// MP4/MOV: sample tables we can read ourselves (KestMp4SampleTable).
bool hasTrackTables(const AVInputFormat* format) {
    // A substring match, so a combined demuxer name that contains "mov" counts.
    return format && std::string(format->name).find("mov") != std::string::npos;
}

// Containers whose demuxer holds every sample in its index (so counting needs no packet read).
bool hasCompleteSampleIndex(const AVInputFormat* format) {
    // A null format gives an empty name, which matches neither.
    const std::string name = format ? format->name : "";
    return name.find("mov") != std::string::npos || name == "avi";
}

struct CodecCode {
    AVCodecID id;
    uint32_t code;
};
constexpr CodecCode kCodecCodes[] = {
    {AV_CODEC_ID_H264, KestMediaProbe::fourCC("H264")},
    {AV_CODEC_ID_HEVC, KestMediaProbe::fourCC("HEVC")},
    {AV_CODEC_ID_MPEG4, KestMediaProbe::fourCC("MP4V")},
    {AV_CODEC_ID_MJPEG, KestMediaProbe::fourCC("MJPG")},
    {AV_CODEC_ID_MPEG2VIDEO, KestMediaProbe::fourCC("MPG2")},
    {AV_CODEC_ID_PRORES, KestMediaProbe::fourCC("APCN")},
    {AV_CODEC_ID_AAC, KestMediaProbe::fourCC("AAC ")},
    {AV_CODEC_ID_MP3, KestMediaProbe::fourCC("MP3 ")},
    {AV_CODEC_ID_PCM_S16LE, KestMediaProbe::fourCC("sowt")},
    {AV_CODEC_ID_PCM_S16BE, KestMediaProbe::fourCC("twos")},
    {AV_CODEC_ID_PCM_S24LE, KestMediaProbe::fourCC("in24")},
    {AV_CODEC_ID_WMV2, KestMediaProbe::fourCC("WMV2")},
    {AV_CODEC_ID_WMAV2, KestMediaProbe::fourCC("WMA2")},
};

// Our code for a codec; else the container's own tag; else nothing.
std::optional<uint32_t> codecFourCC(const AVCodecParameters* par) {
    // The fixed table wins over the container's tag; a zero tag counts as no tag.
    for (const CodecCode& c : kCodecCodes) {
        if (c.id == par->codec_id)
            return c.code;
    }
    if (par->codec_tag != 0)
        return par->codec_tag;
    return std::nullopt;
}

// Zero or negative values become nothing, so an unset rate reads as absent.
std::optional<int64_t> positive(int64_t v) {
    return v > 0 ? std::optional<int64_t>(v) : std::nullopt;
}

// The best video stream: a real picture stream (no cover art) with a decoder, the largest one.
int pickVideoStream(const AVFormatContext* fmt) {
    int best = -1;
    int64_t bestArea = 0;
    // Strict > keeps the first of streams with equal area; a stream of zero area never replaces
    // -1, so a file whose sizes are all zero gives no video stream.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (!avcodec_find_decoder(par->codec_id))
            continue;
        const int64_t area = int64_t(par->width) * par->height;
        if (area > bestArea) {
            best = int(i);
            bestArea = area;
        }
    }
    return best;
}

int pickAudioStream(AVFormatContext* fmt, int videoStream) {
    const AVCodec* decoder = nullptr;
    // Related to the video stream; an index is used only when a decoder came back with it.
    const int s = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, videoStream, &decoder, 0);
    return s >= 0 && decoder ? s : -1;
}

AVRational exactFrameRate(const AVStream* st) {
    const AVRational r = st->r_frame_rate;
    const AVRational avg = st->avg_frame_rate;
    const bool rOk = r.num > 0 && r.den > 0;
    const bool avgOk = avg.num > 0 && avg.den > 0;
    // r_frame_rate is the exact base rate of constant-rate streams; the average can carry the
    // rounding of a short last sample, so it only wins when the two disagree clearly.
    if (rOk && (!avgOk || std::abs(av_q2d(r) / av_q2d(avg) - 1.0) < 0.01))
        return r;
    // Reached when r is unusable or differs by 1% or more: r 60/1 against avg 30/1 gives ratio 2,
    // so avg wins, while 30/1 against 2997/100 is within 0.1% and keeps r.
    if (avgOk)
        return avg;
    return AVRational{0, 1};
}

// Clockwise quarter turns, in degrees, that show the stream's pictures upright.
int displayRotation(const AVStream* st) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The display matrix is nine 32-bit values; shorter side data counts as no turn.
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    // The matrix turns counterclockwise; a NaN (degenerate matrix) means no turn.
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(ccw))
        return 0;
    // Round to the nearest quarter and fold into 0..3: ccw 90 gives -1, and (-1 % 4 + 4) % 4 = 3,
    // so 270 clockwise; ccw -90 gives 90.
    const long quarter = std::lround(-ccw / 90.0);
    return int(((quarter % 4) + 4) % 4) * 90;
}

// Codecs whose B-frames are never references, so that a reference picture is shown right before
// the next reference picture in decode order and a B-frame right after the reference before it.
bool hasSimpleReordering(AVCodecID id) {
    return id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

struct ParserDeleter {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

}  // namespace

// build runs the other steps: indexFromContainer, then numberByDecodeOrder for some AVI clips, or
// scanPackets when there is no usable index.
class KestMediaProbeBuilder {
  public:
    static std::shared_ptr<const KestMediaProbe> build(const std::string& absolutePath);

  private:
    static bool indexFromContainer(AVFormatContext* fmt, KestMediaProbe& p, int64_t fileSize);
    static bool scanPackets(AVFormatContext* fmt, KestMediaProbe& p);
    static void useTrackTimes(const AVStream* st, const std::vector<int64_t>& times,
                              KestMediaProbe& p);
    static bool numberByDecodeOrder(AVFormatContext* fmt, KestMediaProbe& p);
};

std::optional<std::string> KestMediaProbe::localFilePath(const std::string& path) {
    // An embedded NUL would cut the path short in the C calls below.
    if (path.empty() || path.find('\0') != std::string::npos)
        return std::nullopt;
    // Any "scheme:" prefix names a protocol or URL ("concat:", "http://", "pipe:", "file:").
    if (std::isalpha(static_cast<unsigned char>(path[0]))) {
        // A scheme is a letter, then letters, digits, +, -, . or _, then a colon: "concat:a.mp4"
        // stops at i = 6 on ':' and is refused, while "clip.mp4" runs to the end and "dir/x:y"
        // stops at '/', both passing.
        size_t i = 1;
        while (i < path.size() &&
               (std::isalnum(static_cast<unsigned char>(path[i])) || path[i] == '+' ||
                path[i] == '-' || path[i] == '.' || path[i] == '_')) {
            ++i;
        }
        if (i < path.size() && path[i] == ':')
            return std::nullopt;
    }
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec)
        return std::nullopt;
    struct stat sb {};
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(abs.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return std::nullopt;
    // Normalizing drops "." and ".." lexically, so "a/./b" and "a/b" give one string.
    return abs.lexically_normal().string();
}

int64_t KestMediaProbe::keyframeAtOrBefore(int64_t frame) const {
    // With no keyframes known, frame 0 serves as the keyframe.
    if (keyframes_.empty())
        return 0;
    auto it = std::upper_bound(keyframes_.begin(), keyframes_.end(), frame);
    // Keyframes {0, 30, 60}: frame 45 finds 60 and returns 30, frame 30 returns 30. A frame before
    // the first keyframe gets that keyframe, which is later.
    if (it == keyframes_.begin())
        return keyframes_.front();
    return *(it - 1);
}

int64_t KestMediaProbe::frameIndexOfPts(int64_t pts) const {
    const AVRational tb{int(videoTimeBase_.num), int(videoTimeBase_.den)};
    const AVRational rate{int(frameRate_.num), int(frameRate_.den)};
    // Constant-rate clips use the rate rule alone.
    if (pictureTimes_.empty())
        return kest::frameIndexOfPts(pts, videoStartPts_, tb, rate);
    const int64_t t = pts - videoStartPts_;
    // A time before the first picture has no index.
    if (t < pictureTimes_.front())
        return -1;
    if (t > pictureTimes_.back()) {
        // Past the last picture, count on at the clip rate from the last time, at least one step:
        // with 100 times, any later time is index 100 or above.
        return int64_t(pictureTimes_.size()) - 1 +
               std::max<int64_t>(1, kest::frameIndexOfPts(t, pictureTimes_.back(), tb, rate));
    }
    // The nearest picture: times from the decoder match the tables exactly.
    const auto it = std::lower_bound(pictureTimes_.begin(), pictureTimes_.end(), t);
    int64_t i = it - pictureTimes_.begin();
    // t is at most the last time, so it is valid. The earlier neighbour wins only when strictly
    // nearer: with times 0 and 100, t = 50 is a tie and gives index 1.
    if (*it != t && i > 0 && t - pictureTimes_[i - 1] < *it - t)
        --i;
    return i;
}

int64_t KestMediaProbe::ptsOfFrameIndex(int64_t index) const {
    const AVRational tb{int(videoTimeBase_.num), int(videoTimeBase_.den)};
    const AVRational rate{int(frameRate_.num), int(frameRate_.den)};
    if (pictureTimes_.empty())
        return kest::ptsOfFrameIndex(index, videoStartPts_, tb, rate);
    const int64_t last = int64_t(pictureTimes_.size()) - 1;
    // Negative indexes count back at the rate from the start.
    if (index < 0)
        return kest::ptsOfFrameIndex(index, videoStartPts_, tb, rate);
    if (index > last)
        return kest::ptsOfFrameIndex(index - last, videoStartPts_ + pictureTimes_.back(), tb, rate);
    return videoStartPts_ + pictureTimes_[size_t(index)];
}

std::optional<int64_t> KestMediaProbe::presentationTimeOfDecodeTime(int64_t dts) const {
    // decodeTimes_ is sorted by decode time; pairing with INT64_MIN finds the first entry with
    // that time.
    const auto it = std::lower_bound(decodeTimes_.begin(), decodeTimes_.end(),
                                     std::pair<int64_t, int64_t>{dts, INT64_MIN});
    // Only an exact decode time answers.
    if (it == decodeTimes_.end() || it->first != dts)
        return std::nullopt;
    return it->second;
}

void KestMediaProbe::reportMissingPictures() const {
    // exchange lets the message print once per probe, however many readers report.
    if (!missingReported_.exchange(true)) {
        std::fprintf(stderr,
                     "Kest: %s: the data of some pictures is missing (a gap, or the file cut "
                     "short); they show the nearest earlier whole picture\n",
                     path_.c_str());
    }
}

std::shared_ptr<const KestMediaProbe> KestMediaProbe::open(const std::string& path) {
    kest::applyLogLevel();
    const std::optional<std::string> abs = localFilePath(path);
    if (!abs)
        return nullptr;
    return KestMediaProbeBuilder::build(*abs);
}

std::shared_ptr<const KestMediaProbe> KestMediaProbeBuilder::build(
    const std::string& absolutePath) {
    FormatContextPtr fmt = kest::openLocalInput(absolutePath);
    if (!fmt)
        return nullptr;
    // The stream parameters read below (size, rates, audio format) come from this step.
    if (int err = avformat_find_stream_info(fmt.get(), nullptr); err < 0) {
        std::fprintf(stderr, "Kest: no stream information: %s\n", kest::errorText(err).c_str());
        return nullptr;
    }
    auto p = std::make_shared<KestMediaProbe>();
    p->path_ = absolutePath;
    p->formatName_ = fmt->iformat ? fmt->iformat->name : "";

    p->videoStream_ = pickVideoStream(fmt.get());
    // A file with no usable video stream gives no probe.
    if (p->videoStream_ < 0)
        return nullptr;
    const AVStream* vst = fmt->streams[p->videoStream_];
    const AVCodecParameters* vpar = vst->codecpar;
    p->rotation_ = displayRotation(vst);
    // Width and height are stored as shown: a 1920x1080 stream with rotation 90 reads as
    // 1080x1920.
    const bool turned = p->rotation_ == 90 || p->rotation_ == 270;
    p->width_ = turned ? vpar->height : vpar->width;
    p->height_ = turned ? vpar->width : vpar->height;
    const AVRational rate = exactFrameRate(vst);
    // A zero size or no known rate gives no probe, since every index mapping relies on the rate.
    if (p->width_ <= 0 || p->height_ <= 0 || rate.num <= 0)
        return nullptr;
    p->frameRate_ = {rate.num, rate.den};
    p->videoTimeBase_ = {vst->time_base.num, vst->time_base.den};
    // A missing start time counts as 0 here; scanPackets may replace it with the earliest packet
    // time.
    p->videoStartPts_ = vst->start_time != AV_NOPTS_VALUE ? vst->start_time : 0;
    p->videoFourCC_ = codecFourCC(vpar);
    p->videoBitRate_ = positive(vpar->bit_rate);
    // The stream's own duration is preferred; the container duration is in AV_TIME_BASE units.
    if (vst->duration != AV_NOPTS_VALUE && vst->duration > 0) {
        p->duration_ = double(vst->duration) * av_q2d(vst->time_base);
    } else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) {
        p->duration_ = double(fmt->duration) / AV_TIME_BASE;
    }

    p->audioStream_ = pickAudioStream(fmt.get(), p->videoStream_);
    if (p->audioStream_ >= 0) {
        const AVCodecParameters* apar = fmt->streams[p->audioStream_]->codecpar;
        if (apar->ch_layout.nb_channels > 0)
            p->channels_ = apar->ch_layout.nb_channels;
        if (apar->sample_rate > 0)
            p->sampleRate_ = apar->sample_rate;
        // The file's own sample depth where it states one (PCM), else the decoded depth.
        int bits =
            apar->bits_per_raw_sample > 0 ? apar->bits_per_raw_sample : apar->bits_per_coded_sample;
        // Falls back to the sample format's size: 4 bytes per sample gives 32.
        if (bits <= 0 && apar->format >= 0) {
            bits = av_get_bytes_per_sample(AVSampleFormat(apar->format)) * 8;
        }
        if (bits > 0)
            p->bitsPerSample_ = bits;
        p->audioFourCC_ = codecFourCC(apar);
        p->audioBitRate_ = positive(apar->bit_rate);
    }

    struct stat sb {};
    // A failed stat gives 0, which turns off the cut-off check in indexFromContainer.
    const int64_t fileSize = ::stat(absolutePath.c_str(), &sb) == 0 ? sb.st_size : 0;
    // When the index is empty or gives no keyframe, the packets are scanned instead.
    if (hasCompleteSampleIndex(fmt->iformat) && indexFromContainer(fmt.get(), *p, fileSize)) {
        p->indexedFromContainer_ = true;
        // Without its picture types (no parser, nothing read) the clip keeps the index's
        // numbering.
        if (p->formatName_ == "avi" && hasSimpleReordering(vpar->codec_id) &&
            vpar->video_delay > 0) {
            // Its result is ignored: when it fails, the index numbering stays.
            numberByDecodeOrder(fmt.get(), *p);
        }
    } else if (!scanPackets(fmt.get(), *p)) {
        return nullptr;
    }
    if (p->frameCount_ <= 0)
        return nullptr;
    return p;
}

bool KestMediaProbeBuilder::indexFromContainer(AVFormatContext* fmt, KestMediaProbe& p,
                                               int64_t fileSize) {
    AVStream* st = fmt->streams[p.videoStream_];
    const int entries = avformat_index_get_entries_count(st);
    if (entries <= 0)
        return false;
    int64_t shown = 0;     // samples shown, in decode order
    int64_t present = -1;  // of those, how many the file really holds
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        // Discarded entries get no index, so shown counts only samples that are presented.
        if (!e || (e->flags & AVINDEX_DISCARD_FRAME))
            continue;
        // A sample past the end of a cut-off file is not there to decode.
        if (present < 0 && fileSize > 0 && e->pos + e->size > fileSize)
            present = shown;
        if (e->flags & AVINDEX_KEYFRAME)
            p.keyframes_.push_back(shown);
        ++shown;
    }
    // The first sample running past the file's end cuts the count: with 300 entries and entry 250
    // reaching beyond fileSize, the clip has 250 frames, even if later entries fit.
    p.frameCount_ = present < 0 ? shown : present;
    // The index gives each keyframe's decode position: exact for closed GOPs. Where the track's
    // own tables say where the keyframes show (open GOPs), and agree on the count, use them.
    if (hasTrackTables(fmt->iformat)) {
        // The track tables replace the index's keyframes only when they count the same samples, so
        // a different reading cannot renumber frames.
        const std::optional<KestMp4SampleTable> table = KestMp4SampleTable::read(p.path_, st->id);
        if (table && table->shownCount() == shown) {
            p.keyframes_ = table->keyframes();
            useTrackTimes(st, table->presentationTimes(), p);
        }
    }
    // Keyframes past a cut-off end are dropped, so keyframeAtOrBefore stays below frameCount.
    std::erase_if(p.keyframes_, [&](int64_t k) { return k >= p.frameCount_; });
    return p.frameCount_ > 0 && !p.keyframes_.empty();
}

void KestMediaProbeBuilder::useTrackTimes(const AVStream* st, const std::vector<int64_t>& times,
                                          KestMediaProbe& p) {
    if (times.empty())
        return;
    // The times are made relative to the first entry.
    std::vector<int64_t> relative(times.size());
    for (size_t i = 0; i < times.size(); ++i)
        relative[i] = times[i] - times.front();
    const AVRational rate{int(p.frameRate_.num), int(p.frameRate_.den)};
    bool onGrid = true;
    for (size_t i = 0; i < relative.size() && onGrid; ++i)
        onGrid = kest::frameIndexOfPts(relative[i], 0, st->time_base, rate) == int64_t(i);
    if (onGrid)
        return;  // constant rate: the rate rule numbers every picture
    // Stored times switch frameIndexOfPts and ptsOfFrameIndex to the table lookups.
    p.pictureTimes_ = std::move(relative);
    // The clip's rate is the average: pictures over the track's duration.
    const AVRational avg = st->avg_frame_rate;
    if (avg.num > 0 && avg.den > 0) {
        p.frameRate_ = {avg.num, avg.den};
    } else if (st->duration > 0) {
        AVRational r;
        // Pictures over duration, reduced: 300 pictures over duration 10010 at time base 1/1000
        // give 300000/10010 = 30000/1001.
        av_reduce(&r.num, &r.den, int64_t(p.pictureTimes_.size()) * st->time_base.den,
                  st->duration * st->time_base.num, INT32_MAX);
        if (r.num > 0 && r.den > 0)
            p.frameRate_ = {r.num, r.den};
    }
}

bool KestMediaProbeBuilder::numberByDecodeOrder(AVFormatContext* fmt, KestMediaProbe& p) {
    const AVStream* st = fmt->streams[p.videoStream_];
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser(
        av_parser_init(st->codecpar->codec_id));
    kest::CodecContextPtr ctx(avcodec_alloc_context3(nullptr));
    if (!parser || !ctx || avcodec_parameters_to_context(ctx.get(), st->codecpar) < 0)
        return false;
    // Each packet is taken as a whole picture, so the parser reports a picture type for each
    // packet.
    parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        fmt->streams[i]->discard = int(i) == p.videoStream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    // Back to the start; if the stream seek fails, a seek over all streams to the earliest
    // position is tried.
    if (av_seek_frame(fmt, p.videoStream_, INT64_MIN, AVSEEK_FLAG_BACKWARD) < 0)
        avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, 0);
    struct Coded {
        int64_t dts;
        int64_t duration;
        bool bFrame;
        bool key;
    };
    std::vector<Coded> coded;
    kest::PacketPtr pkt = kest::makePacket();
    while (av_read_frame(fmt, pkt.get()) >= 0) {
        if (pkt->stream_index == p.videoStream_ && pkt->dts != AV_NOPTS_VALUE) {
            uint8_t* out = nullptr;
            int outSize = 0;
            av_parser_parse2(parser.get(), ctx.get(), &out, &outSize, pkt->data, pkt->size,
                             pkt->pts, pkt->dts, pkt->pos);
            // A packet without a duration counts as 1 tick, so the last reference still shows
            // after its decode time.
            coded.push_back({pkt->dts, pkt->duration > 0 ? pkt->duration : 1,
                             outSize > 0 && parser->pict_type == AV_PICTURE_TYPE_B,
                             (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        }
        av_packet_unref(pkt.get());
    }
    if (coded.empty())
        return false;
    // A reference picture shows when the next one is decoded; a B-frame when it is decoded.
    std::vector<std::pair<int64_t, int64_t>> times(coded.size());
    // Walking back from the end, each reference takes the decode time of the next reference, and
    // the last one takes the stream's end. For I0 P1 B2 B3 P4 with duration 1: P4 shows at 5, P1
    // at 4, I0 at 1, B2 and B3 at 2 and 3.
    int64_t nextReference = coded.back().dts + coded.back().duration;
    for (size_t i = coded.size(); i-- > 0;) {
        int64_t pts = coded[i].dts;
        if (!coded[i].bFrame) {
            pts = nextReference;
            nextReference = coded[i].dts;
        }
        times[i] = {coded[i].dts, pts};
    }
    // Sorted by decode time for the lookups below and in presentationTimeOfDecodeTime.
    std::sort(times.begin(), times.end());
    int64_t start = INT64_MAX;
    // The earliest presentation time becomes the start (1 in the example), so the first picture
    // shown is frame 0.
    for (const auto& t : times)
        start = std::min(start, t.second);
    const AVRational tb = st->time_base;
    const AVRational rate{int(p.frameRate_.num), int(p.frameRate_.den)};
    std::vector<int64_t> keyframes;
    for (size_t i = 0; i < coded.size(); ++i) {
        if (!coded[i].key)
            continue;
        const auto at = std::lower_bound(times.begin(), times.end(),
                                         std::pair<int64_t, int64_t>{coded[i].dts, INT64_MIN});
        // A keyframe's index comes from its presentation time, not its decode position: I0 shows
        // at 1, the start, so it is index 0.
        const int64_t k = kest::frameIndexOfPts(at->second, start, tb, rate);
        if (k >= 0 && k < p.frameCount_)
            keyframes.push_back(k);
    }
    if (keyframes.empty())
        return false;
    std::sort(keyframes.begin(), keyframes.end());
    // Several keyframes rounding to one index are kept once.
    keyframes.erase(std::unique(keyframes.begin(), keyframes.end()), keyframes.end());
    p.decodeTimes_ = std::move(times);
    p.videoStartPts_ = start;
    p.keyframes_ = std::move(keyframes);
    return true;
}

bool KestMediaProbeBuilder::scanPackets(AVFormatContext* fmt, KestMediaProbe& p) {
    // Only the video stream's packets are read.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        fmt->streams[i]->discard = int(i) == p.videoStream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    if (av_seek_frame(fmt, p.videoStream_, INT64_MIN, AVSEEK_FLAG_BACKWARD) < 0) {
        avformat_seek_file(fmt, -1, INT64_MIN, 0, 0, 0);
    }
    const AVStream* st = fmt->streams[p.videoStream_];
    kest::PacketPtr pkt = kest::makePacket();
    std::vector<int64_t> pts;
    std::vector<int64_t> keyPts;
    int64_t count = 0;
    while (av_read_frame(fmt, pkt.get()) >= 0) {
        if (pkt->stream_index == p.videoStream_) {
            // A packet without a pts falls back to its dts; one with neither still adds to the
            // count but gives no time.
            const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (t != AV_NOPTS_VALUE) {
                pts.push_back(t);
                if (pkt->flags & AV_PKT_FLAG_KEY)
                    keyPts.push_back(t);
            }
            ++count;
        }
        av_packet_unref(pkt.get());
    }
    if (count == 0 || pts.empty() || keyPts.empty())
        return false;
    // The minimum is taken, not the first packet's time, since packets can come out of
    // presentation order.
    const int64_t start = *std::min_element(pts.begin(), pts.end());
    // A start time from the stream wins over the scanned minimum.
    if (st->start_time == AV_NOPTS_VALUE)
        p.videoStartPts_ = start;
    const AVRational rate{int(p.frameRate_.num), int(p.frameRate_.den)};
    for (int64_t t : keyPts) {
        p.keyframes_.push_back(
            std::max<int64_t>(0, kest::frameIndexOfPts(t, p.videoStartPts_, st->time_base, rate)));
    }
    std::sort(p.keyframes_.begin(), p.keyframes_.end());
    p.keyframes_.erase(std::unique(p.keyframes_.begin(), p.keyframes_.end()), p.keyframes_.end());
    // The frame count is the number of video packets read, timed or not.
    p.frameCount_ = count;
    return true;
}
