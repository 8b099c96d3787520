/*
 * Runs one end of a three-socket local link that carries archived method calls. start() launches
 * one detached thread: a server listens and accepts up to three recognised peers, while a client
 * spawns three connecting threads. Each socket thread passes through serveSocket, which registers,
 * counts, serves and then closes its socket. Outgoing calls are archived and pushed onto a deque
 * that the send loop drains. Received frames are posted as a notification, and the constructor's
 * observer turns them into calls on the target. The status is atomic and Invalidated or Failed is
 * final; shutdownSockets and wake_ end blocked calls and pauses, and every thread holds a
 * shared_ptr so the object outlives it.
 */
#include "Process/ZT_RMIConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#include "Process/KeyedArchive.h"
#include "Process/SocketTransport.h"

Q_LOGGING_CATEGORY(lcLink, "orvane.link")

namespace {

// SIGPIPE is ignored process-wide so that a write to a closed peer fails with an error instead of
// killing the process; call_once keeps repeated factory calls from resetting it.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// Each socket kind gets its own receive time-out; any other value falls through to the heartbeat
// time-out.
LinkTimings::Ms timeoutFor(ZT_RMIConnection::SocketKind kind, const LinkTimings& t) {
    switch (kind) {
        case ZT_RMIConnection::ReceiveSocket:
            return t.receiveTimeout;
        case ZT_RMIConnection::SendSocket:
            return t.sendTimeout;
        case ZT_RMIConnection::HeartbeatSocket:
            break;
    }
    return t.heartbeatTimeout;
}

}  // namespace

// The constructor is private, so a plain shared_ptr is built here; start() and spawn() need
// shared_from_this and fail without an owning shared_ptr.
std::shared_ptr<ZT_RMIConnection> ZT_RMIConnection::initConnectionWithAddress(
    const std::optional<QString>& address, bool isServer, const LinkTimings& timings) {
    ignoreBrokenPipes();
    return std::shared_ptr<ZT_RMIConnection>(new ZT_RMIConnection(address, isServer, timings));
}

// An absent address becomes an empty string, which the server thread reads as "make a new master
// path". The observer lambda captures a raw this, so the destructor must remove it.
ZT_RMIConnection::ZT_RMIConnection(const std::optional<QString>& address, bool isServer,
                                   const LinkTimings& timings)
    : timings_(timings), bIsServer_(isServer), strServerAddress_(address.value_or(QString())) {
    receivedDataToken_ = NotificationCenter::defaultCenter().addObserver(
        this, ZTConnectionDidReceiveDataNotification, this,
        [this](const Notification& note) { handleReceivedMessage(note); });
}

ZT_RMIConnection::~ZT_RMIConnection() {
    NotificationCenter::defaultCenter().removeObserver(receivedDataToken_);
}

void ZT_RMIConnection::setRemoteObjectProtocol(const RMIProtocol* protocol) {
    proto_ = protocol;
}

void ZT_RMIConnection::setTargetObject(std::shared_ptr<RMITarget> target) {
    target_ = std::move(target);
}

QString ZT_RMIConnection::serverAddress() const {
    std::lock_guard<std::mutex> lock(addressMutex_);
    return strServerAddress_;
}

int ZT_RMIConnection::readySocketCount() const {
    std::lock_guard<std::mutex> lock(countMutex_);
    return readySocketCount_;
}

// True while Connecting or Ready, false once Invalidated or Failed.
bool ZT_RMIConnection::isValid() const {
    return running();
}

bool ZT_RMIConnection::running() const {
    const std::uint64_t s = eStatus_.load();
    return s != Invalidated && s != Failed;
}

// exchange lets only the first call through. threadStarted is counted before the thread exists, so
// waitUntilThreadsEnded cannot see zero in between.
void ZT_RMIConnection::start() {
    if (bStarted_.exchange(true))
        return;
    threadStarted();
    std::thread([self = shared_from_this()] {
        if (self->bIsServer_) {
            self->serverListenThread();
        } else {
            self->clientRequestThread();
        }
        self->threadEnded();
    }).detach();
}

