// Where a window's keyboard goes when a modal run or a sheet over it ends, through the Qt runner
// and the Qt sheet host. The window is activated again as the window system does once the other
// window has gone; the real-event tests do the same under a window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "support/FakeSheetHost.h"

namespace {

// A window whose first two controls are text fields: Qt hands a window activated without a focus
// widget to the first of them.
struct KeyboardReturnTest : ::testing::Test {
    void SetUp() override {
        SheetHost::setCurrent(nullptr);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(typed);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->clearFocus();
        typed->clearFocus();
        ASSERT_EQ(window.focusWidget(), nullptr);
    }
    void TearDown() override { SheetHost::setCurrent(std::make_shared<FakeSheetHost>()); }

    // Shows `over` above the window as `way` does, calls `during` while it is up, and ends it;
    // then the window is active again.
    enum class Way { ModalRun, Sheet };
    void showOver(Way way, const std::function<void()>& during) {
        QWidget over;
        over.resize(200, 100);
        if (way == Way::ModalRun) {
            QtModalRunner runner;
            MainQueue::async([&] {
                during();
                runner.stopModal();
            });
            runner.runModalForWindow(&over);
        } else {
            ASSERT_TRUE(SheetHost::current().beginSheet(&over, &window));
            ASSERT_TRUE(QTest::qWaitForWindowActive(&over));
            during();
            SheetHost::current().endSheet(&over);
        }
        over.hide();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Who has the keyboard, for the failure messages.
    std::string with() const {
        const QWidget* focus = QApplication::focusWidget();
        return focus == first     ? "the first field"
               : focus == typed   ? "the typed field"
               : focus == &window ? "the window"
               : focus            ? "another control"
                                  : "no control";
    }

    QWidget window;
    QLineEdit* first = new QLineEdit;
    QLineEdit* typed = new QLineEdit;
};

}  // namespace

TEST_F(KeyboardReturnTest, TheWindowGetsItsKeyboardBackInTheFieldThatHadItElseTakesItItself) {
    struct Case {
        const char* name;
        bool typedHadIt;
        std::function<void(QLineEdit*)> during;
        bool typedGetsIt;
    };
    const Case cases[] = {
        {"no control had it", false, [](QLineEdit*) {}, false},
        {"a field had it", true, [](QLineEdit*) {}, true},
        {"the field was hidden meanwhile", true, [](QLineEdit* f) { f->hide(); }, false},
        {"the field was disabled meanwhile", true, [](QLineEdit* f) { f->setEnabled(false); },
         false},
    };
    for (Way way : {Way::ModalRun, Way::Sheet}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way == Way::ModalRun ? "modal run, " : "sheet, ") + c.name);
            typed->show();
            typed->setEnabled(true);
            if (c.typedHadIt)
                typed->setFocus();
            else if (QWidget* focus = window.focusWidget())
                focus->clearFocus();
            ASSERT_EQ(QApplication::focusWidget(), c.typedHadIt ? typed : nullptr);

            ASSERT_NO_FATAL_FAILURE(showOver(way, [&] { c.during(typed); }));
            QWidget* expected = c.typedGetsIt ? static_cast<QWidget*>(typed) : &window;
            EXPECT_EQ(QApplication::focusWidget(), expected) << "the keyboard is with " << with();
        }
    }
}
