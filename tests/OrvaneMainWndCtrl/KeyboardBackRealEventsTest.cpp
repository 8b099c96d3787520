// Where the keyboard goes once a window or alert that the main window opened has closed: back to
// the control that had it, else to the main window itself, whose frame-step keys then work; never
// to the first field of its tab chain (see RealEventsSupport.h).
#include <QMessageBox>
#include <QTimer>

#include "InfoAlertWnd/InfoAlertController.h"
#include "Kest/Playback/KestPlayerViewWidget.h"
#include "Modal/NRRenderTaskManage.h"
#include "Modal/NRTimelinePlayer.h"
#include "OrvaneMainWndCtrl/RealEventsSupport.h"
#include "OrvaneMainWndCtrl/SharedAlert.h"
#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/UserDefaults.h"
#include "PretreatmentWndctl/PreTreatmentWndCtl.h"
#include "Tools/QLUsefulFunctions.h"
#include "ViewController/ExportWindowCtrl/VideoExportWindowController.h"
#include "support/TempDir.h"

using namespace realevents;

namespace {

// Steps taken in order from a timer, each once its condition holds: the windows run modal loops
// of their own, inside which the test's own waits do not return. The timer goes with the steps.
class Steps {
  public:
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { take(); });
        timer_.start();
    }
    bool done() const { return next_ == steps_.size(); }
    std::string pending() const { return done() ? "nothing" : steps_[next_].name; }

  private:
    void take() {
        if (!done() && steps_[next_].ready())
            steps_[next_++].act();
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer timer_;
};

// The application-modal standard alert, once it has the keyboard.
QMessageBox* alertWithKeyboard() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && hasKeyboard(box) ? box : nullptr;
}

// Passes on the pre-render's progress only: its window stays up until the user cancels it, which
// a fast pre-render would otherwise beat.
class HeldPreRender final : public NRRenderTaskManageDelegate {
  public:
    explicit HeldPreRender(NRRenderTaskManageDelegate& owner) : owner_(owner) {}
    void NRRenderObject(const std::shared_ptr<NRMediaObject>& object, double progress) override {
        owner_.NRRenderObject(object, progress);
    }

  private:
    NRRenderTaskManageDelegate& owner_;
};

// The windows and alerts the main window opens, each opened and closed as a user does.
struct Windows {
    OrvaneMainWndCtrl& ctrl;
    QWidget* window;

    static constexpr int kFreezeFrame = 60;

    int frame() { return int(ctrl._playCtrl->_player->progress()); }
    // The source frame the preview shows (its pixels carry the number); -1 before a picture.
    int shownFrame() {
        auto& player = static_cast<NRTimelinePlayer&>(*ctrl._playCtrl->_player);
        auto* view =
            static_cast<kest::KestPlayerViewWidget*>(player.timelinePlayerView()->GetNativeView());
        const auto picture = view->picture();
        return picture ? FrameCodedClip::readFrameNumber(picture->pixels.data(), picture->stride,
                                                         picture->width, picture->height, 4)
                       : -1;
    }