// The compare-exchange loop moves only Connecting or Ready to Invalidated, so a Failed link stays
// Failed. The sockets are shut down in every case.
void ZT_RMIConnection::invalidate() {
    std::uint64_t current = eStatus_.load();
    while (current != Invalidated && current != Failed &&
           !eStatus_.compare_exchange_weak(current, Invalidated)) {
    }
    shutdownSockets();
}

// Mirrors invalidate: an Invalidated link is not turned into Failed.
void ZT_RMIConnection::markFailed() {
    std::uint64_t current = eStatus_.load();
    while (current != Invalidated && current != Failed &&
           !eStatus_.compare_exchange_weak(current, Failed)) {
    }
    shutdownSockets();
}

// Example: the first and second sockets raise the count to 1 and 2 and leave Connecting; the third
// gives 3 and Ready and posts DidFinishInit. A fourth call returns early and posts nothing. The
// notification is sent after countMutex_ is released, so observers may call readySocketCount.
void ZT_RMIConnection::checkConnectionStatusWithReadySocket(int /*kind*/) {
    bool finished = false;
    {
        std::lock_guard<std::mutex> lock(countMutex_);
        if (readySocketCount_ >= 3)
            return;
        ++readySocketCount_;
        const std::uint64_t wanted = readySocketCount_ < 3 ? Connecting : Ready;
        // A failure or an invalidation is never overwritten by a count.
        std::uint64_t current = eStatus_.load();
        while ((current == Connecting || current == Ready) &&
               !eStatus_.compare_exchange_weak(current, wanted)) {
        }
        finished = wanted == Ready && eStatus_.load() == Ready;
    }
    if (finished) {
        NotificationCenter::defaultCenter().postNotification(ZTConnectionDidFinishInitNotification,
                                                             this);
    }
}

// The count never drops below zero, and the socket that brings it to zero posts DidDie.
void ZT_RMIConnection::checkConnectionExitStatusWithSocket(int /*kind*/) {
    bool dead = false;
    {
        std::lock_guard<std::mutex> lock(countMutex_);
        if (readySocketCount_ > 0)
            --readySocketCount_;
        dead = readySocketCount_ == 0;
    }
    if (dead)
        postDeath();
}

void ZT_RMIConnection::postDeath() {
    NotificationCenter::defaultCenter().postNotification(ZTConnectionDidDieNotification, this);
}

// With no protocol set, every call is refused.
bool ZT_RMIConnection::invoke(const QString& selector, const std::vector<RMIValue>& arguments) {
    const RMICall call{selector, arguments};
    if (!proto_ || !proto_->accepts(call)) {
        qCWarning(lcLink) << "unrecognized selector sent to the link:" << selector;
        return false;
    }
    return enqueueData(KeyedArchive::archiveCall(call));
}

// The receiver's buffer is kReceiveBufferSize bytes, so a larger body could never be received. The
// lock is only tried and never waited on. A pause follows each failed try, the last one included,
// so a caller may wait up to enqueueTries × enqueueRetryPause.
bool ZT_RMIConnection::enqueueData(const QByteArray& body) {
    if (static_cast<std::size_t>(body.size()) > ZTTransport::kReceiveBufferSize) {
        qCWarning(lcLink) << "message of" << body.size() << "bytes is too long for the link";
        return false;
    }
    for (int attempt = 0; attempt < timings_.enqueueTries; ++attempt) {
        if (sendDataLock_.try_lock()) {
            mtArySend_.push_back(body);
            sendDataLock_.unlock();
            return true;
        }
        std::this_thread::sleep_for(timings_.enqueueRetryPause);
    }
    qCWarning(lcLink, "Failed to enqueue data to be send!");
    return false;
}

