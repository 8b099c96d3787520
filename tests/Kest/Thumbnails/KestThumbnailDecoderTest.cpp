#include "Kest/Thumbnails/KestThumbnailDecoder.h"

#include <gtest/gtest.h>

#include "Kest/Media/KestPixelAllocator.h"
#include "support/FrameCodedClip.h"

namespace {

// A clip whose picture fits the tile at its own size.
struct Case {
    FrameCodedClip::Codec codec;
    int clipWidth, clipHeight;
    int tileWidth, tileHeight;
};

}  // namespace

// The scaler writes rows in vector blocks. At sizes whose rows are not whole blocks, the
// thumbnail is still made without a write past the scaler's buffer (its guard page would fault),
// the bars beside or below the picture stay exactly black, and the picture lands bottom row
// first.
TEST(KestThumbnailDecoder, RowsThatAreNotWholeVectorBlocksStayInsideThePicture) {
    using Codec = FrameCodedClip::Codec;
    const Case cases[] = {
        // The picture exactly the thumbnail's size: the scaler converts without scaling.
        {Codec::H264, 840, 472, 840, 472},
        {Codec::H264, 834, 468, 834, 468},
        {Codec::Mjpeg, 841, 473, 841, 473},
        {Codec::Mjpeg, 17, 9, 17, 9},
        {Codec::Mjpeg, 2, 2, 2, 2},
        // Bars left and right, bars above and below.
        {Codec::H264, 834, 468, 900, 468},
        {Codec::Mjpeg, 17, 9, 40, 9},
        {Codec::H264, 840, 400, 840, 472},
    };
    const kest::KestGuardedPixels guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clipWidth << "x" << c.clipHeight << " in "
                                        << c.tileWidth << "x" << c.tileHeight);
        FrameCodedClip::Options o;
        o.codec = c.codec;
        if (c.codec == Codec::Mjpeg)
            o.container = FrameCodedClip::Container::Avi;
        o.width = c.clipWidth;
        o.height = c.clipHeight;
        o.frames = 2;
        o.gop = 1;
        o.bFrames = 0;
        const std::string path = FrameCodedClip::make(o);
        ASSERT_FALSE(path.empty());
        auto decoder =
            KestThumbnailDecoder::open(KestMediaProbe::open(path), c.tileWidth, c.tileHeight);
        ASSERT_TRUE(decoder);
        const std::optional<KestThumbnailDecoder::Picture> picture = decoder->keyframe(0);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame, 0);
        const size_t row = size_t(c.tileWidth) * 4;
        ASSERT_EQ(picture->pixels.size(), row * size_t(c.tileHeight));

        // Every clip fits at its own size, centred.
        const int fitWidth = c.clipWidth, fitHeight = c.clipHeight;
        const int x0 = (c.tileWidth - fitWidth) / 2, y0 = (c.tileHeight - fitHeight) / 2;
        int wrongBarPixels = 0;
        for (int y = 0; y < c.tileHeight; ++y) {
            // Rows are bottom-up: top-down row y is stored at tileHeight - 1 - y.
            const uint8_t* p = picture->pixels.data() + size_t(c.tileHeight - 1 - y) * row;
            for (int x = 0; x < c.tileWidth; ++x, p += 4) {
                const bool inside = x >= x0 && x < x0 + fitWidth && y >= y0 && y < y0 + fitHeight;
                if (!inside && !(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255))
                    ++wrongBarPixels;
            }
        }
        EXPECT_EQ(wrongBarPixels, 0);
        if (fitWidth >= 2 * FrameCodedClip::kColumns && fitHeight >= 2 * FrameCodedClip::kRows) {
            const uint8_t* topLeft =
                picture->pixels.data() + size_t(c.tileHeight - 1 - y0) * row + size_t(x0) * 4;
            EXPECT_EQ(FrameCodedClip::readFrameNumber(topLeft, -int(row), fitWidth, fitHeight, 4),
                      0);
        }
    }
}
