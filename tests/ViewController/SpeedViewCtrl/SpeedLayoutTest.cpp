// The panel's set-up and its section list: texts and sizes, the list's states, expanding and
// collapsing with the clicked header kept still on screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "Platform/Bundle.h"
#include "Platform/L10n.h"
#include "SpeedPanelTestSupport.h"
#include "Tools/ImageButton.h"
#include "Tools/MaskView.h"
#include "Tools/QLBackgroundView.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "support/TempDir.h"

TEST_F(SpeedPanelTest, SetUpLeavesBothSectionsExpandedTheListEnabledAndTheEnglishSizes) {
    // view() builds the panel, and that is where this object name is set.
    EXPECT_EQ(panel.view()->objectName(), "SpeedView");
    // After set-up both section states are true, which means expanded.
    EXPECT_EQ(panel.tabStateDictionary.value(SpeedViewController::kSpeedTabState), true);
    EXPECT_EQ(panel.tabStateDictionary.value(SpeedViewController::kFreezeFrameTabState), true);
    TabSelectView* list = panel._speedSelectView;
    EXPECT_TRUE(list->isEnable());
    // No mask is present while the list is enabled.
    EXPECT_EQ(list->maskView(), nullptr);
    EXPECT_EQ(list->backgroundColor(), QColor(238, 238, 238));
    EXPECT_EQ(panel._speedAdjustView->backgroundColor(), QColor(247, 247, 247));

    // There are exactly two headers, Speed and then Freeze Frame.
    ASSERT_EQ(list->buttons().size(), 2);
    for (TabSelectButton* header : list->buttons()) {
        EXPECT_EQ(header->cell()->titleColor, QColor(Qt::black));
        EXPECT_EQ(header->font().pixelSize(), 13);
    }
    EXPECT_EQ(list->buttons()[0]->cell()->title, "Speed");
    EXPECT_EQ(list->buttons()[1]->cell()->title, "Freeze Frame");
    // Index 2 is past the two titles and gives no title; the -1 and 5 lookups show that
    // out-of-range indices give null and "not expanded" rather than failing.
    EXPECT_EQ(panel.tabTitleObjectAtIndex(2), std::nullopt);
    EXPECT_EQ(panel.tabSelectViewObjectAtIndex(list, -1), nullptr);
    EXPECT_EQ(panel.tabSelectViewIsExpandIndex(list, 5), false);

    // English texts fit the frames: nothing grew or moved.
    EXPECT_EQ(panel._addMarkerBtn->width(), 130);
    EXPECT_EQ(panel._deleteMarkerBtn->x(), 150);
    EXPECT_EQ(panel._replayTimesPopBtn->x(), 144);
    EXPECT_EQ(panel._freezeApplyPopUpBtn->x(), 90);
    EXPECT_EQ(panel._addMarkerBtn->title(), "Add Speed Mark");
    EXPECT_EQ(panel._deleteFreezeFrameBtn->toolTip(), "Delete Freeze Frame");
    // Collects every replay count in popup order.
    QStringList counts;
    for (int i = 0; i < panel._replayTimesPopBtn->count(); ++i)
        counts << panel._replayTimesPopBtn->itemText(i);
    // The counts run from 2 to 10, nine entries in all.
    EXPECT_EQ(counts.join(" "), "2 3 4 5 6 7 8 9 10");

    // The owner masks the list while playing, and only on a change.
    panel.setIsEnableEditSpeedParameter(false);
    MaskView* mask = list->maskView();
    ASSERT_NE(mask, nullptr);
    // A second false is no change, so the same mask object must remain.
    panel.setIsEnableEditSpeedParameter(false);
    EXPECT_EQ(list->maskView(), mask);
    // Turning editing back on removes the mask.
    panel.setIsEnableEditSpeedParameter(true);
    EXPECT_EQ(list->maskView(), nullptr);
}

TEST_F(SpeedPanelTest, ExpandingOrCollapsingKeepsTheClickedHeaderStillOnScreen) {
    QWidget* view = panel.view();
    view->resize(280, 200);  // shorter than the list: it scrolls
    view->show();
    // The window has to be exposed before the scroll area lays out its real heights.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    TabSelectView* list = panel._speedSelectView;
    QScrollArea* area = panel._scrollView;
    // The list must be taller than the viewport for scrolling to matter.
    ASSERT_GT(list->height(), area->viewport()->height());
    // Gives a header's top in viewport coordinates; the same value before and after a click means
    // the header did not move on screen.
    auto headerTop = [&](int i) {
        return list->buttons()[i]->mapTo(area->viewport(), QPoint(0, 0)).y();
    };
    auto click = [&](int i) {
        // The click lands at (100, 13), inside the header, whose height the test takes as 26
        // below.
        QTest::mouseClick(list->buttons()[i], Qt::LeftButton, {}, QPoint(100, 13));
    };

    // Mid-way: collapsing and expanding "Freeze Frame" leave its header where it was.
    area->verticalScrollBar()->setValue(40);
    // With the list scrolled 40 pixels down, this is the Freeze Frame header's top before any
    // click.
    const int before = headerTop(1);
    click(1);
    EXPECT_EQ(panel.tabStateDictionary.value(SpeedViewController::kFreezeFrameTabState), false);
    EXPECT_FALSE(panel._freezeFrameView->isVisible());
    // The scroll value is adjusted so the header's top stays where it was.
    EXPECT_EQ(headerTop(1), before);
    click(1);
    EXPECT_EQ(panel.tabStateDictionary.value(SpeedViewController::kFreezeFrameTabState), true);
    EXPECT_TRUE(panel._freezeFrameView->isVisible());
    EXPECT_EQ(headerTop(1), before);

    // At the list's end a collapse can only pull the header down, still in view; expanding
    // then keeps it there.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // At the end of the list a collapse shortens it, so the scroll maximum drops and the header
    // can only move down.
    click(1);
    const int collapsed = headerTop(1);
    // The header's top, and its bottom 26 pixels lower, both lie inside the viewport.
    EXPECT_GE(collapsed, 0);
    EXPECT_LE(collapsed + 26, area->viewport()->height());
    click(1);
    // Expanding again keeps the position the collapse left.
    EXPECT_EQ(headerTop(1), collapsed);

    // The Speed header at the top stays at the top.
    area->verticalScrollBar()->setValue(0);
    click(0);
    EXPECT_EQ(panel.tabStateDictionary.value(SpeedViewController::kSpeedTabState), false);
    // At scroll value 0 the first header's top stays at 0.
    EXPECT_EQ(headerTop(0), 0);

    // Binding a clip reloads and keeps the states.
    panel.setSpeedMediaObj(clip);
    // After the rebind Speed stays collapsed and Freeze Frame stays expanded, as
    // tabStateDictionary holds them.
    EXPECT_FALSE(panel._speedAdjustView->isVisible());
    EXPECT_TRUE(panel._freezeFrameView->isVisible());
}

