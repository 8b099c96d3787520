/*
 * Checks the shared helpers for button titles, text widths, output folders and re-picking a
 * folder. The folder-picking tests replace the panel and alert through setRepickFolderRunners, or
 * set the process-wide SheetHost and ModalRunner. Each test puts those back to empty or null
 * before it ends, so the next test starts from the defaults. Folders made read-only during a test
 * are made writable again at its end. Where the process can still write to a read-only folder, as
 * root can, the permission checks are skipped.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Platform/SheetHost.h"
#include "Tools/CommonFuncButtons.h"
#include "Tools/ImageButton.h"
#include "Tools/QLUsefulFunctions.h"
#include "support/FakeModalRunner.h"
#include "support/FakeSheetHost.h"

// setButtonColor sets the main and alternate title colours and gives both fonts the pixel size,
// keeping the application's font family. setBtnTitleColor then changes only the main colour and
// puts its size back to 13, so the alternate colour set earlier is kept.
TEST(QLUsefulFunctions, ButtonTitleColoursAndFonts) {
    ImageButton button;
    button.setTitle("Apply");
    setButtonColor(&button, QColor(1, 2, 3), QColor(4, 5, 6), 11);
    EXPECT_EQ(button.titleColor(), QColor(1, 2, 3));
    EXPECT_EQ(button.alternateTitleColor(), QColor(4, 5, 6));
    EXPECT_EQ(button.titleFont().pixelSize(), 11);
    EXPECT_EQ(button.alternateTitleFont().pixelSize(), 11);
    EXPECT_EQ(button.titleFont().family(), QApplication::font().family());
    EXPECT_EQ(button.title(), "Apply");

    setBtnTitleColor(&button, QColor(7, 8, 9));
    EXPECT_EQ(button.titleColor(), QColor(7, 8, 9));
    EXPECT_EQ(button.titleFont().pixelSize(), 13);
    EXPECT_EQ(button.alternateTitleColor(), QColor(4, 5, 6)) << "the alternate stays";
}

// The expected values trace the rule: 95 plus 10 is more than 100, so the result grows to 115, the
// text plus 20. 90 plus 10 is exactly 100, which still fits, so the width stays.
TEST(QLUsefulFunctions, WidthFittingText) {
    EXPECT_EQ(widthFittingText(100, 95), 115);
    EXPECT_EQ(widthFittingText(100, 90), 100) << "exactly text + 10 stays";
    EXPECT_EQ(widthFittingText(100, 89), 100);

    QWidget control;
    control.resize(10, 20);
    QFont font = QApplication::font();
    // The 10-wide control is too narrow for the title, so the first call widens it and returns a
    // positive gain with the height unchanged. The second call finds it wide enough and adds 0.
    const qreal added = resizeControlWithAttributedString(&control, "A longer title", font);
    EXPECT_GT(added, 0);
    EXPECT_EQ(control.height(), 20);
    EXPECT_EQ(resizeControlWithAttributedString(&control, "A longer title", font), 0);
}

namespace {

// A folder this process cannot write: a read-only one under `root`, or, for root (who writes
// anywhere), /proc/sys. Empty when there is none.
QString unwritableFolder(const QString& root) {
    const QString ro = root + "/ro";
    QDir().mkpath(ro);
    // Read and execute for the owner only, so an ordinary user cannot create entries inside it.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Each candidate is checked in turn. The read-only folder wins when its permission bits hold,
    // and /proc/sys is the next try for a process that ignores them.
    for (const QString& candidate : {ro, QStringLiteral("/proc/sys")}) {
        const QFileInfo info(candidate);
        if (info.isDir() && !info.isWritable())
            return candidate;
    }
    return {};
}

}  // namespace

TEST(QLUsefulFunctions, MakeSureFolderExist) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // An absent path and an empty string both fail, an existing folder passes, and a missing
    // nested path is created.
    EXPECT_FALSE(makeSureFolderExist(std::nullopt));
    EXPECT_FALSE(makeSureFolderExist(QString()));
    EXPECT_TRUE(makeSureFolderExist(root));
    EXPECT_TRUE(makeSureFolderExist(root + "/a/b"));
    EXPECT_TRUE(QFileInfo(root + "/a/b").isDir());

    QFile file(root + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path naming a file, or lying below one, cannot become a folder and fails.
    EXPECT_FALSE(makeSureFolderExist(root + "/file")) << "a file is no output folder";
    EXPECT_FALSE(makeSureFolderExist(root + "/file/sub"));

    const QString locked = unwritableFolder(root);
    // Skipped when no unwritable folder was found.
    if (!locked.isEmpty()) {
        EXPECT_FALSE(makeSureFolderExist(locked + "/x")) << locked.toStdString();
    }
    // Gives the owner write permission on ro again before the temporary folder is removed.
    QFile::setPermissions(root + "/ro",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// Stands in for the folder panel and the alert. It records what repickFolder passes them, and the
// panel returns whatever answer holds.
struct FolderPanelFake {
    std::optional<QString> answer;
    std::optional<QString> openedAt;
    QWidget* sheet = nullptr;
    QStringList alerts;

    FolderPanelFake() {
        // The first runner plays the panel: it keeps the start folder and the window, then returns
        // answer. The second runner appends the alert's message and informative text.
        setRepickFolderRunners(
            [this](const std::optional<QString>& start, QWidget* window) {
                openedAt = start;
                sheet = window;
                return answer;
            },
            [this](const QString& message, const QString& informative) {
                alerts << message << informative;
            });
    }
    // Empty runners put the defaults back for later tests.
    ~FolderPanelFake() { setRepickFolderRunners({}, {}); }
};

}  // namespace

TEST(QLUsefulFunctions, RepickFolderStartAndAnswers) {
    QTemporaryDir dir;
    const QString base = dir.path();
    const QString missing = base + "/missing";
    // An existing base is used as is. A missing one gives way to the fallback, stays when there is
    // no fallback, and no path at all gives none.
    EXPECT_EQ(repickFolderStartDirectory(base, "/fallback"), base);
    EXPECT_EQ(repickFolderStartDirectory(missing, "/fallback"), "/fallback");
    EXPECT_EQ(repickFolderStartDirectory(missing, std::nullopt), missing);
    EXPECT_EQ(repickFolderStartDirectory(std::nullopt, std::nullopt), std::nullopt);

    FolderPanelFake fake;
    QWidget window;
    // With answer empty, a cancelled sheet on a window gives nothing. A cancelled window-less
    // panel gives the fallback, or nothing when there is no fallback.
    EXPECT_EQ(repickFolder(base, "/fallback", &window), std::nullopt) << "sheet cancelled";
    EXPECT_EQ(fake.sheet, &window);
    EXPECT_EQ(repickFolder(base, "/fallback", nullptr), "/fallback") << "panel cancelled";
    EXPECT_EQ(repickFolder(base, std::nullopt, nullptr), std::nullopt);

    fake.answer = base;
    EXPECT_EQ(repickFolder(missing, std::nullopt, &window), base);
    // The panel opened at the missing path itself, because there was no fallback to replace it.
    EXPECT_EQ(fake.openedAt, missing);
    EXPECT_TRUE(fake.alerts.isEmpty());

    QDir().mkpath(base + "/ro");
    QFile::setPermissions(base + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Only runs when the folder really is read-only, which is not so for root.
    if (!QFileInfo(base + "/ro").isWritable()) {
        fake.answer = base + "/ro";
        EXPECT_EQ(repickFolder(base, std::nullopt, nullptr), base + "/ro") << "still answered";
        // The unwritable answer is still returned, but one alert is raised: its message, then its
        // informative text.
        ASSERT_EQ(fake.alerts.size(), 2);
        EXPECT_EQ(fake.alerts[0], "Please make sure the output folder has write privilege.");
    }
    QFile::setPermissions(base + "/ro",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(RepickFolderDefaults, PanelAndAlertGoThroughTheSheetHost) {
    auto sheets = std::make_shared<FakeSheetHost>();
    SheetHost::setCurrent(sheets);
    // With no runners installed, repickFolder goes through the current SheetHost.
    setRepickFolderRunners({}, {});
    QTemporaryDir dir;
    sheets->panelAnswer = std::make_pair(SheetHost::kOKButton, QStringList{dir.path()});
    QWidget window;
    EXPECT_EQ(repickFolder(dir.path(), std::nullopt, &window), dir.path());
    ASSERT_EQ(sheets->panels.size(), 1u);
    EXPECT_EQ(sheets->panels[0].parent, &window);
    EXPECT_TRUE(sheets->panels[0].options.canChooseDirectories);
    EXPECT_FALSE(sheets->panels[0].options.canChooseFiles);
    EXPECT_TRUE(sheets->alerts.empty());

    // Cancelled without a window: the fallback.
    sheets->panelAnswer = std::make_pair(SheetHost::kCancelButton, QStringList{});
    // A cancel with no window gives the fallback, and the panel was opened without a parent.
    EXPECT_EQ(repickFolder(std::nullopt, QString("/fallback"), nullptr), QString("/fallback"));
    EXPECT_EQ(sheets->panels.back().parent, nullptr);
}

namespace {

// Each panel stays up until the test answers it: its completion is kept for later.
class HeldPanelHost final : public SheetHost {
  public:
    bool beginSheet(QWidget* s, QWidget* p, EndHandler h) override {
        return books.beginSheet(s, p, std::move(h));
    }
    void endSheet(QWidget* s, int code) override { books.endSheet(s, code); }
    QWidget* attachedSheet(QWidget* p) const override { return books.attachedSheet(p); }
    QWidget* sheetParent(QWidget* s) const override { return books.sheetParent(s); }
    // Keeps the completion instead of calling it, and returns a fresh widget per panel so each run
    // can be told apart.
    QWidget* beginOpenPanel(QWidget*, const OpenPanelOptions&, OpenPanelHandler h) override {
        held.push_back(std::move(h));
        panels.push_back(std::make_unique<QWidget>());
        return panels.back().get();
    }
    QWidget* beginAlert(QWidget* p, const AlertOptions& o, EndHandler h) override {
        return books.beginAlert(p, o, std::move(h));
    }
    int runAlert(const AlertOptions& o) override { return books.runAlert(o); }
    void setAlertInformativeText(QWidget* a, const QString& t) override {
        books.setAlertInformativeText(a, t);
    }

    // Everything except the open panel is passed to this fake.
    FakeSheetHost books;
    std::vector<std::unique_ptr<QWidget>> panels;
    std::vector<OpenPanelHandler> held;
};

}  // namespace

// A folder panel whose wait was ended elsewhere answers later, while a second folder panel is
// waited for: the second wait goes on and answers only its own panel. Both waits are asked from
// the same frame, so the second lies where the first did: a completion that wrote into its
// function's frame instead of a state of its own would stop the second wait with the first
// panel's answer (or, under AddressSanitizer, touch a frame that has returned).
TEST(RepickFolderDefaults, ACompletionAfterTheWaitWasEndedElsewhereChangesNothing) {
    auto sheets = std::make_shared<HeldPanelHost>();
    auto runner = std::make_shared<FakeModalRunner>();  // its runs end at once, aborted
    SheetHost::setCurrent(sheets);
    ModalRunner::setCurrent(runner);
    setRepickFolderRunners({}, {});
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    QWidget window;
    const auto pick = [&window] { return repickFolder(QString("/tmp"), std::nullopt, &window); };

    // The fake runner ends the wait at once, so the first pick gives nothing while its completion
    // stays held.
    EXPECT_EQ(pick(), std::nullopt);
    ASSERT_EQ(sheets->held.size(), 1u);
    // Runs when the second panel's wait starts: at that moment panels.back() is the second panel,
    // and held.front() is the first panel's kept completion, answered OK.
    runner->onRun = [&](QWidget* run) {
        if (run == sheets->panels.back().get())
            sheets->held.front()(SheetHost::kOKButton, {chosen.path()});
    };
    const std::optional<QString> second = pick();
    // The message is built only when the expectation fails, and then second holds a value.
    EXPECT_FALSE(second) << "answered " << second->toStdString();
    ASSERT_EQ(sheets->held.size(), 2u);
    EXPECT_EQ(runner->runs.size(), 2u);
    // An empty stop list means the late first completion did not end the second wait.
    EXPECT_TRUE(runner->stops.empty()) << "the second wait was stopped";
    // Clears the process-wide hosts so later tests do not use these fakes.
    SheetHost::setCurrent(nullptr);
    ModalRunner::setCurrent(nullptr);
}