// Only this connection's received-data notifications are handled. The local copy keeps the target
// alive during the call. The call runs synchronously on the receive thread, and a body that fails
// to decode is logged and dropped.
void ZT_RMIConnection::handleReceivedMessage(const Notification& note) {
    if (note.name != ZTConnectionDidReceiveDataNotification || note.sender != this)
        return;
    const std::shared_ptr<RMITarget> target = target_;
    if (!target)
        return;
    const QByteArray body = note.object.toMap().value(kZTConnectionReceivedData).toByteArray();
    if (body.isEmpty())
        return;
    QString reason;
    const std::optional<RMICall> call =
        KeyedArchive::decodeCall(body, target->implementedProtocol(), &reason);
    if (!call) {
        qCWarning(lcLink) << "dropped a received message:" << reason;
        return;
    }
    target->performCall(*call);
}

// ---- Threads ---------------------------------------------------------------------------------

void ZT_RMIConnection::spawn(void (ZT_RMIConnection::*body)(SocketKind, int, QByteArray),
                             SocketKind kind, int fd, QByteArray path) {
    // Counting before the thread exists keeps waitUntilThreadsEnded from seeing zero early; the
    // captured shared_ptr keeps the connection alive.
    threadStarted();
    std::thread([self = shared_from_this(), body, kind, fd, path = std::move(path)] {
        ((*self).*body)(kind, fd, path);
        self->threadEnded();
    }).detach();
}

// The client connects Send, Receive and Heartbeat in that order, threadStartPause apart. A pause
// ends early when the link ends, and the running check then stops further spawns.
void ZT_RMIConnection::clientRequestThread() {
    const SocketKind order[] = {SendSocket, ReceiveSocket, HeartbeatSocket};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            pause(timings_.threadStartPause);
        if (!running())
            return;  // the link has already ended: nothing left to connect
        spawn(&ZT_RMIConnection::clientSocketThread, order[i], -1, {});
    }
}

// kind is passed as the path type (1, 2, 3 → "R", "S", "C" paths). On failure this socket was
// never counted, so DidDie is posted here directly; markFailed also shuts the other sockets, whose
// threads then count out.
void ZT_RMIConnection::clientSocketThread(SocketKind kind, int, QByteArray) {
    const QByteArray address = QFile::encodeName(serverAddress());
    char path[ZTTransport::kThreadPathBufferSize];
    // A master path that gives no socket path of ours is a link that cannot be made.
    if (address.isEmpty() ||
        !generate_socket_path(path, sizeof(path), static_cast<int>(kind), address.constData())) {
        qCWarning(lcLink) << "no socket path can be formed from the server address" << address;
        markFailed();
        postDeath();
        return;
    }
    const int fd = cli_conn(address.constData(), path);
    if (fd < 0) {
        markFailed();
        postDeath();
        return;
    }
    serveSocket(kind, fd, QByteArray(path));
}

// A peer path too long for a thread's path buffer (103 bytes) is closed without being counted or
// served.
void ZT_RMIConnection::serverSocketThread(SocketKind kind, int fd, QByteArray peerPath) {
    if (static_cast<std::size_t>(peerPath.size()) >= ZTTransport::kThreadPathBufferSize) {
        ::close(fd);
        return;
    }
    serveSocket(kind, fd, peerPath);
}

