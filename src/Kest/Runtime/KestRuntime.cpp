/*
 * Keeps the process-wide state behind the runtime's free functions: a class registry keyed by GUID
 * and a settings record, each guarded by its own mutex. Every registry entry point,
 * CoCreateInstance included, first runs ensureEngineClasses, so the engine's own classes are
 * installed once before any look-up, replacement or removal. CoCreateInstance copies the creator
 * out under the lock and calls it outside. Frame and time conversions turn a double rate into an
 * exact rational through KestRateFromDouble, then scale in 128-bit integers with rounding. The
 * start-up calls only store values in the settings record, which runtimeSettings hands back as a
 * copy.
 */
#include "Kest/Runtime/KestRuntime.h"

extern "C" {
#include <libavutil/log.h>
}

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>

namespace {

// Orders identifiers by their raw bytes. This is no meaningful order; it gives std::map one
// consistent key order over the 16 bytes.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const {
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

// Guards g_registry only. Creators are copied out under it and run without it.
std::mutex g_registryMutex;
std::map<GUID, kest::ClassCreator, GuidLess> g_registry;
std::once_flag g_engineClassesOnce;
// Set while registerEngineClasses runs, so that its own registerClass calls do not wait for
// the once-guard they are running inside.
thread_local bool t_registeringEngineClasses = false;

// The thread-local flag makes calls made from inside registerEngineClasses return at once; without
// it they would block on the once-flag they are already running under. Other threads wait in
// call_once until registration ends.
void ensureEngineClasses() {
    if (t_registeringEngineClasses)
        return;
    std::call_once(g_engineClassesOnce, [] {
        t_registeringEngineClasses = true;
        kest::registerEngineClasses();
        t_registeringEngineClasses = false;
    });
}

std::mutex g_settingsMutex;
kest::RuntimeSettings g_settings;

}  // namespace

// ---- Objects ------------------------------------------------------------------------------

namespace kest {

// An empty creator removes the class, the same as unregisterClass; a non-empty one overwrites any
// entry already under `clsid`.
void registerClass(REFCLSID clsid, ClassCreator creator) {
    ensureEngineClasses();
    std::lock_guard lock(g_registryMutex);
    if (creator) {
        g_registry[clsid] = std::move(creator);
    } else {
        g_registry.erase(clsid);
    }
}

void unregisterClass(REFCLSID clsid) {
    ensureEngineClasses();
    std::lock_guard lock(g_registryMutex);
    g_registry.erase(clsid);
}

// Answers a copy, so the caller can keep or call it after the lock is gone.
ClassCreator registeredClass(REFCLSID clsid) {
    ensureEngineClasses();
    std::lock_guard lock(g_registryMutex);
    auto it = g_registry.find(clsid);
    return it == g_registry.end() ? ClassCreator() : it->second;
}

}  // namespace kest

HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ensureEngineClasses();
    kest::ClassCreator creator;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_registry.find(clsid);
        if (it == g_registry.end())
            return REGDB_E_CLASSNOTREG;
        creator = it->second;
    }
    // The creator runs outside the lock: it may itself create objects.
    IUnknown* made = creator();
    // A null from the creator is reported as E_OUTOFMEMORY, whatever the creator's reason.
    if (!made)
        return E_OUTOFMEMORY;
    // QueryInterface adds its own reference. The Release below drops the creator's reference, so
    // on success *object holds exactly one, and on failure the new object loses its only
    // reference.
    HRESULT hr = made->QueryInterface(iid, object);
    if (FAILED(hr))
        *object = nullptr;
    made->Release();
    return hr;
}

namespace KestCommon {

// Both null and an empty name select the default; any other name is refused before anything is
// created.
HRESULT GetFactory(const wchar_t* name, IKestFactory** factory) {
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (name && name[0] != L'\0')
        return E_INVALIDARG;
    return CoCreateInstance(CLSID_CKestFactory, IID_IKestFactory,
                            reinterpret_cast<void**>(factory));
}

}  // namespace KestCommon

// ---- Runtime strings ----------------------------------------------------------------------
// Layout: one wchar_t slot holding the length, then the characters and a terminator; the
// pointer handed out is the first character.

BSTR SysAllocString(const wchar_t* text) {
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text);
    // The length has to fit the 32-bit slot that SysStringLen reads back.
    if (length > std::numeric_limits<uint32_t>::max() - 2)
        return nullptr;
    // The nothrow form turns exhaustion into a null answer, so no exception leaves the call.
    wchar_t* block = new (std::nothrow) wchar_t[length + 2];
    if (!block)
        return nullptr;
    block[0] = static_cast<wchar_t>(length);
    // Copies length + 1 units so the terminator comes along. For "ab" the block is [2, 'a', 'b',
    // 0], and block + 1 is handed out.
    std::wmemcpy(block + 1, text, length + 1);
    return block + 1;
}

