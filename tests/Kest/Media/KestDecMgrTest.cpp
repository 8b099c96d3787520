/*
 * Tests the decoder manager made through CoCreateInstance and the media-info objects it returns
 * for generated clips. infoOf wraps each path in a BSTR for the call and frees it afterwards. The
 * tests check which fields are filled for each detail flag, what out-of-range program and stream
 * indices answer, and the error codes and cleared outputs for paths the probe refuses and for null
 * arguments.
 */
#include "Kest/Media/KestDecMgr.h"

#include <gtest/gtest.h>

#include "Kest/KestFixtures.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Kest/Runtime/KestStrings.h"

using namespace kestfixtures;

namespace {

// Uses EXPECT because gtest's ASSERT only works in functions returning void; callers check the
// returned pointer themselves.
KestComPtr<IDecMgr> makeDecMgr() {
    KestComPtr<IDecMgr> mgr;
    EXPECT_EQ(CoCreateInstance(CLSID_CDecMgr, IID_IDecMgr, mgr.putVoid()), S_OK);
    return mgr;
}

// Asks `mgr` for the information of `path` (a runtime string made and freed around the call).
HRESULT infoOf(IDecMgr* mgr, const std::string& path, int32_t detail,
               KestComPtr<IMediaInfo>& info) {
    const std::wstring wide = kest::fromUtf8(path);
    BSTR s = SysAllocString(wide.c_str());
    const HRESULT hr = mgr->GetMediaInfo(s, kKestMediaInfoOpen_Default, detail, info.put());
    // The string is freed whatever the call answered.
    SysFreeString(s);
    return hr;
}

}  // namespace

TEST(KestDecMgr, ListsTheVideoWithItsSizeAndTheAudioWithout) {
    auto mgr = makeDecMgr();
    ASSERT_TRUE(mgr);
    KestComPtr<IMediaInfo> info;
    // The MOV also holds a timecode track, which is not listed.
    ASSERT_EQ(
        infoOf(mgr.get(), FrameCodedClip::make(h264MovTimecode()), kKestMediaInfoDetail_All, info),
        S_OK);
    ASSERT_TRUE(info);
    double seconds = -1;
    EXPECT_EQ(info->GetDuration(&seconds), S_OK);
    // 50 frames at 24 fps last 50 / 24 s, about 2.083 s.
    EXPECT_DOUBLE_EQ(seconds, 50.0 / 24.0);
    EXPECT_EQ(info->GetDuration(nullptr), E_POINTER);
    ASSERT_EQ(info->GetProgramCount(), 1);
    // The two streams are video at index 0 and audio at index 1.
    ASSERT_EQ(info->GetStreamCount(0), 2);
    const KestSize* size = info->GetStreamPictureSize(0, 0);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 160);
    EXPECT_EQ(size->height, 120);
    // The audio stream at index 1 has no picture size.
    EXPECT_FALSE(info->GetStreamPictureSize(0, 1));  // audio
    // Out of range.
    EXPECT_EQ(info->GetStreamCount(1), 0);
    EXPECT_EQ(info->GetStreamCount(-1), 0);
    EXPECT_FALSE(info->GetStreamPictureSize(0, 2));
    EXPECT_FALSE(info->GetStreamPictureSize(1, 0));
    EXPECT_FALSE(info->GetStreamPictureSize(0, -1));
}

TEST(KestDecMgr, GivesOnlyTheDetailAskedFor) {
    auto mgr = makeDecMgr();
    const std::string clip = FrameCodedClip::make(h264OpenGop());  // 75 frames at 25 fps
    struct Case {
        int32_t detail;
        double seconds;
        int32_t programs;
        bool sized;
    };
    // Each case is detail flags, expected seconds, program count and whether a picture size is
    // given. 75 frames at 25 fps is 3.0 s. When the duration is not asked for, seconds reads 0.0
    // rather than staying -1, and without the stream flag there are no programs.
    const Case cases[] = {
        {kKestMediaInfoDetail_Duration, 3.0, 0, false},
        {kKestMediaInfoDetail_Streams, 0.0, 1, false},
        {kKestMediaInfoDetail_Streams | kKestMediaInfoDetail_PictureSize, 0.0, 1, true},
        {kKestMediaInfoDetail_All, 3.0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        KestComPtr<IMediaInfo> info;
        ASSERT_EQ(infoOf(mgr.get(), clip, c.detail, info), S_OK);
        double seconds = -1;
        info->GetDuration(&seconds);
        EXPECT_DOUBLE_EQ(seconds, c.seconds);
        EXPECT_EQ(info->GetProgramCount(), c.programs);
        // The clip's single stream makes the stream count equal the program count; with no
        // programs, index 0 is out of range and gives 0.
        EXPECT_EQ(info->GetStreamCount(0), c.programs);  // video only: no audio in this clip
        EXPECT_EQ(info->GetStreamPictureSize(0, 0) != nullptr, c.sized);
    }
}

TEST(KestDecMgr, RefusesWhatTheProbeRefuses) {
    auto mgr = makeDecMgr();
    FrameCodedClip::Options cut = h264Mp4();
    cut.truncated = true;
    // A pipe, a missing file, a concat: path and a truncated clip each give KEST_E_CANNOTOPEN and
    // no info object.
    for (const std::string& path :
         {std::string("pipe:0"), std::string("/no/such.mp4"),
          "concat:" + FrameCodedClip::make(h264Mp4()), FrameCodedClip::make(cut)}) {
        KestComPtr<IMediaInfo> info;
        EXPECT_EQ(infoOf(mgr.get(), path, kKestMediaInfoDetail_All, info), KEST_E_CANNOTOPEN)
            << path;
        EXPECT_FALSE(info);
    }
    // A non-null preset shows that the call with a null path resets out to nullptr.
    IMediaInfo* out = reinterpret_cast<IMediaInfo*>(0x1);
    EXPECT_EQ(mgr->GetMediaInfo(nullptr, 0, kKestMediaInfoDetail_All, &out), E_POINTER);
    EXPECT_EQ(out, nullptr);
    BSTR s = SysAllocString(L"/x.mp4");
    // A null out pointer gives E_POINTER, and an open flag value of 5 gives E_INVALIDARG.
    EXPECT_EQ(mgr->GetMediaInfo(s, 0, kKestMediaInfoDetail_All, nullptr), E_POINTER);
    EXPECT_EQ(mgr->GetMediaInfo(s, 5, kKestMediaInfoDetail_All, &out), E_INVALIDARG);
    SysFreeString(s);
}
