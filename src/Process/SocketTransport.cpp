/*
 * Carries the link over local stream sockets. generate_socket_path makes a fresh master path under
 * the caches folder and derives the receive, send and heartbeat paths from it by swapping the file
 * name's first letter for R, S or C. serv_listen and serv_accept make and vet the server's side,
 * and cli_conn binds the client's own path and connects. A frame is a 64-bit length and then the
 * body, sent in chunks with a one-byte acknowledgement between chunks and one after the body; a
 * heartbeat is a one-byte ask and answer. The path counter and folder name are shared under
 * g_pathMutex.
 */
#include "Process/SocketTransport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "Platform/Folders.h"

Q_LOGGING_CATEGORY(lcTransport, "orvane.link.transport")

namespace {

std::mutex g_pathMutex;  // guards the counter and the master folder name
// The last counter value used; generateMasterPath advances it before each try, so the first name
// made uses 1.
int g_pathId = 0;
QString g_masterFolderName = QStringLiteral("orvane-link");

// Printed diagnostics go to standard output at once, so that they interleave sensibly with the
// peer's when both share a terminal.
void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

// Closes a descriptor without disturbing the errno that the caller is about to report.
void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Refuses a path that does not fit together with its terminating NUL: a 10-byte path needs size 11
// or more.
bool copyPath(char* destination, std::size_t size, const QByteArray& path) {
    if (!destination || size == 0 || static_cast<std::size_t>(path.size()) >= size)
        return false;
    std::memcpy(destination, path.constData(), path.size());
    destination[path.size()] = '\0';
    return true;
}

// Anything other than ENOENT counts as existing, so a name whose status cannot be read is not
// reused; lstat makes a dangling symbolic link count as well.
bool fileExists(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// A local address whose path fits the shared field; refused (ENAMETOOLONG) otherwise.
bool makeAddress(const char* path, sockaddr_un& address, socklen_t& length) {
    // The path and its NUL must fit both the shared field and sun_path. length covers the header
    // and the path with its NUL: a 20-character path gives offsetof(sun_path) + 21.
    const std::size_t n = std::strlen(path);
    if (n == 0 || n >= ZTTransport::kAddressPathSize || n >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
    return true;
}

enum class ReadEnd { Complete, TimedOut, Closed, Error };

// Reads exactly n bytes unless the time-out expires, the peer closes or an error occurs.
std::size_t recvFull(int fd, void* data, std::size_t n, ReadEnd& end) {
    // With SO_RCVTIMEO set, recv can still return short despite MSG_WAITALL, so the loop resumes
    // where it stopped. A time-out after some bytes reports TimedOut with got above 0.
    auto* p = static_cast<char*>(data);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, p + got, n - got, MSG_WAITALL);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) {
            end = ReadEnd::Closed;
            return got;
        }
        if (errno == EINTR)
            continue;
        end = (errno == EAGAIN || errno == EWOULDBLOCK) ? ReadEnd::TimedOut : ReadEnd::Error;
        return got;
    }
    end = ReadEnd::Complete;
    return got;
}

// Sends all n bytes; answers how many went out (fewer only on an error).
std::size_t sendAll(int fd, const void* data, std::size_t n) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE. A zero return or
    // any error but EINTR stops the loop with the count so far.
    const auto* p = static_cast<const char*>(data);
    std::size_t sent = 0;
    while (sent < n) {
        const ssize_t r = ::send(fd, p + sent, n - sent, MSG_DONTROUTE | MSG_NOSIGNAL);
        if (r > 0) {
            sent += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        break;
    }
    return sent;
}

bool readOneByte(int fd, char expected, ReadEnd& end) {
    // False when the byte is missing or different; end tells a time-out from a close or an error.
    char byte = 0;
    if (recvFull(fd, &byte, 1, end) != 1)
        return false;
    return byte == expected;
}

