#include "Kest/Media/KestLocalInput.h"

#include <cstdio>

namespace kest {

namespace {
// Demuxers that read only the file they are given. Left out on purpose: concat, hls, dash,
// image2 (sequence patterns), tee-like and other meta formats that open further paths.
constexpr const char* kFormatWhitelist =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,mpegvideo,flv,asf,mxf,h264,hevc,"
    "m4v,mjpeg,ogg,wav,mp3,aac,dv,nut";
}  // namespace

FormatContextPtr openLocalInput(const std::string& absolutePath) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        av_dict_free(&options);
        return nullptr;
    }
    // The "file:" prefix makes FFmpeg take the whole path as a file name, colons included.
    const std::string url = "file:" + absolutePath;
    const int err = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (err < 0) {  // avformat_open_input freed the context
        std::fprintf(stderr, "Kest: cannot open media file: %s\n", errorText(err).c_str());
        return nullptr;
    }
    return FormatContextPtr(raw);
}

int64_t frameIndexOfPts(int64_t pts, int64_t startPts, AVRational timeBase, AVRational frameRate) {
    // index = (pts - start) * tb * rate, rounded to nearest.
    return av_rescale_q_rnd(pts - startPts, timeBase, av_inv_q(frameRate),
                            AVRounding(AV_ROUND_NEAR_INF));
}

int64_t ptsOfFrameIndex(int64_t index, int64_t startPts, AVRational timeBase,
                        AVRational frameRate) {
    return startPts +
           av_rescale_q_rnd(index, av_inv_q(frameRate), timeBase, AVRounding(AV_ROUND_NEAR_INF));
}

VideoInput openVideoInput(const std::string& absolutePath, int videoStream,
                          const std::function<void(AVCodecContext&)>& configure,
                          std::string_view logPrefix) {
    FormatContextPtr fmt = openLocalInput(absolutePath);
    if (!fmt || videoStream < 0 || unsigned(videoStream) >= fmt->nb_streams)
        return {};
    // Stream parameters must be complete for the decoder; the probe already paid this read.
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return {};
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        fmt->streams[i]->discard = int(i) == videoStream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* st = fmt->streams[videoStream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return {};
    CodecContextPtr dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), st->codecpar) < 0)
        return {};
    dec->pkt_timebase = st->time_base;
    configure(*dec);
    if (int err = avcodec_open2(dec.get(), codec, nullptr); err < 0) {
        std::fprintf(stderr, "Kest: %.*scannot open the video decoder: %s\n", int(logPrefix.size()),
                     logPrefix.data(), errorText(err).c_str());
        return {};
    }
    return {std::move(fmt), std::move(dec)};
}

}  // namespace kest
