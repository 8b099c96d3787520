#pragma once

// Keys of a file-information dictionary (QVariantMap) describing one media file. Each key's
// text is its own name; the spellings are shared with the peer and kept as they are.
//   NROrignMediaFilePathKey          QString: the file's path (the only key the importer fills)
//   NROrignMediaFileLengthKey        double: the file's length
//   NROrignMediaFileReslutionKey     QSizeF: picture width and height
//   NROrignMediaFileFrameRateKey     float: frames per second
//   NROrignMediaFileVideoCodecKey    integer: video four-character code
//   NROrignMediaFileAudioCodecKey    integer: audio four-character code
//   NROrignMediaFileVideoBiterateKey integer: video bits per second

inline constexpr const char* NROrignMediaFilePathKey = "NROrignMediaFilePathKey";
inline constexpr const char* NROrignMediaFileLengthKey = "NROrignMediaFileLengthKey";
inline constexpr const char* NROrignMediaFileReslutionKey = "NROrignMediaFileReslutionKey";
inline constexpr const char* NROrignMediaFileFrameRateKey = "NROrignMediaFileFrameRateKey";
inline constexpr const char* NROrignMediaFileVideoCodecKey = "NROrignMediaFileVideoCodecKey";
inline constexpr const char* NROrignMediaFileAudioCodecKey = "NROrignMediaFileAudioCodecKey";
inline constexpr const char* NROrignMediaFileVideoBiterateKey = "NROrignMediaFileVideoBiterateKey";
