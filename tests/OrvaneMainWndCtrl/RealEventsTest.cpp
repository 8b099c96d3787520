// The main window driven as a user drives it: clicks, keys and the wheel go through the X server
// to a window that a window manager has activated (see RealEventsSupport.h).
#include "OrvaneMainWndCtrl/RealEventsSupport.h"

#include "Kest/Playback/KestPlayerViewWidget.h"
#include "Modal/NRTimelinePlayer.h"
#include "ViewController/FilmStripViewCtrl/TimeScaleView.h"

using namespace realevents;

// Seeks to frame 10, opens the import panel with a real click and closes it with its Cancel
// button, then checks that Space opens no panel and that Right and Left step the playhead 10 to 11
// and back to 10.
TEST_F(RealEvents, SpaceAfterACancelledImportOpensNoPanelAndRightStepsAFrame) {
    seekTo(10);

    clickOn(ctrl._importBtn);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return SheetHost::current().hasAttachedSheet(window); }, kWaitMs));
    // The panel is the real sheet, since SetUp cleared the sheet host; it must be exposed before
    // its Cancel button can be clicked at a screen position.
    QWidget* panel = SheetHost::current().attachedSheet(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kWaitMs));
    clickOn(panel->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !SheetHost::current().hasAttachedSheet(window); }, kWaitMs));
    // Key events go to the focus window, so the main window must be active again before any key is
    // sent; otherwise they would reach the closing panel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kWaitMs));

    // Keys arrive in order: once Right has stepped the frame, Space has been handled too.
    key("space");
    key("Right");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == 11; }, kWaitMs)) << "at " << frame();
    EXPECT_FALSE(SheetHost::current().hasAttachedSheet(window)) << "Space opened the panel";
    // From 11, Left must bring the playhead back to 10, so the Right step was not a one-off.
    key("Left");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame() == 10; }, kWaitMs)) << "at " << frame();
}

// Adds a freeze frame at 60, clicks the seconds field of its start duration, and checks that the
// up button raises the seconds by one without taking the focus, and that Down lowers them again.
TEST_F(RealEvents, UpButtonStepsTheClickedDurationField) {
    // The Speed page is opened through the controller here, not through its page button as
    // addSpeedMarkWithItsField does.
    ctrl.clickSpeedTuning();
    SpeedViewController& speed = *ctrl._speedViewCtr;
    seekTo(60);
    clickOn(speed._addFreezeFrameBtn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->freezeCount() == 1; }, kWaitMs));
    DrovikTimeViewController& duration = *speed.startTimeViewController;
    DrovikTextField* seconds = duration.secondTextField();
    ASSERT_TRUE(seconds->isVisible());
    ASSERT_FALSE(seconds->isReadOnly());
    // Only the change is checked: with 2 seconds before, Up must give 3 and Down 2 again.
    const int before = seconds->text().toInt();

    clickOn(seconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seconds->hasFocus(); }, kWaitMs))
        << keyboardState(window);
    clickOn(duration.upButton());
    EXPECT_TRUE(QTest::qWaitFor([&] { return seconds->text().toInt() == before + 1; }, kWaitMs))
        << "seconds " << seconds->text().toStdString();
    // Clicking the up button must leave the keyboard on the field, or the Down key below would go
    // elsewhere.
    EXPECT_TRUE(seconds->hasFocus());
    // The arrow keys step it as well.
    key("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return seconds->text().toInt() == before; }, kWaitMs))
        << "seconds " << seconds->text().toStdString();
}