TEST(SpeedPanelLocalised, AddButtonsTakeTheLargerDifferenceAndLabelsPushTheirControls) {
    // A temporary directory holds a fake bundle so the language tables can be written.
    TempDir dir;
    const QString bundle = dir.file("L.app");
    // The tables are read from Contents/Resources/l10n/<lang>.json under the main bundle path.
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources/l10n"));
    auto writeTable = [&](const char* lang, const QByteArray& json) {
        QFile f(bundle + "/Contents/Resources/l10n/" + lang + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    };
    // "xx" makes the texts wider and "yy" makes them narrower; neither table has "Duration:".
    writeTable("xx", R"({"Add Speed Mark": "Add Speed Mark Wide",
                        "Add Freeze Frame": "Add Freeze Frame Very Much Wider",
                        "Replay Times:": "Number of replay times of the mark:",
                        "Apply to:": "Apply this freeze frame to:"})");
    writeTable("yy", R"({"Add Speed Mark": "Add", "Add Freeze Frame": "Freeze"})");
    // Keeps the real bundle path so it can be restored after the loop.
    const QString original = Bundle::mainBundle().bundlePath();
    Bundle::setMainBundlePath(bundle);

    struct Case {
        const char* lang;
        const char* speed;
        const char* freeze;
    };
    // For each language a new panel is built after the language is set, so its texts load
    // translated.
    for (const Case& c : {Case{"xx", "Add Speed Mark Wide", "Add Freeze Frame Very Much Wider"},
                          Case{"yy", "Add", "Freeze"}}) {
        L10n::setLanguage(c.lang);
        SpeedViewController panel;
        panel.view();
        // Both add buttons change by the larger of the two text differences, rounded to whole
        // pixels.
        const double d =
            std::max(SpeedViewController::needModifyWidthChange("Add Speed Mark", c.speed),
                     SpeedViewController::needModifyWidthChange("Add Freeze Frame", c.freeze));
        const int grow = int(std::lround(d));
        EXPECT_EQ(panel._addMarkerBtn->width(), 130 + grow) << c.lang;
        EXPECT_EQ(panel._addFreezeFrameBtn->width(), 130 + grow) << c.lang;
        // The delete buttons sit to the right of the add buttons and shift by the same amount.
        EXPECT_EQ(panel._deleteMarkerBtn->x(), 150 + grow) << c.lang;
        EXPECT_EQ(panel._deleteFreezeFrameBtn->x(), 150 + grow) << c.lang;
        if (QByteArray(c.lang) == "xx") {
            EXPECT_GT(grow, 0);
            EXPECT_GT(panel._replayTimesPopBtn->x(), 144);
            // The replay popup moves by exactly as much as its label grew beyond 110.
            EXPECT_EQ(panel._replayTimesPopBtn->x() - 144, panel._replayTimesLabel->width() - 110);
            // The longer "Apply to:" text pushes the freeze popup to the right.
            EXPECT_GT(panel._freezeApplyPopUpBtn->x(), 90);
            // A label pushes only its own control, so the untranslated "Duration:" leaves its
            // control at 90.
            EXPECT_EQ(panel._durationView->x(), 90) << "\"Duration:\" still fits";
        } else {
            // In "yy" both texts are narrower, so the larger difference is negative and the
            // buttons shrink.
            EXPECT_LT(grow, 0) << "a narrower text shrinks the buttons too";
            // "yy" does not translate the replay label, so its popup stays at 144.
            EXPECT_EQ(panel._replayTimesPopBtn->x(), 144);
        }
    }
    // Restores the default language and the bundle path so later tests see the English texts.
    L10n::setLanguage("");
    Bundle::setMainBundlePath(original);
}

TEST_F(SpeedPanelTest, AContainerThatDeletesTheViewFirstLeavesThePanelWorking) {
    // A container outside the panel that takes the panel's view as its child.
    auto box = std::make_unique<QWidget>();
    panel.view()->setParent(box.get());
    auto mark = markAt(10, 80, 40);
    box.reset();  // takes the panel's view, the list and the scroll area with it
    // After the view is deleted, the panel reports no view instead of the deleted one.
    EXPECT_EQ(panel.view(), nullptr);
    // Binding a clip, moving to frame 40 and stepping the speed still work on the mark over frames
    // 10 to 80.
    panel.setSpeedMediaObj(clip);
    panel.setCurrentFrameIndex(40);
    panel.inCreaseSpeedClick();
    // The mark's speed of 1.0 steps up once to 1.1.
    EXPECT_EQ(panel._inSpeedTxtField->text(), "1.1") << "the section contents stay the panel's";
}