    // The playhead on a freeze frame of the bound clip, whose duration fields then show: the
    // first controls of the window's tab chain. Through the panel's own actions, as a click does
    // (a sheet over the window takes the clicks).
    void putThePlayheadOnAFreezeFrame() {
        const std::shared_ptr<NRTimelineObject> clip = ctrl._timelineOject;
        ASSERT_TRUE(clip);
        ctrl.clickSpeedTuning();
        // The player itself there, also when it has just been given the clip and is still
        // going to its first frame.
        ctrl._playCtrl->_player->seek(kFreezeFrame);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frame() == kFreezeFrame && shownFrame() == kFreezeFrame; }, kHangGuardMs))
            << "at " << frame() << ", showing " << shownFrame();
        if (clip->freezeCount() == 0)
            ctrl._speedViewCtr->addFreezeFrameClick();
        ASSERT_EQ(clip->freezeCount(), 1);
        ASSERT_TRUE(ctrl._speedViewCtr->startTimeViewController->hourTextField()->isVisible());
    }

    // Waits until `steps` are done and the flow started by a real click has left its last run.
    void finish(const Steps& steps) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return steps.done() && !ModalRunner::current().isModalRunActive(); },
            kHangGuardMs))
            << "waiting for " << steps.pending() << "; " << keyboardState(window);
    }

    // Export with "Do Nothing"; the success alert is closed with Return.
    void exportAndCloseItsAlert() {
        TempDir out;
        UserDefaults::standardUserDefaults().setObject(out.path(), kSelectdFilePathStringKey);
        QString alertText;
        Steps steps({
            {"the export window",
             [&] {
                 VideoExportWindowController* s = ctrl.exportWindowController.get();
                 return s && s->isWindowLoaded() && hasKeyboard(s->window());
             },
             [&] {
                 QComboBox* after = ctrl.exportWindowController->combAfterPopButton;
                 const int index = after->findData(QString::fromLatin1(kDoNothingAction));
                 after->setCurrentIndex(index);
                 emit after->activated(index);
                 clickOn(ctrl.exportWindowController->OKButton);
             }},
            {"the export's alert", [] { return alertWithKeyboard() != nullptr; },
             [&] {
                 alertText = alertWithKeyboard()->text();
                 key("Return");
             }},
        });
        clickOn(ctrl._exportBtn);
        ASSERT_NO_FATAL_FAILURE(finish(steps));
        EXPECT_EQ(alertText, "Congratulations!");
    }

    // The export window, cancelled.
    void cancelExport() {
        Steps steps({{"the export window",
                      [&] {
                          VideoExportWindowController* s = ctrl.exportWindowController.get();
                          return s && s->isWindowLoaded() && hasKeyboard(s->window());
                      },
                      [&] { clickOn(ctrl.exportWindowController->cancleButton); }}});
        clickOn(ctrl._exportBtn);
        ASSERT_NO_FATAL_FAILURE(finish(steps));
    }

    // An import of the clip again with a file the engine refuses; while its failed-files alert (a
    // sheet) is up, the new clip gets its freeze frame; the alert is closed with Return.
    void importARefusedFileAndCloseTheAlert() {
        TempDir dir;
        const QString refused = dir.write("refused.mp4", QByteArray(4096, 'x'));
        ASSERT_FALSE(refused.isEmpty());
        InfoAlertController* alert = InfoAlertController::sharedAlertController();
        ctrl.importLocalFiles({ctrl._timelineOject->filePath(), refused});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return alert->isAlertShown() && hasKeyboard(alert->window()); }, kHangGuardMs))
            << keyboardState(window);
        ASSERT_NO_FATAL_FAILURE(putThePlayheadOnAFreezeFrame());
        key("Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alert->isAlertShown(); }, kWaitMs))
            << "Return did not answer the alert";
    }

    // The import button's file panel (a sheet), cancelled.
    void cancelTheImportPanel() {
        SheetHost& host = SheetHost::current();
        clickOn(ctrl._importBtn);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return host.hasAttachedSheet(window) && hasKeyboard(host.attachedSheet(window));
            },
            kWaitMs))
            << keyboardState(window);
        clickOn(host.attachedSheet(window)->findChild<QDialogButtonBox*>()->button(
            QDialogButtonBox::Cancel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !host.hasAttachedSheet(window); }, kWaitMs));
    }

    // Play opens the pre-render window, whose Cancel is clicked.
    void cancelThePreRender() {
        ctrl.initTaskPreManager();
        ASSERT_TRUE(ctrl._taskPreManager);
        ASSERT_FALSE(ctrl._taskPreManager->isFinishedForObject(ctrl._timelineOject))
            << "nothing to pre-render";
        HeldPreRender held(ctrl);
        ctrl._taskPreManager->setDelegate(&held);
        const std::shared_ptr<void> restore(
            nullptr, [&](void*) { ctrl._taskPreManager->setDelegate(&ctrl); });
        Steps steps({{"the pre-render window",
                      [&] {
                          PreTreatmentWndCtl* p = ctrl._pretreatMentCtl.get();
                          return p && p->isWindowLoaded() && hasKeyboard(p->window());
                      },
                      [&] { clickOn(ctrl._pretreatMentCtl->_cancelButton); }}});
        clickOn(ctrl._playCtrl->_playBtn);
        ASSERT_NO_FATAL_FAILURE(finish(steps));
        EXPECT_TRUE(ctrl._pretreatMentCtl->isCancel());
    }
};

