// The tool's side of the engine binding: the factory accessor, property access, conversions,
// strings and ComObject.

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "Kest/Runtime/KestKey.h"
#include "Modal/ComObject.h"
#include "Modal/DictionaryQLExtend.h"
#include "Modal/KestCommonFunc.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/KestPropComPtr.h"
#include "Modal/StringPrivate.h"
#include "support/FakeKestFactory.h"

// ---- Factory accessor -----------------------------------------------------------------------

TEST(KestCommonObjectFactory, RacingFirstCallsAskTheEngineOnceForOneFactory) {
    // The fake engine counts how often it is asked for a factory and keeps the factory it hands
    // out, so the checks below can compare both the count and the pointer.
    FakeKestEngine engine;
    constexpr int kThreads = 8;
    // Each thread blocks in arrive_and_wait until all eight have arrived, so the first calls to
    // the accessor overlap instead of running one after another.
    std::latch start(kThreads);
    std::vector<IKestFactory*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Only the raw pointer is kept: the returned holder is a temporary that is destroyed
            // at the end of this statement, which is why the reference count below does not
            // include the callers.
            got[static_cast<size_t>(i)] = KestCommonObjectFactory::getSiglentonFactory().get();
        });
    }
    // All threads are joined before any check, so every slot in got has been written.
    for (auto& t : threads)
        t.join();
    // Eight overlapping first calls still lead to exactly one request to the engine.
    EXPECT_EQ(engine.factoryRequests, 1);
    for (IKestFactory* f : got)
        EXPECT_EQ(f, engine.factory.get());
    // The slot keeps one reference; every caller's went back with its holder.
    EXPECT_EQ(engine.factory->refCount(), 2);  // the engine's own + the slot's
}

// An empty answer is not stored: each call while the engine refuses asks again, and the first real
// answer is kept for later calls.
TEST(KestCommonObjectFactory, AnEmptyAnswerIsAskedAgainNextTime) {
    FakeKestEngine engine;
    engine.refuseFactory = true;
    // The empty pointer converts to false; the two refused calls make two requests.
    EXPECT_FALSE(KestCommonObjectFactory::getSiglentonFactory());
    EXPECT_FALSE(KestCommonObjectFactory::getSiglentonFactory());
    EXPECT_EQ(engine.factoryRequests, 2);

    engine.refuseFactory = false;
    KestComPtr<IKestFactory> first = KestCommonObjectFactory::getSiglentonFactory();
    KestComPtr<IKestFactory> second = KestCommonObjectFactory::getSiglentonFactory();
    EXPECT_EQ(first.get(), engine.factory.get());
    EXPECT_EQ(second.get(), first.get());
    // Two refused requests plus the one that succeeded give 3; the second successful call is
    // served from the slot without asking.
    EXPECT_EQ(engine.factoryRequests, 3);
}

TEST(KestCommonObjectFactory, NoEngineGivesAnEmptyPointer) {
    // Clears the stored factory first; otherwise a factory kept from an earlier test would be
    // returned and the missing class would never be looked up.
    KestCommonObjectFactory::resetForTesting();
    // The current creator is saved here and registered again at the end, so later tests still find
    // the factory class.
    kest::ClassCreator previous = kest::registeredClass(CLSID_CKestFactory);
    kest::unregisterClass(CLSID_CKestFactory);
    EXPECT_FALSE(KestCommonObjectFactory::getSiglentonFactory());
    kest::registerClass(CLSID_CKestFactory, previous);
}

// ---- Property access ------------------------------------------------------------------------

