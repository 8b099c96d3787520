/*
 * Checks that ImageStore looks images up by name and builds a registered image only when it is
 * first asked for, and that YUpGeometry converts between a bottom-up y axis and Qt's top-down one
 * and intersects rectangles.
 */
#include <gtest/gtest.h>

#include "Platform/ImageStore.h"
#include "Platform/YUpGeometry.h"

TEST(ImageStore, MissingNameIsNullAndMakerRunsOnceAtFirstUse) {
    EXPECT_TRUE(ImageStore::named("no-such-image-anywhere").isNull());
    EXPECT_TRUE(ImageStore::named("").isNull());

    int made = 0;
    // The maker is stored but not run here; named and pixmapNamed both use the single image it
    // makes, so made stays 1.
    ImageStore::registerMaker("test-made", [&] {
        ++made;
        QImage image(3, 5, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(ImageStore::named("test-made").size(), QSize(3, 5));
    EXPECT_EQ(ImageStore::pixmapNamed("test-made").size(), QSize(3, 5));
    EXPECT_EQ(made, 1);

    // An image registered under a name replaces the image its maker made before.
    ImageStore::registerImage("test-made", QImage(7, 7, QImage::Format_ARGB32));
    EXPECT_EQ(ImageStore::named("test-made").size(), QSize(7, 7));
    ImageStore::remove("test-made");
    EXPECT_TRUE(ImageStore::named("test-made").isNull());
}

TEST(YUpGeometry, ConvertsRectanglesAndIntersects) {
    // With height 40, the rectangle from y 0 to 5 lands at 40 - 5 = 35.
    EXPECT_EQ(YUpGeometry::toQt(QRectF(5, 0, 90, 5), 40), QRectF(5, 35, 90, 5));
    EXPECT_EQ(YUpGeometry::fromQt(YUpGeometry::toQt(QRectF(1, 2, 3, 4), 10), 10),
              QRectF(1, 2, 3, 4));
    EXPECT_EQ(YUpGeometry::toQt(QPointF(3, 4), 10), QPointF(3, 6));
    EXPECT_EQ(YUpGeometry::intersection({0, 0, 50, 40}, {5, 5, 90, 30}), QRectF(5, 5, 45, 30));
    // Rectangles that only share an edge give an empty QRectF.
    EXPECT_EQ(YUpGeometry::intersection({0, 0, 5, 5}, {5, 0, 5, 5}), QRectF()) << "touching";
    EXPECT_FALSE(YUpGeometry::isDrawable(QRectF(0, 0, -1, 5)));
}
