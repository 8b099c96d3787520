/*
 * Runs the Qt sheet host against real widgets: a window-modal sheet attached to a parent and ended
 * once with a code passed to its completion, and open panels and alerts that detach when answered.
 * The fixture installs the Qt host by passing null to SheetHost::setCurrent and restores a fake
 * afterwards. The remaining tests check the keys AlertKeys answers, case-insensitive extension
 * matching, and runAlert's modal loop ended either by a button or by an abort from QtModalRunner.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "Platform/AlertKeys.h"
#include "Platform/MainQueue.h"
#include "Platform/ModalRunner.h"
#include "Platform/SheetHost.h"
#include "support/FakeSheetHost.h"

namespace {

// The Qt host for the length of a test (the test main installs the fake).
class QtSheetHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Null selects the Qt host, which the casts to QFileDialog and QMessageBox below rely on.
        SheetHost::setCurrent(nullptr);
        parent.resize(600, 400);
        parent.show();
    }
    // Later tests get a fake host again rather than real dialogs.
    void TearDown() override { SheetHost::setCurrent(std::make_shared<FakeSheetHost>()); }
    SheetHost& host() { return SheetHost::current(); }
    QWidget parent;
};

}  // namespace

TEST_F(QtSheetHostTest, OneSheetPerParentEndedWithItsCode) {
    QWidget first;
    first.resize(200, 100);
    QWidget second;
    std::vector<int> codes;
    // The completion records each code so the test can check it ran exactly once.
    ASSERT_TRUE(host().beginSheet(&first, &parent, [&](int code) { codes.push_back(code); }));
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(first.windowModality(), Qt::WindowModal);
    // Attaching keeps the sheet's own size.
    EXPECT_EQ(first.size(), QSize(200, 100));
    EXPECT_TRUE(host().hasAttachedSheet(&parent));
    EXPECT_EQ(host().sheetParent(&first), &parent);
    // This is refused because the parent already has a sheet; a null parent is refused as well.
    EXPECT_FALSE(host().beginSheet(&second, &parent, {}));  // the parent has one
    EXPECT_FALSE(host().beginSheet(&second, nullptr, {}));

    host().endSheet(&first, 5);
    host().endSheet(&first, 6);  // not attached any more: nothing
    EXPECT_EQ(codes, std::vector<int>{5});
    EXPECT_FALSE(host().hasAttachedSheet(&parent));
    // Once the first sheet has ended, the parent accepts a new one.
    EXPECT_TRUE(host().beginSheet(&second, &parent, {}));
    host().endSheet(&second, 0);
}

TEST_F(QtSheetHostTest, OpenPanelSheetAnswersCancelAndAlertAnswersItsButton) {
    int response = -1;
    // The list is seeded so the check below shows the completion really replaced it with an empty
    // one.
    QStringList paths{"unchanged"};
    SheetHost::OpenPanelOptions options;
    options.allowedFileTypes = {"mp4", "mov"};
    QPointer<QWidget> panel =
        host().beginOpenPanel(&parent, options, [&](int r, const QStringList& p) {
            response = r;
            paths = p;
        });
    ASSERT_TRUE(panel);
    EXPECT_EQ(host().attachedSheet(&parent), panel.data());
    // Rejecting the dialog is enough for the host to call the completion and detach the panel.
    qobject_cast<QFileDialog*>(panel.data())->reject();
    EXPECT_EQ(response, SheetHost::kCancelButton);
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(host().hasAttachedSheet(&parent));

    int code = 0;
    SheetHost::AlertOptions alert;
    alert.messageText = "Message";
    alert.buttons = {"First", "Second", "Third"};
    auto* box =
        qobject_cast<QMessageBox*>(host().beginAlert(&parent, alert, [&](int c) { code = c; }));
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == "Second")
            b->click();
    }
    // Buttons are numbered from kAlertFirstButtonReturn in the order given, so Second answers the
    // first code plus one.
    EXPECT_EQ(code, SheetHost::kAlertFirstButtonReturn + 1);
    EXPECT_FALSE(host().hasAttachedSheet(&parent));
    // Drains whatever the alerts left queued before the fixture restores the fake host.
    MainQueue::drain();
}

// The keys every alert answers (AlertKeys), on the standard alert: Escape its last button, which
// is OK where OK is the only answer, Return its first, also from the focused button.
TEST_F(QtSheetHostTest, AlertAnswersEscapeWithItsLastButtonAndReturnWithItsFirst) {
    struct Case {
        QStringList buttons;
        Qt::Key key;
        int index;
    } cases[] = {{{"OK"}, Qt::Key_Escape, 0},
                 {{"OK", "Cancel"}, Qt::Key_Escape, 1},
                 {{"OK", "Cancel"}, Qt::Key_Return, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons.join('/').toStdString() + " " + std::to_string(c.key));
        int code = 0;
        SheetHost::AlertOptions alert;
        alert.messageText = "Refused";
        alert.buttons = c.buttons;
        auto* box =
            qobject_cast<QMessageBox*>(host().beginAlert(&parent, alert, [&](int r) { code = r; }));
        ASSERT_TRUE(box);
        // The key goes to the default button, so a focused button must still pass it on to the
        // alert's rule.
        QTest::keyClick(box->defaultButton(), c.key);
        EXPECT_EQ(code, SheetHost::kAlertFirstButtonReturn + c.index);
        EXPECT_FALSE(host().hasAttachedSheet(&parent));
    }
    MainQueue::drain();
}

TEST(AlertKeys, OnlyAShownEnabledButtonAnswersAnUnmodifiedKey) {
    QWidget alert;
    QPushButton ok("OK", &alert), cancel("Cancel", &alert);
    int oks = 0, cancels = 0;
    QObject::connect(&ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(&cancel, &QPushButton::clicked, [&] { ++cancels; });
    // The callback returns both buttons every time; which one may answer is decided when a key
    // arrives.
    AlertKeys::install(&alert, [&] { return QList<QAbstractButton*>{&ok, &cancel}; });

    // A modified Escape and a plain letter answer nothing.
    QTest::keyClick(&alert, Qt::Key_Escape, Qt::ControlModifier);
    QTest::keyClick(&alert, Qt::Key_A);
    EXPECT_EQ(oks + cancels, 0);
    QTest::keyClick(&alert, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    cancel.hide();  // OK alone: Escape answers OK
    QTest::keyClick(&alert, Qt::Key_Escape);
    // The keypad Enter counts as Return and is answered by the first button.
    QTest::keyClick(&alert, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(oks, 2);
    ok.setEnabled(false);
    // With OK disabled and Cancel hidden, no button is left to answer.
    QTest::keyClick(&alert, Qt::Key_Escape);
    QTest::keyClick(&alert, Qt::Key_Return);
    EXPECT_EQ(oks, 2);
    EXPECT_EQ(cancels, 1);
}

TEST(SheetHost, ExtensionFilterIgnoresCase) {
    struct Case {
        const char* path;
        QStringList types;
        bool matches;
    };
    const Case cases[] = {
        {"/v/a.MP4", {"mp4"}, true},         {"/v/a.mov", {"mp4", "mov"}, true},
        {"/v/a.mkv", {"mp4"}, false},        {"/v/noext", {"mp4"}, false},
        {"/v/a.dvr-ms", {"dvr-ms"}, true},   {"/v/a.txt", {}, true},
        {"/v/a.3DL", {"cube", "3DL"}, true},
    };
    // Comparison ignores case both ways, and an extension may contain a hyphen. A path without an
    // extension never matches, and an empty list accepts any path.
    for (const Case& c : cases)
        EXPECT_EQ(SheetHost::matchesFileTypes(c.path, c.types), c.matches) << c.path;
}

TEST_F(QtSheetHostTest, ModalAlertAnswersItsButtonOrTheAbortThatEndedIt) {
    QtModalRunner runner;
    // The runner lives on the stack, so the shared pointer gets a no-op deleter and must be unset
    // before the runner goes out of scope.
    ModalRunner::setCurrent(std::shared_ptr<ModalRunner>(&runner, [](ModalRunner*) {}));
    SheetHost::AlertOptions alert;
    alert.messageText = "Shut down?";
    alert.informativeText = "in 30 seconds";
    alert.title = "Tool";
    alert.centreOn = QRect(100, 100, 800, 600);
    QWidget* shown = nullptr;
    alert.onShow = [&](QWidget* w) {
        shown = w;
        EXPECT_EQ(w->windowTitle(), "Tool");
        host().setAlertInformativeText(w, "in 29 seconds");
        EXPECT_EQ(qobject_cast<QMessageBox*>(w)->informativeText(), "in 29 seconds");
        // centreOn is at (100,100) and 800 by 600, so its centre is (500,400); the 2-pixel margin
        // allows for rounding.
        const QPoint centre = w->geometry().center();
        EXPECT_NEAR(centre.x(), 500, 2);
        EXPECT_NEAR(centre.y(), 400, 2);
        // Queued so the abort runs inside the alert's modal loop rather than before it starts.
        MainQueue::async([] { ModalRunner::current().abortModal(); });
    };
    EXPECT_EQ(host().runAlert(alert), ModalRunner::kAbortResponse);
    EXPECT_TRUE(shown);

    alert.buttons = {"OK", "Cancel"};
    alert.onShow = [](QWidget* w) {
        MainQueue::async([w] {
            // Clicked from the queue for the same reason, once runAlert is waiting.
            for (QAbstractButton* b : qobject_cast<QMessageBox*>(w)->buttons()) {
                if (b->text() == "Cancel")
                    b->click();
            }
        });
    };
    EXPECT_EQ(host().runAlert(alert), SheetHost::kAlertFirstButtonReturn + 1);
    ModalRunner::setCurrent(nullptr);
}
