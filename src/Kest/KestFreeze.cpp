/*
 * Each getter reads this freeze's values from its KestMarkBook through read. Each setter checks
 * its argument, then changes the time map through the book's edit. A missing book, an unknown id
 * or a refused edit answers E_UNEXPECTED.
 */
#include "Kest/KestFreeze.h"

#include "Kest/KestMarkBook.h"

namespace kest {

HRESULT KestFreeze::read(const std::function<void(const KestFreezeValues&)>& get) {
    KestMarkBook* book = book_;
    if (!book)
        return E_UNEXPECTED;
    auto v = book->freezeValues(id_);
    if (!v)
        return E_UNEXPECTED;
    get(*v);
    return S_OK;
}

HRESULT KestFreeze::GetLength(int32_t* frames) {
    if (!frames)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *frames = v.length; });
}

// A freeze lasts at least one frame, so zero or negative lengths are refused before the book is
// touched.
HRESULT KestFreeze::SetLength(int32_t frames) {
    if (frames < 1)
        return E_INVALIDARG;
    KestMarkBook* book = book_;
    if (!book)
        return E_UNEXPECTED;
    return book->edit([&](KestTimeMap& m) { return m.setFreezeLength(id_, frames); })
               ? S_OK
               : E_UNEXPECTED;
}

HRESULT KestFreeze::GetPosition(int32_t* sourceFrame) {
    if (!sourceFrame)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *sourceFrame = v.position; });
}

HRESULT KestFreeze::GetType(int32_t* type) {
    if (!type)
        return E_POINTER;
    return read([&](const KestFreezeValues& v) { *type = v.type; });
}

HRESULT KestFreeze::SetType(int32_t type) {
    // Only types from kKestFreezeType_FirstPlay to kKestFreezeType_EveryPlay are accepted.
    if (type < kKestFreezeType_FirstPlay || type > kKestFreezeType_EveryPlay)
        return E_INVALIDARG;
    KestMarkBook* book = book_;
    if (!book)
        return E_UNEXPECTED;
    return book->edit([&](KestTimeMap& m) { return m.setFreezeType(id_, type); }) ? S_OK
                                                                                  : E_UNEXPECTED;
}

}  // namespace kest
