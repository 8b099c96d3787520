#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "Process/RMIProtocol.h"

// Message bodies of the link: a keyed archive (binary property list) holding the selector name
// under "kZTReceiveMethodSelectorString" and the arguments under "0", "1", ...
namespace KeyedArchive {

inline constexpr const char* kSelectorKey = "kZTReceiveMethodSelectorString";

// Any thread. The archive of one call: strings as archived string objects, nil as the null
// reference, BOOLs inline.
QByteArray archiveCall(const RMICall& call);

// Any thread. Decodes a received body against the protocol the receiver implements: the
// selector must name one of its methods and every argument must have the declared type (a
// string or nil for objects; a boolean or an integer for a BOOL). A key that is missing reads
// as nil or NO. Anything else gives nothing, with the reason in `reason` when given.
//
// The reader is bounded: it never recurses, checks every offset, count and reference against
// the body, and only follows the fixed few references the call's shape needs, so a malformed or
// hostile body costs time and memory in proportion to its size and never more.
std::optional<RMICall> decodeCall(const QByteArray& body, const RMIProtocol& protocol,
                                  QString* reason = nullptr);

}  // namespace KeyedArchive
