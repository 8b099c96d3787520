/*
 * Checks the control artwork. After registration, every listed name resolves to a non-null image
 * in the store. Images stretched around a centre column or row have odd widths or heights. A name
 * that was never registered looks up to a null image.
 */
#include <gtest/gtest.h>

#include "Platform/ImageStore.h"
#include "Tools/ControlArtwork.h"

TEST(ControlArtwork, EveryNameIsDrawnAndStretchedImagesHaveOddSizes) {
    ControlArtwork::registerImages();
    for (const QString& name : ControlArtwork::names())
        EXPECT_FALSE(ImageStore::named(name).isNull()) << name.toStdString();
    // Stretched around their centre column (and row): symmetric caps need odd lengths.
    for (const char* name : {"slider-track-image", "slider-track-pos-image", "h_background",
                             "popupbutton_nor", "popupbutton_down", "h_knob"})
        EXPECT_EQ(ControlArtwork::image(name).width() % 2, 1) << name;
    for (const char* name : {"v_background", "v_knob"})
        EXPECT_EQ(ControlArtwork::image(name).height() % 2, 1) << name;
    EXPECT_TRUE(ControlArtwork::image("no-such-control-image").isNull());
}