// The name is the pid and the counter, five digits each: pid 4321 with counter 7 gives
// M0432100007.
QByteArray generateMasterPath() {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    const QByteArray folder = QFile::encodeName(Folders::caches() + "/" + g_masterFolderName);
    const int pid = static_cast<int>(::getpid());
    // Every counter value is tried at most once; a folder full of names gives up.
    for (int attempt = 0; attempt < ZTTransport::kPathIdLimit; ++attempt) {
        g_pathId = (g_pathId + 1) % ZTTransport::kPathIdLimit;
        char name[32];
        std::snprintf(name, sizeof(name), "%05d%05d", pid, g_pathId);
        const QByteArray candidate = folder + "/M" + name;
        // A name already taken moves on to the next counter value. For a free one, any R, S or C
        // file of the same name is removed, but only if it is this user's socket.
        if (fileExists(candidate))
            continue;
        for (const char* letter : {"R", "S", "C"}) {
            ZTTransport::removeOwnSocketFile((folder + "/" + letter + name).constData());
        }
        // The derived paths are as long as the master path and must fit a thread's path
        // buffer, so a full path of 103 characters or more falls back to the bare name too.
        if (candidate.size() >= static_cast<int>(ZTTransport::kThreadPathBufferSize) ||
            !isAscii(candidate)) {
            // The bare name is relative; serv_listen and cli_conn enter the home folder first, so
            // it resolves there.
            return QByteArray("M") + name;
        }
        return candidate;
    }
    return {};
}

}  // namespace

namespace ZTTransport {

// Affects only names made afterwards; paths already handed out keep the old folder.
void setMasterFolderName(const QString& name) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_masterFolderName = name;
}

QString masterFolder() {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    return Folders::caches() + "/" + g_masterFolderName;
}

// Brings any int, negative too, into 0 to kPathIdLimit - 1: -1 becomes kPathIdLimit - 1. The next
// name uses the value after it.
void setPathId(int value) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_pathId = ((value % kPathIdLimit) + kPathIdLimit) % kPathIdLimit;
}

// True when nothing is left at the path: it was missing, or it was this user's socket and has been
// unlinked. Any other file, or another user's socket, stays in place and gives false; the callers
// report that as EEXIST.
bool removeOwnSocketFile(const char* path) {
    if (!path || !*path)
        return false;
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return ::unlink(path) == 0 || errno == ENOENT;
}

void enterHomeFolder() {
    const QByteArray home = QFile::encodeName(Folders::home());
    if (!home.isEmpty() && ::chdir(home.constData()) != 0) {
        qCWarning(lcTransport) << "cannot enter the home folder, errno" << errno;
    }
}

// Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs. Zero or a
// negative value becomes 1 µs.
bool setReceiveTimeout(int fd, LinkTimings::Ms timeout) {
    timeval tv{};
    const long long ms = timeout.count();
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (tv.tv_sec <= 0 && tv.tv_usec <= 0)
        tv.tv_usec = 1;  // zero would mean "wait for ever"
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) == 0;
}

// An empty body sends nothing and reports success, since receiveFrame refuses a length of 0. The
// length goes as 8 raw bytes in host order. After the body, kMessageAck must arrive within the
// socket's receive time-out.
bool sendFrame(int fd, const QByteArray& body) {
    const std::uint64_t length = static_cast<std::uint64_t>(body.size());
    if (length == 0)
        return true;  // an empty body is never framed
    if (sendAll(fd, &length, sizeof(length)) != sizeof(length)) {
        printLine("server send msg length error!  errno is %d\n", errno);
        return false;
    }
    const char* data = body.constData();
    std::uint64_t sent = 0;
    if (length <= kChunkSize) {
        sent = sendAll(fd, data, length);
    } else {
        while (sent < length) {
            const std::uint64_t chunk = std::min<std::uint64_t>(length - sent, kChunkSize);
            const std::size_t n = sendAll(fd, data + sent, chunk);
            if (n == 0) {
                qCWarning(lcTransport, "break with send_size <= 0");
                break;
            }
            sent += n;
            if (n < chunk)
                break;
            // The sender waits for kChunkAck only while more than kChunkSize remains, the same
            // points at which receiveFrame sends it. With 2.5 chunks: an ack after the first chunk
            // (1.5 left), none after the second (0.5 left), then only the message ack.
            if (length - sent > kChunkSize) {
                ReadEnd end;
                if (!readOneByte(fd, kChunkAck, end)) {
                    qCWarning(lcTransport, "recv ack failed");
                    break;
                }
            }
        }
    }
    if (sent != length) {
        printLine("send_size(%d) != length(%d)  err is %d\n", static_cast<int>(sent),
                  static_cast<int>(length), errno);
        return false;
    }
    ReadEnd end;
    if (!readOneByte(fd, kMessageAck, end)) {
        printLine("receive invalid acknowledgement. errno is %d\n", errno);
        return false;
    }
    return true;
}