struct Way {
    const char* name;
    void (Windows::*openAndClose)();
};

}  // namespace

// The freeze frame's duration fields are the first controls of the window's tab chain: Qt gives
// a window activated without a focus widget to them, and the frame keys would move inside them.
TEST_F(RealEvents, RightStepsOneFrameOnAFreezeFrameAfterAWindowOverTheMainWindowCloses) {
    // The one shared alert: closed first where an earlier test left one up, and at the end.
    closeSharedAlerts();
    const std::shared_ptr<void> closeOnExit(nullptr, [](void*) { closeSharedAlerts(); });
    Windows windows{ctrl, window};
    const Way ways[] = {
        {"export, its alert closed with Return", &Windows::exportAndCloseItsAlert},
        {"failed-files alert closed with Return", &Windows::importARefusedFileAndCloseTheAlert},
        {"pre-render window cancelled", &Windows::cancelThePreRender},
        {"import panel cancelled", &Windows::cancelTheImportPanel},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A way before that left the keyboard in a field would decide this one: the field gives
        // it up first (a duration field applies its value as it does).
        if (isEditingText(window->focusWidget())) {
            window->focusWidget()->clearFocus();
            MainQueue::drain();
        }
        ASSERT_NO_FATAL_FAILURE(windows.putThePlayheadOnAFreezeFrame());
        ASSERT_FALSE(isEditingText(window->focusWidget())) << keyboardState(window);
        ASSERT_NO_FATAL_FAILURE((windows.*way.openAndClose)());
        ASSERT_EQ(frame(), Windows::kFreezeFrame);
        ASSERT_EQ(ctrl._timelineOject->freezeCount(), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(window); }, kWaitMs))
            << keyboardState(window);
        EXPECT_EQ(window->focusWidget(), window) << keyboardState(window);
        // Keys arrive in order: Left undoes Right only when each stepped one frame.
        key("Right");
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == Windows::kFreezeFrame + 1; }, kWaitMs))
            << "at " << frame() << "; " << keyboardState(window);
        key("Left");
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == Windows::kFreezeFrame; }, kWaitMs))
            << "at " << frame() << "; " << keyboardState(window);
        DrovikTimeViewController& duration = *ctrl._speedViewCtr->startTimeViewController;
        for (DrovikTextField* digits : {duration.hourTextField(), duration.minuteTextField(),
                                        duration.secondTextField(), duration.frameTextField()})
            EXPECT_FALSE(digits->hasFocus());
    }
}

// A field being typed in when a window comes up over the main window has the keyboard again once
// that window has gone: what is typed then goes into it, and Return applies it.
TEST_F(RealEvents, ATypedSpeedFieldGetsTheKeyboardBackAfterAWindowOverTheMainWindowCloses) {
    Windows windows{ctrl, window};
    const Way ways[] = {
        {"export, its alert closed with Return", &Windows::exportAndCloseItsAlert},
        {"import panel cancelled", &Windows::cancelTheImportPanel},
    };
    QLineEdit* field = addSpeedMarkWithItsField(10);
    ASSERT_FALSE(HasFailure());
    auto type = [&](const QString& text) {
        key("ctrl+a");
        xdo({"type", "--delay", "20", text});
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == text; }, kWaitMs))
            << field->text().toStdString() << "; " << keyboardState(window);
    };
    double typed = 2;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        clickOn(field);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs))
            << keyboardState(window);
        ASSERT_NO_FATAL_FAILURE(type("0.5"));

        ASSERT_NO_FATAL_FAILURE((windows.*way.openAndClose)());
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboard(window); }, kWaitMs))
            << keyboardState(window);
        EXPECT_TRUE(field->hasFocus()) << keyboardState(window);
        ASSERT_NO_FATAL_FAILURE(type(QString::number(typed)));
        key("Return");
        EXPECT_TRUE(QTest::qWaitFor([&] { return clip->markInfoAtIndex(0)->speedValue() == typed; },
                                    kWaitMs))
            << "speed " << clip->markInfoAtIndex(0)->speedValue() << "; " << keyboardState(window);
        ++typed;
    }
}
