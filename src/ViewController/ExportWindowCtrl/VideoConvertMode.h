#pragma once

#include <cstdint>

// The export flow that the export windows serve; the value is the declaration order.
//   kDrovikConvertMode  a new settings window's value; names are checked with the source's
//                       extension and the progress window records no output at the finish
//   kMergeConvertMode   not set by the tool
//   kVekConvertMode     every export of the tool: the chosen format's extension, and the output
//                       is recorded at the finish (hand-over, deletion on cancel)
enum VideoConvertMode : uint8_t {
    kDrovikConvertMode = 0,
    kMergeConvertMode = 1,
    kVekConvertMode = 2,
};

// User-defaults keys of the export windows (the texts are what is stored).
inline constexpr const char* kSelectdFilePathStringKey = "kSelectdFilePathStringKey";
inline constexpr const char* AfterConvertFinishedDoSameThingKey =
    "AfterConvertFinishedDoSameThingKey";
// The constant's name and its stored text differ on purpose.
inline constexpr const char* kSelectdResolutionKey = "kSelectdResolutionExKey";
inline constexpr const char* kSelectdFrameRateKey = "kSelectdFrameRateKey";
inline constexpr const char* kSelectdFormatKey = "kSelectdFormatKey";
// The number of finished exports; only the progress window reads and writes it.
inline constexpr const char* ConvertedSuccessedTimeKey = "ConvertedSuccessedTimeKey";

// The after-export actions. The settings window offers "Do Nothing" and uploadToVantrelKey; the
// progress window acts on all five.
inline constexpr const char* kDoNothingAction = "Do Nothing";
inline constexpr const char* uploadToVantrelKey = "Upload to Vantrel";
inline constexpr const char* uploadToOrvaneKey = "Upload to Orvane";
inline constexpr const char* PutComputerToSleepKey = "Put Computer to Sleep";
inline constexpr const char* ShutDownMyComputerKey = "Shut Down My Computer";

// The resolution and frame-rate choice that keeps the clip's own value.
inline constexpr const char* kSameAsSource = "Same as Source";

// The resolution choices in menu order (not by size).
inline constexpr const char* Resolution_Arr[] = {
    "Same as Source", "4000x3000", "3840x2160", "2704x1520", "2704x2028",
    "1920x1440",      "1920x1080", "1280x960",  "1280x720",  "848x480",
};
