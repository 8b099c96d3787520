#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Process/LinkTimings.h"
#include "Process/LosslessAndVekClientDelegate.h"
#include "Process/RMIProtocol.h"
#include "Process/ZT_RMIConnection.h"

// The tool's end of the link to the editor application: connects to the editor's socket (the
// last launch argument), answers its liveness questions, keeps what it tells, passes its import
// requests and its name to the delegate, hands finished exports over, and ends the process at
// the first death of the link.
class LosslessAndVekClient : public RMITarget {
  public:
    // Main thread. The one client of the process, made on first use; making it opens no link.
    static LosslessAndVekClient& standardLosslessAndVekClient();

    // A client that is not connected (tests make their own; the tool uses the standard one).
    LosslessAndVekClient();
    ~LosslessAndVekClient() override;
    LosslessAndVekClient(const LosslessAndVekClient&) = delete;
    LosslessAndVekClient& operator=(const LosslessAndVekClient&) = delete;

    // Any thread. The editor's bundle name: the entry before the last of the process's
    // arguments, read anew at every call; nothing with fewer than two entries. Callers apply
    // their own default (see LaunchArguments::folderNameForBundleName for folder names).
    std::optional<QString> getMainAppBundleName() const;

    // Main thread, once, after the delegate is set. Opens the link to the last launch argument
    // and answers true; the sockets connect on the link's threads.
    bool establishTaskConnection();

    // Main thread. Keeps `paths` and hands it to the editor unchanged.
    void exportFileFinish(const QString& paths);

    // Does nothing; nothing calls it.
    void getOutPutFileSavePath(const QString& path) { (void)path; }

    // Not retained; set on the main thread before the link is opened or while it runs.
    void setDelegate(LosslessAndVekClientDelegate* delegate) { delegate_.store(delegate); }
    LosslessAndVekClientDelegate* delegate() const { return delegate_.load(); }

    // Any thread. What the editor told; null strings until its messages arrive.
    QString exportPathString() const;
    QString mainBundlePath() const;
    bool isAppStore() const;
    QString mainAppName() const;
    QString mainAppLanguage() const;
    QString mainAppVersion() const;
    bool isConnected() const { return isConnected_.load(); }

    // The editor's calls, performed on the link's receive thread.
    const RMIProtocol& implementedProtocol() const override;
    void performCall(const RMICall& call) override;

    void askClientIsAlive();
    void tellChildProcessMainBundlePath(const QString& path);
    void tellChildProcessCurrentIsAppStoreOrNot(bool isAppStore);
    void tellChildProcessBecomeActive();
    void tellChildProcessNeedImportFile(const QString& path);
    void tellChildProccessAppName(const QString& name, const QString& currentLanguage,
                                  const QString& mainAppVersion);

    // Link threads: the connection's notifications.
    void connectionDidFinishInit(const Notification& note);
    void remoteConnectionDidDie(const Notification& note);
    // Ends the process with status 0 through the exit function, once, after running the
    // process-end steps (ProcessEnd: an export's unfinished output) and removing this process's
    // temporary folder (Folders::processTemporary).
    void dealWithWhenProccessClientWillEnd();

    // How the process ends when the link dies. The default flushes standard output and error and
    // calls _exit(0), so the application's termination handlers do not run. Tests observe it.
    using ExitFunction = std::function<void(int status)>;
    void setExitFunction(ExitFunction exit);
    static void flushAndExit(int status);
    // Main thread, run on the main queue when the editor asks the tool to come to the front.
    void setActivationHandler(std::function<void()> handler);
    // Before establishTaskConnection(): the link's timings (tests shrink them).
    void setLinkTimings(const LinkTimings& timings);
    std::shared_ptr<ZT_RMIConnection> connection() const;

  private:
    void setString(QString& field, const QString& value);
    QString string(const QString& field) const;

    mutable std::mutex mutex_;  // the stored values, the connection and the hooks
    std::shared_ptr<ZT_RMIConnection> connection_;
    std::atomic<bool> isConnected_{false};
    QString exportPathString_;
    QString mainBundlePath_;
    bool isAppStore_ = false;
    QString mainAppName_;
    QString mainAppLanguage_;
    QString mainAppVersion_;
    std::atomic<LosslessAndVekClientDelegate*> delegate_{nullptr};

    LinkTimings timings_ = LinkTimings::standard();
    ExitFunction exit_;
    std::function<void()> activationHandler_;
    std::atomic<bool> ending_{false};
};