// Idle only when the time-out passes before any byte of the length; a partly read length fails
// because the framing is lost. buffer must hold kReceiveBufferSize bytes, the largest length
// accepted.
ReceiveResult receiveFrame(int fd, char* buffer, QByteArray& body) {
    std::uint64_t length = 0;
    ReadEnd end;
    const std::size_t got = recvFull(fd, &length, sizeof(length), end);
    if (got == 0 && end == ReadEnd::TimedOut)
        return ReceiveResult::Idle;
    if (got != sizeof(length)) {
        printLine("recv msg length error, errno is %d\n", errno);
        return ReceiveResult::Failed;
    }
    // Checked before anything is read: a body the buffer cannot hold, or an empty one, cannot be
    // skipped without losing the framing.
    if (length == 0 || length > kReceiveBufferSize) {
        printLine("recv msg length %llu refused\n", static_cast<unsigned long long>(length));
        return ReceiveResult::Failed;
    }
    std::uint64_t read = 0;
    if (length <= kChunkSize) {
        read = recvFull(fd, buffer, length, end);
    } else {
        while (read < length) {
            const std::uint64_t chunk = std::min<std::uint64_t>(length - read, kChunkSize);
            const std::size_t n = recvFull(fd, buffer + read, chunk, end);
            read += n;
            if (n < chunk)
                break;
            // Acknowledges a chunk only while more than kChunkSize remains, matching the points
            // where sendFrame waits.
            if (length - read > kChunkSize && sendAll(fd, &kChunkAck, 1) != 1)
                break;
        }
    }
    // A body cut short, by a time-out too, fails: the rest of it would be read as a new frame.
    if (read != length) {
        printLine("recv msg contents error, errno is %d\n", errno);
        return ReceiveResult::Failed;
    }
    // The message ack goes out before the body is returned, so the sender's sendFrame succeeds
    // even if the body later fails to decode.
    if (sendAll(fd, &kMessageAck, 1) != 1) {
        printLine("send msg ack error, errno is %d\n", errno);
        return ReceiveResult::Failed;
    }
    // Copies the body out of buffer, so the same buffer can take the next frame.
    body = QByteArray(buffer, static_cast<qsizetype>(length));
    return ReceiveResult::Message;
}

// Silent means no answer within the receive time-out; a wrong byte, a closed socket or a failed
// send give Failed.
HeartbeatResult serverHeartbeat(int fd) {
    if (sendAll(fd, &kHeartbeatAsk, 1) != 1)
        return HeartbeatResult::Failed;
    char byte = 0;
    ReadEnd end;
    if (recvFull(fd, &byte, 1, end) != 1) {
        return end == ReadEnd::TimedOut ? HeartbeatResult::Silent : HeartbeatResult::Failed;
    }
    return byte == kHeartbeatAnswer ? HeartbeatResult::Answered : HeartbeatResult::Failed;
}

// Waits for the server's ask and answers it; any other byte gives Failed, and a time-out gives
// Silent.
HeartbeatResult clientHeartbeat(int fd) {
    char byte = 0;
    ReadEnd end;
    if (recvFull(fd, &byte, 1, end) != 1) {
        return end == ReadEnd::TimedOut ? HeartbeatResult::Silent : HeartbeatResult::Failed;
    }
    if (byte != kHeartbeatAsk)
        return HeartbeatResult::Failed;
    return sendAll(fd, &kHeartbeatAnswer, 1) == 1 ? HeartbeatResult::Answered
                                                  : HeartbeatResult::Failed;
}

}  // namespace ZTTransport

// kNewMasterPath makes a fresh master path; the types kReceivePath through kHeartbeatPath derive
// one from server_path, picking R, S or C by type - 1. Answers 1 with the NUL-terminated path in
// socket_path, and 0 on any refusal, including a path that does not fit size.
int generate_socket_path(char* socket_path, std::size_t size, int type, const char* server_path) {
    if (!socket_path || size == 0)
        return 0;
    QByteArray result;
    if (type == ZTTransport::kNewMasterPath) {
        result = generateMasterPath();
        if (result.isEmpty())
            return 0;
    } else if (type >= ZTTransport::kReceivePath && type <= ZTTransport::kHeartbeatPath) {
        if (!server_path)
            return 0;
        const QByteArray master(server_path);
        if (!isAscii(master))
            return 0;
        const int slash = master.lastIndexOf('/');
        const QByteArray name = slash >= 0 ? master.mid(slash + 1) : master;
        // A name of fewer than two characters would leave nothing after the swapped letter.
        if (name.size() < 2)
            return 0;
        static const char kLetters[] = {'R', 'S', 'C'};
        // The folder part is kept: /x/M0432100007 with type - 1 == 1 gives /x/S0432100007.
        const QByteArray derived = kLetters[type - 1] + name.mid(1);
        result = slash >= 0 ? master.left(slash) + "/" + derived : derived;
    } else {
        return 0;
    }
    if (!copyPath(socket_path, size, result))
        return 0;
    printLine("generate_socket_path  socket_path is --------------------------->>> %s\n",
              socket_path);
    return 1;
}

