/*
 * Runs a LosslessAndVekClient against an in-process server connection that plays the editor, over
 * a socket in a temporary directory. The fixture records the calls the editor side receives, the
 * delegate callbacks and the thread each ran on, and every call of the exit function, which
 * replaces ending the process. The tests cover the message exchange, exactly one exit with status
 * 0 when the link dies or cannot be made, the removal of temporary files before that exit, and the
 * values kept when no delegate is set.
 */
#include "Process/LosslessAndVekClient.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <memory>

#include "LinkTestSupport.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Platform/ProcessEnd.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

using namespace linktest;

namespace {

// The thread flags stick once any import runs on the main thread or any name callback runs off it,
// so one stray call fails the test.
class RecordingDelegate : public LosslessAndVekClientDelegate {
  public:
    void needImportFile(const QString& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        imports_ << path;
        importsOnMain_ = importsOnMain_ || MainQueue::isMainThread();
    }
    void getMainAppName(const QString& name, const QString& language,
                        const QString& version) override {
        std::lock_guard<std::mutex> lock(mutex_);
        names_ << name + "|" + language + "|" + version;
        namesOffMain_ = namesOffMain_ || !MainQueue::isMainThread();
    }
    QStringList imports() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return imports_;
    }
    QStringList names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }
    bool importsOnMain() const { return importsOnMain_; }
    bool namesOffMain() const { return namesOffMain_; }

  private:
    mutable std::mutex mutex_;
    QStringList imports_;
    QStringList names_;
    std::atomic<bool> importsOnMain_{false};
    std::atomic<bool> namesOffMain_{false};
};

// A client linked to an in-process server half standing in for the editor.
class ClientLink : public ::testing::Test {
  protected:
    // The server's threads are joined first, then the client's. The main queue is drained before
    // client_ is reset, so no queued work runs against a destroyed client; the arguments are
    // cleared for the next test.
    void TearDown() override {
        if (server_) {
            EXPECT_TRUE(server_->waitUntilThreadsEnded(kHangGuard));
        }
        if (client_ && client_->connection()) {
            EXPECT_TRUE(client_->connection()->waitUntilThreadsEnded(kHangGuard));
        }
        MainQueue::drain();
        client_.reset();
        LaunchArguments::setArguments({});
    }

    // The server listens at M1 inside the temporary directory. Waiting for its socket file ensures
    // the client's connection attempt finds something; the path becomes the client's last launch
    // argument.
    QString startServer() {
        const QString master = dir_.file("M1");
        server_ = ZT_RMIConnection::initConnectionWithAddress(master, true, shortTimings());
        server_->setRemoteObjectProtocol(&LosslessAndVekServerProtocol());
        server_->setTargetObject(editor_);
        server_->start();
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(master); }));
        return master;
    }

    void startClient(const QStringList& arguments) {
        // Arguments are set before the client is built, because the main app name comes from them.
        // establishTaskConnection returns true even in the failing cases of
        // ALinkThatCannotBeMadeEndsTheProcessOnce; there, the failure shows only as a call of the
        // exit function.
        LaunchArguments::setArguments(arguments);
        client_ = std::make_unique<LosslessAndVekClient>();
        client_->setLinkTimings(shortTimings());
        client_->setExitFunction([this](int status) {
            exitStatus_ = status;
            ++exits_;
        });
        client_->setDelegate(&delegate_);
        client_->setActivationHandler([this] { activatedOnMain_ = MainQueue::isMainThread(); });
        EXPECT_TRUE(client_->establishTaskConnection());
    }

    TempDir dir_;
    std::shared_ptr<ZT_RMIConnection> server_;
    std::shared_ptr<RecordingTarget> editor_ =
        std::make_shared<RecordingTarget>(LosslessAndVekClientProtocol());
    std::unique_ptr<LosslessAndVekClient> client_;
    RecordingDelegate delegate_;
    std::atomic<int> exits_{0};
    std::atomic<int> exitStatus_{-1};
    std::atomic<bool> activatedOnMain_{false};
    // Starts true, so the check fails if the replacement exit function never runs.
    std::atomic<bool> temporaryLeftAtExit_{true};
};

}  // namespace

