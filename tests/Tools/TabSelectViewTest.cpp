/*
 * Exercises the collapsible section list in two ways. The static layout helpers work in y-up
 * coordinates: 26-point headers stack down from the top, expanded contents sit under their header,
 * and the total height never drops below the scroll area's. The widget cases run through a fixture
 * that places the list in a 250x300 scroll area and answers the list's questions from a scripted
 * data source and delegate. They check header clicks, the check box's hit area, the disabling
 * mask, reloads requested during a click or a rebuild, hidden headers, the empty state, ownership
 * of the content views and y-up scrolling.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "Tools/MaskView.h"
#include "Tools/TabCheckButtom.h"
#include "Tools/TabSelectButton.h"
#include "Tools/TabSelectView.h"
#include "Tools/ToolsTestSupport.h"

using Geometry = TabSelectView::SectionGeometry;

TEST(TabSelectViewLayout, CollapsedExpandedAndTallContents) {
    const std::vector<Geometry> collapsed = {{100, false}, {100, false}, {50, false}};
    // Three collapsed headers need only 78 points, so the total is raised to the 300 passed in.
    EXPECT_EQ(TabSelectView::totalHeightFor(collapsed, 300), 300);
    // Arguments are the total height, the width and the sections. Headers are laid out top down in
    // y-up terms: 300 − 26 = 274, then 248 and 222.
    auto l = TabSelectView::layoutSections(300, 250, collapsed);
    EXPECT_EQ(l[0].header, QRectF(0, 274, 250, 26));
    EXPECT_EQ(l[1].header.y(), 248);
    EXPECT_EQ(l[2].header.y(), 222);
    EXPECT_FALSE(l[1].contentShown);

    const std::vector<Geometry> second = {{100, false}, {100, true}, {50, false}};
    // With section 1 expanded, its 100-point content sits right under its header at 248 − 100 =
    // 148, and the next header follows at 148 − 26 = 122.
    l = TabSelectView::layoutSections(TabSelectView::totalHeightFor(second, 300), 250, second);
    EXPECT_EQ(l[1].content.y(), 148);
    EXPECT_TRUE(l[1].contentShown);
    EXPECT_EQ(l[2].header.y(), 122);

    // Taller than the scroll area: the list grows, the first header stays at the top.
    const std::vector<Geometry> tall = {{200, true}, {150, true}};
    // 26 + 200 + 26 + 150 = 402 exceeds 300, so the total is the sum and the last content ends at
    // y 0.
    const float h = TabSelectView::totalHeightFor(tall, 300);
    EXPECT_EQ(h, 402);
    l = TabSelectView::layoutSections(h, 250, tall);
    EXPECT_EQ(l[0].header.y() + 26, h);
    EXPECT_EQ(l[1].content.y(), 0);

    EXPECT_EQ(TabSelectView::totalHeightFor({}, 300), 300);
    // With no sections the total is exactly the minimum passed in, even zero.
    EXPECT_EQ(TabSelectView::totalHeightFor({}, 0), 0);
}

TEST(TabSelectViewLayout, EmptyStateTextRects) {
    // With W 300 and H 400 the first text is centred across at (300 − 140) / 2 = 80. Its middle
    // lies at 3H/4 = 300, so its bottom is 292. The second rect sits at x 20 and is 260 high, and
    // its top at 277 puts its bottom at 277 − 260 = 17.
    const auto [first, second] = TabSelectView::emptyStateRects({300, 400}, {140, 16});
    EXPECT_EQ(first, QRectF(80, 292, 140, 16));
    // 200 wide, W - 40 high, its top 15 below the first text's bottom.
    EXPECT_EQ(second, QRectF(20, 292 - 15 - 260, 200, 260));
}

namespace {

// Data source and delegate of the widget tests; owns the content views.
class Sections : public TabSelectViewDataSource, public TabselectViewDelegate {
  public:
    // One section as the data source answers it. The label is owned here, so the list only borrows
    // it.
    struct Section {
        std::unique_ptr<QLabel> content;
        bool expanded = false;
        bool checkBox = false;
    };
    std::vector<Section> sections;
    // Passed back as is; nullopt leaves the choice to the list.
    std::optional<bool> showAll;
    std::optional<bool> canChange;
    // When set, the expand callback reloads the list while the header's click is still being
    // handled.
    bool reloadOnExpand = true;
    // Makes the section count throw, to check that a failing data source ends a rebuild quietly.
    bool throwOnCount = false;
    // The number of reloads still to be requested from inside a rebuild, through the button-update
    // callback.
    int reloadsWhileBuilding = 0;
    // Needed so the callbacks can ask the list to reload itself.
    TabSelectView* list = nullptr;
    // Each delegate call recorded as (index, state), in call order.
    std::vector<std::pair<int64_t, bool>> expandCalls, enableCalls;
    std::vector<TabSelectButton*> hovered;
    int exits = 0;

    // Each content is 250 wide with a near-white filled background so it shows in screenshots. Its
    // text carries its index.
    void add(int contentHeight, bool expanded, bool checkBox = false) {
        auto label = std::make_unique<QLabel>(QString("content %1").arg(sections.size()));
        label->resize(250, contentHeight);
        label->setAutoFillBackground(true);
        label->setStyleSheet("background: rgb(250, 250, 250)");
        sections.push_back({std::move(label), expanded, checkBox});
    }

    int64_t numberOfTabs(TabSelectView*) override {
        if (throwOnCount)
            throw std::runtime_error("data source failed");
        return int64_t(sections.size());
    }
    // Returns a borrowed pointer. The list reparents the label but leaves deleting it to this
    // object.
    QWidget* tabSelectViewObjectAtIndex(TabSelectView*, int64_t i) override {
        return sections[size_t(i)].content.get();
    }
    std::optional<bool> needShowAllTabs(TabSelectView*) override { return showAll; }
    std::optional<bool> tabSelectViewIsExpandIndex(TabSelectView*, int64_t i) override {
        return sections[size_t(i)].expanded;
    }
    std::optional<bool> needCheckBox(TabSelectView*, int64_t i) override {
        return sections[size_t(i)].checkBox;
    }
    std::optional<QString> checkBoxTitle(TabSelectView*, int64_t i) override {
        return QString("Effect %1").arg(i);
    }
    // Every check box starts unchecked.
    std::optional<int32_t> checkBoxState(TabSelectView*, int64_t) override { return 0; }
    std::optional<QString> tabTitleObjectAtIndex(int64_t i) override {
        return QString("Section %1").arg(i);
    }

    void tabSelectViewIsNeedChangeExpandOrNotStateIndex(TabSelectView*, int64_t index,
                                                        bool state) override {
        expandCalls.emplace_back(index, state);
        // Guards against a negative index before writing into the vector, so only real sections
        // are updated.
        if (index >= 0)
            sections[size_t(index)].expanded = state;
        if (reloadOnExpand)
            list->reloadData();  // from inside the header's click
    }
    void tabSelectViewIsNeedChangeEnableOrNotEffectIndex(TabSelectView*, int64_t index,
                                                         bool state) override {
        enableCalls.emplace_back(index, state);
    }
    void tabSelectViewTrackingMouseMoveEnterTabButton(TabSelectView*, TabSelectButton* b) override {
        hovered.push_back(b);
    }
    void tabSelectViewTrackingMouseMoveExitTabButton(TabSelectView*, TabSelectButton*) override {
        ++exits;
    }
    void tabSelectViewUpdataTabButton(TabSelectView*, TabSelectButton*, int64_t) override {
        // Each call uses up one requested reload until the count reaches zero, so a rebuild cannot
        // keep restarting itself.
        if (reloadsWhileBuilding > 0) {
            --reloadsWhileBuilding;
            list->reloadData();
        }
    }
    std::optional<bool> tabSelectViewCheckBoxCanChangeOnState(TabSelectView*) override {
        return canChange;
    }
};

class TabSelectViewTest : public ::testing::Test {
  protected:
    // The frameless 250x300 area makes the viewport the whole area. The scroll area takes
    // ownership of the list. A new list starts disabled, so it is enabled here to keep the mask
    // out of most cases. Waiting for exposure lets mouse events and visibility checks work.
    void SetUp() override {
        area.setFrameShape(QFrame::NoFrame);
        area.resize(250, 300);
        list = new TabSelectView;
        list->resize(250, 10);
        area.setWidget(list);
        src.list = list;
        list->setDataSource(&src);
        list->setDelegate(&src);
        list->setIsEnable(true);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    void TearDown() override {
        // A case that deleted the list itself sets the pointer to null.
        if (!list)
            return;
        // Members are destroyed in reverse order, so the data source goes before the area deletes
        // the list. Detaching first keeps the list from reaching a destroyed object.
        list->setDataSource(nullptr);
        list->setDelegate(nullptr);
    }
    // Where a y-up rectangle of the list lies in the list's Qt coordinates.
    int qtY(double yUp, double h) const { return int(list->height() - yUp - h); }
    // Runs pending deleteLater calls so that deleted widgets actually go away before the checks.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QScrollArea area;
    TabSelectView* list = nullptr;
    Sections src;
};

}  // namespace

TEST_F(TabSelectViewTest, HeaderClickFlipsTellsDelegateAndSurvivesReloadInside) {
    src.add(100, false);
    src.add(100, false);
    src.add(50, false);
    list->reloadData();
    ASSERT_EQ(list->buttons().size(), 3);
    // Three collapsed sections fit in 78 points, so the list is stretched to the scroll area's
    // 300.
    EXPECT_EQ(list->height(), 300);
    EXPECT_EQ(list->buttons()[2]->y(), qtY(222, 26));

    // A guarded pointer turns null once the header is deleted, which shows that the header was
    // replaced after its click.
    QPointer<TabSelectButton> clicked = list->buttons()[1];
    // y 13 is the vertical middle of a 26-point header.
    QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(100, 13));
    ASSERT_EQ(src.expandCalls.size(), 1u);
    EXPECT_EQ(src.expandCalls[0], (std::pair<int64_t, bool>{1, true}));
    flushDeletes();
    EXPECT_TRUE(clicked.isNull()) << "the old header went after its click";

    ASSERT_EQ(list->buttons().size(), 3);
    EXPECT_TRUE(list->buttons()[1]->cell()->bExpanded);
    EXPECT_EQ(src.sections[1].content->parentWidget(), list);
    EXPECT_TRUE(src.sections[1].content->isVisible());
    EXPECT_EQ(src.sections[1].content->y(), qtY(148, 100));
    EXPECT_EQ(list->buttons()[2]->y(), qtY(122, 26));
    // A collapsed section's content is hidden.
    EXPECT_FALSE(src.sections[0].content->isVisible());

    // Without a reloading delegate the triangle flips and the next rebuild sets it back.
    src.reloadOnExpand = false;
    src.sections[1].expanded = true;
    // With no delegate nobody records or reloads, so only the header's own triangle flips.
    list->setDelegate(nullptr);
    QTest::mouseClick(list->buttons()[0], Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_TRUE(list->buttons()[0]->cell()->bExpanded);
    list->reloadData();
    // The rebuild takes the expanded state from the data source again, where section 0 is still
    // collapsed.
    EXPECT_FALSE(list->buttons()[0]->cell()->bExpanded);
}

TEST_F(TabSelectViewTest, CheckBoxTakesClicksOnlyInItsFirstTwentyPoints) {
    src.add(80, false, true);
    list->reloadData();
    auto* box = list->buttons()[0]->findChild<TabCheckButtom*>();
    ASSERT_NE(box, nullptr);
    // The box sits at (32, 4) inside the header and is its title's width plus 40 wide.
    EXPECT_EQ(box->geometry().topLeft(), QPoint(32, 4));
    EXPECT_EQ(box->width(), int(QFontMetricsF(box->font()).size(0, box->text()).width() + 40));
    EXPECT_FALSE(box->isChecked()) << "state from the data source";

    // x 60 is on the title, beyond the first twenty points, so the header handles the click and
    // expands the section instead of toggling the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(60, 9));  // on the title
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(src.enableCalls.empty());
    ASSERT_EQ(src.expandCalls.size(), 1u) << "the header took the click";
    EXPECT_TRUE(src.sections[0].expanded);

    // The expand reloaded the list, so the old box went with its header and the new one must be
    // looked up again.
    box = list->buttons()[0]->findChild<TabCheckButtom*>();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 9));  // on the box
    EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(src.enableCalls.size(), 1u);
    EXPECT_EQ(src.enableCalls[0], (std::pair<int64_t, bool>{0, true}));
    EXPECT_EQ(src.expandCalls.size(), 1u);

    // A delegate that forbids the change: the box ends off and the delegate is told off.
    src.canChange = false;
    box->setChecked(false);
    // With changes forbidden the box ends unchecked, and the delegate still hears about it with
    // state false.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 9));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(src.enableCalls.back(), (std::pair<int64_t, bool>{0, false}));
}

TEST_F(TabSelectViewTest, MaskSwallowsClicksButNotHover) {
    src.add(80, false);
    list->reloadData();
    list->setIsEnable(false);
    ASSERT_NE(list->maskView(), nullptr);
    // The mask covers the whole list.
    EXPECT_EQ(list->maskView()->geometry(), list->rect());

    QTest::mouseClick(list->maskView(), Qt::LeftButton, {}, QPoint(100, 13));
    EXPECT_TRUE(src.expandCalls.empty());
    QTest::mouseMove(list->maskView(), QPoint(100, 10));
    // Two moves are made so the mask sees motion across the header. Hover tracking still reaches
    // the delegate through the mask.
    QTest::mouseMove(list->maskView(), QPoint(101, 12));
    ASSERT_FALSE(src.hovered.empty());
    EXPECT_EQ(src.hovered.back(), list->buttons()[0]);

    // A rebuild of a disabled list puts a fresh mask on; enabling removes it.
    list->reloadData();
    EXPECT_NE(list->maskView(), nullptr);
    list->setIsEnable(true);
    EXPECT_EQ(list->maskView(), nullptr);

    // With the mask turned off, disabling adds none.
    list->setIsUseMake(false);
    list->setIsEnable(false);
    EXPECT_EQ(list->maskView(), nullptr);
}

TEST_F(TabSelectViewTest, ReloadFromInsideARebuildRunsAfterIt) {
    src.add(40, false);
    src.add(40, true);
    src.reloadsWhileBuilding = 1;
    // The reload requested during this rebuild runs after it rather than inside it.
    list->reloadData();
    ASSERT_EQ(list->buttons().size(), 2);
    flushDeletes();
    // After deferred deletes only two headers remain as children, so the nested reload left no
    // extra headers.
    EXPECT_EQ(list->findChildren<TabSelectButton*>().size(), 2);
    // Section 0 is collapsed, so header 1 follows header 0 directly at Qt y 26.
    EXPECT_EQ(list->buttons()[1]->y(), 26);
}

TEST_F(TabSelectViewTest, HiddenHeadersKeepTheirSpace) {
    src.add(100, true);
    src.add(60, true);
    src.showAll = false;
    // Headers are hidden when showAll is false, but their 26 points stay in the layout: content 0
    // starts at 26 and content 1 at 26 + 100 + 26 = 152.
    list->reloadData();
    EXPECT_FALSE(list->buttons()[0]->isVisible());
    EXPECT_EQ(src.sections[0].content->y(), 26);
    EXPECT_EQ(src.sections[1].content->y(), 26 + 100 + 26);
}

TEST_F(TabSelectViewTest, EmptyListFillsScrollAreaAndDrawsTexts) {
    list->setBackgroundColor(QColor(238, 238, 238));
    list->reloadData();
    EXPECT_TRUE(list->isNeedDrawTip());
    // With no sections the list still fills the 300-point scroll area.
    EXPECT_EQ(list->height(), 300);
    const QImage shot = saveScreenshot(*list, "section-list-empty");
    // Some text pixel darker than the background around the first text's line (3H/4 y-up).
    bool text = false;
    for (int x = 0; x < shot.width() && !text; ++x)
        for (int y = 65; y < 85; ++y)
            if (shot.pixelColor(x, y).red() < 200)
                text = true;
    EXPECT_TRUE(text);
    EXPECT_EQ(shot.pixelColor(2, 298), QColor(238, 238, 238));
}

TEST_F(TabSelectViewTest, ContentViewsOutliveTheListAndResizeRebuilds) {
    src.add(100, true, true);
    src.add(80, false);
    src.add(120, true);
    list->setBackgroundColor(QColor(238, 238, 238));
    list->reloadData();
    saveScreenshot(area, "section-list");

    area.resize(320, 300);
    // Processing events delivers the resize, which makes the list rebuild at the new width.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->buttons()[0]->width(), 320) << "rebuilt with the new width";

    // A failing data source ends the rebuild quietly; frame changes still rebuild.
    src.throwOnCount = true;
    list->reloadData();
    // The throw ends the rebuild quietly with no headers.
    EXPECT_TRUE(list->buttons().isEmpty());
    src.throwOnCount = false;
    // Another resize rebuilds the list once the data source works again.
    area.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->buttons().size(), 3);

    QPointer<QLabel> content = src.sections[0].content.get();
    // takeWidget returns ownership of the list, which is deleted here. Setting the pointer to null
    // makes TearDown skip it.
    delete area.takeWidget();
    list = nullptr;
    ASSERT_FALSE(content.isNull()) << "the list never deletes contents";
    EXPECT_EQ(content->parentWidget(), nullptr);
}

TEST_F(TabSelectViewTest, VisibleRectAndScrollPointWorkYUpInsideTheScrollRange) {
    for (int i = 0; i < 3; ++i)
        src.add(200, true);
    list->reloadData();
    // Three expanded 200-point sections with their headers come to 678 points.
    const int h = 3 * (26 + 200);
    ASSERT_EQ(list->height(), h);
    const int viewport = area.viewport()->height();
    const int w = area.viewport()->width();

    // At the top, the visible part is the list's top in y-up terms.
    EXPECT_EQ(list->visibleRect(), QRectF(0, h - viewport, w, viewport));

    // The y-up point becomes the bottom of the visible rect, so the scroll bar value is h − 100 −
    // viewport.
    list->scrollPoint(QPointF(0, 100));
    EXPECT_EQ(area.verticalScrollBar()->value(), h - 100 - viewport);
    EXPECT_EQ(list->visibleRect(), QRectF(0, 100, w, viewport));

    // Beyond either end the scroll range holds.
    list->scrollPoint(QPointF(0, -50));
    EXPECT_EQ(list->visibleRect(), QRectF(0, 0, w, viewport));
    list->scrollPoint(QPointF(0, h + 10));
    EXPECT_EQ(list->visibleRect(), QRectF(0, h - viewport, w, viewport));
}

TEST(TabSelectViewOutsideScrollArea, VisibleRectIsClippedByTheParentAndScrollingDoesNothing) {
    QWidget parent;
    parent.resize(200, 100);
    TabSelectView list(&parent);
    list.setGeometry(0, 40, 200, 300);  // only its top 60 points show
    // Only Qt rows 40 to 100 of the parent show, which is the list's top 60 points, or y-up 240 to
    // 300.
    EXPECT_EQ(list.visibleRect(), QRectF(0, 240, 200, 60));
    // Without a scroll area there is nothing to scroll, so the position stays.
    list.scrollPoint(QPointF(0, 0));
    EXPECT_EQ(list.pos(), QPoint(0, 40));

    list.move(0, 120);  // below the parent's bottom
    // Once the list lies wholly outside its parent, the visible rect is empty.
    EXPECT_EQ(list.visibleRect(), QRectF());
}

TEST(TabSelectViewNew, StartsDisabledAndIsMaskedFromItsFirstBuild) {
    Sections src;
    src.add(40, true);
    TabSelectView list;
    src.list = &list;
    list.setDataSource(&src);
    EXPECT_FALSE(list.isEnable());
    // A list that was never enabled is masked from its first build on.
    list.reloadData();
    ASSERT_NE(list.maskView(), nullptr);
    list.setIsEnable(true);
    EXPECT_EQ(list.maskView(), nullptr);
    list.setDataSource(nullptr);
}