// Prints the master path to stdout. A newly made path is stored under addressMutex_ so that
// serverAddress() returns it.
void ZT_RMIConnection::serverListenThread() {
    std::printf("serverListenThread starting!\n");
    std::fflush(stdout);
    QByteArray address = QFile::encodeName(serverAddress());
    if (address.isEmpty()) {
        char path[ZTTransport::kAddressPathSize];
        if (!generate_socket_path(path, sizeof(path), ZTTransport::kNewMasterPath, nullptr)) {
            std::printf("error is %d\n", errno);
            std::fflush(stdout);
            return;
        }
        address = path;
        std::lock_guard<std::mutex> lock(addressMutex_);
        strServerAddress_ = QFile::decodeName(address);
    }
    std::printf("%s\n", address.constData());
    std::fflush(stdout);
    const int listenfd = serv_listen(address.constData());
    if (listenfd < 0) {
        std::printf("error is %d\n", errno);
        std::fflush(stdout);
        return;
    }
    // Registered so that shutdownSockets can break a blocking accept; a failed accept ends the
    // loop.
    registerSocket(listenfd);
    NotificationCenter::defaultCenter().postNotification(
        ZTConnectionDidStartedListeningNotification, this);

    int recognised = 0;
    while (recognised < 3) {
        char peer[ZTTransport::kAddressPathSize] = {};
        const int fd = serv_accept(listenfd, peer, timings_);
        if (fd < 0)
            break;
        const QByteArray peerPath(peer);
        // Example: peer "/dir/Sabc" gives "Sabc", whose letter 'S' marks the peer's send socket,
        // served here as our ReceiveSocket. Without a slash, lastIndexOf gives -1 and mid(0) keeps
        // the whole name.
        const QByteArray name = peerPath.mid(peerPath.lastIndexOf('/') + 1);
        const char letter = name.isEmpty() ? '\0' : name.at(0);
        SocketKind kind;
        if (letter == 'S') {
            kind = ReceiveSocket;
        } else if (letter == 'R') {
            kind = SendSocket;
        } else if (letter == 'C') {
            kind = HeartbeatSocket;
        } else {
            // Unrecognised peers are closed and not counted. Repeated letters are counted, so
            // three accepts always end the loop whatever their kinds.
            qCWarning(lcLink) << "unexpected peer socket" << letter;
            ::close(fd);
            continue;
        }
        spawn(&ZT_RMIConnection::serverSocketThread, kind, fd, peerPath);
        ++recognised;
    }
    // Only the listening socket and the master file go; accepted sockets live on in their own
    // threads.
    closeSocket(listenfd);
    ZTTransport::removeOwnSocketFile(address.constData());
    std::printf("serverListenThread ended!\n");
    std::fflush(stdout);
}

// Registration comes first, so a shutdown from any later point reaches this socket.
void ZT_RMIConnection::serveSocket(SocketKind kind, int fd, const QByteArray& path) {
    registerSocket(fd);
    checkConnectionStatusWithReadySocket(kind);
    if (!ZTTransport::setReceiveTimeout(fd, timeoutFor(kind, timings_))) {
        std::printf("set socket time out failed! error is %d\n", errno);
        std::fflush(stdout);
        // A failed time-out still falls through to close and count out, so the ready count stays
        // balanced.
        markFailed();  // a link missing one of its sockets cannot work
    } else if (kind == SendSocket) {
        sendLoop(fd);
    } else if (kind == ReceiveSocket) {
        receiveLoop(fd);
    } else {
        checkStatusLoop(fd);
    }
    closeSocket(fd);
    if (!path.isEmpty())
        ZTTransport::removeOwnSocketFile(path.constData());
    checkConnectionExitStatusWithSocket(kind);
    // Any end of the heartbeat socket, not only a failed check, ends the process when the flag is
    // set. _exit skips stdio flushing, so both streams are flushed first.
    if (kind == HeartbeatSocket && bExitOnCheckFailed_.load()) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(0);
    }
}

// The queue lock is held only while popping; the frame is sent outside it, so invoke's tries are
// not blocked by a slow send. A body whose send fails is lost, and the whole link is failed.
void ZT_RMIConnection::sendLoop(int fd) {
    while (running()) {
        if (!sendDataLock_.try_lock()) {
            pause(timings_.sendIdlePoll);
            continue;
        }
        if (mtArySend_.empty()) {
            sendDataLock_.unlock();
            pause(timings_.sendIdlePoll);
            continue;
        }
        const QByteArray body = std::move(mtArySend_.front());
        mtArySend_.pop_front();
        sendDataLock_.unlock();
        if (body.isEmpty()) {
            pause(timings_.sendIdlePoll);
            continue;
        }
        if (!ZTTransport::sendFrame(fd, body)) {
            markFailed();
            return;
        }
    }
}

