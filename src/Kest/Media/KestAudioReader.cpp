/*
 * Decodes a clip's audio stream into interleaved PCM at a chosen rate, channel count and sample
 * format, addressed by video frame index. read turns a frame range into a sample range counted
 * from the first video picture, seeks when its start falls outside the buffered samples, then
 * calls decodeMore, which adds one decoded and resampled frame to the carry buffer per call, until
 * the range is covered or the stream ends. seekTo resets the decoder, resampler and buffer
 * together. Gaps are filled with silence, and open must succeed before reading.
 */
#include "Kest/Media/KestAudioReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

#include "Kest/Media/KestFFmpeg.h"
#include "Kest/Media/KestLocalInput.h"

namespace {
// Audio decoded before the wanted sample after a seek, so the codec's overlap is warmed up.
constexpr int64_t kSeekPreRollSamples = 4096;
// A frame starting further than this after the samples so far follows lost samples.
constexpr int64_t kGapSamples = 256;
// Decode failures in a row after which the audio is given up (silence from there).
constexpr int kMaxErrorsInARow = 64;
}  // namespace

struct KestAudioReader::State {
    kest::FormatContextPtr fmt;
    kest::CodecContextPtr dec;
    kest::SwrContextPtr swr;
    kest::PacketPtr pkt;
    kest::FramePtr frame;
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t videoStartSample = 0;  // the clip's first picture, in output samples
    std::vector<uint8_t> carry;    // resampled, not yet read
    int64_t carryStart = 0;        // sample of carry's first frame
    bool positioned = false;       // carryStart is known
    bool ended = false;            // the decoder gave all it has
    bool flushed = false;          // the end of the file was sent to the decoder
    bool packetHeld = false;       // pkt was refused (EAGAIN) and is sent again
    // Bytes per sample frame over all channels: 2 channels of Float give 8, of 16-bit give 4.
    int bytesPerFrame = 0;

    // For example carryStart 1000 with 8000 bytes carried at 8 bytes per frame ends at 2000.
    int64_t carryEnd() const { return carryStart + int64_t(carry.size()) / bytesPerFrame; }
};

KestAudioReader::KestAudioReader() : s_(std::make_unique<State>()) {}
KestAudioReader::~KestAudioReader() = default;

