/*
 * Shared holder that owns one reference to an engine object, releases it once, and can write the
 * pointer's numeric value into a dictionary.
 */
#include "Modal/ComObject.h"

#include <cstdint>

std::shared_ptr<ComObject> ComObject::comObjectWithPointer(IUnknown* pointer) {
    if (!pointer)
        return nullptr;
    return std::make_shared<ComObject>(pointer);
}

ComObject::ComObject(IUnknown* pointer) : pointer_(pointer) {
    if (pointer_)
        pointer_->AddRef();
}

ComObject::~ComObject() {
    releasePointer();
}

void ComObject::releasePointer() {
    // The field is cleared before Release, so a later call or the destructor finds it null and
    // releases nothing twice.
    if (IUnknown* p = pointer_) {
        pointer_ = nullptr;
        p->Release();
    }
}

void ComObject::encodeWithCoder(QVariantMap& coder) const {
    if (pointer_) {
        coder.insert(
            QStringLiteral("pointer"),
            QVariant::fromValue(static_cast<qint64>(reinterpret_cast<intptr_t>(pointer_))));
    }
}
