// Where the keyboard goes under a window manager: the frame-step keys after a field's editing has
// ended, and the sheets attached to the main window (see RealEventsSupport.h).
#include <QFile>
#include <QKeyEvent>

#include "InfoAlertWnd/InfoAlertController.h"
#include "OrvaneMainWndCtrl/RealEventsSupport.h"
#include "Platform/X11Focus.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleModel.h"
#include "support/TempDir.h"

using namespace realevents;

namespace {

// The focused widget's class, for the failure messages.
std::string focusName(QWidget* window) {
    QWidget* focus = window->focusWidget();
    return focus ? focus->metaObject()->className() : "none";
}

// The window whose widget gets the first press of `key`: a check that holds wherever the
// playhead is.
class KeyWatch : public QObject {
  public:
    explicit KeyWatch(int key) : key_(key) { qApp->installEventFilter(this); }
    QWidget* window = nullptr;

    bool eventFilter(QObject* o, QEvent* e) override {
        if (!window && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
            o->isWidgetType() && static_cast<QKeyEvent*>(e)->key() == key_)
            window = static_cast<QWidget*>(o)->window();
        return false;
    }

  private:
    int key_;
};

}  // namespace

TEST_F(RealEvents, FrameStepKeysWorkOnceTheTypedSpeedFieldIsLeft) {
    QLineEdit* field = addSpeedMarkWithItsField(10);
    ASSERT_FALSE(HasFailure());
    const int32_t markEnd = clip->markInfoAtIndex(0)->endFrameIndex();

    clickOn(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs))
        << keyboardState(window);
    key("ctrl+a");
    xdo({"type", "--delay", "20", "0.5"});
    key("Return");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return clip->markInfoAtIndex(0)->speedValue() == 0.5; }, kWaitMs));

    // A click on the ruler's top strip past the mark moves the playhead there.
    TimeScaleView* ruler = ctrl._filmStripCtrl->timescaleView();
    const int target = markEnd + 10;
    const double x = ruler->startPosOfZeroTime + ctrl.pixelFrom(target) - ruler->scrollOffset();
    ASSERT_LT(x, ruler->width()) << "the frame is off the ruler";
    pointAt(ruler, QPoint(int(x), int(vernerHeadHeight / 2)));
    xdo({"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame() > markEnd; }, kWaitMs)) << "at " << frame();
    ASSERT_FALSE(field->isEnabled());
    const int at = frame();
    // The read-only duration digits take no keyboard, and nothing shows selected there.
    DrovikTimeViewController& duration = *ctrl._speedViewCtr->startTimeViewController;
    ASSERT_FALSE(duration.isEnableEditor());
    EXPECT_FALSE(isEditingText(window->focusWidget())) << focusName(window);

    key("Right");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == at + 1; }, kWaitMs))
        << "at " << frame() << ", keyboard in " << focusName(window);
    key("Left");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == at; }, kWaitMs))
        << "at " << frame() << ", keyboard in " << focusName(window);
    for (DrovikTextField* digits : {duration.hourTextField(), duration.minuteTextField(),
                                    duration.secondTextField(), duration.frameTextField()}) {
        EXPECT_FALSE(digits->hasFocus());
        EXPECT_FALSE(digits->hasSelectedText());
    }
}

TEST_F(RealEvents, TheFailedFilesAlertAnswersReturnAlsoAfterAClickOnTheWindowBeneath) {
    TempDir dir;
    // No clip at all: the engine refuses it.
    const QString refused = dir.write("refused.mp4", QByteArray(4096, 'x'));
    ASSERT_FALSE(refused.isEmpty());
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    auto showAlert = [&] {
        ctrl.importLocalFiles({refused});
        ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isAlertShown(); }, kHangGuardMs));
        ASSERT_EQ(SheetHost::current().attachedSheet(window), alert->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert->window(), kWaitMs));
    };

    // As it comes up, without a click.
    showAlert();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(alert->window()); }, kWaitMs))
        << "the sheet does not have the keyboard";
    key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alert->isAlertShown(); }, kWaitMs))
        << "Return did not answer the alert";

    // After a click on the main window beneath it (its preview, which the sheet leaves free).
    showAlert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(alert->window()); }, kWaitMs));
    bool beneathHadIt = false;
    // The watch ends with this test: the shared alert lives on, and so does the application.
    QObject watch;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &watch,
                     [&](QWindow* w) { beneathHadIt |= w == window->windowHandle(); });
    QWidget* preview = ctrl._playCtrl->view();
    pointAt(preview, QPoint(preview->width() / 2, preview->height() - 10));
    xdo({"click", "1"});
    // The window manager hands the keyboard to the clicked window; let it do so before looking
    // where the keyboard ends up (a manager that keeps it on the sheet: nothing to wait for).
    static_cast<void>(QTest::qWaitFor([&] { return beneathHadIt; }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(alert->window()); }, kWaitMs))
        << "the sheet lost the keyboard to the window beneath";
    key("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alert->isAlertShown(); }, kWaitMs))
        << "Return did not answer the alert";
    while (alert->isAlertShown())
        alert->btnFirst_->click();
}

TEST_F(RealEvents, TheFailedFilesAlertClosesOnEscapeAsItsOkDoes) {
    TempDir dir;
    const QString refused = dir.write("refused.mp4", QByteArray(4096, 'x'));
    ASSERT_FALSE(refused.isEmpty());
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    ctrl.importLocalFiles({refused});
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isAlertShown(); }, kHangGuardMs));
    ASSERT_EQ(SheetHost::current().attachedSheet(window), alert->window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(alert->window()); }, kWaitMs))
        << "the sheet does not have the keyboard";
    alert->setReturnCode(-1);
    key("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alert->isAlertShown(); }, kWaitMs))
        << "Escape did not answer the alert";
    EXPECT_EQ(alert->returnCode(), InfoAlertController::kDefaultButtonTag);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(window); }, kWaitMs))
        << keyboardState(window);
    while (alert->isAlertShown())
        alert->btnFirst_->click();
}

// A sheet shown only briefly (a quick import on a busy machine) may get its focus-in after it has
// ended and gone, when the window manager has already handed the keyboard back to the window
// beneath: that window keeps it, and the keys go there.
TEST_F(RealEvents, ALateFocusInForAnEndedSheetLeavesTheKeyboardWithTheWindowBeneath) {
    QWidget sheet;
    sheet.resize(300, 120);
    ASSERT_TRUE(SheetHost::current().beginSheet(&sheet, window, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(&sheet); }, kWaitMs))
        << keyboardState(window);
    SheetHost::current().endSheet(&sheet, 0);
    sheet.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(window); }, kWaitMs))
        << keyboardState(window);

    bool sheetHadIt = false;
    QObject watch;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &watch,
                     [&](QWindow* w) { sheetHadIt |= w && w == sheet.windowHandle(); });
    ASSERT_TRUE(X11Focus::sendFocusIn(sheet.windowHandle())) << "no X11 connection";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetHadIt; }, kWaitMs)) << keyboardState(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(window); }, kWaitMs))
        << keyboardState(window);
    KeyWatch right(Qt::Key_Right);
    key("Right");
    EXPECT_TRUE(QTest::qWaitFor([&] { return right.window != nullptr; }, kWaitMs))
        << keyboardState(window);
    EXPECT_EQ(right.window, window);
}
