/*
 * Tests the connection's ready and exit counting, its status rules, the checks on outgoing and
 * incoming calls, the send-queue lock, invalidation and the heartbeat. Each test drives
 * serveSocket on one end of a socket pair and plays the peer on the other with the ZTTransport
 * frame and heartbeat calls. NotificationCounter counts the finish-init and die notifications, so
 * the tests can check each fires exactly once. Threads are started with std::async, and endsSoon
 * caps each wait at kHangGuard.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <latch>
#include <memory>
#include <thread>

#include "LinkTestSupport.h"
#include "Process/KeyedArchive.h"
#include "Process/SocketTransport.h"
#include "Process/ZT_RMIConnection.h"
#include "support/HangGuard.h"

using namespace linktest;

namespace {

// Connections default to a client with shortTimings; the address is only passed through.
std::shared_ptr<ZT_RMIConnection> makeConnection(bool isServer = false,
                                                 LinkTimings timings = shortTimings()) {
    return ZT_RMIConnection::initConnectionWithAddress(QStringLiteral("/nowhere/M1"), isServer,
                                                       timings);
}

// Runs serveSocket on its own thread, as the connection's socket threads do.
std::future<void> serve(const std::shared_ptr<ZT_RMIConnection>& c,
                        ZT_RMIConnection::SocketKind kind, int fd) {
    // The lambda holds its own copy of the shared pointer, so the connection outlives the thread.
    return std::async(std::launch::async, [c, kind, fd] { c->serveSocket(kind, fd, {}); });
}

// True if the thread finished within kHangGuard; a false here means the thread was still blocked.
bool endsSoon(std::future<void>& f) {
    return f.wait_for(kHangGuard) == std::future_status::ready;
}

bool writeAll(int fd, const void* data, std::size_t n) {
    return ::send(fd, data, n, MSG_NOSIGNAL) == ssize_t(n);
}

}  // namespace

// Two hundred rounds of three threads released together by the latch press on the race. The test
// checks for exactly one finish notification, that a fourth report keeps the count at 3, and that
// three exits give one die notification and a count of 0.
TEST(ZT_RMIConnection, ThreeSocketsCountedAtOnceFinishInitOnce) {
    for (int round = 0; round < 200; ++round) {
        auto c = makeConnection();
        NotificationCounter finished(ZTConnectionDidFinishInitNotification, c.get());
        NotificationCounter died(ZTConnectionDidDieNotification, c.get());
        auto race = [&](auto step) {
            std::latch go(3);
            std::vector<std::thread> threads;
            for (int kind = 1; kind <= 3; ++kind) {
                threads.emplace_back([&, kind] {
                    go.arrive_and_wait();
                    step(kind);
                });
            }
            for (auto& t : threads)
                t.join();
        };
        race([&](int kind) { c->checkConnectionStatusWithReadySocket(kind); });
        ASSERT_EQ(finished.count(), 1);
        ASSERT_EQ(c->status(), ZT_RMIConnection::Ready);
        c->checkConnectionStatusWithReadySocket(1);  // a fourth changes nothing
        ASSERT_EQ(c->readySocketCount(), 3);
        ASSERT_EQ(finished.count(), 1);
        race([&](int kind) { c->checkConnectionExitStatusWithSocket(kind); });
        ASSERT_EQ(died.count(), 1);
        ASSERT_EQ(c->readySocketCount(), 0);
    }
}

// Once Failed, neither a later count nor invalidate changes the status. Once Invalidated,
// markFailed does not replace it.
TEST(ZT_RMIConnection, AFailureOrInvalidationIsNeverOverwrittenByACount) {
    auto failed = makeConnection();
    NotificationCounter finished(ZTConnectionDidFinishInitNotification, failed.get());
    failed->checkConnectionStatusWithReadySocket(1);
    failed->checkConnectionStatusWithReadySocket(2);
    failed->markFailed();
    failed->checkConnectionStatusWithReadySocket(3);
    EXPECT_EQ(failed->status(), ZT_RMIConnection::Failed);
    EXPECT_EQ(finished.count(), 0);  // a failed link never reports itself ready
    failed->invalidate();
    EXPECT_EQ(failed->status(), ZT_RMIConnection::Failed);

    auto invalidated = makeConnection();
    invalidated->invalidate();
    invalidated->checkConnectionStatusWithReadySocket(1);
    invalidated->markFailed();
    EXPECT_EQ(invalidated->status(), ZT_RMIConnection::Invalidated);
    EXPECT_FALSE(invalidated->isValid());
}

// A call must name a selector of the remote protocol, with the declared number and types of
// arguments. An empty value is accepted where a string is declared; a bool is not.
TEST(ZT_RMIConnection, OutgoingCallsMustBelongToTheRemoteProtocol) {
    auto c = makeConnection();
    EXPECT_FALSE(c->invoke("setClientLive"));  // no protocol yet
    c->setRemoteObjectProtocol(&LosslessAndVekClientProtocol());
    EXPECT_TRUE(c->invoke("setClientLive"));
    EXPECT_TRUE(c->invoke("LosslessOrVekExportFinish:", {QString("/a")}));
    EXPECT_TRUE(c->invoke("LosslessOrVekExportFinish:", {std::monostate{}}));
    EXPECT_FALSE(c->invoke("askClientIsAlive"));  // the other direction
    EXPECT_FALSE(c->invoke("LosslessOrVekExportFinish:", {true}));
    EXPECT_FALSE(c->invoke("LosslessOrVekExportFinish:", {}));
    EXPECT_FALSE(c->invoke("LosslessOrVekExportFinish:", {QString("/a"), QString("/b")}));
}

// While the queue lock is held, invoke returns false and logs instead of waiting. Only the call
// made after unlock reaches the wire, which the decoded first frame confirms.
TEST(ZT_RMIConnection, AHeldQueueLockDropsTheCallAndLaterCallsGoOut) {
    LogCapture log;
    auto c = makeConnection();
    c->setRemoteObjectProtocol(&LosslessAndVekClientProtocol());
    c->sendQueueLockForTesting().lock();
    EXPECT_FALSE(c->invoke("LosslessOrVekExportFinish:", {QString("/dropped")}));
    EXPECT_TRUE(LogCapture::contains("Failed to enqueue data to be send!"));
    c->sendQueueLockForTesting().unlock();
    EXPECT_TRUE(c->invoke("LosslessOrVekExportFinish:", {QString("/sent")}));

    SocketPair pair;
    ASSERT_TRUE(ZTTransport::setReceiveTimeout(pair.b, kHangGuard));
    auto sender = serve(c, ZT_RMIConnection::SendSocket, pair.releaseA());
    std::unique_ptr<char[]> buffer(new char[ZTTransport::kReceiveBufferSize]);
    QByteArray body;
    ASSERT_EQ(ZTTransport::receiveFrame(pair.b, buffer.get(), body),
              ZTTransport::ReceiveResult::Message);
    const auto call = KeyedArchive::decodeCall(body, LosslessAndVekClientProtocol());
    ASSERT_TRUE(call);
    EXPECT_EQ(call->arguments.at(0), RMIValue(QString("/sent")));
    // Invalidating lets the send thread end, which endsSoon checks.
    c->invalidate();
    EXPECT_TRUE(endsSoon(sender));
}

// The peer may call only the receiver's protocol with the declared types; everything else is
// dropped while the link stays up, and the calls that pass run in arrival order.
TEST(ZT_RMIConnection, ReceivedCallsAreFilteredThenPerformedInOrder) {
    LogCapture log;
    auto c = makeConnection();
    auto target = std::make_shared<RecordingTarget>(LosslessAndVekServerProtocol());
    c->setTargetObject(target);
    NotificationCounter died(ZTConnectionDidDieNotification, c.get());
    SocketPair pair;
    ASSERT_TRUE(ZTTransport::setReceiveTimeout(pair.b, kHangGuard));
    auto receiver = serve(c, ZT_RMIConnection::ReceiveSocket, pair.releaseA());

    const QString path = QString::fromUtf8("/in/ü clip.mov");
    // In order: a selector from the other protocol, a bool where a path is declared, bytes that
    // are not an archive, then two valid calls. Only the last two reach the target, and the
    // non-ASCII path with a space must survive the archive unchanged.
    const QByteArray bodies[] = {
        KeyedArchive::archiveCall({"setClientLive", {}}),
        KeyedArchive::archiveCall({"tellChildProcessNeedImportFile:", {true}}),
        QByteArray("not an archive"),
        KeyedArchive::archiveCall({"tellChildProcessNeedImportFile:", {path}}),
        KeyedArchive::archiveCall({"askClientIsAlive", {}}),
    };
    for (const QByteArray& body : bodies)
        ASSERT_TRUE(ZTTransport::sendFrame(pair.b, body));
    ASSERT_TRUE(waitUntil([&] { return target->calls().size() == 2; }));
    EXPECT_EQ(target->calls()[0].selector, "tellChildProcessNeedImportFile:");
    EXPECT_EQ(target->calls()[0].arguments.at(0), RMIValue(path));
    EXPECT_EQ(target->calls()[1].selector, "askClientIsAlive");
    EXPECT_TRUE(LogCapture::contains("dropped a received message"));
    EXPECT_TRUE(c->isValid());

    // A frame of length 0 fails the link; the thread counts itself out and the link dies.
    const std::uint64_t zero = 0;
    // A zero length is a receive failure, so the receiver thread ends, the status becomes Failed
    // and the link dies once.
    ASSERT_TRUE(writeAll(pair.b, &zero, 8));
    EXPECT_TRUE(endsSoon(receiver));
    EXPECT_EQ(c->status(), ZT_RMIConnection::Failed);
    EXPECT_EQ(died.count(), 1);
}

// Ending the link shuts the sockets down, so that threads blocked in a receive or a send with a
// long time-out notice it at once.
TEST(ZT_RMIConnection, InvalidationWakesBlockedThreads) {
    LinkTimings slow = shortTimings();
    // Ten-minute time-outs mean only the shutdown done by invalidate can end the thread within
    // kHangGuard.
    slow.receiveTimeout = slow.sendTimeout = slow.heartbeatTimeout = std::chrono::minutes(10);
    for (auto kind : {ZT_RMIConnection::ReceiveSocket, ZT_RMIConnection::SendSocket,
                      ZT_RMIConnection::HeartbeatSocket}) {
        SCOPED_TRACE(kind);
        auto c = makeConnection(false, slow);
        c->setRemoteObjectProtocol(&LosslessAndVekClientProtocol());
        NotificationCounter died(ZTConnectionDidDieNotification, c.get());
        SocketPair pair;
        if (kind == ZT_RMIConnection::SendSocket) {
            // The peer reads nothing and the buffers are small: the send blocks.
            const int small = 1;
            ::setsockopt(pair.a, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
            ::setsockopt(pair.b, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
            // A large queued call gives the send thread something to block on, since the peer
            // never reads.
            ASSERT_TRUE(c->invoke("LosslessOrVekExportFinish:", {QString(10000, 'x')}));
        }
        auto thread = serve(c, kind, pair.releaseA());
        // Waits for the thread to count itself ready, so invalidate hits a thread already in its
        // blocking call.
        ASSERT_TRUE(waitUntil([&] { return c->readySocketCount() == 1; }));
        c->invalidate();
        EXPECT_TRUE(endsSoon(thread));
        EXPECT_EQ(c->status(), ZT_RMIConnection::Invalidated);
        EXPECT_EQ(died.count(), 1);
    }
}

TEST(ZT_RMIConnection, ASocketWhoseTimeOutCannotBeSetStillCountsOut) {
    auto c = makeConnection();
    NotificationCounter died(ZTConnectionDidDieNotification, c.get());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);  // not a socket: the time-out cannot be set
    // serveSocket runs on this thread and returns, since setting the time-out fails on a pipe; it
    // must still count itself out and kill the link.
    c->serveSocket(ZT_RMIConnection::ReceiveSocket, fds[0], {});
    ::close(fds[1]);
    EXPECT_EQ(c->status(), ZT_RMIConnection::Failed);
    EXPECT_EQ(c->readySocketCount(), 0);
    EXPECT_EQ(died.count(), 1);
}

TEST(ZT_RMIConnection, Heartbeat) {
    {
        SCOPED_TRACE("the client answers, then a wrong byte fails the link");
        auto c = makeConnection();
        SocketPair pair;
        ASSERT_TRUE(ZTTransport::setReceiveTimeout(pair.b, kHangGuard));
        auto thread = serve(c, ZT_RMIConnection::HeartbeatSocket, pair.releaseA());
        // Three asks each get 's'; the wrong byte afterwards must end the thread with Failed.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(writeAll(pair.b, "c", 1));
            char answer = 0;
            ASSERT_EQ(::recv(pair.b, &answer, 1, 0), 1);
            EXPECT_EQ(answer, 's');
        }
        ASSERT_TRUE(writeAll(pair.b, "x", 1));
        EXPECT_TRUE(endsSoon(thread));
        EXPECT_EQ(c->status(), ZT_RMIConnection::Failed);
    }
    {
        SCOPED_TRACE("two silences in a row fail the link");
        LinkTimings t = shortTimings();
        // With a 20 ms heartbeat time-out and a peer that never writes, the thread must end on its
        // own with Failed.
        t.heartbeatTimeout = std::chrono::milliseconds(20);
        auto c = makeConnection(false, t);
        SocketPair pair;
        auto thread = serve(c, ZT_RMIConnection::HeartbeatSocket, pair.releaseA());
        EXPECT_TRUE(endsSoon(thread));
        EXPECT_EQ(c->status(), ZT_RMIConnection::Failed);
    }
    {
        SCOPED_TRACE("the server asks until the peer closes");
        auto c = makeConnection(true);
        SocketPair pair;
        ASSERT_TRUE(ZTTransport::setReceiveTimeout(pair.b, kHangGuard));
        auto thread = serve(c, ZT_RMIConnection::HeartbeatSocket, pair.releaseA());
        for (int i = 0; i < 3; ++i) {
            char ask = 0;
            ASSERT_EQ(::recv(pair.b, &ask, 1, 0), 1);
            EXPECT_EQ(ask, 'c');
            ASSERT_TRUE(writeAll(pair.b, "s", 1));
        }
        ::shutdown(pair.b, SHUT_RDWR);
        EXPECT_TRUE(endsSoon(thread));
        EXPECT_EQ(c->status(), ZT_RMIConnection::Failed);
    }
}
