#pragma once

// Property keys of the engine's property sets (IKestProperties). A key names one value of one
// type; the type is given beside each key (int = 32-bit integer, size = KestSize, rational =
// KestRational, float = 32-bit float). The numeric values are this engine's own: the high byte
// names the group, so that a key printed in a log shows where it belongs.
//
// Which property set holds which keys:
//   timeline (queried from IKestTimelineBase): Source, Render, MarkBook::Render, Codec (the
//     source file's codecs, read-only)
//   media encoder (queried from IKestMediaEncoder): Codec (the output's codecs, written)
//   global settings (IKestFactory::GetGlobalSettings): GlobalSetting

#include <cstdint>

using KestPropertyKey = uint32_t;

namespace KestKey {

namespace Source {
inline constexpr KestPropertyKey kSource_Size = 0x01000001;       // size: displayed picture size
inline constexpr KestPropertyKey kSource_Framerate = 0x01000002;  // rational: source frame rate
}  // namespace Source

namespace Render {
inline constexpr KestPropertyKey kRender_Size = 0x02000001;        // size: rendered picture size
inline constexpr KestPropertyKey kRender_Framerate = 0x02000002;   // rational: rendered frame rate
inline constexpr KestPropertyKey kRender_Channels = 0x02000003;    // int: audio channels
inline constexpr KestPropertyKey kRender_SampleRate = 0x02000004;  // int: audio samples/s
inline constexpr KestPropertyKey kRender_BitsPerSample = 0x02000005;  // int: audio sample bits
}  // namespace Render

namespace MarkBook {
namespace Render {
// int 0 or 1: whether marks (speed, reverse, replay, freezes) shape the rendered picture.
inline constexpr KestPropertyKey kRender_MarkdownsEnable = 0x03000001;
}  // namespace Render
}  // namespace MarkBook

namespace Codec {
// int: container four-character code, first character in the lowest byte ("MP4 ").
inline constexpr KestPropertyKey kFourCC = 0x04000001;
inline constexpr KestPropertyKey kVideo_Disable = 0x04000002;  // int: 1 = write no video
inline constexpr KestPropertyKey kAudio_Disable = 0x04000003;  // int: 1 = write no audio

namespace Video {
inline constexpr KestPropertyKey kFourCC = 0x05000001;     // int: video codec code ("H264")
inline constexpr KestPropertyKey kBitrate = 0x05000002;    // int: bits per second
inline constexpr KestPropertyKey kWidth = 0x05000003;      // int: pixels
inline constexpr KestPropertyKey kHeight = 0x05000004;     // int: pixels
inline constexpr KestPropertyKey kFrameRate = 0x05000005;  // float: frames per second
}  // namespace Video

namespace Audio {
inline constexpr KestPropertyKey kFourCC = 0x06000001;         // int: audio codec code ("AAC ")
inline constexpr KestPropertyKey kBitrate = 0x06000002;        // int: bits per second
inline constexpr KestPropertyKey kBitsPerSample = 0x06000003;  // int
inline constexpr KestPropertyKey kIsVBR = 0x06000004;          // int: 1 = variable bit rate
inline constexpr KestPropertyKey kSampleRate = 0x06000005;     // int: samples per second
inline constexpr KestPropertyKey kChannels = 0x06000006;       // int
}  // namespace Audio
}  // namespace Codec

namespace GlobalSetting {
// int: 0 = software decoding, 1 = the platform's decoders where available.
inline constexpr KestPropertyKey kGlobalSetting_DecoderType = 0x07000001;
// int: 0 = no hardware acceleration, 1 = acceleration where available.
inline constexpr KestPropertyKey kGlobalSetting_AccType = 0x07000002;
}  // namespace GlobalSetting

}  // namespace KestKey
