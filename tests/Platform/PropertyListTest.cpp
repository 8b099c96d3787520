// Property lists from files a user can edit: characters the library getters abort on, nesting
// that would exhaust a recursive parser, shared objects, dates to the millisecond, and what
// another reader makes of what we write.
#include "Platform/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QDateTime>
#include <cstring>

namespace {

// Writes the low n bytes of v big-endian, most significant first: be(0x1234, 2) gives 0x12 0x34,
// and be(0x1234, 1) keeps only 0x34.
QByteArray be(uint64_t v, int n) {
    QByteArray out;
    for (int i = n - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// A binary list from its objects (each already encoded, references `refSize` bytes wide);
// object 0 is the top.
QByteArray binaryList(const std::vector<QByteArray>& objects, int refSize) {
    // Objects follow the 8-byte header in order, and each start is recorded for the offset table.
    QByteArray out("bplist00");
    std::vector<uint64_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(uint64_t(out.size()));
        out.append(o);
    }
    // The offset table starts right after the last object; for objects of 2 and 1 bytes it sits at
    // 11.
    const uint64_t tableAt = uint64_t(out.size());
    for (uint64_t off : offsets)
        out.append(be(off, 4));
    // The 32-byte trailer holds 6 zero bytes, the offset width, the reference width, then the
    // 8-byte object count, top object 0 and table position; the malformed cases below patch these
    // fields by their distance from the end.
    out.append(QByteArray(6, '\0'));
    out.append(char(4));
    out.append(char(refSize));
    out.append(be(objects.size(), 8));
    out.append(be(0, 8));
    out.append(be(tableAt, 8));
    return out;
}

// An array of `n` references (n < 15).
QByteArray arrayOf(const std::vector<uint64_t>& refs, int refSize) {
    // The low four bits of the marker hold the count, which is why n must stay under 15.
    QByteArray o(1, char(0xA0 | int(refs.size())));
    for (uint64_t r : refs)
        o.append(be(r, refSize));
    return o;
}

QDateTime utc(const char* text) {
    // Parsed with milliseconds and converted to UTC so it compares equal with the dates read back.
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

}  // namespace

TEST(PropertyList, KeepsNulCharactersInStringsAndKeys) {
    // UTF-16 U+0000 and ASCII NUL in keys and values of a binary list, as another tool writes
    // them: read as they are, never an abort.
    const QString ascii = QString::fromLatin1("a\0b", 3);
    const QString wide = QString::fromUtf16(u"\u00e9\0x", 3);
    // Object 0 is a dictionary with keys 1 and 2 and values 3 and 4, each reference one byte wide:
    // an ASCII key with a NUL, a UTF-16 key é NUL k, and values of the same two kinds.
    const QByteArray file =
        binaryList({QByteArray(1, char(0xD2)) + be(1, 1) + be(2, 1) + be(3, 1) + be(4, 1),
                    QByteArray(1, char(0x53)) + QByteArray("k\0y", 3),
                    QByteArray(1, char(0x63)) + be(0xe9, 2) + be(0, 2) + be(0x6b, 2),
                    QByteArray(1, char(0x53)) + QByteArray("a\0b", 3),
                    QByteArray(1, char(0x63)) + be(0xe9, 2) + be(0, 2) + be('x', 2)},
                   1);
    const auto read = PropertyList::fromData(file);
    ASSERT_TRUE(read);
    const QVariantMap expected{{QString::fromLatin1("k\0y", 3), ascii},
                               {QString::fromUtf16(u"\u00e9\0k", 3), wide}};
    // The NUL stays inside each QString, so every key and value keeps length 3.
    EXPECT_EQ(read->toMap(), expected);

    // Written back, the binary form keeps them; XML cannot hold them and is refused.
    const auto again =
        PropertyList::fromData(PropertyList::toData(expected, PropertyList::Format::Binary));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toMap(), expected);
    // An empty result is how toData reports a value the XML form cannot hold.
    EXPECT_TRUE(PropertyList::toData(expected, PropertyList::Format::Xml).isEmpty());
    // A character reference to U+0000 is refused when reading XML as well.
    EXPECT_FALSE(PropertyList::fromData("<plist><string>a&#0;b</string></plist>"));
}

TEST(PropertyList, RefusesNestingBeyondTheLimitAndSharingThatMultipliesWork) {
    constexpr int kDeep = 100'000;
    QByteArray deepXml("<plist>");
    deepXml.append(QByteArray("<array>").repeated(kDeep));
    deepXml.append(QByteArray("</array>").repeated(kDeep));
    deepXml.append("</plist>");

    // 100,000 objects need references wider than one byte, hence width 4.
    std::vector<QByteArray> chain;  // array i holds array i + 1
    for (int i = 0; i < kDeep; ++i)
        chain.push_back(i + 1 < kDeep ? arrayOf({uint64_t(i + 1)}, 4) : arrayOf({}, 4));

    // The file holds only 41 objects, but reading every reference afresh would build 2^40 leaves.
    std::vector<QByteArray> doubling;  // array i holds array i + 1 twice: 2^40 values
    for (int i = 0; i < 40; ++i)
        doubling.push_back(arrayOf({uint64_t(i + 1), uint64_t(i + 1)}, 1));
    doubling.push_back(QByteArray(1, char(0x09)));

    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"XML arrays nested 100,000 deep", deepXml},
        {"binary arrays nested 100,000 deep", binaryList(chain, 4)},
        {"a binary array holding itself", binaryList({arrayOf({0}, 1)}, 1)},
        {"binary arrays sharing their contents 2^40 times", binaryList(doubling, 1)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::fromData(c.data)) << c.name;

