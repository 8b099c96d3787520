/*
 * Tests the keyed-archive writer and reader against libplist, which serves as an independent
 * reader and writer, and against binary property lists built byte by byte for shapes libplist
 * would not produce. Outgoing calls are archived, checked through libplist, then decoded back with
 * the client protocol. Incoming calls are built with PlistArchive and decoded against the server
 * protocol, which decides which selectors and argument forms are accepted. Truncated, mutated,
 * cyclic, deeply nested, shared and oversized bodies must be rejected without reading out of
 * bounds or doing work in proportion to their expansion.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "Process/KeyedArchive.h"
#include "Process/RMIProtocol.h"

namespace {

// ---- An independent reader: libplist ---------------------------------------------------------

QString stringValue(plist_t node) {
    // Returns a sentinel text instead of an empty string, so a missing or wrong-typed node fails
    // comparisons visibly and is not confused with a real empty string.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return QStringLiteral("<not a string>");
    char* value = nullptr;
    // libplist hands back its own allocated copy, which the caller must free.
    plist_get_string_val(node, &value);
    const QString s = QString::fromUtf8(value);
    std::free(value);
    return s;
}

// Returns nullopt for any node that is not a UID, so callers can tell a bad reference apart from
// the valid nil reference 0.
std::optional<std::uint64_t> uidValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UID)
        return std::nullopt;
    std::uint64_t v = 0;
    plist_get_uid_val(node, &v);
    return v;
}

// Checks an archive as the editor's side would read it: the keyed-archive frame, the selector
// and every string argument reached through its object reference.
void expectArchiveOf(const QByteArray& bytes, const RMICall& call) {
    // The binary plist magic is checked first, so a result that is not a binary plist fails before
    // parsing; if parsing fails, root stays null and the next assertion catches it.
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(plist_get_node_type(root), PLIST_DICT);
    // Exactly four keys are expected: $archiver, $version, $objects and $top.
    EXPECT_EQ(plist_dict_get_size(root), 4u);
    EXPECT_EQ(stringValue(plist_dict_get_item(root, "$archiver")), "NSKeyedArchiver");
    std::uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(root, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    plist_t objects = plist_dict_get_item(root, "$objects");
    plist_t top = plist_dict_get_item(root, "$top");
    ASSERT_TRUE(objects && plist_get_node_type(objects) == PLIST_ARRAY);
    ASSERT_TRUE(top && plist_get_node_type(top) == PLIST_DICT);
    // Slot 0 of $objects holds "$null", which is why a UID of 0 stands for nil in the argument
    // checks below.
    EXPECT_EQ(stringValue(plist_array_get_item(objects, 0)), "$null");
    // $top holds the selector key plus one key per argument, named "0", "1", and so on.
    EXPECT_EQ(plist_dict_get_size(top), 1 + call.arguments.size());

    // Resolves a UID through $objects and reads the string stored there; an item that is not a UID
    // gives the reference sentinel, and an index past the array gives a null node, which reads as
    // "<not a string>".
    auto objectAt = [&](plist_t ref) -> QString {
        const auto index = uidValue(ref);
        if (!index)
            return QStringLiteral("<not a reference>");
        return stringValue(plist_array_get_item(objects, uint32_t(*index)));
    };
    EXPECT_EQ(objectAt(plist_dict_get_item(top, "kZTReceiveMethodSelectorString")), call.selector);
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const QByteArray key = QByteArray::number(qulonglong(i));
        plist_t item = plist_dict_get_item(top, key.constData());
        ASSERT_NE(item, nullptr);
        // Each argument form is stored differently: strings only through a reference into
        // $objects, bools inline as boolean nodes, and nil (monostate) as UID 0.
        if (const auto* s = std::get_if<QString>(&call.arguments[i])) {
            EXPECT_EQ(objectAt(item), *s);
        } else if (const auto* b = std::get_if<bool>(&call.arguments[i])) {
            ASSERT_EQ(plist_get_node_type(item), PLIST_BOOLEAN);
            uint8_t v = 0;
            plist_get_bool_val(item, &v);
            EXPECT_EQ(bool(v), *b);
        } else {
            EXPECT_EQ(uidValue(item), std::optional<std::uint64_t>(0));
        }
    }
    // No key may follow the last argument; with one argument, for example, "1" must be absent.
    const QByteArray after = QByteArray::number(qulonglong(call.arguments.size()));
    EXPECT_EQ(plist_dict_get_item(top, after.constData()), nullptr);
    plist_free(root);
}

// ---- An independent writer: libplist ---------------------------------------------------------

// A keyed archive built node by node, so that tests can give it any shape.
class PlistArchive {
  public:
    // Builds the four-key frame; once inserted, top_ and objects_ are owned by root_, so only
    // root_ is freed. "$null" is added first so that index 0 means nil, matching the frame the
    // writer under test produces.
    PlistArchive() {
        root_ = plist_new_dict();
        objects_ = plist_new_array();
        top_ = plist_new_dict();
        plist_dict_set_item(root_, "$version", plist_new_uint(100000));
        plist_dict_set_item(root_, "$archiver", plist_new_string("NSKeyedArchiver"));
        plist_dict_set_item(root_, "$top", top_);
        plist_dict_set_item(root_, "$objects", objects_);
        add(plist_new_string("$null"));
    }
    ~PlistArchive() { plist_free(root_); }

    // Appends to $objects and returns the new index; the first add after construction returns 1.
    std::uint64_t add(plist_t node) {
        plist_array_append_item(objects_, node);
        return plist_array_get_size(objects_) - 1;
    }
    // Makes a fresh UID node on each call, because a node can belong to only one container.
    plist_t ref(std::uint64_t index) { return plist_new_uid(index); }
    void set(const char* key, plist_t node) { plist_dict_set_item(top_, key, node); }
    void selector(const char* name) {
        set("kZTReceiveMethodSelectorString", ref(add(plist_new_string(name))));
    }
    // {"$class": <classname>, "NS.string": text}
    std::uint64_t stringObject(const char* className, plist_t text) {
        // The string dictionary's index is taken before its class dictionary is appended, so the
        // class lands right after it. On a fresh archive with a selector, for example, the
        // dictionary is at 2 and the class at 3, and 2 is returned.
        plist_t cls = plist_new_dict();
        plist_dict_set_item(cls, "$classname", plist_new_string(className));
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "NS.string", text);
        const std::uint64_t index = add(dict);
        plist_dict_set_item(dict, "$class", ref(add(cls)));
        return index;
    }
    // Serialises the whole tree, copies libplist's buffer into a QByteArray and releases the
    // buffer.
    QByteArray bytes() const {
        char* data = nullptr;
        uint32_t length = 0;
        plist_to_bin(root_, &data, &length);
        const QByteArray out(data, qsizetype(length));
        plist_to_bin_free(data);
        return out;
    }

  private:
    plist_t root_;
    plist_t objects_;
    plist_t top_;
};

// ---- Hostile shapes, written byte by byte ----------------------------------------------------

// A binary property list of the given encoded objects, 4-byte references and offsets.
QByteArray rawPlist(const std::vector<QByteArray>& objects, std::uint32_t top) {
    // Layout is the header, the objects in order, a table of their 4-byte offsets, then a 32-byte
    // trailer: six zero bytes, offset size 4, reference size 4, then the object count, the top
    // object index and the table's offset as 8-byte values.
    QByteArray out("bplist00");
    std::vector<std::uint32_t> offsets;
    for (const QByteArray& o : objects) {
        // Offsets count from the start of the file, header included, so the first object is at 8.
        offsets.push_back(std::uint32_t(out.size()));
        out += o;
    }
    // Appends v big-endian in n bytes.
    auto be = [&out](std::uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    const std::uint64_t table = std::uint64_t(out.size());
    for (std::uint32_t o : offsets)
        be(o, 4);
    out.append(QByteArray(6, '\0'));
    out.append(char(4));
    out.append(char(4));
    be(objects.size(), 8);
    be(top, 8);
    be(table, 8);
    return out;
}

// The high nibble is the type and the low nibble the count. Counts of 15 or more set the nibble to
// 0xF and follow it with a 4-byte integer object (marker 0x12) holding the count; marker(0xA, 20)
// gives AF 12 00 00 00 14.
QByteArray marker(int type, std::size_t count) {
    QByteArray m;
    if (count < 15) {
        m.append(char((type << 4) | int(count)));
    } else {
        m.append(char((type << 4) | 0xF));
        m.append(char(0x12));
        for (int i = 3; i >= 0; --i)
            m.append(char((count >> (8 * i)) & 0xFF));
    }
    return m;
}
QByteArray rawString(const QByteArray& ascii) {
    // The count is the byte length, so "$top" becomes 0x54 followed by its four bytes.
    return marker(0x5, ascii.size()) + ascii;
}
QByteArray rawUid(std::uint8_t v) {
    // A UID object with a one-byte value.
    return QByteArray(1, char(0x80)) + char(v);
}
// Object references are 4 bytes big-endian, matching the reference size written in rawPlist's
// trailer.
QByteArray rawRefs(const std::vector<std::uint32_t>& refs) {
    QByteArray out;
    for (std::uint32_t r : refs) {
        for (int i = 3; i >= 0; --i)
            out.append(char((r >> (8 * i)) & 0xFF));
    }
    return out;
}
QByteArray rawArray(const std::vector<std::uint32_t>& refs) {
    return marker(0xA, refs.size()) + rawRefs(refs);
}
QByteArray rawDict(const std::vector<std::uint32_t>& keys,
                   const std::vector<std::uint32_t>& values) {
    // All key references come first, then all value references, with keys[i] paired with
    // values[i]; the count is the number of keys.
    return marker(0xD, keys.size()) + rawRefs(keys) + rawRefs(values);
}

// An import request whose argument is $objects[2], the object `argument` at plist index 11;
// `extra` objects follow it at 12, 13, ...
QByteArray importWithRawArgument(const QByteArray& argument, const std::vector<QByteArray>& extra) {
    // The root maps $top to object 1 and $objects to object 2. $top maps the selector key to UID 1
    // and "0" to UID 2. $objects lists objects 9, 10 and 11, so UID 1 reaches the selector string
    // and UID 2 the argument. The root has no $archiver or $version, and the plain-string check in
    // HostileShapesCostLittle shows decoding accepts that.
    std::vector<QByteArray> o = {
        rawDict({3, 4}, {1, 2}),                       // 0 root
        rawDict({7, 8}, {5, 6}),                       // 1 $top
        rawArray({9, 10, 11}),                         // 2 $objects
        rawString("$top"),                             // 3
        rawString("$objects"),                         // 4
        rawUid(1),                                     // 5
        rawUid(2),                                     // 6
        rawString("kZTReceiveMethodSelectorString"),   // 7
        rawString("0"),                                // 8
        rawString("$null"),                            // 9
        rawString("tellChildProcessNeedImportFile:"),  // 10
        argument,                                      // 11
    };
    o.insert(o.end(), extra.begin(), extra.end());
    return rawPlist(o, 0);
}

const RMIProtocol& server() {
    // This is the protocol every incoming decode in these tests is checked against; selectors
    // outside it are rejected.
    return LosslessAndVekServerProtocol();
}

}  // namespace

// Each call must round-trip exactly, including the empty string and nil. It is decoded with the
// client protocol because that is the one that declares these selectors.
TEST(KeyedArchive, OutgoingCallsReadBackByAnIndependentReader) {
    const QString handover =
        QString::fromUtf8("/Movies/ü 日本.mp4-QLDrovikToVantrel-/Movies/b.mov-QLDrovikToVantrel-");
    const RMICall calls[] = {
        {"setClientLive", {}},
        {"askServerCarefulValue", {}},
        {"LosslessOrVekExportFinish:", {QStringLiteral("/Movies/a.mp4-QLDrovikToVantrel-")}},
        {"LosslessOrVekExportFinish:", {handover}},
        {"LosslessOrVekExportFinish:", {QString("")}},
        {"LosslessOrVekExportFinish:", {std::monostate{}}},
    };
    for (const RMICall& call : calls) {
        SCOPED_TRACE(call.selector.toStdString());
        const QByteArray bytes = KeyedArchive::archiveCall(call);
        expectArchiveOf(bytes, call);
        const auto back = KeyedArchive::decodeCall(bytes, LosslessAndVekClientProtocol());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->selector, call.selector);
        EXPECT_EQ(back->arguments, call.arguments);
    }
}

TEST(KeyedArchive, StringsUseTheAsciiOrUtf16Form) {
    auto bytesOf = [](const QString& s) {
        return KeyedArchive::archiveCall({"LosslessOrVekExportFinish:", {s}});
    };
    // ASCII: marker 0x5 with the length, then the bytes.
    EXPECT_TRUE(bytesOf("/a.mp4").contains(QByteArray("\x56/a.mp4")));
    // Anything else: marker 0x6 with the length in UTF-16 units, then big-endian UTF-16.
    const QString s = QString::fromUtf8("ü日");
    // The two characters are two UTF-16 units: marker 0x62 (type 6, count 2), then 00 FC and 65
    // E5.
    EXPECT_TRUE(bytesOf(s).contains(QByteArray("\x62\x00\xFC\x65\xE5", 5)));
    // The empty string is an empty ASCII string.
    EXPECT_TRUE(bytesOf(QString("")).contains(QByteArray("\x50", 1)));
    // A long one carries its length in a following integer.
    const QString longText(20, 'x');
    // Length 20 is at least 15, so the marker is 0x5F, followed by a one-byte integer object
    // (0x10) holding 0x14, that is 20.
    EXPECT_TRUE(bytesOf(longText).contains(QByteArray("\x5F\x10\x14") + longText.toLatin1()));
}

TEST(KeyedArchive, DecodesTheShapesOfObjectArguments) {
    using Expected = std::optional<std::optional<QString>>;  // nothing: dropped; inner: nil
    const Expected dropped = std::nullopt;
    const Expected nil = std::optional<QString>();
    auto text = [](const char* s) {
        return Expected(std::optional<QString>(QString::fromUtf8(s)));
    };
    struct Case {
        const char* name;
        std::function<void(PlistArchive&)> argument;
        Expected expected;
    };
    // A string argument decodes only when it is a direct reference to a string, or a reference to
    // a string object whose class is NSString or NSMutableString. Any other class, an inline
    // string, a number, an array or an out-of-range reference rejects the whole call. UID 0 and a
    // missing key both give nil.
    const Case cases[] = {
        {"plain ASCII string",
         [](PlistArchive& a) { a.set("0", a.ref(a.add(plist_new_string("/in/a.mov")))); },
         text("/in/a.mov")},
        {"UTF-16 string",
         [](PlistArchive& a) { a.set("0", a.ref(a.add(plist_new_string("/in/ü日.mov")))); },
         text("/in/ü日.mov")},
        {"mutable-string form",
         [](PlistArchive& a) {
             a.set("0", a.ref(a.stringObject("NSMutableString", plist_new_string("/m/ü.mov"))));
         },
         text("/m/ü.mov")},
        {"string-class form",
         [](PlistArchive& a) {
             a.set("0", a.ref(a.stringObject("NSString", plist_new_string("/s.mov"))));
         },
         text("/s.mov")},
        {"another class",
         [](PlistArchive& a) {
             a.set("0", a.ref(a.stringObject("NSAttributedString", plist_new_string("/x"))));
         },
         dropped},
        {"null reference", [](PlistArchive& a) { a.set("0", a.ref(0)); }, nil},
        {"missing key", [](PlistArchive&) {}, nil},
        {"inline string instead of a reference",
         [](PlistArchive& a) { a.set("0", plist_new_string("/in/a.mov")); }, dropped},
        {"reference to a number",
         [](PlistArchive& a) { a.set("0", a.ref(a.add(plist_new_uint(7)))); }, dropped},
        {"reference out of range", [](PlistArchive& a) { a.set("0", a.ref(99)); }, dropped},
        {"reference to an array",
         [](PlistArchive& a) { a.set("0", a.ref(a.add(plist_new_array()))); }, dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistArchive a;
        a.selector("tellChildProcessNeedImportFile:");
        c.argument(a);
        QString reason;
        // When the call is rejected, the reason must be filled in; that is checked below.
        const auto call = KeyedArchive::decodeCall(a.bytes(), server(), &reason);
        if (!c.expected) {
            EXPECT_FALSE(call);
            EXPECT_FALSE(reason.isEmpty());
            continue;
        }
        ASSERT_TRUE(call) << reason.toStdString();
        ASSERT_EQ(call->arguments.size(), 1u);
        if (*c.expected) {
            EXPECT_EQ(call->arguments[0], RMIValue(**c.expected));
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(call->arguments[0]));
        }
    }
}

TEST(KeyedArchive, DecodesBoolArguments) {
    struct Case {
        const char* name;
        std::function<void(PlistArchive&)> argument;
        std::optional<bool> expected;  // nothing: dropped
    };
    // Bools are read inline: any nonzero integer, even 2^40, is YES, and a missing key is NO. A
    // string reference rejects the call.
    const Case cases[] = {
        {"YES", [](PlistArchive& a) { a.set("0", plist_new_bool(1)); }, true},
        {"NO", [](PlistArchive& a) { a.set("0", plist_new_bool(0)); }, false},
        {"integer 2 reads as YES", [](PlistArchive& a) { a.set("0", plist_new_uint(2)); }, true},
        {"integer 0 reads as NO", [](PlistArchive& a) { a.set("0", plist_new_uint(0)); }, false},
        {"large integer reads as YES",
         [](PlistArchive& a) { a.set("0", plist_new_uint(std::uint64_t(1) << 40)); }, true},
        {"missing key reads as NO", [](PlistArchive&) {}, false},
        {"a string is dropped",
         [](PlistArchive& a) { a.set("0", a.ref(a.add(plist_new_string("YES")))); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistArchive a;
        a.selector("tellChildProcessCurrentIsAppStoreOrNot:");
        c.argument(a);
        const auto call = KeyedArchive::decodeCall(a.bytes(), server());
        if (!c.expected) {
            EXPECT_FALSE(call);
            continue;
        }
        ASSERT_TRUE(call);
        EXPECT_EQ(call->arguments.at(0), RMIValue(*c.expected));
    }
}

TEST(KeyedArchive, OnlyTheReceiversProtocolIsAccepted) {
    struct Case {
        const char* name;
        std::function<void(PlistArchive&)> build;
        bool accepted;
    };
    // Only selectors of the receiving protocol decode, given either as a plain string or as a
    // mutable-string object. A missing or nil selector rejects the call. Missing argument keys do
    // not reject it.
    const Case cases[] = {
        {"declared method", [](PlistArchive& a) { a.selector("askClientIsAlive"); }, true},
        {"selector in the mutable-string form",
         [](PlistArchive& a) {
             a.set("kZTReceiveMethodSelectorString",
                   a.ref(a.stringObject("NSMutableString", plist_new_string("askClientIsAlive"))));
         },
         true},
        {"method of the other direction", [](PlistArchive& a) { a.selector("setClientLive"); },
         false},
        {"unknown method", [](PlistArchive& a) { a.selector("terminate:"); }, false},
        {"no selector", [](PlistArchive&) {}, false},
        {"nil selector", [](PlistArchive& a) { a.set("kZTReceiveMethodSelectorString", a.ref(0)); },
         false},
        {"three strings, one nil",
         [](PlistArchive& a) {
             a.selector("tellChildProccessAppName:currentLanguage:mainAppVersion:");
             a.set("0", a.ref(a.add(plist_new_string("Editor"))));
             a.set("2", a.ref(a.add(plist_new_string("9.1"))));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistArchive a;
        c.build(a);
        EXPECT_EQ(KeyedArchive::decodeCall(a.bytes(), server()).has_value(), c.accepted);
    }
    // Only key "1" is set, and the result keeps positions: nil, "de", nil. A missing key fills its
    // own slot instead of shifting later arguments.
    PlistArchive a;
    a.selector("tellChildProccessAppName:currentLanguage:mainAppVersion:");
    a.set("1", a.ref(a.add(plist_new_string("de"))));
    const auto call = KeyedArchive::decodeCall(a.bytes(), server());
    ASSERT_TRUE(call);
    const std::vector<RMIValue> expected{std::monostate{}, QString("de"), std::monostate{}};
    EXPECT_EQ(call->arguments, expected);
}

TEST(KeyedArchive, MalformedBodiesAreDroppedWithoutHarm) {
    const QByteArray good = KeyedArchive::archiveCall(
        {"tellChildProcessNeedImportFile:", {QString::fromUtf8("/in/ü.mov")}});
    ASSERT_TRUE(KeyedArchive::decodeCall(good, server()));
    // Every proper prefix, from the empty array up to one byte short, must be rejected.
    for (qsizetype n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(KeyedArchive::decodeCall(good.left(n), server())) << "prefix " << n;
    }
    // Every byte replaced by a few values: whatever the result, nothing is read out of bounds
    // (run under the sanitizers to see it).
    for (qsizetype i = 0; i < good.size(); ++i) {
        // Each position gets four values in turn: 0x00, 0xFF, 0x0F and the original byte with its
        // low bit flipped. The results are ignored; only reading within bounds matters here.
        for (char v : {char(0x00), char(0xFF), char(0x0F), char(good[i] ^ 0x01)}) {
            QByteArray bad = good;
            bad[i] = v;
            (void)KeyedArchive::decodeCall(bad, server());
        }
    }
    // The header alone, and 100 zero bytes without the magic, are both rejected.
    EXPECT_FALSE(KeyedArchive::decodeCall(QByteArray("bplist00"), server()));
    EXPECT_FALSE(KeyedArchive::decodeCall(QByteArray(100, '\0'), server()));
}

TEST(KeyedArchive, HostileShapesCostLittle) {
    // Sanity of the hand-built frame: a plain string argument decodes.
    const auto plain =
        KeyedArchive::decodeCall(importWithRawArgument(rawString("/ok"), {}), server());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->arguments.at(0), RMIValue(QString("/ok")));

    // A mutable-string form whose class and text refer back to itself.
    const QByteArray cycle =
        importWithRawArgument(rawDict({12, 13}, {14, 15}),
                              {rawString("$class"), rawString("NS.string"), rawUid(2), rawUid(2)});
    EXPECT_FALSE(KeyedArchive::decodeCall(cycle, server()));

    // Arrays nested 20000 deep.
    std::vector<QByteArray> deep;
    // Object 12+i holds only a reference to 13+i, ending at an empty array, and the argument is
    // [12]. A reader that built the tree recursively would go 20000 levels deep, yet the call must
    // simply be rejected.
    const std::uint32_t depth = 20000;
    for (std::uint32_t i = 0; i < depth; ++i)
        deep.push_back(rawArray({12 + i + 1}));
    deep.push_back(rawArray({}));
    EXPECT_FALSE(KeyedArchive::decodeCall(importWithRawArgument(rawArray({12}), deep), server()));

    // 64 levels of [x, x]: a reader that expanded shared references would visit 2^64 nodes.
    std::vector<QByteArray> shared;
    // Object 12+i is [13+i, 13+i], and object 76 is the leaf string.
    for (std::uint32_t i = 0; i < 64; ++i)
        shared.push_back(rawArray({12 + i + 1, 12 + i + 1}));
    shared.push_back(rawString("leaf"));
    EXPECT_FALSE(
        KeyedArchive::decodeCall(importWithRawArgument(rawArray({12, 12}), shared), server()));

    // A $top with 30000 keys all naming one long string: each lookup compares lengths only.
    std::vector<QByteArray> o = {rawDict({3, 4}, {1, 2}),
                                 QByteArray(),
                                 rawArray({5}),
                                 rawString("$top"),
                                 rawString("$objects"),
                                 rawString("$null"),
                                 rawString(QByteArray(60000, 'k')),
                                 rawUid(0)};
    std::vector<std::uint32_t> keys(30000, 6), values(30000, 7);
    o[1] = rawDict(keys, values);
    EXPECT_FALSE(KeyedArchive::decodeCall(rawPlist(o, 0), server()));

    // Counts and offsets that point past the body.
    const QByteArray hugeCount = importWithRawArgument(marker(0xA, 0x7FFFFFFF), {});
    EXPECT_FALSE(KeyedArchive::decodeCall(hugeCount, server()));
    const QByteArray hugeString = importWithRawArgument(marker(0x6, 0x7FFFFFFF) + "ab", {});
    EXPECT_FALSE(KeyedArchive::decodeCall(hugeString, server()));
}
