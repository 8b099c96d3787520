#pragma once

// The clips the engine tests share (made once per run by FrameCodedClip).

#include <string>

#include "support/FrameCodedClip.h"

namespace kestfixtures {

using Codec = FrameCodedClip::Codec;
using Container = FrameCodedClip::Container;

// H.264 with B-frames, closed GOPs of 12, 29.97 fps, AAC audio, MP4.
inline FrameCodedClip::Options h264Mp4() {
    FrameCodedClip::Options o;
    o.frames = 90;
    o.audio = true;
    return o;
}
// H.264 with 3 B-frames and open GOPs of 10, 25 fps, MP4.
inline FrameCodedClip::Options h264OpenGop() {
    FrameCodedClip::Options o;
    o.frames = 75;
    o.gop = 10;
    o.bFrames = 3;
    o.openGop = true;
    o.rateNum = 25;
    o.rateDen = 1;
    return o;
}
// H.264 in MOV with a timecode track and audio, 24 fps.
inline FrameCodedClip::Options h264MovTimecode() {
    FrameCodedClip::Options o;
    o.container = Container::Mov;
    o.frames = 50;
    o.gop = 8;
    o.rateNum = 24;
    o.rateDen = 1;
    o.audio = true;
    o.timecode = "01:00:00:00";
    return o;
}
// MPEG-4 part 2 with B-frames in Matroska (no complete sample index: counted by packet scan).
inline FrameCodedClip::Options mpeg4Mkv() {
    FrameCodedClip::Options o;
    o.codec = Codec::Mpeg4;
    o.container = Container::Mkv;
    o.frames = 60;
    o.gop = 15;
    o.rateNum = 30;
    o.rateDen = 1;
    return o;
}
// Motion JPEG in AVI: every frame a keyframe.
inline FrameCodedClip::Options mjpegAvi() {
    FrameCodedClip::Options o;
    o.codec = Codec::Mjpeg;
    o.container = Container::Avi;
    o.frames = 40;
    o.gop = 1;
    o.bFrames = 0;
    o.rateNum = 50;
    o.rateDen = 1;
    return o;
}

// MPEG-4 part 2 with 2 B-frames in AVI: the container stores decode times only.
inline FrameCodedClip::Options mpeg4Avi() {
    FrameCodedClip::Options o;
    o.codec = Codec::Mpeg4;
    o.container = Container::Avi;
    o.frames = 60;
    o.gop = 12;
    o.bFrames = 2;
    o.rateNum = 30;
    o.rateDen = 1;
    return o;
}
// H.264 in MP4 whose display matrix turns the pictures clockwise by `degrees`.
inline FrameCodedClip::Options h264Rotated(int degrees) {
    FrameCodedClip::Options o;
    o.frames = 30;
    o.gop = 10;
    o.rotation = degrees;
    return o;
}
// H.264 in MP4 at a variable rate averaging 30 fps (durations alternate 1.6 and 0.4 periods).
inline FrameCodedClip::Options h264VariableRate() {
    FrameCodedClip::Options o;
    o.frames = 60;
    o.gop = 12;
    o.rateNum = 30;
    o.rateDen = 1;
    o.variableRate = true;
    return o;
}

}  // namespace kestfixtures