    // A nesting of 200 is an ordinary file, in either form.
    QVariant nested = QVariantList{qint64(7)};
    for (int i = 0; i < 199; ++i)
        nested = QVariantList{nested};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const auto back = PropertyList::fromData(PropertyList::toData(nested, format));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, nested);
    }
}

TEST(PropertyList, DatesAreExactToTheMillisecondOverYearsOneTo9999) {
    // The dates cover years 1 and 9999, dates before 1970 and 2001, and a moment just past 2^31
    // seconds after 1970.
    const char* dates[] = {
        "0001-01-01T00:00:00.000Z", "1900-01-01T00:00:00.000Z", "1969-12-31T23:59:59.001Z",
        "2000-12-30T11:35:28.124Z", "2020-05-17T12:30:14.729Z", "2038-01-19T03:14:08.500Z",
        "9999-12-31T23:59:59.999Z",
    };
    for (const char* text : dates) {
        SCOPED_TRACE(text);
        const QDateTime date = utc(text);
        ASSERT_TRUE(date.isValid());
        const QVariantMap value{{"Date", date}};
        for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            const auto back = PropertyList::fromData(PropertyList::toData(value, format));
            ASSERT_TRUE(back);
            // QDateTime equality includes milliseconds, so any rounding in either format fails
            // here.
            EXPECT_EQ(back->toMap().value("Date").toDateTime(), date);
        }
    }
    // As other tools write them: XML with or without a fraction, binary as seconds since 2001.
    EXPECT_EQ(PropertyList::fromData("<plist><date>2000-12-30T11:35:28.124Z</date></plist>")
                  ->toDateTime(),
              utc("2000-12-30T11:35:28.124Z"));
    EXPECT_EQ(
        PropertyList::fromData("<plist><date>1900-01-01T00:00:00Z</date></plist>")->toDateTime(),
        utc("1900-01-01T00:00:00.000Z"));
    // 131071.876 s before 2001-01-01: one day back is 2000-12-31 00:00, and 44671.876 s more (12 h
    // 24 min 31.876 s) gives 11:35:28.124 on the 30th.
    double seconds = -131071.876;  // 2000-12-30T11:35:28.124
    uint64_t bits;
    // The double's bit pattern is copied out so be() can write it big-endian after the date
    // marker.
    std::memcpy(&bits, &seconds, 8);
    EXPECT_EQ(PropertyList::fromData(binaryList({QByteArray(1, char(0x33)) + be(bits, 8)}, 1))
                  ->toDateTime(),
              utc("2000-12-30T11:35:28.124Z"));
}

