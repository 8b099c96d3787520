// The link's keyed-archive reader on any body, against both protocols.
#include <cstddef>
#include <cstdint>

#include "Process/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const RMIProtocol* protocol :
         {&LosslessAndVekServerProtocol(), &LosslessAndVekClientProtocol()}) {
        QString reason;
        const std::optional<RMICall> call = KeyedArchive::decodeCall(body, *protocol, &reason);
        // What the reader accepts is a call of the protocol, and it survives a round trip.
        if (call && (!protocol->accepts(*call) ||
                     !KeyedArchive::decodeCall(KeyedArchive::archiveCall(*call), *protocol))) {
            __builtin_trap();
        }
    }
    return 0;
}
