#pragma once

// The engine's component conventions: the reference-counted base interface, 32-bit result codes,
// 16-byte identifiers, wide strings and the small value records shared by the interfaces.
//
// Every engine object is an interface pointer whose first three operations are QueryInterface,
// AddRef and Release. A pointer received from a creation or a query carries one reference that
// the receiver gives back with Release (or holds in a KestComPtr). Operations documented as
// answering a "borrowed" pointer add no reference. Strings are zero-terminated wide strings of
// 32-bit units (UTF-32, the platform's wchar_t). Time stamps are signed 64-bit counts of 100-ns
// ticks. No exception crosses an interface: failures are answered as negative result codes.

#include <cstdint>
#include <cstring>

static_assert(sizeof(wchar_t) == 4, "engine strings are UTF-32: wchar_t must be 32 bits");

// ---- Result codes -------------------------------------------------------------------------
// Negative is failure, zero or positive success. The failure values follow the common layout of
// 32-bit component results so that a code printed in a log reads the same in every tool.
using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;  // success with nothing done (e.g. a missing optional file)
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// No class registered under the class identifier given to CoCreateInstance.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// A property key the property set does not hold (or holds with another value type).
inline constexpr HRESULT KEST_E_NOPROPERTY = static_cast<HRESULT>(0x80041001u);
// An operation asked of an object in a state that does not allow it (e.g. Start twice).
inline constexpr HRESULT KEST_E_WRONGSTATE = static_cast<HRESULT>(0x80041002u);
// A file the engine cannot open or decode.
inline constexpr HRESULT KEST_E_CANNOTOPEN = static_cast<HRESULT>(0x80041003u);

inline constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// ---- Identifiers --------------------------------------------------------------------------
// 16-byte interface and class identifiers, compared bytewise.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}
inline constexpr bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

// Our identifier scheme (the values are this engine's own choice):
//   interfaces  {4B45xxxx-5354-4000-8000-0000000000nn}  ('KE' + running number nn)
//   classes     {4B43xxxx-5354-4000-8000-0000000000nn}  ('KC' + running number nn)
// IUnknown keeps the identifier every component runtime uses for it.
inline constexpr IID kestInterfaceID(uint8_t n) {
    return IID{0x4B450000u + n, 0x5354, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, n}};
}
inline constexpr CLSID kestClassID(uint8_t n) {
    return CLSID{0x4B430000u + n, 0x5354, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, n}};
}

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Interface identifiers (each interface header also exposes its own as T::kIID).
inline constexpr IID IID_IKestFactory = kestInterfaceID(1);
inline constexpr IID IID_IKestProperties = kestInterfaceID(2);
inline constexpr IID IID_IKestTimelineBase = kestInterfaceID(3);
inline constexpr IID IID_IKestMarkBook = kestInterfaceID(4);
inline constexpr IID IID_IKestMarkdown = kestInterfaceID(5);
inline constexpr IID IID_IKestFreeze = kestInterfaceID(6);
inline constexpr IID IID_IKestRepair = kestInterfaceID(7);
inline constexpr IID IID_IKestLightRoomProcessor = kestInterfaceID(8);
inline constexpr IID IID_IKestCubeLUT = kestInterfaceID(9);
inline constexpr IID IID_IKestTask = kestInterfaceID(10);
inline constexpr IID IID_IKestTaskDelegate = kestInterfaceID(11);
inline constexpr IID IID_IKestPlayer = kestInterfaceID(12);
inline constexpr IID IID_IPlayerViewMgr = kestInterfaceID(13);
inline constexpr IID IID_IPlayerView = kestInterfaceID(14);
inline constexpr IID IID_IKestMediaEncoder = kestInterfaceID(15);
inline constexpr IID IID_IDecMgr = kestInterfaceID(16);
inline constexpr IID IID_IMediaInfo = kestInterfaceID(17);
inline constexpr IID IID_ISnapshotStream = kestInterfaceID(18);

// Class identifiers for CoCreateInstance.
inline constexpr CLSID CLSID_CKestFactory = kestClassID(1);  // what KestCommon::GetFactory makes
inline constexpr CLSID CLSID_CDecMgr = kestClassID(2);
inline constexpr CLSID CLSID_CSnapshotStream = kestClassID(3);

// ---- Base interface -----------------------------------------------------------------------
class IUnknown {
  public:
    static constexpr IID kIID = IID_IUnknown;

    // Stores in *object this object's pointer for `iid` with one added reference and answers
    // S_OK; for an interface the object does not offer stores null and answers E_NOINTERFACE;
    // E_POINTER when `object` is null. Any thread.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Adds one reference; answers the new count (for diagnostics only). Any thread.
    virtual uint32_t AddRef() = 0;
    // Gives one reference back; at zero the object destroys itself. Answers the new count.
    // Any thread.
    virtual uint32_t Release() = 0;

  protected:
    virtual ~IUnknown() = default;
};

// ---- Shared value records -----------------------------------------------------------------
// Source frames (first, last), both belonging to the range.
struct KestRange {
    int32_t first = 0;
    int32_t last = 0;
};

// A picture size in pixels.
struct KestSize {
    int32_t width = 0;
    int32_t height = 0;
};

// An exact rational (frame rates, speeds). A denominator of 0 marks "no value".
struct KestRational {
    int64_t num = 0;
    int64_t den = 1;

    constexpr double toDouble() const { return den != 0 ? double(num) / double(den) : 0.0; }
    constexpr bool isValid() const { return num > 0 && den > 0; }
    friend constexpr bool operator==(const KestRational&, const KestRational&) = default;
};

// An integer box in the parent view's coordinates (y down): right = left + width, bottom =
// top + height.
struct KestRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A runtime wide string: made with SysAllocString, given back with SysFreeString (KestRuntime.h).
using BSTR = wchar_t*;
