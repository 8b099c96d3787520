/*
 * Tests the runtime's free functions. These are conversions between frame numbers and ticks
 * (10,000 per millisecond), mapping rates to rationals, the class registry behind CoCreateInstance
 * and GetFactory, BSTR helpers, the start-up setters the tool calls, and fitting source sizes into
 * render limits. The registry and settings are process-wide. The registry tests therefore put the
 * engine's factory back, and the start-up test resets the settings before it records anything.
 */
#include "Kest/Factory/KestFactory.h"
#include "Kest/Runtime/KestRuntime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <string>
#include <utility>

#include "Kest/Runtime/IKestTaskDelegate.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRenderLimits.h"
#include "support/FakeKestObject.h"
#include "support/TempDir.h"

namespace {

struct RateCase {
    const char* name;
    double rate;
};

// The last entry is 29.97 as it arrives when rounded through a float.
const RateCase kRates[] = {
    {"23.976", 23.976}, {"24", 24},   {"25", 25},       {"29.97", 29.97},
    {"30", 30},         {"50", 50},   {"59.94", 59.94}, {"60", 60},
    {"119.88", 119.88}, {"120", 120}, {"12.5", 12.5},   {"29.97f", double(30000.0f / 1001.0f)}};

}  // namespace

// Frame -> time -> frame is exact at every rate, from frame 0 to ten hours: every frame of the
// first hour's worth of small indexes, then a stride across the rest and the last frame.
TEST(KestConversions, FrameTimeFrameRoundTripsUpToTenHours) {
    for (const RateCase& c : kRates) {
        // Ten hours of frames, rounded up: 25 fps gives 900,000 frames.
        const int64_t tenHours = static_cast<int64_t>(std::ceil(c.rate * 36000));
        auto check = [&](int64_t frame) {
            const int64_t pts = FrameNumberToPTS(frame, c.rate);
            ASSERT_EQ(PTSToFrameNumber(pts, c.rate), frame) << c.name << " frame " << frame;
        };
        for (int64_t f = 0; f < 200000; ++f)
            check(f);
        for (int64_t f = 200000; f <= tenHours; f += 997)
            check(f);
        check(tenHours);
        // A negative frame must round-trip too.
        check(-1);
    }
}