TEST(KestPropComPtr, FailedReadsKeepThePresetAndAnEmptySetAnswersFailure) {
    // adopt takes over the new object's first reference without adding one; the later test sees a
    // count of 1 once all other holders are gone.
    auto props = KestComPtr<FakeKestProperties>::adopt(new FakeKestProperties());
    props->putRational(KestKey::Source::kSource_Framerate, {30000, 1001});
    KestPropComPtr access(KestComPtr<IKestProperties>(props.get()));

    // The preset {0, 1} lets a failed read be recognised as leaving the output untouched.
    KestRational rate{0, 1};
    EXPECT_EQ(access.GetRational(KestKey::Source::kSource_Framerate, &rate), S_OK);
    EXPECT_EQ(rate.num, 30000);
    EXPECT_EQ(rate.den, 1001);

    KestRational missing{0, 1};
    // A key that was never stored fails, and the preset stays 0/1.
    EXPECT_TRUE(FAILED(access.GetRational(KestKey::Render::kRender_Framerate, &missing)));
    EXPECT_EQ(missing.num, 0);
    EXPECT_EQ(missing.den, 1);

    // Setters write through to the properties object, which is read back directly to confirm the
    // stored value.
    EXPECT_EQ(access.SetSize(KestKey::Render::kRender_Size, {640, 360}), S_OK);
    EXPECT_EQ(props->sizeValue(KestKey::Render::kRender_Size).width, 640);
    EXPECT_EQ(access.SetFloat(KestKey::Codec::Video::kFrameRate, 29.97003f), S_OK);
    EXPECT_FLOAT_EQ(props->floatValue(KestKey::Codec::Video::kFrameRate), 29.97003f);

    // A default-constructed accessor has no properties: reads and writes both return E_POINTER,
    // and the read leaves its output at -1.
    KestPropComPtr empty;
    int32_t value = -1;
    EXPECT_EQ(empty.GetInt(KestKey::Codec::Video::kBitrate, &value), E_POINTER);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(empty.SetInt(KestKey::Codec::Video::kBitrate, 5), E_POINTER);
    // A null output pointer is also answered with E_POINTER, even on an accessor that has
    // properties.
    EXPECT_EQ(access.GetInt(KestKey::Codec::Video::kBitrate, nullptr), E_POINTER);
}

TEST(KestPropComPtr, EachFacetHoldsItsOwnReference) {
    auto props = KestComPtr<FakeKestProperties>::adopt(new FakeKestProperties());
    {
        KestPropComPtr access(KestComPtr<IKestProperties>(props.get()));
        // One reference is held by props and five by the accessor, which together hold five
        // references to the same object.
        EXPECT_EQ(props->refCount(), 1 + 5);
        EXPECT_EQ(access.render().properties().get(), props.get());
        EXPECT_EQ(access.preProcess().properties().get(), props.get());
    }
    // Leaving the scope releases all five, so only the adopted reference remains.
    EXPECT_EQ(props->refCount(), 1);
}

// ---- Frame and time conversions -------------------------------------------------------------