// Types speed 3 into a mark's speed field, clicks the filmstrip's zoom-in button, and checks that
// the typed text and the focus stay and that the mark's speed changes only on Return.
TEST_F(RealEvents, AClickOnAButtonKeepsTheTypedSpeed) {
    ctrl.clickSpeedTuning();
    SpeedViewController& speed = *ctrl._speedViewCtr;
    seekTo(10);
    clickOn(speed._addMarkerBtn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clip->markInfoCount() == 1; }, kWaitMs));
    clickOn(speed._speedChkBtn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return speed._inSpeedTxtField->isEnabled(); }, kWaitMs));
    const double stored = clip->markInfoAtIndex(0)->speedValue();

    QLineEdit* field = speed._inSpeedTxtField;
    clickOn(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs))
        << keyboardState(window);
    // Ctrl+A selects the field's text so that the typed 3 replaces it; xdotool waits 20 ms between
    // keystrokes.
    key("ctrl+a");
    xdo({"type", "--delay", "20", "3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == "3"; }, kWaitMs));

    // The filmstrip's zoom-in button: the zoom changes, the typing goes on.
    FilmStripViewCtrl& strip = *ctrl._filmStripCtrl;
    QSlider* scale = strip.sldFilmScale();
    // A middle value leaves room for zoom-in to change it: a range of 0 to 780 would give 390.
    strip.setSliderValueByUser((scale->minimum() + scale->maximum()) / 2);
    const int zoom = scale->value();
    clickOn(strip.btnIncTimelineScale());
    // Waiting for the zoom change proves the click was handled before the field is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale->value() != zoom; }, kWaitMs));
    EXPECT_EQ(field->text(), "3");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(clip->markInfoAtIndex(0)->speedValue(), stored) << "not applied before Return";
    key("Return");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return clip->markInfoAtIndex(0)->speedValue() == 3.0; }, kWaitMs));
}

// For each control of the repair, colour and speed panels, one wheel notch over it must scroll the
// enclosing area while the control's value and the clip's edit parameters stay as they were.
TEST_F(RealEvents, TheWheelOverPanelControlsScrollsThePanelAndChangesNothing) {
    // A short window and every section open, so that each panel overflows its scroll area.
    window->resize(window->width(), 520);
    // show opens the panel and its sections; widget is looked up only after that; value reads the
    // control's state as an int.
    struct Control {
        const char* name;
        std::function<void()> show;
        std::function<QWidget*()> widget;
        std::function<int(QWidget*)> value;
    };
    // Sliders compare by value, pop-up buttons by current index.
    auto sliderValue = [](QWidget* w) { return static_cast<QAbstractSlider*>(w)->value(); };
    auto popUpValue = [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); };
    // Each panel with its sections switched on, so that its controls take input.
    auto repair = [&] {
        ctrl.clickRepairVideo();
        RepairViewController& r = *ctrl._repairViewCtr;
        for (int64_t section : {0, 1, 2}) {
            r.tabSelectViewIsNeedChangeEnableOrNotEffectIndex(r._repairSelectView, section, true);
            r.tabSelectViewIsNeedChangeExpandOrNotStateIndex(r._repairSelectView, section, true);
        }
    };
    auto colour = [&] {
        ctrl.clickColorTuning();
        TuningColorController& t = *ctrl._tuningColorController;
        for (int64_t section : {0, 1})
            t.tabSelectViewIsNeedChangeExpandOrNotStateIndex(t._tabSelecteView, section, true);
    };
    auto speedPanel = [&] {
        ctrl.clickSpeedTuning();
        SpeedViewController& s = *ctrl._speedViewCtr;
        // speedPanel runs for three controls; this guard adds the mark at the playhead and the
        // freeze frame at 60 only once, then returns to frame 0.
        if (clip->markInfoCount() == 0) {
            s.addMarkerClick();
            seekTo(60);
            s.addFreezeFrameClick();
            seekTo(0);
        }
        // Each box is checked and its handler called, so the speed and replay controls are
        // enabled.
        s._speedChkBtn->setChecked(true);
        s.speedChkBtnClick();
        s._replayChkBtn->setChecked(true);
        s.replayChkBtnClick();
        for (int64_t section : {0, 1})
            s.tabSelectViewIsNeedChangeExpandOrNotStateIndex(s._speedSelectView, section, true);
    };
    const std::vector<Control> controls = {
        {"stabilisation level", repair, [&] { return ctrl._repairViewCtr->_stabSlider.data(); },
         sliderValue},
        {"denoise level", repair, [&] { return ctrl._repairViewCtr->_denoiseSlider.data(); },
         sliderValue},
        {"lens profile", repair, [&] { return ctrl._repairViewCtr->_defishPopButton.data(); },
         popUpValue},
        {"lens resolution", repair,
         [&] { return ctrl._repairViewCtr->_defishResolutionPopButton.data(); }, popUpValue},
        {"3D LUT", colour, [&] { return ctrl._tuningColorController->_lut3DPupButton.data(); },
         popUpValue},
        {"speed", speedPanel, [&] { return ctrl._speedViewCtr->_speedAdjustSlider.data(); },
         sliderValue},
        {"replay count", speedPanel, [&] { return ctrl._speedViewCtr->_replayTimesPopBtn.data(); },
         popUpValue},
        {"freeze frame type",
         [&] {
             speedPanel();
             seekTo(60);  // on the freeze frame: its type can be chosen
         },
         [&] { return ctrl._speedViewCtr->_freezeApplyPopUpBtn.data(); }, popUpValue},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        c.show();
        QWidget* w = c.widget();
        ASSERT_TRUE(w);
        QScrollArea* area = enclosingScrollArea(w);
        ASSERT_TRUE(area);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, kWaitMs));
        ASSERT_TRUE(w->isEnabled());
        // The bar at 0, then scrolled just far enough to show the control, so that room to scroll
        // further down remains.
        bar->setValue(0);
        area->ensureWidgetVisible(w, 0, 0);
        // With the maximum at the current value, a notch could not scroll and the test would prove
        // nothing.
        ASSERT_GT(bar->maximum(), bar->value()) << "nothing to scroll";
        const int value = c.value(w);
        // A snapshot of the clip's edit parameters, compared after the wheel to catch any edit the
        // wheel made.
        const QVariantMap params = clip->editParamsWithKeys(std::nullopt);
        const int scrolled = bar->value();
        pointAt(w, w->rect().center());
        xdo({"click", "5"});  // one wheel notch down
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() > scrolled; }, kWaitMs))
            << "the area did not scroll";
        // An unchanged value shows the control passed the wheel to the area instead of using it.
        EXPECT_EQ(c.value(w), value);
        EXPECT_EQ(clip->editParamsWithKeys(std::nullopt), params);
    }
}

