/*
 * Checks WindowController's lazy window through a probe subclass that counts builds, awakenings
 * and close notices, records a field's value at load, and vetoes closing until allowClose is set.
 * The window is built once, on the first window() call, after any fields set beforehand, and is
 * named after the constructor's string. Closing, by performClose or by the widget itself, asks
 * windowShouldClose first.
 */
#include <gtest/gtest.h>

#include "Platform/WindowController.h"

namespace {

class ProbeController : public WindowController {
  public:
    ProbeController() : WindowController("ProbeWindow") {}
    int built = 0;
    int awoken = 0;
    bool allowClose = false;
    int willClose = 0;
    QString fieldSeenAtLoad;
    QString field;

  protected:
    QWidget* makeWindow() override {
        ++built;
        return new QWidget;
    }
    void awakeFromNib() override {
        ++awoken;
        // Records which field values were already set when the window loaded.
        fieldSeenAtLoad = field;
        EXPECT_TRUE(isWindowLoaded());
    }
    bool windowShouldClose() override { return allowClose; }
    void windowWillClose() override { ++willClose; }
};

}  // namespace

TEST(WindowController, BuildsOnFirstUseOnceAfterFieldsAreSet) {
    ProbeController c;
    EXPECT_FALSE(c.isWindowLoaded());
    EXPECT_EQ(c.built, 0);
    c.field = "set before loading";
    QWidget* w = c.window();
    ASSERT_TRUE(w);
    // Loading again must reuse the window rather than build a second one.
    c.loadWindow();
    EXPECT_EQ(c.window(), w);
    EXPECT_EQ(c.built, 1);
    EXPECT_EQ(c.awoken, 1);
    EXPECT_EQ(c.fieldSeenAtLoad, "set before loading");
    EXPECT_EQ(w->objectName(), "ProbeWindow");
}

TEST(WindowController, ClosingAsksTheControllerFirst) {
    ProbeController c;
    c.showWindow();
    c.performClose();
    EXPECT_TRUE(c.window()->isVisible());  // refused
    EXPECT_EQ(c.willClose, 0);
    c.allowClose = true;
    // Closing the widget directly also goes through the controller, and willClose fires once.
    c.window()->close();
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_EQ(c.willClose, 1);
}
