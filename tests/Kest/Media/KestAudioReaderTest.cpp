#include "Kest/Media/KestAudioReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "Kest/KestFixtures.h"
#include "Kest/Media/KestFFmpeg.h"
#include "support/TempDir.h"

using namespace kestfixtures;

namespace {

std::shared_ptr<const KestMediaProbe> probeOf(const FrameCodedClip::Options& o) {
    return KestMediaProbe::open(FrameCodedClip::make(o));
}

std::vector<float> floats(const std::vector<uint8_t>& bytes) {
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// Sign changes of channel 0 per second: twice the tone's frequency.
double crossingsPerSecond(const std::vector<float>& s, int channels, int rate) {
    int crossings = 0;
    for (size_t i = channels; i < s.size(); i += channels) {
        if ((s[i - channels] < 0) != (s[i] < 0))
            ++crossings;
    }
    return crossings * double(rate) / double(s.size() / channels);
}

double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

}  // namespace

TEST(KestAudioReader, RangesHaveExactLengthsAndJoinWithoutGaps) {
    auto probe = probeOf(h264Mp4());  // 90 frames at 30000/1001, 48 kHz stereo 1 kHz tone
    ASSERT_TRUE(probe);
    auto whole = KestAudioReader::open(probe, {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->sampleRate(), 48000);
    EXPECT_EQ(whole->channels(), 2);
    EXPECT_EQ(whole->sampleOfFrame(1), 1602);  // 48000 x 1001 / 30000 = 1601.6
    EXPECT_EQ(whole->sampleOfFrame(90), 144144);

    const std::vector<float> all = floats(whole->read(0, 89));
    ASSERT_EQ(all.size(), size_t(144144 * 2));
    EXPECT_NEAR(rms(all), 0.354, 0.03);
    // The tone starts at the first sample: the codec's priming packet, stamped before 0, is
    // decoded too (without it the first half frame comes out as silence).
    EXPECT_NEAR(rms(std::vector<float>(all.begin(), all.begin() + 2 * 512)), 0.354, 0.03);
    EXPECT_NEAR(crossingsPerSecond(all, 2, 48000), 2000, 40);

    // Consecutive reads continue the decode: byte for byte the same as one read.
    auto pieces = KestAudioReader::open(probe, {});
    std::vector<float> joined;
    for (int64_t f = 0; f < 90; f += 7) {
        const std::vector<float> part = floats(pieces->read(f, std::min<int64_t>(f + 6, 89)));
        EXPECT_EQ(part.size(), size_t(2 * (pieces->sampleOfFrame(std::min<int64_t>(f + 7, 90)) -
                                           pieces->sampleOfFrame(f))));
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, all);
}

TEST(KestAudioReader, ASeekLandsOnTheSameSamplesAsReadingThrough) {
    auto probe = probeOf(h264MovTimecode());  // 50 frames at 24 fps: 2000 samples a frame
    const std::vector<float> through = floats(KestAudioReader::open(probe, {})->read(0, 49));
    ASSERT_EQ(through.size(), size_t(2 * 100000));

    auto reader = KestAudioReader::open(probe, {});
    ASSERT_TRUE(reader);
    // (The last AAC frame of the file decodes slightly differently after a seek: stay clear.)
    const std::vector<float> late = floats(reader->read(38, 47));
    const std::vector<float> early = floats(reader->read(7, 20));  // backwards: a seek
    ASSERT_EQ(late.size(), size_t(2 * 20000));
    ASSERT_EQ(early.size(), size_t(2 * 28000));
    auto sameAs = [&](const std::vector<float>& part, int64_t firstFrame) {
        double worst = 0;
        for (size_t i = 0; i < part.size(); ++i) {
            worst = std::max(worst, double(std::abs(part[i] - through[firstFrame * 4000 + i])));
        }
        return worst;
    };
    EXPECT_LT(sameAs(late, 38), 1e-3);
    EXPECT_LT(sameAs(early, 7), 1e-3);
    // Ranges are clipped to the clip; an empty one gives nothing.
    EXPECT_TRUE(reader->read(10, 5).empty());
    EXPECT_EQ(reader->read(45, 400).size(), size_t(5 * 2000 * 2 * sizeof(float)));
}

TEST(KestAudioReader, ResamplesToTheRequestedFormat) {
    KestAudioReader::Options o;
    o.sampleRate = 44100;
    o.channels = 1;
    o.format = KestSampleFormat::S16;
    auto reader = KestAudioReader::open(probeOf(h264Mp4()), o);
    ASSERT_TRUE(reader);
    const std::vector<uint8_t> bytes = reader->read(30, 59);
    const int64_t samples = reader->sampleOfFrame(60) - reader->sampleOfFrame(30);
    EXPECT_EQ(samples, 44144);  // 30 x 1001 / 30000 s at 44.1 kHz, rounded at both ends
    ASSERT_EQ(bytes.size(), size_t(samples * 2));
    std::vector<float> asFloat(samples);
    for (int64_t i = 0; i < samples; ++i) {
        int16_t v;
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        asFloat[i] = v / 32768.0f;
    }
    EXPECT_NEAR(crossingsPerSecond(asFloat, 1, 44100), 2000, 40);
    EXPECT_NEAR(rms(asFloat), 0.354, 0.03);
}

TEST(KestAudioReader, ClipWithoutAudioHasNoReader) {
    EXPECT_FALSE(KestAudioReader::open(probeOf(h264OpenGop()), {}));
    EXPECT_FALSE(KestAudioReader::open(nullptr, {}));
}

TEST(KestAudioReader, ADamagedPacketCostsItsSamplesNotTheRest) {
    // Two audio packets near 1 s overwritten with noise: the tone is back right after them.
    const std::string clip = FrameCodedClip::make(h264Mp4());
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    {
        kest::FormatContextPtr fmt;
        AVFormatContext* raw = nullptr;
        ASSERT_GE(avformat_open_input(&raw, clip.c_str(), nullptr, nullptr), 0);
        fmt.reset(raw);
        ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
        const int audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        ASSERT_GE(audio, 0);
        kest::PacketPtr pkt = kest::makePacket();
        int damaged = 0;
        while (damaged < 2 && av_read_frame(raw, pkt.get()) >= 0) {
            const double t = pkt->pts * av_q2d(raw->streams[audio]->time_base);
            if (pkt->stream_index == audio && t > 1.0 && pkt->pos > 0) {
                for (int i = 0; i < pkt->size; ++i)
                    bytes[size_t(pkt->pos) + i] = char(0x5A ^ (i * 37));
                ++damaged;
            }
            av_packet_unref(pkt.get());
        }
        ASSERT_EQ(damaged, 2);
    }
    TempDir dir;
    const std::string path = dir.file("damaged.mp4").toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    auto probe = KestMediaProbe::open(path);
    ASSERT_TRUE(probe);
    auto reader = KestAudioReader::open(probe, {});
    ASSERT_TRUE(reader);
    const std::vector<float> all = floats(reader->read(0, 89));
    ASSERT_EQ(all.size(), size_t(144144 * 2));
    // From 1.5 s on, well after the damage, sample for sample as in the undamaged clip.
    const std::vector<float> good =
        floats(KestAudioReader::open(probeOf(h264Mp4()), {})->read(0, 89));
    ASSERT_EQ(good.size(), all.size());
    float worst = 0;
    for (size_t i = 2 * 72000; i < all.size(); ++i)
        worst = std::max(worst, std::abs(all[i] - good[i]));
    EXPECT_LT(worst, 0.01f);
}
