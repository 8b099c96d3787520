/*
 * Makes sure that every image name the windows and panels ask for is registered and loads, and
 * that the two states of each pair have the same size. Both artwork sets are registered first,
 * because ImageStore only finds names after registration. A second test checks sizes that
 * stretched drawing depends on: odd widths that leave a single middle column, and minimum sizes
 * for the playhead and the icon.
 */
#include <gtest/gtest.h>

#include "Platform/ImageStore.h"
#include "Tools/ControlArtwork.h"
#include "Tools/ShellArtwork.h"

namespace {

// Every image name the windows and panels ask ImageStore for, pairs by their two states.
const std::vector<std::pair<const char*, const char*>> kPairs = {
    {"common_wh_button_nor", "common_wh_button_down"},
    {"common_button_nor", "common_button_down"},
    {"export_nor", "export_down"},
    {"page_fix_nor", "page_fix_down"},
    {"page_speed_nor", "page_speed_down"},
    {"page_color_nor", "page_color_down"},
    {"play_normal", "play_down"},
    {"pause_normal", "pause_down"},
    {"preFrame_normal", "preFrame_down"},
    {"nextFrame_normal", "nextFrame_down"},
    {"trim_start_normal", "trim_start_down"},
    {"trim_end_normal", "trim_end_down"},
    {"fit_timeline_normal", "fit_timeline_down"},
    {"timeline_incscale_normal", "timeline_incscale_down"},
    {"timeline_decscale_normal", "timeline_decscale_down"},
    {"timeline_sld_knob_normal", "timeline_sld_knob_focus"},
    {"filmstrip_mark_freeze_normal", "filmstrip_mark_freeze_focus"},
    {"filmstrip_mark_trim_normal", "filmstrip_mark_trim_focus"},
    {"filmstrip_mark_speed_fast_bk_normal", "filmstrip_mark_speed_fast_bk_focus"},
    {"filmstrip_mark_speed_slow_bk_normal", "filmstrip_mark_speed_slow_bk_focus"},
    {"filmstrip_mark_speed_normal_bk_normal", "filmstrip_mark_speed_normal_bk_focus"},
    {"vantrel_mark_speed_fast_normal", "vantrel_mark_speed_fast_focus"},
    {"vantrel_mark_speed_slow_normal", "vantrel_mark_speed_slow_focus"},
    {"filmstrip_mark_reverse_normal", "filmstrip_mark_reverse_focus"},
    {"filmstrip_mark_replay_normal", "filmstrip_mark_replay_focus"},
    {"add_mark_normal", "add_mark_down"},
    {"delete_clip_normal", "delete_clip_down"},
    {"reset_nor", "reset_down"},
    {"Show_Original_Nor", "Show_Original_Sel"},
    {"slider-knob-normal", "slider-knob-disable"},
};
// Names that have no second state and only need to exist.
const char* const kSingles[] = {
    "vvicon",           "timeline_sld_track_bk", "timeline_sld_track_pos",
    "time_vernier.png", "slider-track-image",    "table_expand",
    "table_shrink"};

}  // namespace

TEST(ShellArtwork, EveryImageTheWindowsAskForExistsAndPairsShareTheirSize) {
    // Both sets must be registered before ImageStore::named can return them.
    ControlArtwork::registerImages();
    ShellArtwork::registerImages();
    for (const auto& [normal, other] : kPairs) {
        const QImage a = ImageStore::named(normal);
        const QImage b = ImageStore::named(other);
        EXPECT_FALSE(a.isNull()) << normal;
        EXPECT_FALSE(b.isNull()) << other;
        // Same size, so a state change does not move or resize what is drawn.
        EXPECT_EQ(a.size(), b.size()) << normal;
    }
    for (const char* name : kSingles)
        EXPECT_FALSE(ImageStore::named(name).isNull()) << name;
    // Every name ShellArtwork lists must load through its own lookup too.
    for (const QString& name : ShellArtwork::names())
        EXPECT_FALSE(ShellArtwork::image(name).isNull()) << qPrintable(name);
}

// An odd width splits into equal caps around one column, for example 11 as 5, 1 and 5.
TEST(ShellArtwork, StretchedImagesFitTheirDrawing) {
    // Three-part buttons and bars stretch around one middle column: odd widths.
    for (const char* name : {"common_wh_button_nor", "common_button_nor", "add_mark_normal",
                             "timeline_sld_track_bk", "filmstrip_mark_speed_fast_bk_normal"})
        EXPECT_EQ(ShellArtwork::image(name).width() % 2, 1) << name;
    // The speed-mark frame keeps two 10-point handles and needs a middle beyond them.
    EXPECT_GE(ShellArtwork::image("filmstrip_mark_trim_normal").width(), 2 * (10 + 1) + 1);
    // The playhead: a 7-point head over a stretchable line; freeze markers centre on a pixel.
    const QImage vernier = ShellArtwork::image("time_vernier.png");
    // Taller than the 7-point head, so a line remains below it to stretch.
    EXPECT_GT(vernier.height(), 7);
    EXPECT_EQ(vernier.width() % 2, 1);
    EXPECT_EQ(ShellArtwork::image("filmstrip_mark_freeze_normal").width() % 2, 1);
    EXPECT_GE(ShellArtwork::image("vvicon").width(), 64);
}
