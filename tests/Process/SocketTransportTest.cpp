/*
 * Tests the socket transport's framing, heartbeat, socket-path and socket-file functions against a
 * peer played by hand on a socket pair. In each frame test the transport's side runs on a
 * std::async thread while this thread reads or writes the exact bytes that scheduleFor lays out,
 * using readExactly and writeAll. Receive time-outs of kHangGuard turn a wait that never ends into
 * a failed assertion instead of a stalled run. The master-path test changes the global master
 * folder name and path id, and sets the folder name again at its end.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <future>
#include <memory>

#include "LinkTestSupport.h"
#include "Platform/Folders.h"
#include "Process/SocketTransport.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

using linktest::SocketPair;
using namespace ZTTransport;

namespace {

// One step of a frame on the wire: a chunk of the body and whether the receiver answers 'c'.
struct Step {
    // Number of body bytes in this chunk; the peer reads exactly this many before it looks at
    // chunkAck.
    std::size_t bytes;
    // When true, the receiver writes 'c' after this chunk, and the sender must not send the next
    // chunk until it has read it.
    bool chunkAck;
};

// The expected wire schedule, written out from the framing rules: 10240-byte chunks, the rest in
// the last one, and 'c' after each chunk that leaves more than 10240 bytes to come.
std::vector<Step> scheduleFor(std::size_t length) {
    // Worked cases: for 20481, the first chunk leaves 10241 to come, which is more than 10240, so
    // it is acknowledged; the second leaves 1, so it is not. For 20480, the first chunk leaves
    // exactly 10240, so no 'c' is sent.
    if (length == 1)
        return {{1, false}};
    if (length == 10240)
        return {{10240, false}};
    if (length == 10241)
        return {{10240, false}, {1, false}};
    if (length == 20480)
        return {{10240, false}, {10240, false}};
    if (length == 20481)
        return {{10240, true}, {10240, false}, {1, false}};
    if (length == 30720)
        return {{10240, true}, {10240, false}, {10240, false}};
    // 1,048,576 bytes: 102 full chunks and 4096 bytes; after chunk 101, 14336 bytes remain (ack),
    // after chunk 102, 4096 (no ack).
    std::vector<Step> steps(101, Step{10240, true});
    // Every length not matched above falls through to the 1,048,576-byte schedule, so a new entry
    // in kFrameSizes needs its own branch.
    steps.push_back({10240, false});
    steps.push_back({4096, false});
    return steps;
}

// Byte i is (7i + i/251) mod 256, so 0 gives 0, 1 gives 7 and 251 gives 222. Because 256 divides
// 10240, the 7i term alone would give every chunk the same bytes; the i/251 term makes chunks
// differ, so a chunk delivered in the wrong place fails the comparison.
QByteArray patternBody(std::size_t length) {
    // Leaving the bytes uninitialized is fine because the loop writes every one of them.
    QByteArray body(static_cast<qsizetype>(length), Qt::Uninitialized);
    for (std::size_t i = 0; i < length; ++i)
        body[qsizetype(i)] = char((i * 7 + i / 251) & 0xFF);
    return body;
}

// Even with MSG_WAITALL, recv can return fewer bytes than asked, so it loops until n bytes have
// arrived. It returns false on 0 (peer closed) or -1, which includes the receive time-out ending
// the wait.
bool readExactly(int fd, char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, data + got, n - got, MSG_WAITALL);
        if (r <= 0)
            return false;
        got += std::size_t(r);
    }
    return true;
}

// A single send that only counts if it takes all n bytes, so a short write counts as failure.
// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE.
bool writeAll(int fd, const void* data, std::size_t n) {
    return ::send(fd, data, n, MSG_NOSIGNAL) == ssize_t(n);
}

// Sizes sit on the chunk boundaries: one byte, one full chunk, one byte over, two full chunks, the
// first size that needs a 'c', three full chunks, and a large frame.
const std::size_t kFrameSizes[] = {1, 10240, 10241, 20480, 20481, 30720, 1048576};

}  // namespace

// The sender against a raw peer that follows the schedule: a missing wait for 'c' would read
// the peer's 'c' as the final acknowledgement and fail; an extra wait would hang the peer's read.
TEST(SocketTransport, SenderFollowsTheChunkScheduleForEveryFrameSize) {
    for (std::size_t length : kFrameSizes) {
        SCOPED_TRACE(length);
        SocketPair pair;
        ASSERT_TRUE(setReceiveTimeout(pair.a, kHangGuard));
        ASSERT_TRUE(setReceiveTimeout(pair.b, kHangGuard));
        const QByteArray body = patternBody(length);
        // sendFrame blocks waiting for the acknowledgements that this thread writes, so it must
        // run on another thread.
        auto sent = std::async(std::launch::async, [&] { return sendFrame(pair.a, body); });

        std::uint64_t announced = 0;
        // The length prefix is 8 bytes read straight into a uint64, so it is compared in host byte
        // order.
        ASSERT_TRUE(readExactly(pair.b, reinterpret_cast<char*>(&announced), 8));
        EXPECT_EQ(announced, length);
        QByteArray received(qsizetype(length), '\0');
        std::size_t at = 0;
        for (const Step& step : scheduleFor(length)) {
            ASSERT_TRUE(readExactly(pair.b, received.data() + at, step.bytes));
            at += step.bytes;
            if (step.chunkAck) {
                ASSERT_TRUE(writeAll(pair.b, "c", 1));
            }
        }
        // The final 'a' comes only after the whole body; get() then waits for sendFrame to return
        // its result.
        ASSERT_TRUE(writeAll(pair.b, "a", 1));
        EXPECT_TRUE(sent.get());
        EXPECT_EQ(received, body);
    }
}

// The receiver against a raw sender that follows the schedule: each 'c' must come exactly where
// due, and the next byte after the body must be the final 'a'.
TEST(SocketTransport, ReceiverAcknowledgesEveryFrameSizeOnSchedule) {
    // One buffer serves every size; it stays valid because each iteration's get() returns before
    // the loop moves on.
    std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    for (std::size_t length : kFrameSizes) {
        SCOPED_TRACE(length);
        SocketPair pair;
        ASSERT_TRUE(setReceiveTimeout(pair.a, kHangGuard));
        ASSERT_TRUE(setReceiveTimeout(pair.b, kHangGuard));
        const QByteArray body = patternBody(length);
        QByteArray got;
        auto received =
            std::async(std::launch::async, [&] { return receiveFrame(pair.b, buffer.get(), got); });
        const std::uint64_t announced = length;
        // The prefix is written as the raw 8 bytes of the integer, matching how the receiver reads
        // it.
        ASSERT_TRUE(writeAll(pair.a, &announced, 8));
        std::size_t at = 0;
        for (const Step& step : scheduleFor(length)) {
            ASSERT_TRUE(writeAll(pair.a, body.constData() + at, step.bytes));
            at += step.bytes;
            if (step.chunkAck) {
                char ack = 0;
                // A 'c' must come after exactly this chunk; a late or missing one leaves this read
                // waiting until the time-out.
                ASSERT_TRUE(readExactly(pair.a, &ack, 1));
                ASSERT_EQ(ack, 'c');
            }
        }
        char final = 0;
        ASSERT_TRUE(readExactly(pair.a, &final, 1));
        EXPECT_EQ(final, 'a');
        // Message is the result for a whole frame, and the bytes must match the body exactly.
        EXPECT_EQ(received.get(), ReceiveResult::Message);
        EXPECT_EQ(got, body);
    }
}

// Each case reads the length and first chunk like a good peer and then misbehaves. A 100-byte body
// is a single chunk, so the sender next waits for the final 'a'. A 20481-byte body makes it wait
// for 'c' after the first chunk.
TEST(SocketTransport, SenderFaultsFailTheFrame) {
    struct Case {
        const char* name;
        std::size_t length;
        // What the peer does after reading the length and the first chunk.
        std::function<void(int)> peer;
    };
    const Case cases[] = {
        {"final acknowledgement is 'c'", 100, [](int fd) { writeAll(fd, "c", 1); }},
        {"peer closes instead of acknowledging", 100, [](int fd) { ::shutdown(fd, SHUT_RDWR); }},
        {"chunk acknowledgement is not 'c'", 20481, [](int fd) { writeAll(fd, "a", 1); }},
        {"peer closes after the first chunk", 20481, [](int fd) { ::shutdown(fd, SHUT_RDWR); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        ASSERT_TRUE(setReceiveTimeout(pair.a, kHangGuard));
        const QByteArray body = patternBody(c.length);
        auto sent = std::async(std::launch::async, [&] { return sendFrame(pair.a, body); });
        // For 100 this is 108 bytes; for 20481 it is 8 plus one full chunk, the point where the
        // sender stops to wait.
        std::vector<char> head(8 + std::min<std::size_t>(c.length, kChunkSize));
        ASSERT_TRUE(readExactly(pair.b, head.data(), head.size()));
        c.peer(pair.b);
        EXPECT_FALSE(sent.get());
    }
}

TEST(SocketTransport, SendingToAGonePeerFailsWithoutEndingTheProcess) {
    SocketPair pair;
    ::close(pair.b);
    pair.b = -1;
    // Sending to a peer whose end is closed must give false rather than a SIGPIPE; the test
    // passing shows the process kept running.
    EXPECT_FALSE(sendFrame(pair.a, QByteArray(64, 'x')));
}

// The cases are bad lengths (0, one over the buffer, 2^63), a cut-short length, and a cut-short
// body, each ended by either silence or close. Failed must come back and the output must stay
// empty.
TEST(SocketTransport, ReceiverFaultsFailBeforeReadingIntoMemory) {
    struct Case {
        const char* name;
        QByteArray wire;
        bool closeAfter;  // else the peer falls silent and the time-out ends the read
    };
    // Builds the raw 8 bytes of n in host order, as the receiver reads the prefix.
    auto length = [](std::uint64_t n) { return QByteArray(reinterpret_cast<const char*>(&n), 8); };
    const Case cases[] = {
        {"length 0", length(0), false},
        {"length above the buffer", length(kReceiveBufferSize + 1) + QByteArray(64, 'x'), false},
        {"huge length", length(std::uint64_t(1) << 63), false},
        {"length cut short by silence", QByteArray(3, '\x01'), false},
        {"length cut short by close", QByteArray(3, '\x01'), true},
        {"body cut short by silence", length(100) + QByteArray(50, 'x'), false},
        {"body cut short by close", length(100) + QByteArray(50, 'x'), true},
        {"chunked body cut short", length(30000) + QByteArray(10240, 'x'), false},
    };
    std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        // A 30 ms time-out lets the silent cases fail fast. For the chunked case, 30000 bytes
        // leave 19760 after the first chunk, so the receiver sends 'c' and then times out waiting
        // for more.
        ASSERT_TRUE(setReceiveTimeout(pair.b, std::chrono::milliseconds(30)));
        ASSERT_TRUE(writeAll(pair.a, c.wire.constData(), std::size_t(c.wire.size())));
        // SHUT_WR lets the receiver see end-of-stream right after the bytes written above.
        if (c.closeAfter)
            ::shutdown(pair.a, SHUT_WR);
        QByteArray body;
        EXPECT_EQ(receiveFrame(pair.b, buffer.get(), body), ReceiveResult::Failed);
        EXPECT_TRUE(body.isEmpty());
    }
}

TEST(SocketTransport, ReceiverIsIdleWhenNothingArrives) {
    SocketPair pair;
    ASSERT_TRUE(setReceiveTimeout(pair.b, std::chrono::milliseconds(10)));
    std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    QByteArray body;
    // With no byte at all before the time-out the result is Idle, not Failed as in the cut-short
    // cases above.
    EXPECT_EQ(receiveFrame(pair.b, buffer.get(), body), ReceiveResult::Idle);
}

// The client answers a 'c' with an 's'; the server sends 'c' and expects 's'.
TEST(SocketTransport, HeartbeatExchanges) {
    {
        SCOPED_TRACE("client answers 'c' with 's'");
        SocketPair pair;
        ASSERT_TRUE(setReceiveTimeout(pair.b, kHangGuard));
        ASSERT_TRUE(writeAll(pair.a, "c", 1));
        EXPECT_EQ(clientHeartbeat(pair.b), HeartbeatResult::Answered);
        char answer = 0;
        ASSERT_TRUE(readExactly(pair.a, &answer, 1));
        EXPECT_EQ(answer, 's');
    }
    {
        SCOPED_TRACE("server asks and accepts 's'");
        SocketPair pair;
        ASSERT_TRUE(setReceiveTimeout(pair.a, kHangGuard));
        // The 's' is queued before serverHeartbeat sends its 'c', so it is already waiting when
        // the server reads.
        ASSERT_TRUE(writeAll(pair.b, "s", 1));
        EXPECT_EQ(serverHeartbeat(pair.a), HeartbeatResult::Answered);
        char ask = 0;
        ASSERT_TRUE(readExactly(pair.b, &ask, 1));
        EXPECT_EQ(ask, 'c');
    }
    struct Case {
        const char* name;
        // A null pointer means the peer sends nothing; an empty string means the peer shuts down
        // its write side.
        const char* peerSends;  // nullptr: silence; "": close
        bool server;
        HeartbeatResult expected;
    };
    const Case cases[] = {
        {"client gets a wrong byte", "x", false, HeartbeatResult::Failed},
        {"server gets a wrong byte", "c", true, HeartbeatResult::Failed},
        {"client hears nothing", nullptr, false, HeartbeatResult::Silent},
        {"server hears nothing", nullptr, true, HeartbeatResult::Silent},
        {"client's peer closed", "", false, HeartbeatResult::Failed},
        {"server's peer closed", "", true, HeartbeatResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        // A 20 ms time-out bounds the silent cases, which must give Silent rather than Failed.
        ASSERT_TRUE(setReceiveTimeout(pair.a, std::chrono::milliseconds(20)));
        if (c.peerSends && *c.peerSends) {
            ASSERT_TRUE(writeAll(pair.b, c.peerSends, 1));
        }
        if (c.peerSends && !*c.peerSends)
            ::shutdown(pair.b, SHUT_WR);
        EXPECT_EQ(c.server ? serverHeartbeat(pair.a) : clientHeartbeat(pair.a), c.expected);
    }
}

// Types 1, 2 and 3 replace the file name's leading 'M' with 'R', 'S' or 'C' and keep the rest. The
// size counts the final zero, so "/tmp/x/Sx" (9 characters) fits in 10. A name too long, a
// one-character or empty file name, non-ASCII text, a null master and types 0 or 5 are all
// refused.
TEST(SocketTransport, DerivedSocketPaths) {
    struct Case {
        int type;
        const char* master;
        std::size_t size;
        const char* expected;  // nullptr: refused
    };
    const Case cases[] = {
        {1, "/tmp/x/M1234500001", 103, "/tmp/x/R1234500001"},
        {2, "/tmp/x/M1234500001", 103, "/tmp/x/S1234500001"},
        {3, "/tmp/x/M1234500001", 103, "/tmp/x/C1234500001"},
        {2, "M1234500001", 103, "S1234500001"},
        {2, "/M1", 103, "/S1"},
        {2, "/tmp/x/Mx", 10, "/tmp/x/Sx"},  // exactly fits: 9 characters and the zero
        {2, "/tmp/x/Mxy", 10, nullptr},     // one too long: refused, not cut
        {2, "/tmp/x/M", 103, nullptr},      // a file name of one character
        {2, "/tmp/x/", 103, nullptr},
        {2, "/tmp/\xC3\xBC/M1", 103, nullptr},  // not ASCII
        {2, nullptr, 103, nullptr},
        {0, "/tmp/x/M1", 103, nullptr},
        {5, "/tmp/x/M1", 103, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + (c.master ? c.master : "(null)"));
        char path[128];
        // Filling with '#' means a result left without a terminator would show up in EXPECT_STREQ.
        std::memset(path, '#', sizeof(path));
        const int ok = generate_socket_path(path, c.size, c.type, c.master);
        if (c.expected) {
            ASSERT_EQ(ok, 1);
            EXPECT_STREQ(path, c.expected);
        } else {
            EXPECT_EQ(ok, 0);
        }
    }
    // A null output buffer is refused as well.
    EXPECT_EQ(generate_socket_path(nullptr, 103, 2, "/tmp/x/M1"), 0);
}

// With kNewMasterPath and no master, the result is the master folder, "/M", the pid as five
// digits, and a five-digit counter. setPathId(n) makes the next id n+1, a name that already exists
// is skipped, and after 99998 the next is 00000.
TEST(SocketTransport, MasterPathsCountUpSkipExistingNamesAndWrap) {
    setMasterFolderName(QStringLiteral("masters"));
    const QString folder = masterFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // %05d pads the pid to five digits, matching the generated names.
    const QString pid = QString::asprintf("%05d", int(::getpid()));
    auto next = [] {
        char path[kAddressPathSize];
        return generate_socket_path(path, sizeof(path), kNewMasterPath, nullptr) ? QString(path)
                                                                                 : QString();
    };
    setPathId(0);
    EXPECT_EQ(next(), folder + "/M" + pid + "00001");
    EXPECT_EQ(next(), folder + "/M" + pid + "00002");
    QFile taken(folder + "/M" + pid + "00003");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(next(), folder + "/M" + pid + "00004");
    setPathId(99997);
    EXPECT_EQ(next(), folder + "/M" + pid + "99998");
    EXPECT_EQ(next(), folder + "/M" + pid + "00000");

    // Too long for a socket address: the bare name, which resolves in the home folder.
    setMasterFolderName(QString(100, 'f'));
    // With a 100-character folder name the full path cannot fit the address, so only the bare name
    // comes back.
    setPathId(0);
    EXPECT_EQ(next(), "M" + pid + "00001");
    // Sets the folder name again so the global setting does not carry over into later tests.
    setMasterFolderName(QStringLiteral("orvane-link"));
}

// removeOwnSocketFile refuses a regular file, a folder and a symlink, even one that points to a
// socket. It removes a real socket and returns true when nothing is there.
TEST(SocketTransport, RemovesOnlyThisUsersSocketFiles) {
    TempDir dir;
    const QByteArray socketPath = QFile::encodeName(dir.file("sock"));
    const int listener = serv_listen(socketPath.constData());
    ASSERT_GE(listener, 0);
    ::close(listener);
    const QByteArray regular = QFile::encodeName(dir.file("regular"));
    QFile file(dir.file("regular"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    const QByteArray folder = QFile::encodeName(dir.file("folder"));
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QByteArray link = QFile::encodeName(dir.file("link"));
    ASSERT_EQ(::symlink(socketPath.constData(), link.constData()), 0);

    EXPECT_FALSE(removeOwnSocketFile(regular.constData()));
    EXPECT_FALSE(removeOwnSocketFile(folder.constData()));
    EXPECT_FALSE(removeOwnSocketFile(link.constData()));
    EXPECT_TRUE(QFileInfo::exists(dir.file("sock")));
    EXPECT_TRUE(removeOwnSocketFile(socketPath.constData()));
    EXPECT_FALSE(QFileInfo::exists(dir.file("sock")));
    EXPECT_TRUE(removeOwnSocketFile(socketPath.constData()));  // nothing there is fine

    // Binding over a regular file is refused and leaves the file as it was.
    const QByteArray server = QFile::encodeName(dir.file("M1"));
    const int serverFd = serv_listen(server.constData());
    ASSERT_GE(serverFd, 0);
    // The second argument is the client's own bind path; a regular file there gives -2, and so
    // does listening on it.
    EXPECT_EQ(cli_conn(server.constData(), regular.constData()), -2);
    EXPECT_EQ(serv_listen(regular.constData()), -2);
    ::close(serverFd);
    QFile check(dir.file("regular"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The refused binds must leave the file's content as it was.
    EXPECT_EQ(check.readAll(), QByteArray("keep"));
}

TEST(SocketTransport, PathsTooLongForTheAddressAreRefused) {
    TempDir dir;
    const QByteArray longPath = QFile::encodeName(dir.path() + "/" + QString(120, 'L'));
    const QByteArray shortPath = QFile::encodeName(dir.file("M1"));
    errno = 0;
    // A path past the address size gives -2 with ENAMETOOLONG rather than being cut short.
    EXPECT_EQ(serv_listen(longPath.constData()), -2);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(cli_conn(shortPath.constData(), longPath.constData()), -2);
    // A server path that is too long gives -4, and the client's own socket file M1 must not be
    // left behind.
    EXPECT_EQ(cli_conn(longPath.constData(), shortPath.constData()), -4);
    EXPECT_FALSE(QFileInfo::exists(dir.file("M1")));
}

// serv_accept checks the connecting peer's socket file. It accepts a file up to 29 seconds old and
// gives -5 at 31, -4 for mode 0755, -3 for a file that is not a socket and -2 for a missing file.
// On success it fills in the peer's path and removes the file.
TEST(SocketTransport, AcceptChecksThePeersSocketFile) {
    TempDir dir;
    const QByteArray master = QFile::encodeName(dir.file("M1"));
    const QByteArray peer = QFile::encodeName(dir.file("S1"));
    struct Case {
        const char* name;
        std::function<void()> afterConnect;
        std::time_t clockShift;
        int expected;
    };
    const Case cases[] = {
        {"accepted", [] {}, 0, 0},
        {"29 seconds old", [] {}, 29, 0},
        {"31 seconds old", [] {}, 31, -5},
        {"mode 0755", [&] { ::chmod(peer.constData(), 0755); }, 0, -4},
        {"not a socket",
         [&] {
             ::unlink(peer.constData());
             QFile f(QFile::decodeName(peer));
             f.open(QIODevice::WriteOnly);
         },
         0, -3},
        {"file gone", [&] { ::unlink(peer.constData()); }, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(peer.constData());
        const int listener = serv_listen(master.constData());
        ASSERT_GE(listener, 0);
        const int client = cli_conn(master.constData(), peer.constData());
        ASSERT_GE(client, 0);
        c.afterConnect();
        LinkTimings timings;
        const std::time_t shift = c.clockShift;
        // Shifting the clock makes the peer's socket file look older without waiting.
        timings.now = [shift] { return std::time(nullptr) + shift; };
        char path[kAddressPathSize] = {};
        const int accepted = serv_accept(listener, path, timings);
        if (c.expected == 0) {
            EXPECT_GE(accepted, 0);
            EXPECT_EQ(QByteArray(path), peer);
            EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(peer)));  // removed at accept
            ::close(accepted);
        } else {
            EXPECT_EQ(accepted, c.expected);
        }
        ::close(client);
        ::close(listener);
    }
}