void ZT_RMIConnection::receiveLoop(int fd) {
    // The 1 MiB buffer is allocated once per loop on the heap, not on the thread's stack.
    std::unique_ptr<char[]> buffer(new char[ZTTransport::kReceiveBufferSize]);
    while (running()) {
        QByteArray body;
        switch (ZTTransport::receiveFrame(fd, buffer.get(), body)) {
            // Idle returns to the running check, so an ended link is noticed within one receive
            // time-out.
            case ZTTransport::ReceiveResult::Idle:
                continue;
            case ZTTransport::ReceiveResult::Failed:
                markFailed();
                return;
            case ZTTransport::ReceiveResult::Message:
                break;
        }
        // Observers run synchronously here; catching their exceptions keeps one bad message from
        // ending the loop.
        try {
            NotificationCenter::defaultCenter().postNotification(
                ZTConnectionDidReceiveDataNotification, this,
                QVariantMap{{kZTConnectionReceivedData, body}});
        } catch (const std::exception& e) {
            qCWarning(lcLink) << "a received message failed:" << e.what();
        }
    }
}

// One silent round is tolerated. Example: Answered, Silent, Answered continues; Silent, Silent, or
// any Failed, fails the link. Only the server pauses between rounds; the client's wait is its
// receive time-out.
void ZT_RMIConnection::checkStatusLoop(int fd) {
    int silences = 0;
    while (running()) {
        const ZTTransport::HeartbeatResult r =
            bIsServer_ ? ZTTransport::serverHeartbeat(fd) : ZTTransport::clientHeartbeat(fd);
        if (r == ZTTransport::HeartbeatResult::Answered) {
            silences = 0;
            if (bIsServer_)
                pause(timings_.heartbeatPause);
            continue;
        }
        if (r == ZTTransport::HeartbeatResult::Silent && silences == 0) {
            std::printf("%s check status error. errno is %d\n", bIsServer_ ? "server" : "client",
                        errno);
            std::fflush(stdout);
            silences = 1;
            continue;
        }
        markFailed();
        return;
    }
}

// The predicate is checked under wakeMutex_. shutdownSockets takes that mutex before notifying, so
// a waiter cannot miss the wake between its check and its wait.
void ZT_RMIConnection::pause(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait_for(lock, duration, [this] { return !running(); });
}

// A socket registered after the link has ended is shut down at once, so its loop ends promptly.
void ZT_RMIConnection::registerSocket(int fd) {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    sockets_.insert(fd);
    if (!running())
        ::shutdown(fd, SHUT_RDWR);
}

// The socket is erased and closed under the same lock, so shutdownSockets never shuts down a
// descriptor number that has already been closed and reused.
void ZT_RMIConnection::closeSocket(int fd) {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    sockets_.erase(fd);
    ::close(fd);
}

void ZT_RMIConnection::shutdownSockets() {
    {
        std::lock_guard<std::mutex> lock(socketsMutex_);
        // Wakes a thread blocked in a send, a receive or an accept, so that the end is noticed.
        for (int fd : sockets_)
            ::shutdown(fd, SHUT_RDWR);
    }
    { std::lock_guard<std::mutex> lock(wakeMutex_); }
    wake_.notify_all();
}

void ZT_RMIConnection::threadStarted() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    ++runningThreads_;
}

void ZT_RMIConnection::threadEnded() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    --runningThreads_;
    threadsChanged_.notify_all();
}

// True when every counted thread has ended within the time-out, false on time-out.
bool ZT_RMIConnection::waitUntilThreadsEnded(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(threadsMutex_);
    return threadsChanged_.wait_for(lock, timeout, [this] { return runningThreads_ == 0; });
}