TEST_F(ClientLink, TalksWithTheEditorAndEndsOnceWhenTheLinkDies) {
    startClient({"/b/tool", "Editor", startServer()});
    // The client sends askServerCarefulValue once after linking, which is the first sign on the
    // editor side that the link is up.
    ASSERT_TRUE(waitUntil([&] { return editor_->count("askServerCarefulValue") == 1; }));
    EXPECT_TRUE(client_->isConnected());

    // The name message: nil values take their defaults; the delegate hears on the main thread.
    const QString name = "tellChildProccessAppName:currentLanguage:mainAppVersion:";
    // With all three nil, every default applies: "Quenlow Vantrel", "en_us" and "8.0.0".
    server_->invoke(name, {std::monostate{}, std::monostate{}, std::monostate{}});
    ASSERT_TRUE(waitUntil([&] { return delegate_.names().size() == 1; }));
    EXPECT_EQ(delegate_.names().at(0), "Quenlow Vantrel|en_us|8.0.0");
    EXPECT_FALSE(delegate_.namesOffMain());
    // Only the nil language falls back to its default; the given name and version are kept.
    server_->invoke(name, {QString("Editor"), std::monostate{}, QString("9.2")});
    ASSERT_TRUE(waitUntil([&] { return delegate_.names().size() == 2; }));
    EXPECT_EQ(delegate_.names().at(1), "Editor|en_us|9.2");
    EXPECT_EQ(client_->mainAppLanguage(), "en_us");

    server_->invoke("askClientIsAlive");
    server_->invoke("askClientIsAlive");
    ASSERT_TRUE(waitUntil([&] { return editor_->count("setClientLive") == 2; }));

    const QString clip = QString::fromUtf8("/Movies/ü clip.mov");
    server_->invoke("tellChildProcessNeedImportFile:", {clip});
    server_->invoke("tellChildProcessNeedImportFile:", {std::monostate{}});  // ignored
    server_->invoke("tellChildProcessMainBundlePath:", {QString("/Apps/Editor.app")});
    server_->invoke("tellChildProcessCurrentIsAppStoreOrNot:", {true});
    // Activation is sent last. The checks after this wait take the earlier messages as handled by
    // then; the handler records whether it ran on the main thread.
    server_->invoke("tellChildProcessBecomeActive");
    ASSERT_TRUE(waitUntil([&] { return activatedOnMain_.load(); }));
    EXPECT_EQ(delegate_.imports(), QStringList{clip});
    // Imports reach the delegate off the main thread, unlike name callbacks.
    EXPECT_FALSE(delegate_.importsOnMain());
    EXPECT_EQ(client_->mainBundlePath(), "/Apps/Editor.app");
    EXPECT_TRUE(client_->isAppStore());

    const QString handover =
        QString::fromUtf8("/Movies/ü 日本.mp4-QLDrovikToVantrel-/Movies/b.mov-QLDrovikToVantrel-");
    // The handover is sent as the argument of LosslessOrVekExportFinish: and is also kept as
    // exportPathString.
    client_->exportFileFinish(handover);
    ASSERT_TRUE(waitUntil([&] { return editor_->count("LosslessOrVekExportFinish:") == 1; }));
    for (const RMICall& call : editor_->calls()) {
        if (call.selector == "LosslessOrVekExportFinish:") {
            EXPECT_EQ(call.arguments.at(0), RMIValue(handover));
        }
    }
    EXPECT_EQ(client_->exportPathString(), handover);
    EXPECT_EQ(exits_.load(), 0);

    // This process's temporary files are gone by the time it ends.
    ASSERT_TRUE(QDir().mkpath(dir_.file("tmp")));
    // The temporary base is moved under the test directory, so this process's temporary folder,
    // and the file made inside it, live there.
    Folders::setTemporaryBase(dir_.file("tmp"));
    const QString temporary = Folders::processTemporary();
    ASSERT_FALSE(temporary.isEmpty());
    QFile preview(temporary + "/OrvaneTmp/preview.mov");
    ASSERT_TRUE(QDir().mkpath(temporary + "/OrvaneTmp") && preview.open(QIODevice::WriteOnly));
    // So are the files the process-end steps remove (an export's unfinished output).
    const QString unfinished = dir_.file(".out.mov.partial-abc123");
    QFile partial(unfinished);
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    ProcessEnd::addStep([unfinished] { QFile::remove(unfinished); });
    // The replacement exit function checks, when it runs, that both the temporary folder and the
    // partial file are already gone; cleanup and the process-end steps must therefore run before
    // it.
    client_->setExitFunction([this, temporary, unfinished](int status) {
        temporaryLeftAtExit_ = QFileInfo::exists(temporary) || QFileInfo::exists(unfinished);
        exitStatus_ = status;
        ++exits_;
    });

    // Invalidating the server makes the link drop; the client must then exit exactly once, with
    // status 0.
    server_->invalidate();  // the editor quits
    ASSERT_TRUE(waitUntil([&] { return exits_.load() > 0; }));
    // The base is reset so later tests use the default temporary location.
    Folders::setTemporaryBase({});
    EXPECT_FALSE(temporaryLeftAtExit_.load());
    EXPECT_TRUE(client_->connection()->waitUntilThreadsEnded(kHangGuard));
    EXPECT_EQ(exits_.load(), 1);
    EXPECT_EQ(exitStatus_.load(), 0);
    EXPECT_FALSE(client_->isConnected());
}