// Playing from frame 90 to the end must leave the player paused on frame 0 with time text, ruler
// playhead and picture back at the start; a second Play must then run through the whole clip.
TEST_F(RealEvents, PlayAfterTheEndPlaysTheClipAgainFromItsFirstFrame) {
    OVPlayViewCtrl& preview = *ctrl._playCtrl;
    TimeScaleView* ruler = ctrl._filmStripCtrl->timescaleView();
    seekTo(0);
    // The ruler's playhead position at frame 0, which the end of each play must restore.
    const double playheadAtStart = ruler->vernierFrame().x();
    auto playing = [&] { return player().playerStatus() == NRPlayerStatusPlaying; };
    // The frame number coded into the pixels of the picture the preview holds, or -1 when it holds
    // none.
    auto shownFrame = [&] {
        auto& timelinePlayer = static_cast<NRTimelinePlayer&>(player());
        auto* view = static_cast<kest::KestPlayerViewWidget*>(
            timelinePlayer.timelinePlayerView()->GetNativeView());
        const auto picture = view->picture();
        return picture ? FrameCodedClip::readFrameNumber(picture->pixels.data(), picture->stride,
                                                         picture->width, picture->height, 4)
                       : -1;
    };
    // An ASSERT inside this lambda only returns from the lambda, so its callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    auto expectOnTheFirstFrame = [&] {
        ASSERT_EQ(frame(), 0) << "not back on the first frame";
        EXPECT_EQ(player().playerStatus(), NRPlayerStatusPaused);
        EXPECT_EQ(preview._playerTimeTxtField->text(), "00:00:00:00");
        EXPECT_EQ(ruler->vernierFrame().x(), playheadAtStart);
        // The picture can come after the position is set, so it is waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownFrame() == 0; }, kHangGuardMs))
            << "the preview shows " << shownFrame();
    };

    // Near the end, so that the first play is short; it pre-renders first.
    seekTo(90);
    clickOn(preview._playBtn);
    // Not playing alone would already hold before play starts at 90; a frame other than 90 shows
    // playback ran and stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playing() && frame() != 90; }, kHangGuardMs))
        << "at " << frame();
    ASSERT_NO_FATAL_FAILURE(expectOnTheFirstFrame());

    // Play again: through the clip from its start, to its end once more. The pointer is still
    // on Play (a synchronous move to where it already is would wait for a motion that never
    // comes).
    xdo({"click", "1"});
    // Reaching frame 50 shows the second play started from the beginning and went through the
    // clip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame() >= 50; }, kHangGuardMs)) << "at " << frame();
    // Stopped below 50 means it reached the end and went back to the first frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !playing() && frame() < 50; }, kHangGuardMs))
        << "at " << frame();
    ASSERT_NO_FATAL_FAILURE(expectOnTheFirstFrame());
}