TEST(KestCommonFunc, ConvertsThroughTheEngineAndSaturatesToThirtyTwoBits) {
    // PTS counts 10,000,000 units per second: 249 frames at 25 fps is 9.96 s, which gives
    // 99,600,000; converting back gives 249.
    EXPECT_EQ(KestCommonFunc::frameNumberToPTS(249, 25.0), 99'600'000);  // 9.96 s
    EXPECT_EQ(KestCommonFunc::PTSToFrameNumber(99'600'000, 25.0), 249);
    // A one-second freeze at an NTSC clip's single-precision rate is 30 frames.
    EXPECT_EQ(KestCommonFunc::PTSToFrameNumber(10'000'000, double(30000.0f / 1001.0f)), 30);
    // Every frame number comes back unchanged after a round trip at 29.97 fps, including the
    // largest int32 value.
    for (int32_t frame : {0, 1, 1001, 1'078'920, 2'147'483'647}) {
        EXPECT_EQ(
            KestCommonFunc::PTSToFrameNumber(KestCommonFunc::frameNumberToPTS(frame, 29.97), 29.97),
            frame);
    }
    // PTS values beyond the int32 frame range clamp to INT32_MAX or INT32_MIN instead of wrapping.
    EXPECT_EQ(KestCommonFunc::PTSToFrameNumber(INT64_MAX, 25.0), INT32_MAX);
    EXPECT_EQ(KestCommonFunc::PTSToFrameNumber(INT64_MIN, 25.0), INT32_MIN);
    // One frame at 25 fps is 400,000 units; 410,000 is 1.025 frames and is moved to the start of
    // frame 1.
    EXPECT_EQ(KestCommonFunc::modifyPTSWithFrameRate(25.0, 410'000), 400'000);
}

// ---- Strings --------------------------------------------------------------------------------

TEST(StringPrivate, WideStringsFromTheEngine) {
    // Null input and empty input both compare equal to a default QString.
    EXPECT_EQ(stringWithWCharString(nullptr), QString());
    EXPECT_TRUE(stringWithWCharString(nullptr).isEmpty());
    EXPECT_EQ(stringWithWCharString(L""), QString());
    // Each wchar_t unit is read as one code point, so characters inside and outside the basic
    // plane convert to the same text.
    EXPECT_EQ(stringWithWCharString(L"Lens \u00e9\u4e2d"), QString::fromUtf8("Lens \u00e9\u4e2d"));
    // Outside the basic plane: one unit in, one character (two UTF-16 units) out.
    EXPECT_EQ(stringWithWCharString(L"a\U0001F600b"), QString::fromUtf8("a\U0001F600b"));

    // Units that are no character become U+FFFD.
    const wchar_t invalid[] = {L'x',
                               static_cast<wchar_t>(0x110000),
                               static_cast<wchar_t>(0xD800),
                               static_cast<wchar_t>(-1),
                               L'y',
                               0};
    // Each of the three bad units (past U+10FFFF, a lone surrogate, and -1) becomes its own
    // U+FFFD, and the characters around them are kept.
    EXPECT_EQ(stringWithWCharString(invalid), QString::fromUtf8("x\uFFFD\uFFFD\uFFFDy"));
}

// Output is cut to at most 2047 UTF-8 bytes, and the cut never splits a character. For example,
// 2046 bytes plus a 3-byte euro sign would make 2049, so the euro sign is dropped. A 4-byte emoji
// after 2045 bytes is dropped along with the "z" that would still fit, because the text stops at
// the first character that does not fit.
TEST(StringPrivate, EngineStringsKeepAtMost2047BytesAndNoBrokenCharacter) {
    struct Case {
        int asciiPrefix;
        const wchar_t* tail;
        int expectedBytes;
    } cases[] = {
        {2047, L"", 2047},
        {2048, L"", 2047},
        {2046, L"\u20ac", 2046},       // a 3-byte character that would end at byte 2049
        {2044, L"\u20ac", 2047},       // fits exactly
        {2045, L"\U0001F600z", 2045},  // a 4-byte character that does not fit, and what follows
        {2000, L"\u00e9", 2002},
    };
    for (const Case& c : cases) {
        std::wstring text(static_cast<size_t>(c.asciiPrefix), L'a');
        text += c.tail;
        const QByteArray utf8 = stringWithWCharString(text.c_str()).toUtf8();
        EXPECT_EQ(utf8.size(), c.expectedBytes) << c.asciiPrefix;
        // Decoding and re-encoding gives the same bytes only if the cut left no partial sequence.
        EXPECT_TRUE(QString::fromUtf8(utf8).toUtf8() == utf8);  // valid UTF-8 throughout
    }
}

TEST(StringPrivate, WideStringsForTheEngine) {
    // The UTF-16 surrogate pair becomes a single wide unit, so three characters give three units
    // followed by a terminator.
    const std::wstring wide = getWCharString(QString::fromUtf8("a\U0001F600b"));
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[1], static_cast<wchar_t>(0x1F600));
    EXPECT_EQ(wide.c_str()[3], L'\0');
    EXPECT_TRUE(getWCharString(QString()).empty());

    // The buffer has room for three units including the terminator, so "a" and the emoji are
    // written and "bc" is dropped; std::wstring(buffer) relies on the terminator replacing the
    // last '?'.
    wchar_t buffer[3] = {L'?', L'?', L'?'};
    EXPECT_TRUE(getWCharString(QString::fromUtf8("a\U0001F600bc"), buffer, 3));
    EXPECT_EQ(std::wstring(buffer), std::wstring(L"a\U0001F600"));
    // A null buffer or a zero capacity returns false.
    EXPECT_FALSE(getWCharString(QStringLiteral("a"), nullptr, 3));
    EXPECT_FALSE(getWCharString(QStringLiteral("a"), buffer, 0));
}

TEST(StringPrivate, TimeTextHelpers) {
    struct TimeCase {
        double seconds;
        const char* text;
    } times[] = {{0, "00:00:00"},
                 {59.5, "00:01:00"},
                 {59.49, "00:00:59"},
                 {3661.4, "01:01:01"},
                 {360000, "100:00:00"}};
    for (const TimeCase& c : times)
        EXPECT_EQ(stringWithTime(c.seconds), c.text) << c.seconds;

    struct CheckCase {
        const char* text;
        bool right;
        int64_t seconds;
    } checks[] = {
        {"01:02:03", true, 3723}, {"00:59:59", true, 3599},     {"00:60:00", false, 3600},
        {"00:00:60", false, 60},  {"0:0:0:0", false, 0},        {"1:2:3", false, 3723},
        {"01-02-03", false, 0},   {"12345:6:", true, 44442360},
    };
    for (const CheckCase& c : checks) {
        EXPECT_EQ(isRightTimeString(c.text), c.right) << c.text;
        EXPECT_EQ(getSeconds(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(toBase64String(QStringLiteral("abc")), "YWJj");
    // The string is encoded as UTF-8 before Base64: é is two bytes, which encode to "w6k=" with
    // one padding character.
    EXPECT_EQ(toBase64String(QString::fromUtf8("\u00e9")), "w6k=");
}

TEST(DictionaryQLExtend, FirstKeyComparisonAndSerialisation) {
    // An empty map has a null first key and serialises to an empty string.
    EXPECT_TRUE(firstKey({}).isNull());
    EXPECT_EQ(getPHPFormatSerializeString({}), QString());
    const QVariantMap map{{"name", "Zo\u00eb"}, {"zeta", 1}};
    // QVariantMap keeps its keys sorted, so "name" comes before "zeta"; the expected serialisation
    // holds only the "name" entry.
    EXPECT_EQ(firstKey(map), "name");
    EXPECT_EQ(getPHPFormatSerializeString(map),
              QString::fromUtf8("s:4:\"name\";s:3:\"Zo\u00eb\";"));
    // Swapping the two maps flips the result from -1 to 1, and a map compared with itself gives 0.
    EXPECT_EQ(compareToDictionary(map, QVariantMap{{"other", 0}}), -1);
    EXPECT_EQ(compareToDictionary(QVariantMap{{"other", 0}}, map), 1);
    EXPECT_EQ(compareToDictionary(map, map), 0);
}

// ---- ComObject ------------------------------------------------------------------------------

TEST(ComObject, HoldsOneReferenceAndWritesThePointerOnly) {
    // A null pointer gives no holder at all.
    EXPECT_EQ(ComObject::comObjectWithPointer(nullptr), nullptr);

    auto object = KestComPtr<FakeKestPlainObject>::adopt(new FakeKestPlainObject());
    auto holder = ComObject::comObjectWithPointer(object.get());
    ASSERT_TRUE(holder);
    // The holder adds one reference to the one taken by adopt.
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_EQ(holder->pointerValue(), object.get());

    QVariantMap archive;
    // The encoder stores the object's address as an integer under the "pointer" key.
    holder->encodeWithCoder(archive);
    EXPECT_EQ(archive.value("pointer").toLongLong(),
              static_cast<qint64>(reinterpret_cast<intptr_t>(object.get())));

    // releasePointer gives back the holder's reference and clears the pointer, and a holder
    // without a pointer writes nothing to the archive.
    holder->releasePointer();
    EXPECT_EQ(object->refCount(), 1);
    EXPECT_EQ(holder->pointerValue(), nullptr);
    QVariantMap emptyArchive;
    holder->encodeWithCoder(emptyArchive);
    EXPECT_TRUE(emptyArchive.isEmpty());

    {
        // A ComObject on the stack also takes one reference and gives it back when it leaves
        // scope.
        ComObject scoped(object.get());
        EXPECT_EQ(object->refCount(), 2);
    }
    EXPECT_EQ(object->refCount(), 1);
}
