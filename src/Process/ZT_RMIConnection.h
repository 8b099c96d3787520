#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Platform/NotificationCenter.h"
#include "Process/LinkTimings.h"
#include "Process/RMIProtocol.h"

// Notification names; each is posted through the default centre with the connection as sender,
// synchronously on the link thread that detects the event.
inline const QString ZTConnectionDidStartedListeningNotification =
    QStringLiteral("ZTConnectionDidStartedListeningNotification");
inline const QString ZTConnectionDidFinishInitNotification =
    QStringLiteral("ZTConnectionDidFinishInitNotification");
inline const QString ZTConnectionDidDieNotification =
    QStringLiteral("ZTConnectionDidDieNotification");
// Its object is a QVariantMap {kZTConnectionReceivedData: the body as a QByteArray}.
inline const QString ZTConnectionDidReceiveDataNotification =
    QStringLiteral("ZTConnectionDidReceiveDataNotification");
inline const QString kZTConnectionReceivedData = QStringLiteral("kZTConnectionReceivedData");

// One end of the link: three local stream sockets carrying method calls of an agreed protocol.
// The client half runs in the tool; the server half is the editor's side. All sockets are
// served by the connection's own threads, which hold the connection alive until they end.
class ZT_RMIConnection : public std::enable_shared_from_this<ZT_RMIConnection> {
  public:
    enum Status : std::uint64_t { Connecting = 0, Ready = 1, Invalidated = 2, Failed = 3 };
    enum SocketKind { ReceiveSocket = 1, SendSocket = 2, HeartbeatSocket = 3 };

    // Any thread. `address` is the server's master socket path (a server given none makes its
    // own when it starts listening). Nothing connects until start().
    static std::shared_ptr<ZT_RMIConnection> initConnectionWithAddress(
        const std::optional<QString>& address, bool isServer,
        const LinkTimings& timings = LinkTimings::standard());
    ~ZT_RMIConnection();

    ZT_RMIConnection(const ZT_RMIConnection&) = delete;
    ZT_RMIConnection& operator=(const ZT_RMIConnection&) = delete;

    // Before start(). The calls that may leave, and where received calls are performed.
    void setRemoteObjectProtocol(const RMIProtocol* protocol);
    void setTargetObject(std::shared_ptr<RMITarget> target);

    // Any thread. A copy of the master socket path; empty before a server has made one.
    QString serverAddress() const;
    bool isServer() const { return bIsServer_; }

    // Any thread. Runs once; later calls do nothing.
    void start();
    // Any thread. Status 2; the sockets are shut down so that every thread ends promptly.
    void invalidate();

    Status status() const { return static_cast<Status>(eStatus_.load()); }
    int readySocketCount() const;
    bool isValid() const;
    bool isCancelable() const { return status() != Connecting; }
    bool bExitOnCheckFailed() const { return bExitOnCheckFailed_.load(); }
    void setBExitOnCheckFailed(bool value) { bExitOnCheckFailed_.store(value); }

    // Any thread. Sends a call of the remote protocol: archived on the calling thread and queued.
    // A selector the protocol does not declare, or arguments of other types, are refused with a
    // log line (false). A busy queue lock is tried enqueueTries times, enqueueRetryPause apart;
    // then the call is dropped with "Failed to enqueue data to be send!" (false).
    bool invoke(const QString& selector, const std::vector<RMIValue>& arguments = {});

    // The ready-socket steps of the socket threads, each one atomic. Public for the threads'
    // tests; `kind` does not change the counting.
    void checkConnectionStatusWithReadySocket(int kind);
    void checkConnectionExitStatusWithSocket(int kind);
    // Sets status 3 unless the link already failed or was invalidated, and shuts the sockets.
    void markFailed();

    // The life of one connected socket after connect or accept: counted ready, its time-out
    // set, its loop run, then closed, `path` (when not empty) removed, counted out. Public so
    // that tests can serve socket pairs with it.
    void serveSocket(SocketKind kind, int fd, const QByteArray& path);

    // Tests: the send-queue lock, and a wait until every thread of the connection has ended.
    std::mutex& sendQueueLockForTesting() { return sendDataLock_; }
    bool waitUntilThreadsEnded(std::chrono::milliseconds timeout);

  private:
    ZT_RMIConnection(const std::optional<QString>& address, bool isServer,
                     const LinkTimings& timings);

    void handleReceivedMessage(const Notification& note);
    bool enqueueData(const QByteArray& body);

    void spawn(void (ZT_RMIConnection::*body)(SocketKind, int, QByteArray), SocketKind kind, int fd,
               QByteArray path);
    void spawnStarter();
    void clientRequestThread();
    void serverListenThread();
    void clientSocketThread(SocketKind kind, int unused, QByteArray unusedPath);
    void serverSocketThread(SocketKind kind, int fd, QByteArray peerPath);

    void sendLoop(int fd);
    void receiveLoop(int fd);
    void checkStatusLoop(int fd);

    bool running() const;
    // Sleeps up to `duration`; wakes early when the link fails or is invalidated.
    void pause(std::chrono::milliseconds duration);
    void postDeath();

    void registerSocket(int fd);
    void closeSocket(int fd);
    void shutdownSockets();

    void threadStarted();
    void threadEnded();

    const LinkTimings timings_;
    const bool bIsServer_;
    mutable std::mutex addressMutex_;
    QString strServerAddress_;
    std::shared_ptr<RMITarget> target_;
    const RMIProtocol* proto_ = nullptr;
    std::atomic<bool> bStarted_{false};

    std::mutex sendDataLock_;  // only ever tried
    std::deque<QByteArray> mtArySend_;

    std::atomic<std::uint64_t> eStatus_{Connecting};
    mutable std::mutex countMutex_;
    int readySocketCount_ = 0;
    std::atomic<bool> bExitOnCheckFailed_{false};

    std::mutex socketsMutex_;  // the open sockets, shut down when the link ends
    std::set<int> sockets_;

    std::mutex wakeMutex_;  // pauses end early when the link ends
    std::condition_variable wake_;

    std::mutex threadsMutex_;
    std::condition_variable threadsChanged_;
    int runningThreads_ = 0;

    NotificationCenter::Token receivedDataToken_ = 0;
};
