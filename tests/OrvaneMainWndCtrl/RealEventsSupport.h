// The main window driven as a user drives it: clicks, keys and the wheel go through the X server
// (xdotool) to a window that a window manager has activated. Runs only on the X server with a
// window manager that tests/support/xvfb-wm-run.sh provides (the RealEvents ctest entry). The
// fixture opens the test clip in a shown main window; each RealEvents test file uses it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <functional>

#include "Modal/NRTimelineObject.h"
#include "OrvaneMainWndCtrl/MainWndTestClip.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/SheetHost.h"
#include "Tools/DrovikTextField.h"
#include "Tools/DrovikTimeViewController.h"
#include "Tools/ImageButton.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/TabSelectView.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewCtrl.h"
#include "ViewController/OVPlayViewCtrl/OVPlayViewCtrl.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "ViewController/SpeedViewCtrl/DoubleValueSlider.h"
#include "ViewController/SpeedViewCtrl/SpeedViewController.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "support/FakeSheetHost.h"
#include "support/HangGuard.h"

namespace realevents {

// A guard for the window's answer to an event, which comes at once: long, so that a busy machine
// (the sanitizer builds on two shared cores) never meets it; a wait that holds returns as soon.
inline constexpr int kWaitMs = 60'000;

inline bool onRealDesktop() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !qEnvironmentVariableIsEmpty("ORVANE_WINDOW_MANAGER");
}

// One xdotool command; the events it makes reach us through the X server.
inline void xdo(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

inline void pointAt(QWidget* w, QPoint local) {
    const QPoint p = w->mapToGlobal(local);
    xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
}

inline void clickOn(QWidget* w) {
    pointAt(w, w->rect().center());
    xdo({"click", "1"});
}

inline void key(const QString& k) {
    xdo({"key", "--clearmodifiers", k});
}

// Whether `w`'s window has the keyboard: the window that the key events go to.
inline bool hasKeyboard(QWidget* w) {
    return w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle();
}

// Where the keyboard is, for failure messages: the window's focused widget, Qt's focus window,
// the active window and any modal widget.
inline std::string keyboardState(QWidget* window) {
    auto name = [](const QObject* o) {
        return o ? QString("%1 '%2'").arg(o->metaObject()->className(), o->objectName())
                 : QString("none");
    };
    const QWindow* focus = QGuiApplication::focusWindow();
    return QString("focus widget %1, focus window %2 (%3), active window %4, modal %5")
        .arg(name(window ? window->focusWidget() : nullptr), name(focus),
             focus ? focus->title() : QString(), name(QApplication::activeWindow()),
             name(QApplication::activeModalWidget()))
        .toStdString();
}

inline QScrollArea* enclosingScrollArea(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area;
    }
    return nullptr;
}

class RealEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!onRealDesktop())
            GTEST_SKIP() << "needs an X server with a window manager (xvfb-wm-run.sh)";
        // The real sheets: the import progress and the file panel as a user sees them.
        SheetHost::setCurrent(nullptr);
        const QString path = mainWindowTestClip();
        ASSERT_FALSE(path.isEmpty());
        ctrl.showWindow();
        ctrl.importLocalFiles({path});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ctrl._timelineOject != nullptr; }, kHangGuardMs));
        clip = ctrl._timelineOject;
        window = ctrl.window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !SheetHost::current().hasAttachedSheet(window); },
                                    kWaitMs))
            << "the import sheet stays";
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kWaitMs));
    }

    void TearDown() override { SheetHost::setCurrent(std::make_shared<FakeSheetHost>()); }

    NRBasePlayer& player() { return *ctrl._playCtrl->_player; }
    int frame() { return int(player().progress()); }
    void seekTo(int f) {
        player().seek(f);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame() == f; }, kWaitMs));
    }

    // On the Speed page, a speed mark at frame `at` with its speed field turned on; the field.
    QLineEdit* addSpeedMarkWithItsField(int at) {
        clickOn(ctrl.pageSpeedButton);
        SpeedViewController& speed = *ctrl._speedViewCtr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return speed._addMarkerBtn->isVisible(); }, kWaitMs));
        seekTo(at);
        clickOn(speed._addMarkerBtn);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clip->markInfoCount() == 1; }, kWaitMs));
        clickOn(speed._speedChkBtn);
        QLineEdit* field = speed._inSpeedTxtField;
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, kWaitMs));
        return field;
    }

    OrvaneMainWndCtrl ctrl{QStringLiteral("OrvaneMainWndCtrl")};
    std::shared_ptr<NRTimelineObject> clip;
    QWidget* window = nullptr;
};

}  // namespace realevents
