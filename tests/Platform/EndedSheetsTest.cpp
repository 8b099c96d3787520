// Which ended sheet gives the keyboard back to which window, and that a sheet ending again and
// again keeps one record.
#include "Platform/EndedSheets.h"

#include <gtest/gtest.h>

#include <QWindow>
#include <memory>

namespace {

// A top-level widget with its window made, as a shown sheet or window has one.
std::unique_ptr<QWidget> window() {
    auto w = std::make_unique<QWidget>();
    w->winId();
    return w;
}

QWidget* parentFound(const EndedSheets& ended, QWidget* sheet) {
    const std::optional<EndedSheets::Entry> e = ended.find(sheet->windowHandle());
    return e ? e->parent.data() : nullptr;
}

}  // namespace

TEST(EndedSheets, ASheetEndingAgainAndAgainKeepsOneRecordForItsLatestWindow) {
    auto main = window();
    auto other = window();
    auto sheet = window();
    auto alert = window();
    EndedSheets ended;
    for (int i = 0; i < 100; ++i) {
        ended.begun(sheet.get());
        ended.ended(sheet.get(), main.get());
    }
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(parentFound(ended, sheet.get()), main.get());

    // The same sheet last attached elsewhere: that window gets the keyboard back.
    ended.ended(sheet.get(), other.get());
    ended.ended(alert.get(), main.get());
    EXPECT_EQ(ended.size(), 2u);
    EXPECT_EQ(parentFound(ended, sheet.get()), other.get());
    EXPECT_EQ(parentFound(ended, alert.get()), main.get());
    EXPECT_FALSE(ended.find(main->windowHandle()));  // a window, not an ended sheet
    EXPECT_FALSE(ended.find(nullptr));
}

TEST(EndedSheets, ARecordGoesWhenItsSheetIsAttachedAgainOrEitherWidgetIsDestroyed) {
    auto main = window();
    auto sheet = window();
    EndedSheets ended;
    ended.ended(sheet.get(), main.get());
    ended.begun(sheet.get());
    EXPECT_EQ(ended.size(), 0u);
    EXPECT_FALSE(ended.find(sheet->windowHandle()));

    struct Case {
        const char* name;
        bool destroySheet;
    };
    for (const Case c : {Case{"sheet destroyed", true}, Case{"window destroyed", false}}) {
        auto parent = window();
        auto gone = window();
        auto kept = window();
        ended.ended(gone.get(), parent.get());
        // Taken before the reset and only compared: a dead record is passed over, never read.
        const QWindow* goneWindow = gone->windowHandle();
        (c.destroySheet ? gone : parent).reset();
        EXPECT_FALSE(ended.find(goneWindow)) << c.name;
        ended.ended(kept.get(), main.get());  // the next end sweeps the dead record away
        EXPECT_EQ(ended.size(), 1u) << c.name;
        ended.begun(kept.get());
    }
}