TEST(PropertyList, RefusesMalformedListsWithoutCrashing) {
    // The list has an 8-byte header, the array at offset 8 with its one-byte reference at 9, the
    // leaf at 10, the offset table at 11 and the trailer, 51 bytes in all.
    const QByteArray good = binaryList({arrayOf({1}, 1), QByteArray(1, char(0x09))}, 1);
    ASSERT_TRUE(PropertyList::fromData(good));
    QByteArray refOutside = good;
    // Reference 5 points past the two objects.
    refOutside[9] = char(5);  // the array's reference
    QByteArray offsetOutside = good;
    // The byte before the trailer is the low byte of the second offset, and 0x7F is 127, past the
    // 51-byte data.
    offsetOutside[good.size() - 32 - 1] = char(0x7F);  // the second object's offset
    QByteArray countHuge = good;
    // The object count is the 8-byte field 24 bytes from the end.
    countHuge.replace(good.size() - 24, 8, be(uint64_t(1) << 60, 8));
    // The string's marker says its length follows as an 8-byte integer, here all ones.
    QByteArray longString = binaryList({QByteArray(1, char(0x5F)) + char(0x13) + be(~0ull, 8)}, 1);

    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"binary: reference beyond the objects", refOutside},
        {"binary: offset beyond the objects", offsetOutside},
        {"binary: object count beyond the data", countHuge},
        {"binary: string length beyond the data", longString},
        {"binary: cut short", good.left(good.size() - 1)},
        {"XML: key without a value", "<plist><dict><key>a</key></dict></plist>"},
        {"XML: value without a key", "<plist><dict><string>a</string></dict></plist>"},
        {"XML: unknown element", "<plist><thing/></plist>"},
        {"XML: element inside a string", "<plist><string>a<b/></string></plist>"},
        {"XML: bad integer", "<plist><integer>12x</integer></plist>"},
        {"XML: bad base64", "<plist><data>@@@</data></plist>"},
        {"XML: bad date", "<plist><date>2001-02-30T00:00:00Z</date></plist>"},
        {"XML: unclosed", "<plist><array><true/>"},
        {"XML: two roots", "<plist><true/><false/></plist>"},
    };
    // Each case must come back empty rather than crash.
    for (const auto& c : cases)
        EXPECT_FALSE(PropertyList::fromData(c.data)) << c.name;
}

TEST(PropertyList, AnotherReaderReadsWhatWeWrite) {
    const QVariantMap value{{"Name", "Look é"},
                            {"Count", qint64(-3)},
                            {"List", QVariantList{true, 2.5, QByteArray("\x01\x02", 2)}}};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QByteArray bytes = PropertyList::toData(value, format);
        plist_t root = nullptr;
        // libplist reads either form from memory, giving a second parser independent of
        // PropertyList.
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        ASSERT_TRUE(root);
        ASSERT_EQ(plist_get_node_type(root), PLIST_DICT);
        EXPECT_EQ(plist_dict_get_size(root), 3u);
        uint64_t length = 0;
        // The C string is compared byte for byte, so the written UTF-8 must match the literal.
        EXPECT_STREQ(plist_get_string_ptr(plist_dict_get_item(root, "Name"), &length), "Look é");
        uint64_t count = 0;
        // -3 comes back through the unsigned getter as its 64-bit two's-complement pattern, which
        // the cast turns back into -3.
        plist_get_uint_val(plist_dict_get_item(root, "Count"), &count);
        EXPECT_EQ(int64_t(count), -3);
        plist_t list = plist_dict_get_item(root, "List");
        ASSERT_EQ(plist_array_get_size(list), 3u);
        // The QByteArray must be written as data, not as a string.
        EXPECT_EQ(plist_get_node_type(plist_array_get_item(list, 2)), PLIST_DATA);
        plist_free(root);
    }
}