TEST_F(ClientLink, ALinkThatCannotBeMadeEndsTheProcessOnce) {
    // Regular files where a tool started without arguments would put its sockets.
    for (const char* name : {"Sool", "Rool", "Cool"}) {
        QFile f(dir_.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    struct Case {
        const char* name;
        QStringList arguments;
    };
    // Each case must end in one exit with status 0 and linked threads that finish. The files named
    // after "tool" with its first letter replaced must survive the no-arguments case, whose
    // program path is the test directory's tool.
    const Case cases[] = {
        {"nothing listens", {"/b/tool", "Editor", dir_.file("Mnobody")}},
        {"no arguments", {dir_.file("tool")}},
        {"an empty argument list", {}},
        {"a one-character file name", {"/b/tool", "Editor", dir_.file("M")}},
        {"a path too long for a socket",
         {"/b/tool", "Editor", dir_.path() + "/M" + QString(200, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters are reset for each case because the fixture is shared by the whole loop;
        // client_ is reset at the end of each case so the next starts fresh.
        exits_ = 0;
        exitStatus_ = -1;
        startClient(c.arguments);
        ASSERT_TRUE(waitUntil([&] { return exits_.load() > 0; }));
        EXPECT_TRUE(client_->connection()->waitUntilThreadsEnded(kHangGuard));
        EXPECT_EQ(exits_.load(), 1);
        EXPECT_EQ(exitStatus_.load(), 0);
        client_.reset();
    }
    for (const char* name : {"Sool", "Rool", "Cool"}) {
        QFile f(dir_.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep"));
    }
}

// With no delegate and no link, messages only store values: the nil name and version take their
// defaults and "fr" is kept; draining runs any queued main-thread work before the checks.
TEST(LosslessAndVekClient, MessagesWithoutADelegateOnlyStoreValues) {
    LosslessAndVekClient client;
    client.tellChildProcessNeedImportFile("/in/a.mov");
    client.tellChildProccessAppName(QString(), QString("fr"), QString());
    MainQueue::drain();
    EXPECT_EQ(client.mainAppName(), "Quenlow Vantrel");
    EXPECT_EQ(client.mainAppLanguage(), "fr");
    EXPECT_EQ(client.mainAppVersion(), "8.0.0");
    EXPECT_FALSE(client.isConnected());
}
