#pragma once

#include <QVariantMap>
#include <memory>

#include "Kest/Runtime/KestUnknown.h"

// Holds one reference to an engine object so that it can travel in a dictionary.
//
// It can be written to an archive (the pointer value under "pointer") but deliberately not read
// back: a pointer value is meaningful only inside the process that wrote it, and one read from
// data that came from elsewhere would be a forged pointer. Not copyable; one thread at a time.
class ComObject {
  public:
    // A holder taking its own reference on `pointer`; null for a null pointer.
    static std::shared_ptr<ComObject> comObjectWithPointer(IUnknown* pointer);

    // Takes its own reference on `pointer` (which may be null).
    explicit ComObject(IUnknown* pointer);
    ~ComObject();
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // Gives the reference back at once and empties the holder.
    void releasePointer();
    // The held pointer (no reference added), or null.
    IUnknown* pointerValue() const { return pointer_; }
    // Writes the pointer value as a 64-bit integer under "pointer" when one is held.
    void encodeWithCoder(QVariantMap& coder) const;

  private:
    IUnknown* pointer_ = nullptr;
};