void SysFreeString(BSTR text) {
    // delete[] needs the start of the allocation, one slot before the handed-out pointer, so only
    // pointers from SysAllocString may come here.
    if (text)
        delete[](text - 1);
}

uint32_t SysStringLen(BSTR text) {
    return text ? static_cast<uint32_t>(text[-1]) : 0;
}

// ---- Frames and time stamps ---------------------------------------------------------------

namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr double kNtscTolerance = 0.002;
constexpr double kWholeRateTolerance = 0.0001;
constexpr int64_t kMicroRate = 1'000'000;  // other rates are kept to six decimals

using Int128 = __int128;

// Clamps a 128-bit result into the int64 range instead of letting it wrap.
int64_t saturate(Int128 v) {
    if (v > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// a / b rounded to the nearest integer, halves away from zero; b > 0.
Int128 roundDiv(Int128 a, Int128 b) {
    // Halves go away from zero: 7 / 2 gives 4, and -7 / 2 gives -4.
    if (a >= 0)
        return (a + b / 2) / b;
    return -((-a + b / 2) / b);
}

// value x mul / div rounded, exactly when the product fits 128 bits (every rate a caller
// passes); otherwise in long double, which is then far beyond any meaningful time.
int64_t scaleRounded(int64_t value, Int128 mul, Int128 div) {
    Int128 product;
    if (!__builtin_mul_overflow(static_cast<Int128>(value), mul, &product)) {
        return saturate(roundDiv(product, div));
    }
    long double r = std::round(static_cast<long double>(value) * static_cast<long double>(mul) /
                               static_cast<long double>(div));
    if (r >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    if (r <= static_cast<long double>(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

// A positive rate with a positive denominator, or false.
bool normalise(KestRational& rate) {
    // Flips both signs for a negative denominator, so -30 / -1 becomes 30 / 1. A zero denominator
    // or a non-positive result is refused, and the callers then answer 0.
    if (rate.den < 0) {
        rate.num = -rate.num;
        rate.den = -rate.den;
    }
    return rate.num > 0 && rate.den > 0;
}

}  // namespace

KestRational KestRateFromDouble(double rate) {
    if (!std::isfinite(rate) || rate <= 0)
        return {0, 1};
    static constexpr int64_t kNtscBases[] = {24, 30, 48, 60, 120, 240};
    for (int64_t k : kNtscBases) {
        if (std::fabs(rate - static_cast<double>(k) * 1000.0 / 1001.0) < kNtscTolerance) {
            return {k * 1000, 1001};
        }
    }
    const double whole = std::round(rate);
    // The 9e18 cap keeps the cast inside the int64 range.
    if (whole >= 1 && std::fabs(rate - whole) < kWholeRateTolerance && whole < 9.0e18) {
        return {static_cast<int64_t>(whole), 1};
    }
    // From here up, rate x 1,000,000 would pass the int64 range, so the rate is kept whole and
    // capped.
    if (rate >= 9.0e12)
        return {static_cast<int64_t>(std::min(rate, 9.0e18)), 1};
    int64_t num = std::llround(rate * static_cast<double>(kMicroRate));
    // A positive rate below half a millionth rounds to 0 and is treated as no rate.
    if (num <= 0)
        return {0, 1};
    const int64_t g = std::gcd(num, kMicroRate);
    return {num / g, kMicroRate / g};
}

// Frame 1 at 30000 / 1001 gives 1 x 1001 x 10^7 / 30000 = 333666.67, which rounds to 333667 ticks.
int64_t FrameNumberToPTS(int64_t frame, KestRational rate) {
    if (!normalise(rate))
        return 0;
    // frame / (num / den) seconds = frame x den x 10^7 / num ticks.
    Int128 mul;
    if (__builtin_mul_overflow(static_cast<Int128>(rate.den), static_cast<Int128>(kTicksPerSecond),
                               &mul)) {
        return 0;
    }
    return scaleRounded(frame, mul, rate.num);
}

int64_t FrameNumberToPTS(int64_t frame, double rate) {
    return FrameNumberToPTS(frame, KestRateFromDouble(rate));
}

// 333667 ticks at 30000 / 1001 gives 333667 x 30000 / (1001 x 10^7) = 1.000001, which rounds to
// frame 1, matching the round trip above.
int64_t PTSToFrameNumber(int64_t pts, KestRational rate) {
    if (!normalise(rate))
        return 0;
    // pts / 10^7 seconds x num / den = pts x num / (den x 10^7) frames.
    return scaleRounded(pts, rate.num, static_cast<Int128>(rate.den) * kTicksPerSecond);
}

int64_t PTSToFrameNumber(int64_t pts, double rate) {
    return PTSToFrameNumber(pts, KestRateFromDouble(rate));
}

// Snaps through the nearest frame. At 30 fps, 400000 ticks is frame 1.2, which rounds to 1, giving
// 333333 ticks.
int64_t SortTimeByFrameRate(int64_t pts, double rate) {
    const KestRational r = KestRateFromDouble(rate);
    return FrameNumberToPTS(PTSToFrameNumber(pts, r), r);
}

// ---- Start-up -----------------------------------------------------------------------------

HRESULT SetCOMProfile(const char* utf8Path) {
    // The file is judged readable by opening a stream on it and checking that it is a regular
    // file; nothing in it is parsed here.
    if (!utf8Path)
        return E_POINTER;
    HRESULT hr = S_OK;
    bool loaded = false;
    std::error_code ec;
    // The char8_t view makes the path take the bytes as UTF-8 rather than the native narrow
    // encoding.
    const std::filesystem::path path(reinterpret_cast<const char8_t*>(utf8Path));
    // The error_code overloads keep filesystem errors from throwing; an error inside exists()
    // counts as no file and answers S_FALSE.
    if (!std::filesystem::exists(path, ec)) {
        hr = S_FALSE;
    } else {
        std::ifstream in(path, std::ios::binary);
        loaded = in.good() && std::filesystem::is_regular_file(path, ec);
        hr = loaded ? S_OK : E_FAIL;
    }
    // The path is recorded whatever the outcome above; comProfileLoaded is true only for S_OK.
    std::lock_guard lock(g_settingsMutex);
    g_settings.comProfilePath = utf8Path;
    g_settings.comProfileLoaded = loaded;
    return hr;
}

void QLLogInit(int32_t toFile, int32_t verbose, int32_t reserved1, int32_t reserved2) {
    // The FFmpeg level depends only on the environment variable, never on `verbose`.
    kest::applyLogLevel();
    std::lock_guard lock(g_settingsMutex);
    g_settings.logInitialised = true;
    g_settings.logArgs[0] = toFile;
    g_settings.logArgs[1] = verbose;
    g_settings.logArgs[2] = reserved1;
    g_settings.logArgs[3] = reserved2;
}

void SetAppPath(const wchar_t* path) {
    std::lock_guard lock(g_settingsMutex);
    g_settings.appPath = path ? path : L"";
}

void SetAppResourcePath(const wchar_t* path, int32_t length) {
    std::wstring value;
    // wcsnlen stops at a terminator inside `length`, so shorter text is cut there; a null path or
    // a length of 0 or less records an empty path.
    if (path && length > 0)
        value.assign(path, wcsnlen(path, static_cast<size_t>(length)));
    std::lock_guard lock(g_settingsMutex);
    g_settings.appResourcePath = value;
}

void FCInitPlugins() {
    std::lock_guard lock(g_settingsMutex);
    g_settings.pluginsInitialised = true;
}

HRESULT KestSetDirectory(const wchar_t* path, int32_t type) {
    if (!path)
        return E_POINTER;
    // Only types 1 to 5 reach the map; registering the same type again replaces its path.
    if (type < kKestDirectory_ToolExecutable || type > kKestDirectory_Log)
        return E_INVALIDARG;
    std::lock_guard lock(g_settingsMutex);
    g_settings.directories[type] = path;
    return S_OK;
}

namespace kest {

RuntimeSettings runtimeSettings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

std::wstring directory(int32_t type) {
    std::lock_guard lock(g_settingsMutex);
    auto it = g_settings.directories.find(type);
    return it == g_settings.directories.end() ? std::wstring() : it->second;
}

void resetRuntimeSettingsForTesting() {
    std::lock_guard lock(g_settingsMutex);
    g_settings = RuntimeSettings();
}

// An empty value and "0" mean off; any other text, "00" included, means on.
bool fullLogRequested(const char* value) {
    return value && *value && std::strcmp(value, "0") != 0;
}

void applyLogLevel() {
    av_log_set_level(fullLogRequested(std::getenv("ORVANE_FULL_LOG")) ? AV_LOG_VERBOSE
                                                                      : AV_LOG_WARNING);
}

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // Used when the affinity query fails; hardware_concurrency may answer 0, so at least 1 is
    // returned.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kest