std::unique_ptr<KestAudioReader> KestAudioReader::open(std::shared_ptr<const KestMediaProbe> probe,
                                                       const Options& options) {
    if (!probe || !probe->hasAudio())
        return nullptr;
    std::unique_ptr<KestAudioReader> r(new KestAudioReader());
    State& s = *r->s_;
    s.fmt = kest::openLocalInput(probe->path());
    if (!s.fmt || avformat_find_stream_info(s.fmt.get(), nullptr) < 0)
        return nullptr;
    s.stream = probe->audioStream();
    if (s.stream < 0 || unsigned(s.stream) >= s.fmt->nb_streams)
        return nullptr;
    for (unsigned i = 0; i < s.fmt->nb_streams; ++i) {
        s.fmt->streams[i]->discard = int(i) == s.stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* st = s.fmt->streams[s.stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return nullptr;
    s.dec.reset(avcodec_alloc_context3(codec));
    if (!s.dec || avcodec_parameters_to_context(s.dec.get(), st->codecpar) < 0)
        return nullptr;
    s.dec->pkt_timebase = st->time_base;
    if (int err = avcodec_open2(s.dec.get(), codec, nullptr); err < 0) {
        std::fprintf(stderr, "Kest: cannot open the audio decoder: %s\n",
                     kest::errorText(err).c_str());
        return nullptr;
    }
    s.pkt = kest::makePacket();
    s.frame = kest::makeFrame();
    s.timeBase = st->time_base;
    r->options_ = options;
    // A zero or negative option takes the stream's own rate or channel count.
    r->sampleRate_ = options.sampleRate > 0 ? options.sampleRate : st->codecpar->sample_rate;
    r->channels_ = options.channels > 0 ? options.channels : st->codecpar->ch_layout.nb_channels;
    if (r->sampleRate_ <= 0 || r->channels_ <= 0)
        return nullptr;
    s.bytesPerFrame = r->channels_ * (options.format == KestSampleFormat::Float ? 4 : 2);
    const KestRational vtb = probe->videoTimeBase();
    // The video's start time in output samples, which every audio position is made relative to, so
    // sample 0 lines up with the first picture.
    s.videoStartSample =
        av_rescale_q(probe->videoStartPts(), AVRational{int(vtb.num), int(vtb.den)},
                     AVRational{1, r->sampleRate_});
    r->probe_ = std::move(probe);
    return r;
}

int64_t KestAudioReader::sampleOfFrame(int64_t frame) const {
    const KestRational rate = probe_->frameRate();
    // Rounds to the nearest sample: at 48000 Hz and 30000/1001 fps, frame 30 maps to 30 × 48000 ×
    // 1001 / 30000 = 48048.
    return av_rescale_rnd(frame, int64_t(sampleRate_) * rate.den, rate.num,
                          AVRounding(AV_ROUND_NEAR_INF));
}

bool KestAudioReader::seekTo(int64_t sample) {
    State& s = *s_;
    // Before 0 too: the file's first packets may be the codec's priming, stamped before 0.
    const int64_t from = sample - kSeekPreRollSamples + s.videoStartSample;
    // For sample 48048 with no video start offset, the seek aims at 43952 in output samples, then
    // is converted to the stream's time base.
    const int64_t ts = av_rescale_q(from, AVRational{1, sampleRate_}, s.timeBase);
    if (av_seek_frame(s.fmt.get(), s.stream, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // If the backward seek fails, seeks to the start of the file instead.
        avformat_seek_file(s.fmt.get(), s.stream, INT64_MIN, INT64_MIN, INT64_MAX, 0);
    }
    avcodec_flush_buffers(s.dec.get());
    // The resampler is dropped so buffered delay from the old position is not mixed in; decodeMore
    // rebuilds it from the next frame. positioned false makes that next frame set carryStart.
    s.swr.reset();
    s.carry.clear();
    s.positioned = false;
    s.ended = false;
    s.flushed = false;
    if (s.packetHeld) {
        av_packet_unref(s.pkt.get());
        s.packetHeld = false;
    }
    return true;
}

bool KestAudioReader::decodeMore() {
    State& s = *s_;
    // Counted within this call only: each decoded frame returns, so the count restarts on the next
    // call.
    int errorsInARow = 0;
    for (;;) {
        int err = avcodec_receive_frame(s.dec.get(), s.frame.get());
        if (err == AVERROR(EAGAIN)) {
            // With end of file already sent, an empty decoder means all audio has been returned.
            if (s.flushed) {
                s.ended = true;
                return false;
            }
            if (!s.packetHeld) {
                err = av_read_frame(s.fmt.get(), s.pkt.get());
                if (err < 0) {
                    // A read failure, including end of file, switches to draining by sending a
                    // null packet.
                    s.flushed = true;
                    avcodec_send_packet(s.dec.get(), nullptr);
                    continue;
                }
                if (s.pkt->stream_index != s.stream) {
                    av_packet_unref(s.pkt.get());
                    continue;
                }
            }
            s.packetHeld = false;
            err = avcodec_send_packet(s.dec.get(), s.pkt.get());
            if (err == AVERROR(EAGAIN)) {
                s.packetHeld = true;  // taken once a frame is received: sent again then
                continue;
            }
            av_packet_unref(s.pkt.get());
            if (err < 0) {
                // A damaged packet costs its samples; the gap is filled with silence below.
                std::fprintf(stderr, "Kest: audio packet skipped: %s\n",
                             kest::errorText(err).c_str());
            }
            continue;
        }
        // Errors other than end of file are skipped until more than 64 occur in one call; past
        // that, or at end of file, the stream is treated as ended.
        if (err < 0 && err != AVERROR_EOF && ++errorsInARow <= kMaxErrorsInARow) {
            // A frame that failed to decode: the decoder goes on with the packets after it
            // (or, draining, with what it still holds).
            std::fprintf(stderr, "Kest: audio frame lost: %s\n", kest::errorText(err).c_str());
            continue;
        }
        if (err < 0) {
            s.ended = true;
            // Drain what the resampler still holds.
            if (s.swr && s.positioned) {
                const int room = swr_get_out_samples(s.swr.get(), 0);
                if (room > 0) {
                    const size_t old = s.carry.size();
                    s.carry.resize(old + size_t(room) * s.bytesPerFrame);
                    uint8_t* out = s.carry.data() + old;
                    const int n = swr_convert(s.swr.get(), &out, room, nullptr, 0);
                    s.carry.resize(old + size_t(std::max(0, n)) * s.bytesPerFrame);
                }
            }
            return false;
        }
        AVFrame* f = s.frame.get();
        // The resampler is built from the first frame after open or a seek, taking that frame's
        // layout, format and rate; later frames reuse it unchanged.
        if (!s.swr) {
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, channels_);
            // Zeroed: copying into a layout first releases what it holds.
            AVChannelLayout inLayout{};
            int layoutErr = 0;
            // An unspecified order falls back to the default layout for its channel count.
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
            } else {
                layoutErr = av_channel_layout_copy(&inLayout, &f->ch_layout);
            }
            SwrContext* swr = nullptr;
            const AVSampleFormat outFormat =
                options_.format == KestSampleFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
            err = layoutErr < 0
                      ? layoutErr
                      : swr_alloc_set_opts2(&swr, &outLayout, outFormat, sampleRate_, &inLayout,
                                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&inLayout);
            av_channel_layout_uninit(&outLayout);
            // Owned before the check so the failure path below frees it through reset.
            s.swr.reset(swr);
            if (err >= 0)
                err = swr_init(swr);
            if (err < 0) {
                std::fprintf(stderr, "Kest: cannot set up the audio resampler: %s\n",
                             kest::errorText(err).c_str());
                s.swr.reset();
                s.ended = true;
                av_frame_unref(f);
                return false;
            }
        }
        const int64_t t = f->best_effort_timestamp;
        // Position in output samples relative to the video start, e.g. time base 1/48000 at 48000
        // Hz, pts 96000 and videoStartSample 1024 give 94976; with no timestamp the frame
        // continues from carryEnd, or 0 before positioning.
        const int64_t at =
            t != AV_NOPTS_VALUE
                ? av_rescale_q(t, s.timeBase, AVRational{1, sampleRate_}) - s.videoStartSample
                : (s.positioned ? s.carryEnd() : 0);
        // The first frame fixes carryStart; later frames more than 256 samples past carryEnd get
        // silence in between, e.g. carryEnd 10000 and at 10300 add 300 zero samples, while smaller
        // gaps or overlaps are appended directly.
        if (!s.positioned) {
            s.carryStart = at;
            s.positioned = true;
        } else if (at - s.carryEnd() > kGapSamples) {
            // Samples lost before this frame (a damaged packet): silence keeps the rest in time.
            s.carry.resize(s.carry.size() + size_t(at - s.carryEnd()) * s.bytesPerFrame, 0);
        }
        // An upper bound on output samples for this input plus resampler delay; the buffer is
        // grown by it and shrunk back to what swr_convert wrote.
        const int room = swr_get_out_samples(s.swr.get(), f->nb_samples);
        if (room < 0) {
            std::fprintf(stderr, "Kest: audio resampler: %s\n", kest::errorText(room).c_str());
            av_frame_unref(f);
            return true;
        }
        const size_t old = s.carry.size();
        s.carry.resize(old + size_t(room) * s.bytesPerFrame);
        uint8_t* out = s.carry.data() + old;
        const int n = swr_convert(s.swr.get(), &out, room,
                                  const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        if (n < 0)
            std::fprintf(stderr, "Kest: audio resampler: %s\n", kest::errorText(n).c_str());
        s.carry.resize(old + size_t(std::max(0, n)) * s.bytesPerFrame);
        av_frame_unref(f);
        return true;
    }
}

std::vector<uint8_t> KestAudioReader::read(int64_t first, int64_t last) {
    State& s = *s_;
    first = std::max<int64_t>(first, 0);
    // The range is clamped to the clip's frames; an empty or inverted result returns no bytes.
    last = std::min<int64_t>(last, probe_->frameCount() - 1);
    if (first > last)
        return {};
    const int64_t s0 = sampleOfFrame(first);
    const int64_t s1 = sampleOfFrame(last + 1);
    // A start equal to carryEnd is kept, so reading frames 0 to 29 and then 30 onward continues
    // without a seek.
    if (!s.positioned || s0 < s.carryStart || s0 > s.carryEnd())
        seekTo(s0);
    // Stops once the carry reaches s1 or the decoder has ended; a short carry leaves the remainder
    // silent.
    while (!s.ended && (!s.positioned || s.carryEnd() < s1))
        decodeMore();

    std::vector<uint8_t> out(size_t(s1 - s0) * s.bytesPerFrame, 0);  // silence where none
    if (s.positioned) {
        const int64_t a = std::max(s0, s.carryStart);
        const int64_t b = std::min(s1, s.carryEnd());
        if (b > a) {
            std::memcpy(out.data() + (a - s0) * s.bytesPerFrame,
                        s.carry.data() + (a - s.carryStart) * s.bytesPerFrame,
                        size_t(b - a) * s.bytesPerFrame);
        }
        // Keep only what a following read can use.
        const int64_t keepFrom = std::clamp(s1, s.carryStart, s.carryEnd());
        // Samples before s1 are discarded, clamped into the carry so a carry that ends before s1
        // is emptied, and carryStart moves to match.
        s.carry.erase(s.carry.begin(),
                      s.carry.begin() + (keepFrom - s.carryStart) * s.bytesPerFrame);
        s.carryStart = keepFrom;
    }
    return out;
}
