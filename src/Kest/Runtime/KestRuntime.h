#pragma once

// The engine's component runtime: the class registry behind CoCreateInstance and
// KestCommon::GetFactory, runtime strings, frame/time conversions and the start-up calls that
// record the engine's folders and settings. Every function may be called from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/KestUnknown.h"

// ---- Objects ------------------------------------------------------------------------------

// Makes an object of class `clsid` and answers its interface `iid` in *object with one
// reference. REGDB_E_CLASSNOTREG when no class is registered under `clsid`; E_NOINTERFACE when
// the object does not offer `iid` (the object is dropped); E_OUTOFMEMORY when the class makes
// nothing; E_POINTER for a null out pointer. *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, void** object);

namespace KestCommon {
// The engine's factory (class CLSID_CKestFactory) in *factory with one reference. `name`
// selects a named engine configuration; null is the default and the only one there is.
// REGDB_E_CLASSNOTREG (and null) while no factory class is registered; E_INVALIDARG for a
// name other than null or empty.
HRESULT GetFactory(const wchar_t* name, IKestFactory** factory);
}  // namespace KestCommon

namespace kest {
// Makes one object of a class, carrying one reference (any interface; CoCreateInstance asks it
// for the wanted one), or null.
using ClassCreator = std::function<IUnknown*()>;
// Registers (or replaces) the class `clsid`. Registering the engine's own classes
// (registerEngineClasses) happens first, once, before any registration or creation, so a
// class registered here afterwards replaces the engine's (tests install fakes this way). An
// empty creator removes the class.
void registerClass(REFCLSID clsid, ClassCreator creator);
// Removes the class; later creations answer REGDB_E_CLASSNOTREG.
void unregisterClass(REFCLSID clsid);
// The creator registered under `clsid`, empty when none (lets a test put the engine's back).
ClassCreator registeredClass(REFCLSID clsid);
// Implemented in KestEngineClasses.cpp: registers the engine's own classes. Called once.
void registerEngineClasses();
}  // namespace kest

// ---- Runtime strings ----------------------------------------------------------------------

// A copy of `text` (zero-terminated) as a runtime string, freed with SysFreeString; null for a
// null text or when memory runs out.
BSTR SysAllocString(const wchar_t* text);
// Gives a runtime string back; null is allowed.
void SysFreeString(BSTR text);
// Number of characters of a runtime string (0 for null), without scanning for the terminator.
uint32_t SysStringLen(BSTR text);

// ---- Frames and time stamps ---------------------------------------------------------------
// Time stamps are 100-ns ticks (10,000,000 per second). Frame n at rate r starts at n / r
// seconds. Both directions round to the nearest tick / frame (halves away from zero) with
// exact integer arithmetic, so frame -> time -> frame gives the same frame at every rate below
// 10,000,000 fps, and a time in milliseconds x 10,000 converts to the nearest whole frame.
//
// Double rates are taken as exact rationals: a rate within 0.002 fps of an NTSC rate
// k x 1000 / 1001 (k = 24, 30, 48, 60, 120, 240: 23.976, 29.97, 47.952, 59.94, 119.88, 239.76)
// is that rational; a rate within 0.0001 of a whole number is that number; any other rate is
// taken to six decimals (round(r x 1,000,000) / 1,000,000). A rate of 0, below 0 or not a number
// converts everything to 0.
KestRational KestRateFromDouble(double rate);

int64_t FrameNumberToPTS(int64_t frame, double rate);
int64_t FrameNumberToPTS(int64_t frame, KestRational rate);
// The frame shown at time stamp `pts`, saturated to the 64-bit range.
int64_t PTSToFrameNumber(int64_t pts, double rate);
int64_t PTSToFrameNumber(int64_t pts, KestRational rate);
// `pts` moved to the start of the nearest frame at `rate`.
int64_t SortTimeByFrameRate(int64_t pts, double rate);

// ---- Start-up -----------------------------------------------------------------------------
// Called once while the tool starts, before any engine object exists. Each records its values,
// which the engine reads afterwards (kest::runtimeSettings). Answers as noted.

// Loads the component profile at `utf8Path`: S_OK when read, S_FALSE when no file is there (the
// runtime then uses its built-in classes only), E_FAIL when it exists and cannot be read,
// E_POINTER for null. The path is recorded in every case but null.
HRESULT SetCOMProfile(const char* utf8Path);
// Starts logging. The four values are recorded; the first two are (0 no file log / 1 file log
// in the log folder, 0 errors only / 1 everything), the others are reserved and 0.
void QLLogInit(int32_t toFile, int32_t verbose, int32_t reserved1, int32_t reserved2);
// The folder of the editor's executables, used in log headers.
void SetAppPath(const wchar_t* path);
// The folder that holds the tool's bundle; `length` in characters (the text may be longer).
void SetAppResourcePath(const wchar_t* path, int32_t length);
// Loads the encoder plug-ins (ours are built in: this records that it was called).
void FCInitPlugins();

// Working folders of the engine, given to KestSetDirectory. Each path ends in "/".
inline constexpr int32_t kKestDirectory_ToolExecutable = 1;
inline constexpr int32_t kKestDirectory_Resources = 2;
inline constexpr int32_t kKestDirectory_EditorExecutable = 3;
inline constexpr int32_t kKestDirectory_Temporary = 4;
inline constexpr int32_t kKestDirectory_Log = 5;
// Registers a working folder. S_OK; E_POINTER for null; E_INVALIDARG for another type.
HRESULT KestSetDirectory(const wchar_t* path, int32_t type);

namespace kest {
// What the start-up calls recorded.
struct RuntimeSettings {
    std::string comProfilePath;  // UTF-8; empty until SetCOMProfile
    bool comProfileLoaded = false;
    bool logInitialised = false;
    int32_t logArgs[4] = {0, 0, 0, 0};
    std::wstring appPath;
    std::wstring appResourcePath;
    bool pluginsInitialised = false;
    std::map<int32_t, std::wstring> directories;  // by kKestDirectory_ type
};
RuntimeSettings runtimeSettings();
// The folder registered under `type`, empty when none.
std::wstring directory(int32_t type);
// Tests: forgets every recorded value (the class registry stays).
void resetRuntimeSettingsForTesting();

// FFmpeg's and its codecs' log: warnings and errors only, unless the environment variable
// ORVANE_FULL_LOG asks for everything (any value but empty or "0"), when the libraries' info and
// verbose lines (the encoder's option dump among them) show too. The engine's own lines show in
// either case. The engine sets it whenever it opens media, over the libraries' own default (info).
void applyLogLevel();

// The cores this process may run on (its CPU affinity), which may be fewer than the machine's.
int usableCores();
// Whether a value of ORVANE_FULL_LOG (null when unset) asks for the full log.
bool fullLogRequested(const char* value);
}  // namespace kest
