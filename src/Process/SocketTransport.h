#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Process/LinkTimings.h"

// The transport under the link: socket file paths, the listening and connecting halves, and the
// framing of message bodies with chunk acknowledgements and heartbeats. Every function may be
// called on any thread; each socket is used by one thread at a time.
namespace ZTTransport {

inline constexpr std::size_t kChunkSize = 10240;
inline constexpr std::size_t kReceiveBufferSize = 1048576;  // the largest body
// The path field of a local socket address, terminating zero included. Both ends keep to it,
// even where the platform's field is longer.
inline constexpr std::size_t kAddressPathSize = 104;
// Path buffer of each socket thread: at most 102 characters.
inline constexpr std::size_t kThreadPathBufferSize = 103;
inline constexpr int kListenBacklog = 10;
inline constexpr int kPathIdLimit = 99999;

inline constexpr char kChunkAck = 'c';
inline constexpr char kMessageAck = 'a';
inline constexpr char kHeartbeatAsk = 'c';
inline constexpr char kHeartbeatAnswer = 's';

enum SocketPathType { kReceivePath = 1, kSendPath = 2, kHeartbeatPath = 3, kNewMasterPath = 4 };

// Folder name under the user's cache folder that holds new master sockets; by default
// "orvane-link". Any thread.
void setMasterFolderName(const QString& name);
QString masterFolder();
// Tests: the process-wide counter of master names (always below 99999).
void setPathId(int value);

}  // namespace ZTTransport

// Writes a zero-terminated path of at most size-1 characters into `socket_path` and answers 1, or
// answers 0 (nothing usable written). Type 4 makes a new master path; types 1, 2, 3 derive the
// "R", "S", "C" path from `server_path`. A path that does not fit is refused, never cut.
int generate_socket_path(char* socket_path, std::size_t size, int type, const char* server_path);

// A listening socket at `name`, or -1 (no socket), -2 (bind failed), -3 (listen failed).
int serv_listen(const char* name);

// An accepted peer that passed the checks, its socket path written to `path_out` (at least
// ZTTransport::kAddressPathSize bytes, may be null), or -1 accept failed, -2 the peer's file
// cannot be examined, -3 it is not a socket, -4 its permission bits are not exactly 0700,
// -5 it is older than the age limit.
int serv_accept(int listenfd, char* path_out, const LinkTimings& timings = LinkTimings::standard());

// A connected socket bound to `own_name`, or -1 (no socket), -2 (bind failed), -3 (permission
// bits not set), -4 (connect failed).
int cli_conn(const char* server_name, const char* own_name);

// serv_listen, serv_accept and cli_conn leave errno of the failing call intact. Before binding,
// a leftover socket file of this user at the path is removed; anything else there (a regular
// file, a folder, a symbolic link, someone else's socket) is left alone and the bind fails. A
// path that does not fit a socket address (103 characters at most) is refused with
// ENAMETOOLONG. Both make the home folder the current folder first.

namespace ZTTransport {

// Removes `path` when it is a socket owned by this user. Answers whether nothing is left there
// (absent or removed). Never follows a symbolic link.
bool removeOwnSocketFile(const char* path);

// Makes the user's home folder the current folder of the process, so that a bare socket file
// name resolves there.
void enterHomeFolder();

// Sets the receive time-out of a socket. Answers false on failure (errno kept).
bool setReceiveTimeout(int fd, LinkTimings::Ms timeout);

// One frame from the sender's side, with its acknowledgements. Answers false when the link must
// fail; the diagnostic line has then been printed or logged.
bool sendFrame(int fd, const QByteArray& body);

enum class ReceiveResult { Message, Idle, Failed };
// One frame from the receiver's side into `buffer` (kReceiveBufferSize bytes). Idle: nothing
// arrived within the time-out. A length of 0 or above the buffer, or a length or body cut short,
// fails before anything is read into memory.
ReceiveResult receiveFrame(int fd, char* buffer, QByteArray& body);

enum class HeartbeatResult { Answered, Silent, Failed };
// Server: ask 'c', expect 's'. Client: expect 'c', answer 's'.
HeartbeatResult serverHeartbeat(int fd);
HeartbeatResult clientHeartbeat(int fd);

}  // namespace ZTTransport
