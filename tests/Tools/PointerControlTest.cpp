// The kit's controls behave as the desktop's: a click takes no focus from a text field, the
// wheel scrolls the view they sit in instead of changing them, a press on a slider's track jumps
// the knob there, and a section header draws its split line along its top edge.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "Tools/ImageButton.h"
#include "Tools/QLCustomCheckboxCell.h"
#include "Tools/QLCustomComboBoxCell.h"
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomRadioCell.h"
#include "Tools/QLCustomSliderCell.h"
#include "Tools/SectionListPanel.h"
#include "Tools/TabSelectButton.h"
#include "Tools/ToolsTestSupport.h"

namespace {

// A window holding a text field and, in a side panel's scroll area with content taller than its
// viewport, one control.
struct ScrollingWindow {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QWidget* panel = new QWidget(&window);
    QObject resizes;
    QScrollArea* area =
        SectionListPanel::makeSectionList(panel, "panel", &resizes, 280, 200).scrollArea;
    QWidget* content = new QWidget;

    explicit ScrollingWindow(QWidget* control) {
        window.resize(300, 260);
        field->setGeometry(10, 10, 120, 24);
        panel->move(10, 50);
        content->resize(260, 1000);
        control->setParent(content);
        control->setGeometry(20, 40, 200, 24);
        area->setWidget(content);
        window.show();
        window.activateWindow();
    }
    // A wheel notch down over `w`'s centre, delivered as the window system delivers one: a
    // spontaneous event to the window, which hands it to the widget under the pointer and, while
    // it is ignored, on to its parents (sendEvent would make it non-spontaneous: no passing on).
    void wheelOver(QWidget* w) {
        const QPointF local = QRectF(w->rect()).center();
        const QPointF inWindow = w->mapTo(&window, local);
        QWheelEvent wheel(inWindow, w->mapToGlobal(local), QPoint(0, -120), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(window.windowHandle(), &wheel);
    }
};

struct ValueControl {
    const char* name;
    std::function<QWidget*()> make;
    std::function<int(QWidget*)> value;
};

std::vector<ValueControl> valueControls() {
    auto comboValue = [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); };
    auto fill = [](QComboBox* c) {
        c->addItems({"one", "two", "three"});
        c->setCurrentIndex(1);
        return c;
    };
    return {
        {"slider",
         [] {
             auto* s = new QLCustomSliderCell(Qt::Horizontal);
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
        {"pop-up", [fill] { return fill(new QLCustomPopupButton); }, comboValue},
        {"combo box", [fill] { return fill(new QLCustomComboBoxCell); }, comboValue},
    };
}

}  // namespace

TEST(PointerControl, WheelOverASliderOrPopUpScrollsTheAreaAndKeepsTheValue) {
    for (const ValueControl& c : valueControls()) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        ScrollingWindow w(control);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        const int before = c.value(control);
        w.wheelOver(control);
        EXPECT_EQ(c.value(control), before);
        EXPECT_GT(w.area->verticalScrollBar()->value(), 0) << "the area scrolls";
    }
}

TEST(PointerControl, AClickLeavesTheFocusInTheTextField) {
    std::vector<std::pair<const char*, std::function<QWidget*()>>> controls = {
        {"button", [] { return new ImageButton; }},
        {"check box", [] { return new QLCustomCheckboxCell; }},
        {"radio", [] { return new QLCustomRadioCell; }},
        {"section header", [] { return new TabSelectButton; }},
    };
    for (const ValueControl& c : valueControls())
        controls.emplace_back(c.name, c.make);
    for (const auto& [name, make] : controls) {
        SCOPED_TRACE(name);
        QWidget* control = make();
        ScrollingWindow w(control);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        w.field->setFocus();
        QTest::keyClicks(w.field, "typed");
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(w.field->hasFocus())
            << "focus now on "
            << (QApplication::focusWidget()
                    ? qPrintable(QApplication::focusWidget()->metaObject()->className())
                    : "nothing");
        EXPECT_EQ(w.field->text(), "typed");
    }
}

TEST(SectionListPanel, ADisabledFieldGivesTheKeyboardToTheWindowNotToTheNextField) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* typed = new QLineEdit;
    auto* next = new QLineEdit;
    layout->addWidget(typed);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    typed->setFocus();
    ASSERT_TRUE(typed->hasFocus());

    SectionListPanel::setEnabled(typed, false);
    EXPECT_FALSE(typed->isEnabled());
    EXPECT_EQ(window.focusWidget(), nullptr)
        << "focus on " << (window.focusWidget() ? "the next field" : "");
    SectionListPanel::setEnabled(typed, true);
    EXPECT_TRUE(typed->isEnabled());
    EXPECT_EQ(window.focusWidget(), nullptr) << "enabling takes no keyboard";
}

TEST(QLCustomSliderCell, PressOnTheTrackJumpsThereAndOnTheKnobDrags) {
    // 0..100 over 215 points: the knob centre travels from 7.5 to 207.5, two points a step.
    QLCustomSliderCell slider(Qt::Horizontal);
    slider.resize(215, 21);
    slider.setRange(0, 100);
    slider.setPageStep(10);
    slider.setValue(0);
    int changes = 0;
    QObject::connect(&slider, &QSlider::valueChanged, [&] { ++changes; });
    const int y = 10;

    struct Jump {
        int x;
        int value;
    };
    for (const Jump& j : {Jump{107, 50}, Jump{157, 75}, Jump{3, 0}, Jump{214, 100}}) {
        QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(j.x, y));
        EXPECT_EQ(slider.value(), j.value) << "pressed at " << j.x;
        EXPECT_TRUE(slider.isPressed());
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(j.x, y));
        EXPECT_FALSE(slider.isPressed());
    }
    EXPECT_EQ(changes, 4);

    // The knob as drawn (value 40: centre at 87.5), taken 3 points right of its centre: the
    // value stays, then follows the pointer without jumping by those 3 points.
    slider.setValue(40);
    EXPECT_TRUE(slider.drawnKnobRect().contains(90, y));
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(90, y));
    EXPECT_EQ(slider.value(), 40);
    QMouseEvent move(QEvent::MouseMove, QPointF(110, y), slider.mapToGlobal(QPointF(110, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    EXPECT_EQ(slider.value(), 50);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(110, y));

    // Other buttons do nothing.
    QTest::mouseClick(&slider, Qt::RightButton, {}, QPoint(190, y));
    QTest::mouseClick(&slider, Qt::MiddleButton, {}, QPoint(190, y));
    EXPECT_EQ(slider.value(), 50);
}

TEST(QLCustomSliderCell, VerticalPressJumpsFromTheBottomUp) {
    QLCustomSliderCell slider(Qt::Vertical);
    slider.resize(21, 215);
    slider.setRange(0, 100);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(10, 207));
    EXPECT_EQ(slider.value(), 0);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(10, 57));
    EXPECT_EQ(slider.value(), 75);
}

TEST(TabSelectButton, SplitLineAlongTheTopEdge) {
    TabSelectButton header;
    header.resize(120, 26);
    header.setBackgroundColor(QColor(234, 234, 234));
    header.setSplitLineColor(QColor(200, 0, 0));
    const QImage image = saveScreenshot(header, "tab-select-button", 4);
    EXPECT_EQ(QColor(image.pixel(60, 0)), QColor(200, 0, 0));
    EXPECT_EQ(QColor(image.pixel(60, 25)), QColor(234, 234, 234));
}