// Frame 1 at 29.97 is 1001/30000 s, which is 333,666.67 ticks, and rounds to 333,667.
TEST(KestConversions, FrameStartsAtItsTimeRoundedToTheNearestTick) {
    struct Case {
        int64_t frame;
        double rate;
        int64_t pts;
    } cases[] = {
        {1, 25, 400'000},
        {249, 25, 99'600'000},             // 9.96 s: last frame of a 250-frame clip
        {1, 29.97, 333'667},               // 333,666.67 ticks
        {2, 29.97, 667'333},               // 667,333.33
        {3, 23.976, 1'251'250},            // exact: 3 x 1001 / 24000 s
        {1, 59.94, 166'833},               // 166,833.33
        {1, 119.88, 83'417},               // 83,416.67
        {107'892, 29.97, 35'999'964'000},  // one hour of NTSC frames, exact
        {-1, 25, -400'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameNumberToPTS(c.frame, c.rate), c.pts) << c.frame << " @ " << c.rate;
    }
    // The rational overload agrees with the double one at NTSC rates.
    EXPECT_EQ(FrameNumberToPTS(1, KestRational{30000, 1001}), 333'667);
    // The signs cancel, so a rational with both parts negative gives the same 333,667.
    EXPECT_EQ(FrameNumberToPTS(1, KestRational{-30000, -1001}), 333'667);
}

// A duration in milliseconds (x 10,000 ticks) converts to the nearest whole frame.
TEST(KestConversions, MillisecondsConvertToTheNearestFrame) {
    // 20 ms at 25 fps is 200,000 ticks, half of a 400,000-tick frame, and rounds up to 1. At -19
    // ms, -0.475 frame rounds to 0.
    struct Case {
        int64_t ms;
        double rate;
        int64_t frame;
    } cases[] = {
        {0, 25, 0},         {19, 25, 0},
        {20, 25, 1},  // 0.5 frame rounds up
        {59, 25, 1},        {60, 25, 2},
        {1000, 25, 25},     {33, 29.97, 1},
        {1000, 29.97, 30},  // 29.97 frames
        {500, 29.97, 15},   // 14.985
        {16, 59.94, 1},     {25, 59.94, 1},
        {26, 59.94, 2},                                   // 1.498 / 1.558
        {1000, 23.976, 24}, {3'600'000, 23.976, 86'314},  // 86,313.69
        {-40, 25, -1},      {-19, 25, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PTSToFrameNumber(c.ms * 10'000, c.rate), c.frame) << c.ms << " ms @ " << c.rate;
    }
}

// Each rate close to an NTSC rate maps to num/1001, and other rates map to the smallest exact
// fraction, as with 12.5 to 25/2. Zero, negative, NaN and infinite rates map to 0/1.
TEST(KestConversions, DoubleRatesMapToExactRationals) {
    struct Case {
        double rate;
        int64_t num;
        int64_t den;
    } cases[] = {
        {23.976, 24000, 1001}, {23.97602397602, 24000, 1001},
        {29.97, 30000, 1001},  {double(30000.0f / 1001.0f), 30000, 1001},
        {59.94, 60000, 1001},  {119.88, 120000, 1001},
        {25.0, 25, 1},         {double(25.0f), 25, 1},
        {12.5, 25, 2},         {23.5, 47, 2},
        {0.0, 0, 1},           {-25.0, 0, 1},
        {NAN, 0, 1},           {INFINITY, 0, 1},
    };
    for (const Case& c : cases) {
        const KestRational r = KestRateFromDouble(c.rate);
        EXPECT_EQ(r.num, c.num) << c.rate;
        EXPECT_EQ(r.den, c.den) << c.rate;
    }
}

// A rate of zero, a negative rate or NaN turns both conversions into 0, as do a zero denominator
// and a zero numerator.
TEST(KestConversions, UnusableRatesGiveZero) {
    for (double rate : {0.0, -30.0, double(NAN)}) {
        EXPECT_EQ(FrameNumberToPTS(100, rate), 0);
        EXPECT_EQ(PTSToFrameNumber(10'000'000, rate), 0);
    }
    EXPECT_EQ(FrameNumberToPTS(100, KestRational{30, 0}), 0);
    EXPECT_EQ(PTSToFrameNumber(100, KestRational{0, 1}), 0);
}

TEST(KestConversions, LargeValuesSaturateInsteadOfWrapping) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    // max frames at 25 fps would overflow, so the result is clamped to the int64 limits instead of
    // wrapping.
    EXPECT_EQ(FrameNumberToPTS(max, 25.0), max);
    EXPECT_EQ(FrameNumberToPTS(-max, 25.0), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(PTSToFrameNumber(max, KestRational{max, 1}), max);
}

TEST(KestConversions, SortTimeSnapsToTheNearestFrameStart) {
    // 410,000 ticks at 25 fps is frame 1.025 and snaps to 400,000. 610,000 is frame 1.525 and
    // snaps to frame 2, which starts at 800,000.
    EXPECT_EQ(SortTimeByFrameRate(410'000, 25), 400'000);
    EXPECT_EQ(SortTimeByFrameRate(610'000, 25), 800'000);
    EXPECT_EQ(SortTimeByFrameRate(333'000, 29.97), 333'667);
}

// ---- Class registry -------------------------------------------------------------------------

namespace {
const CLSID kTestClass = kestClassID(200);

// A counted fake offering only IKestTaskDelegate, so a query for any other interface must fail.
class CountedObject : public FakeKestObject<IKestTaskDelegate> {
  public:
    HRESULT OnRuning(void*) override { return S_OK; }
    HRESULT OnStatus(enumTaskState, uint32_t, void*) override { return S_OK; }
};
}  // namespace

TEST(KestRegistry, CreatesRegisteredClassesAndReportsTheOthers) {
    void* out = reinterpret_cast<void*>(1);
    // Before registration the class is unknown, and the out pointer is set to null.
    EXPECT_EQ(CoCreateInstance(kTestClass, IID_IKestTaskDelegate, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoCreateInstance(kTestClass, IID_IKestTaskDelegate, nullptr), E_POINTER);

    std::shared_ptr<FakeKestLifetime> life;
    // Registration stores a maker. Each CoCreateInstance calls it, and `life` records the newest
    // object it made.
    kest::registerClass(kTestClass, [&life]() -> IUnknown* {
        auto* object = new CountedObject();
        life = object->lifetime();
        return object;
    });

    // Offered interface: one reference, handed to the caller.
    KestComPtr<IKestTaskDelegate> freeze;
    ASSERT_EQ(CoCreateInstance(kTestClass, IID_IKestTaskDelegate, freeze.putVoid()), S_OK);
    ASSERT_TRUE(freeze);
    // The made object's creation reference goes to the caller and none is kept: count 1, so reset
    // destroys it.
    EXPECT_EQ(life->refCount, 1);
    freeze.reset();
    EXPECT_TRUE(life->destroyed);

    // Interface not offered: failure, null, and the made object is not leaked.
    out = reinterpret_cast<void*>(1);
    // The maker still ran, and the object it made is released when the query fails.
    EXPECT_EQ(CoCreateInstance(kTestClass, IID_IKestMarkBook, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(life->destroyed);

    // Registering again replaces the maker. A maker that returns null gives E_OUTOFMEMORY.
    kest::registerClass(kTestClass, [] { return static_cast<IUnknown*>(nullptr); });
    EXPECT_EQ(CoCreateInstance(kTestClass, IID_IKestTaskDelegate, &out), E_OUTOFMEMORY);

    kest::unregisterClass(kTestClass);
    EXPECT_EQ(CoCreateInstance(kTestClass, IID_IKestTaskDelegate, &out), REGDB_E_CLASSNOTREG);
}

TEST(KestRegistry, GetFactoryIsNullWithoutAFactoryClassAndRejectsNames) {
    // Removing the factory class makes GetFactory fail. A name argument gives E_INVALIDARG, and a
    // null out pointer gives E_POINTER.
    kest::unregisterClass(CLSID_CKestFactory);
    IKestFactory* factory = reinterpret_cast<IKestFactory*>(1);
    EXPECT_TRUE(FAILED(KestCommon::GetFactory(nullptr, &factory)));
    EXPECT_EQ(factory, nullptr);
    EXPECT_EQ(KestCommon::GetFactory(L"other", &factory), E_INVALIDARG);
    EXPECT_EQ(KestCommon::GetFactory(nullptr, nullptr), E_POINTER);
    // Put the engine's factory back for the tests that follow.
    kest::registerClass(CLSID_CKestFactory, [] {
        return static_cast<IUnknown*>(static_cast<IKestFactory*>(new kest::KestFactory));
    });
}

// ---- Runtime strings and start-up records ---------------------------------------------------

TEST(KestRuntimeStrings, AllocCopiesAndFreeAcceptsNull) {
    const wchar_t text[] = L"A\U0001F600z";
    BSTR copy = SysAllocString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_EQ(std::wstring(copy), std::wstring(text));
    // The length 3 holds where wchar_t stores the emoji in one unit.
    EXPECT_EQ(SysStringLen(copy), 3u);
    SysFreeString(copy);
    SysFreeString(nullptr);
    // A null source gives null, while an empty string gives a non-null BSTR of length 0.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    BSTR empty = SysAllocString(L"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(KestStartUp, RecordsWhatTheToolGives) {
    // The settings are process-wide, so they are cleared before anything is recorded here.
    kest::resetRuntimeSettingsForTesting();
    TempDir dir;
    const std::string missing = (dir.path() + "/macoscom.xml").toStdString();
    // A missing profile gives S_FALSE, records the path and leaves comProfileLoaded false. Once
    // the file exists, the same call gives S_OK.
    EXPECT_EQ(SetCOMProfile(missing.c_str()), S_FALSE);  // a missing profile is accepted
    EXPECT_EQ(kest::runtimeSettings().comProfilePath, missing);
    EXPECT_FALSE(kest::runtimeSettings().comProfileLoaded);

    QFile file(dir.file("macoscom.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<components/>");
    file.close();
    EXPECT_EQ(SetCOMProfile(missing.c_str()), S_OK);
    EXPECT_TRUE(kest::runtimeSettings().comProfileLoaded);
    EXPECT_EQ(SetCOMProfile(nullptr), E_POINTER);

    QLLogInit(0, 1, 0, 0);
    SetAppPath(L"/E/Contents/MacOS");
    // Only the first 13 characters are kept: "/E/Contents/F".
    SetAppResourcePath(L"/E/Contents/F-and-more", 13);  // length cuts the text
    FCInitPlugins();
    EXPECT_EQ(KestSetDirectory(L"/home/u/Log/", kKestDirectory_Log), S_OK);
    // A directory kind of 6 is refused with E_INVALIDARG.
    EXPECT_EQ(KestSetDirectory(L"/x/", 6), E_INVALIDARG);
    EXPECT_EQ(KestSetDirectory(nullptr, kKestDirectory_Log), E_POINTER);

    const kest::RuntimeSettings s = kest::runtimeSettings();
    EXPECT_TRUE(s.logInitialised);
    EXPECT_EQ(s.logArgs[1], 1);
    EXPECT_EQ(s.appPath, L"/E/Contents/MacOS");
    EXPECT_EQ(s.appResourcePath, L"/E/Contents/F");
    EXPECT_TRUE(s.pluginsInitialised);
    EXPECT_EQ(kest::directory(kKestDirectory_Log), L"/home/u/Log/");
    // A directory that was never set reads back as an empty string.
    EXPECT_EQ(kest::directory(kKestDirectory_Temporary), L"");
}

TEST(KestRenderLimits, ASourceSizeIsFittedIntoTheBoundKeepingItsShape) {
    // The cases expect a cap of 8192 on the longer side with the shape kept. For example, 100 x
    // 20000 becomes 40 x 8192 (100 * 8192 / 20000 = 40.96). Non-zero sides come out at least 2,
    // and a zero side gives 0 x 0.
    const std::pair<KestSize, KestSize> cases[] = {
        {{1920, 1080}, {1920, 1080}},
        {{16384, 9216}, {8192, 4608}},
        {{100, 20000}, {40, 8192}},
        {{20000, 1}, {8192, 2}},
        {{1, 1}, {2, 2}},
        {{0, 5}, {0, 0}},
    };
    for (const auto& [source, fitted] : cases) {
        const KestSize got = kest::fitRenderSize(source);
        EXPECT_EQ(got.width, fitted.width) << source.width << " x " << source.height;
        EXPECT_EQ(got.height, fitted.height) << source.width << " x " << source.height;
    }
}
