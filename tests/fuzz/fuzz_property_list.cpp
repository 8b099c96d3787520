// The property-list reader on any data (XML or binary); what it reads is written again in the
// binary form and read back.
#include <cstddef>
#include <cstdint>

#include "Platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QVariant> value = PropertyList::fromData(bytes);
    if (!value)
        return 0;
    PropertyList::toData(*value, PropertyList::Format::Xml);
    const QByteArray binary = PropertyList::toData(*value, PropertyList::Format::Binary);
    if (binary.isEmpty() || !PropertyList::fromData(binary))
        __builtin_trap();
    return 0;
}
