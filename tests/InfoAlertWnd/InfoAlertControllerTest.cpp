/*
 * Tests the shared InfoAlertController, which shows one alert at a time. With a parent, the alert
 * is a sheet on that window through SheetHost; without one, it runs in a modal session through
 * ModalRunner. Both are replaced by fakes that record what was begun, attached, stopped and ended.
 * runAlertSheet returns at once with the code of the alert before it, while runAlertPanel runs the
 * fake's onRun hook and returns the code of the button pressed there. A press or Escape closes the
 * alert, stores its code, posts AlterWindowClosedNotification and lets a queued request show;
 * other tests check how message lines, details and the support link size the window.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <memory>

#include "InfoAlertWnd/InfoAlertController.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SheetHost.h"
#include "Tools/ImageButton.h"
#include "Tools/UrlLabel.h"
#include "support/FakeModalRunner.h"
#include "support/FakeSheetHost.h"

namespace {

// The shared alert over a fake runner and sheet host; every test leaves it closed.
class InfoAlertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fakes are made current before the shared alert is fetched, so its sheets and modal
        // sessions go to them from the first test on.
        runner = std::make_shared<FakeModalRunner>();
        ModalRunner::setCurrent(runner);
        sheets = std::make_shared<FakeSheetHost>();
        SheetHost::setCurrent(sheets);
        alert = InfoAlertController::sharedAlertController();
        ASSERT_TRUE(alert);
        // Counts every closed notification for the test and checks that each is posted without an
        // object.
        closedToken = NotificationCenter::defaultCenter().addObserver(
            this, AlterWindowClosedNotification, nullptr, [this](const Notification& n) {
                ++closedPosts;
                EXPECT_FALSE(n.object.isValid());
            });
    }
    void TearDown() override {
        // The observer captures this, so it is removed before anything else; closing leftover
        // alerts below then cannot call into a fixture that is being destroyed.
        NotificationCenter::defaultCenter().removeObserver(closedToken);
        // An alert shown with only an alternate button has its first button hidden, so that one is
        // pressed instead; the loop also closes any alert that was waiting behind the closed one.
        while (alert->isAlertShown())
            press(alert->btnFirst_->isHidden() ? alert->btnSecond_ : alert->btnFirst_);
        MainQueue::drain();
        // The runner is cleared only after every alert is closed, so no open alert is left with
        // it.
        ModalRunner::setCurrent(nullptr);
    }
    // Click then drain, so the close, the notification and any alert queued behind this one have
    // all run before the next check.
    static void press(ImageButton* button) {
        button->click();
        MainQueue::drain();
    }
    // Fixed informative text, details "details" and toggle title "Show details"; the parent
    // defaults to mainWindow. The result is what runAlertSheet returns, which is the previous
    // alert's code.
    qint64 sheet(const QString& message, const QString& defaultTitle = "OK",
                 const QString& alternateTitle = "", const QString& support = "Support",
                 QWidget* parent = nullptr, std::optional<QString> url = std::nullopt) {
        return InfoAlertController::runAlertSheet(message, "informative", "details", "Show details",
                                                  defaultTitle, alternateTitle, support,
                                                  parent ? parent : &mainWindow, url);
    }
    // One line of the message font rounded up to whole pixels: the step by which the layout tests
    // expect the message field and window to change per line.
    int lineHeight() const {
        return qCeil(
            QFontMetricsF(alert->txtMessage_->font()).size(Qt::TextSingleLine, "X").height());
    }
    // Distance of a view's top from the window's bottom edge.
    int fromBottom(QWidget* view) const { return alert->window()->height() - view->y(); }

    std::shared_ptr<FakeModalRunner> runner;
    std::shared_ptr<FakeSheetHost> sheets;
    InfoAlertController* alert = nullptr;
    QWidget mainWindow;
    NotificationCenter::Token closedToken = 0;
    int closedPosts = 0;
};

}  // namespace

// infoAlertTextHeight takes a (width, line height) pair per text line and the field's width.
// Widths count in whole points, and each line takes ceil(width / field) rows of its height, at
// least one. {250, 10} over 100 gives 3 rows, 30. With a field under one point, every line counts
// once: 10 + 12 = 22. No lines give 0.
TEST(InfoAlertTextHeight, LineCountTable) {
    struct Case {
        std::vector<std::pair<double, double>> lines;
        double width;
        double height;
    };
    const Case cases[] = {
        {{{50, 10}}, 100, 10},                      // fits
        {{{200, 10}}, 100, 20},                     // exactly twice as wide: two lines
        {{{250, 10}}, 100, 30},                     // two and a half: three lines
        {{{200.9, 10}}, 100.5, 20},                 // whole points: 200 / 100
        {{{10, 10}, {10, 10}, {10, 10}}, 100, 30},  // three short lines
        {{{0, 10}}, 100, 10},                       // empty message: one line
        {{{500, 10}, {20, 12}}, 0.5, 22},           // a field under one point: once each
        {{{500, 10}}, 0, 10},
        {{}, 100, 0},
    };
    // The streamed width tells which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(infoAlertTextHeight(c.lines, c.width), c.height) << c.width;
}

// A two-line message sets the baseline, and each line more or less changes the window by one line
// height. The details toggle, its label and the details container keep their distance from the
// window's bottom edge, so they move down or up with it.
TEST_F(InfoAlertTest, MessageLinesGrowOrShrinkTheWindowAtTheBottom) {
    sheet("one");
    press(alert->btnFirst_);
    const int h = lineHeight();
    sheet("first\nsecond");  // two lines: the field's height as built
    const int twoLines = alert->window()->height();
    // Measured from the bottom, because these views move when the message changes height.
    const int toggle = fromBottom(alert->btnShowDetails_);
    const int label = fromBottom(alert->txtShowDetails_);
    const int details = fromBottom(alert->scrvDetailsContainer_);
    press(alert->btnFirst_);

    sheet("a\nb\nc");
    EXPECT_EQ(alert->window()->height(), twoLines + h);
    EXPECT_EQ(alert->txtMessage_->height(), 3 * h);
    EXPECT_EQ(fromBottom(alert->btnShowDetails_), toggle);
    EXPECT_EQ(fromBottom(alert->txtShowDetails_), label);
    EXPECT_EQ(fromBottom(alert->scrvDetailsContainer_), details);
    press(alert->btnFirst_);

    sheet("short");
    // A single line is one line height below the two-line baseline.
    EXPECT_EQ(alert->window()->height(), twoLines - h);
    press(alert->btnFirst_);

    // Nothing to measure, or a field under one point wide: laid out without failing.
    sheet("");
    // An empty message still takes one line.
    EXPECT_EQ(alert->txtMessage_->height(), h);
    // A zero-width field forces the under-one-point case, and layoutByMsg measures the current
    // text again without a new alert.
    alert->txtMessage_->resize(0, alert->txtMessage_->height());
    alert->txtMessage_->setText("a line\nanother");
    alert->layoutByMsg();
    EXPECT_EQ(alert->txtMessage_->height(), 2 * h);
}

// setShowDetails changes the window only when the details' shown state changes, and growing keeps
// the top edge in place. An empty support title hides the link and shortens the window by exactly
// the link's height.
TEST_F(InfoAlertTest, DetailsAndSupportLinkResizeOnlyOnAChange) {
    sheet("message");
    QWidget* w = alert->window();
    const int collapsed = w->height();
    const int top = w->y();
    alert->btnShowDetails_->click();
    const int expanded = w->height();
    EXPECT_GT(expanded, collapsed);
    EXPECT_FALSE(alert->scrvDetailsContainer_->isHidden());
    alert->setShowDetails(true);  // shown twice: grows once
    EXPECT_EQ(w->height(), expanded);
    EXPECT_EQ(w->y(), top);  // the top edge stays
    alert->btnShowDetails_->click();
    EXPECT_EQ(w->height(), collapsed);
    EXPECT_FALSE(alert->btnShowDetails_->isChecked());
    // The toggle is checked by hand while the details stay hidden, so setShowDetails(false) has
    // only the toggle to reset.
    alert->btnShowDetails_->setChecked(true);
    alert->setShowDetails(false);  // hidden already: only the toggle changes
    EXPECT_EQ(w->height(), collapsed);
    EXPECT_FALSE(alert->btnShowDetails_->isChecked());
    EXPECT_EQ(alert->textvDetails_->toPlainText(), "details");
    press(alert->btnFirst_);

    // No support title hides the link and shrinks the window by its height.
    sheet("message", "OK", "", "");
    EXPECT_TRUE(alert->urlSupportLink_->isHidden());
    EXPECT_EQ(w->height(), collapsed - alert->urlSupportLink_->height());
    press(alert->btnFirst_);
}

TEST_F(InfoAlertTest, ButtonsGiveTheirCodesAndPostTheNotification) {
    // An empty default title hides the first button. The alternate button gives code 0 and the
    // default gives 1. Each close posts one notification and ends the sheet with that code as the
    // second member of the fake's record.
    sheet("message", "", "Alternate");
    EXPECT_TRUE(alert->btnFirst_->isHidden());
    EXPECT_FALSE(alert->btnSecond_->isHidden());
    EXPECT_EQ(alert->btnSecond_->title(), "Alternate");
    press(alert->btnSecond_);
    EXPECT_EQ(alert->returnCode(), 0);
    EXPECT_EQ(closedPosts, 1);
    EXPECT_FALSE(alert->isAlertShown());
    EXPECT_FALSE(alert->window()->isVisible());
    EXPECT_EQ(sheets->attached.size(), 0u);
    ASSERT_EQ(sheets->ended.size(), 1u);
    EXPECT_EQ(sheets->ended[0].second, 0);

    sheet("message", "OK", "Cancel");
    QTest::keyClick(alert->window(), Qt::Key_Return);  // the default button
    MainQueue::drain();
    EXPECT_EQ(alert->returnCode(), 1);
    EXPECT_EQ(closedPosts, 2);
    EXPECT_EQ(sheets->ended.back().second, 1);
}

// Escape presses the last button shown: OK where it is the only answer, else the alternate one.
// Modified, or with that button disabled, it does nothing.
TEST_F(InfoAlertTest, EscapeAnswersWithTheLastButtonShown) {
    struct Case {
        const char* defaultTitle;
        const char* alternateTitle;
        qint64 code;
    } cases[] = {{"OK", "", InfoAlertController::kDefaultButtonTag},
                 {"OK", "Cancel", InfoAlertController::kAlternateButtonTag},
                 {"", "Cancel", InfoAlertController::kAlternateButtonTag}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.defaultTitle) + "/" + c.alternateTitle);
        // The code is set to -1 first, so a case whose Escape left the code unchanged fails rather
        // than passing with the previous case's code.
        alert->setReturnCode(-1);
        sheet("message", c.defaultTitle, c.alternateTitle);
        // Escape with Shift held must not answer the alert.
        QTest::keyClick(alert->window(), Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_TRUE(alert->isAlertShown());
        QTest::keyClick(alert->window(), Qt::Key_Escape);
        MainQueue::drain();
        EXPECT_FALSE(alert->isAlertShown());
        EXPECT_EQ(alert->returnCode(), c.code);
    }
    sheet("message", "OK");
    // With the answering button disabled, Escape also does nothing; the button is enabled again so
    // the alert can be closed.
    alert->btnFirst_->setEnabled(false);
    QTest::keyClick(alert->window(), Qt::Key_Escape);
    EXPECT_TRUE(alert->isAlertShown());
    alert->btnFirst_->setEnabled(true);
    press(alert->btnFirst_);
}

// runAlertSheet does not wait for the answer. It returns the code left by the alert before it: 0
// after the alternate press, then 1 after OK.
TEST_F(InfoAlertTest, SheetRunnerReturnsAtOnceWithThePreviousCode) {
    sheet("first", "OK", "Cancel");
    press(alert->btnSecond_);
    EXPECT_EQ(sheet("second", "OK", "Cancel"), 0);  // the first alert's code
    EXPECT_TRUE(alert->isAlertShown());
    EXPECT_EQ(sheets->attachedSheet(&mainWindow), alert->window());
    press(alert->btnFirst_);
    EXPECT_EQ(sheet("third"), 1);
    press(alert->btnFirst_);
}

TEST_F(InfoAlertTest, WithoutAParentTheAlertRunsInAModalSession) {
    // A null parent sends the alert through the runner's modal session instead of a sheet.
    // modalSession is nonzero while the alert is shown and back to 0 once a button ends it.
    InfoAlertController::runAlertSheet("message", "", "", "", "OK", "", "", nullptr, std::nullopt);
    ASSERT_EQ(runner->sessionsBegun.size(), 1u);
    EXPECT_EQ(runner->sessionsBegun[0], alert->window());
    EXPECT_NE(alert->modalSession(), 0u);
    EXPECT_TRUE(sheets->attached.empty());
    press(alert->btnFirst_);
    EXPECT_EQ(alert->modalSession(), 0u);
    EXPECT_EQ(runner->sessionsEnded.size(), 1u);
    EXPECT_FALSE(runner->isModalRunActive());
}

TEST_F(InfoAlertTest, PanelRunnerAnswersThePressedButton) {
    // runAlertPanel blocks in the fake runner, whose hook presses the alternate button while the
    // panel is up. The run is stopped with 0, which runAlertPanel returns.
    runner->onRun = [this](QWidget* w) {
        EXPECT_EQ(w, alert->window());
        EXPECT_EQ(alert->txtMessage_->text(), "panel");
        alert->btnSecond_->click();
    };
    EXPECT_EQ(InfoAlertController::runAlertPanel("panel", "", "", "", "OK", "No", "", std::nullopt),
              0);
    EXPECT_EQ(runner->stops, std::vector<int>{0});
    EXPECT_FALSE(alert->isAlertShown());
}

TEST_F(InfoAlertTest, AnAlertAskedForWhileOneIsShownWaitsForItToClose) {
    sheet("first", "OK");
    QWidget other;
    // This request arrives while the first alert is shown, so it waits; it gives a parent and a
    // support URL of its own.
    InfoAlertController::runAlertSheet("second", "", "", "", "Yes", "No", "", &other,
                                       QString("https://support.example/"));
    // The first alert is neither refilled nor moved.
    EXPECT_EQ(alert->txtMessage_->text(), "first");
    EXPECT_TRUE(alert->btnSecond_->isHidden());
    EXPECT_EQ(sheets->attachedSheet(&mainWindow), alert->window());
    EXPECT_EQ(sheets->attachedSheet(&other), nullptr);

    // After it closes, the waiting alert shows with its own text, parent and URL. There are two
    // closed notifications, one per alert.
    press(alert->btnFirst_);  // closes the first; the second shows on its own parent
    EXPECT_TRUE(alert->isAlertShown());
    EXPECT_EQ(alert->txtMessage_->text(), "second");
    EXPECT_EQ(sheets->attachedSheet(&other), alert->window());
    EXPECT_EQ(alert->urlSupportLink_->url(), QUrl("https://support.example/"));
    press(alert->btnSecond_);
    EXPECT_EQ(alert->returnCode(), 0);
    EXPECT_EQ(closedPosts, 2);
}

TEST_F(InfoAlertTest, SupportUrlIsKeptWhenNoneIsGiven) {
    // A URL given once stays on the link when a later call gives none, while the link's title
    // comes from the new call.
    sheet("m", "OK", "", "Support", nullptr, QString("https://first.example/"));
    press(alert->btnFirst_);
    sheet("m");
    EXPECT_EQ(alert->urlSupportLink_->url(), QUrl("https://first.example/"));
    EXPECT_EQ(alert->urlSupportLink_->stringValue(), "Support");
    press(alert->btnFirst_);
}

TEST_F(InfoAlertTest, APanelAskedForWhileASheetIsShownRunsAfterIt) {
    sheet("sheet first", "OK");
    // Asked for while the panel waits: it must not slip in before the panel.
    MainQueue::async([this] {
        EXPECT_EQ(alert->txtMessage_->text(), "sheet first");
        alert->btnFirst_->click();
        sheet("third");
    });
    runner->onRun = [this](QWidget*) {
        EXPECT_EQ(alert->txtMessage_->text(), "panel second");
        alert->btnFirst_->click();
    };
    EXPECT_EQ(
        InfoAlertController::runAlertPanel("panel second", "", "", "", "Yes", "", "", std::nullopt),
        1);
    runner->onRun = nullptr;
    // The third alert shows only after the panel has returned 1 for Yes. Two alerts have closed,
    // the sheet and the panel; TearDown closes the third.
    MainQueue::drain();
    EXPECT_EQ(alert->txtMessage_->text(), "third");
    EXPECT_EQ(closedPosts, 2);
}