// Answers the listening descriptor; -1 when no socket can be made, -2 for a bad name, a foreign
// file in the way or a failed bind, -3 when listen fails. errno holds the cause. An earlier socket
// of this user at the name is removed first, so bind can reuse it.
int serv_listen(const char* name) {
    ZTTransport::enterHomeFolder();
    sockaddr_un address;
    socklen_t length = 0;
    if (!name || !makeAddress(name, address, length))
        return -2;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!ZTTransport::removeOwnSocketFile(name)) {
        ::close(fd);
        errno = EEXIST;
        return -2;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) < 0) {
        closeKeepingErrno(fd);
        return -2;
    }
    if (::listen(fd, ZTTransport::kListenBacklog) < 0) {
        closeKeepingErrno(fd);
        return -3;
    }
    return fd;
}

// Answers the connected descriptor or a negative code: -1 accept failed, -2 the peer's bound path
// is missing, too long or cannot be examined, -3 it is not a socket, -4 its mode is not exactly
// 0700, -5 any of its times is older than acceptAgeLimit. The peer must therefore have bound its
// own path, as cli_conn does; that file is unlinked once the peer is accepted.
int serv_accept(int listenfd, char* path_out, const LinkTimings& timings) {
    sockaddr_un address{};
    socklen_t length = sizeof(address);
    int fd = -1;
    do {
        length = sizeof(address);
        fd = ::accept4(listenfd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;

    const std::size_t header = offsetof(sockaddr_un, sun_path);
    // The address length from accept is clamped to sun_path, and strnlen stops at the same bound,
    // so an address without a NUL is read only within the field.
    const std::size_t field =
        length > header ? std::min<std::size_t>(length - header, sizeof(address.sun_path)) : 0;
    const std::string path(address.sun_path, ::strnlen(address.sun_path, field));
    if (path.empty() || path.size() >= ZTTransport::kAddressPathSize) {
        ::close(fd);
        errno = path.empty() ? ENOENT : ENAMETOOLONG;
        return -2;
    }
    // path_out needs room for kAddressPathSize bytes; it receives the path even when a later check
    // refuses the peer.
    if (path_out)
        std::memcpy(path_out, path.c_str(), path.size() + 1);

    struct stat st {};
    if (::lstat(path.c_str(), &st) < 0) {
        closeKeepingErrno(fd);
        return -2;
    }
    if (!S_ISSOCK(st.st_mode)) {
        ::close(fd);
        return -3;
    }
    if ((st.st_mode & 07777) != S_IRWXU) {
        ::close(fd);
        return -4;
    }
    // With a limit of 30 s and a current time of 1000, an access, modification or status-change
    // time below 970 refuses the peer.
    const std::time_t oldest = timings.currentTime() - timings.acceptAgeLimit.count();
    if (st.st_atime < oldest || st.st_mtime < oldest || st.st_ctime < oldest) {
        ::close(fd);
        return -5;
    }
    ::unlink(path.c_str());
    return fd;
}

// Answers the descriptor, or -1 when no socket can be made, -2 for a bad, occupied or unbindable
// own name, -3 when chmod fails, -4 for a bad server name or a failed connect. The own path is
// bound before connecting so that serv_accept can examine it.
int cli_conn(const char* server_name, const char* own_name) {
    ZTTransport::enterHomeFolder();
    sockaddr_un own;
    sockaddr_un server;
    socklen_t ownLength = 0;
    socklen_t serverLength = 0;
    if (!own_name || !makeAddress(own_name, own, ownLength))
        return -2;
    if (!server_name || !makeAddress(server_name, server, serverLength))
        return -4;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (!ZTTransport::removeOwnSocketFile(own_name)) {
        ::close(fd);
        errno = EEXIST;
        return -2;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&own), ownLength) < 0) {
        closeKeepingErrno(fd);
        return -2;
    }
    // The file we just bound is ours; it goes again when the link cannot be made.
    auto fail = [&](int code) {
        const int saved = errno;
        ::close(fd);
        ZTTransport::removeOwnSocketFile(own_name);
        errno = saved;
        return code;
    };
    // S_IRWXU alone is exactly the 0700 mode that serv_accept demands of the peer's file.
    if (::chmod(own_name, S_IRWXU) < 0)
        return fail(-3);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), serverLength) < 0)
        return fail(-4);
    return fd;
}
