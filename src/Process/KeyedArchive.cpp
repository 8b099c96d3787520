/*
 * Encodes an RMICall as a keyed archive in binary property list form and decodes one back, checked
 * against an RMIProtocol. BinaryPlistWriter collects objects in a flat list and serialises them
 * with an offset table and trailer in finish; BinaryPlistReader validates the trailer in open and
 * then answers typed, bounds-checked queries by object reference. ArchiveView adds the
 * keyed-archive layer: uids indexing the $objects array and the string shapes archives use.
 * Arguments sit in $top under the keys "0", "1" and so on beside the selector key, and the
 * protocol's method decides how many are read and as which type.
 */
#include "Process/KeyedArchive.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace {

// ---- Writing ---------------------------------------------------------------------------------

// A binary property list built object by object; equal strings share one object.
class BinaryPlistWriter {
  public:
    // Appends a placeholder and returns its reference so a container can be referenced before its
    // entries exist; setDict fills it later.
    int reserve() {
        objects_.emplace_back();
        return static_cast<int>(objects_.size()) - 1;
    }
    // Equal strings map to one object, so key text written many times costs one entry.
    int string(const QString& s) {
        auto it = strings_.find(s);
        if (it != strings_.end())
            return it->second;
        Object o;
        o.kind = Kind::String;
        o.text = s;
        const int ref = add(std::move(o));
        strings_.emplace(s, ref);
        return ref;
    }
    // Each of these appends a new object even for a repeated value; only strings are shared.
    int integer(std::int64_t v) { return add(Object{Kind::Integer, v, {}, {}}); }
    int boolean(bool v) { return add(Object{Kind::Bool, v ? 1 : 0, {}, {}}); }
    int uid(std::uint32_t v) { return add(Object{Kind::Uid, v, {}, {}}); }
    int array(std::vector<int> refs) { return add(Object{Kind::Array, 0, {}, std::move(refs)}); }
    // Keys first, then values in the same order: the dictionary layout that lookup reads back.
    void setDict(int ref, const std::vector<std::pair<int, int>>& entries) {
        Object o;
        o.kind = Kind::Dict;
        for (const auto& e : entries)
            o.refs.push_back(e.first);
        for (const auto& e : entries)
            o.refs.push_back(e.second);
        objects_[ref] = std::move(o);
    }
    int dict(const std::vector<std::pair<int, int>>& entries) {
        const int ref = reserve();
        setDict(ref, entries);
        return ref;
    }

    // Refs are as wide as the object count needs (1 byte up to 255 objects, 2 up to 65535, else
    // 4); offsets are sized by the table's start, which exceeds every object offset. E.g. 40
    // objects in a 700-byte body give refSize 1 and offsetSize 2.
    QByteArray finish(int top) const {
        QByteArray out("bplist00");
        const std::size_t count = objects_.size();
        const int refSize = count <= 0xFF ? 1 : count <= 0xFFFF ? 2 : 4;
        std::vector<std::uint64_t> offsets;
        offsets.reserve(count);
        for (const Object& o : objects_) {
            // Objects go out in index order, so reference n is the n-th offset in the table.
            offsets.push_back(static_cast<std::uint64_t>(out.size()));
            write(out, o, refSize);
        }
        const std::uint64_t tableOffset = static_cast<std::uint64_t>(out.size());
        const int offsetSize = tableOffset <= 0xFF ? 1 : tableOffset <= 0xFFFF ? 2 : 4;
        for (std::uint64_t off : offsets)
            appendBE(out, off, offsetSize);
        // The 32-byte trailer: six zero bytes, offset size, ref size, then object count, top
        // reference and table offset as 8-byte big-endian values.
        out.append(QByteArray(6, '\0'));
        out.append(static_cast<char>(offsetSize));
        out.append(static_cast<char>(refSize));
        appendBE(out, count, 8);
        appendBE(out, static_cast<std::uint64_t>(top), 8);
        appendBE(out, tableOffset, 8);
        return out;
    }

  private:
    enum class Kind { Integer, Bool, Uid, String, Array, Dict };
    struct Object {
        Kind kind = Kind::Integer;
        std::int64_t value = 0;
        QString text;
        std::vector<int> refs;
    };

    int add(Object o) {
        objects_.push_back(std::move(o));
        return static_cast<int>(objects_.size()) - 1;
    }

    // Most significant byte first; only the low `bytes` bytes of v are written.
    static void appendBE(QByteArray& out, std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Counts up to 14 fit in the marker's low nibble; 15 and above set the nibble to 0xF and
    // follow with an integer object, e.g. a 20-character ASCII string starts 0x5F 0x10 0x14.
    static void appendMarker(QByteArray& out, int type, std::uint64_t count) {
        if (count < 15) {
            out.append(static_cast<char>((type << 4) | static_cast<int>(count)));
            return;
        }
        out.append(static_cast<char>((type << 4) | 0xF));
        appendInteger(out, static_cast<std::int64_t>(count));
    }
    // Picks the narrowest of 1, 2 or 4 bytes, the marker's low nibble giving the width as a power
    // of two; negative values always take the 8-byte form.
    static void appendInteger(QByteArray& out, std::int64_t v) {
        if (v >= 0 && v <= 0xFF) {
            out.append(char(0x10));
            appendBE(out, static_cast<std::uint64_t>(v), 1);
        } else if (v >= 0 && v <= 0xFFFF) {
            out.append(char(0x11));
            appendBE(out, static_cast<std::uint64_t>(v), 2);
        } else if (v >= 0 && v <= 0xFFFFFFFFLL) {
            out.append(char(0x12));
            appendBE(out, static_cast<std::uint64_t>(v), 4);
        } else {
            out.append(char(0x13));
            appendBE(out, static_cast<std::uint64_t>(v), 8);
        }
    }
    static void write(QByteArray& out, const Object& o, int refSize) {
        switch (o.kind) {
            case Kind::Integer:
                appendInteger(out, o.value);
                break;
            case Kind::Bool:
                out.append(static_cast<char>(o.value ? 0x09 : 0x08));
                break;
            case Kind::Uid: {
                const std::uint64_t v = static_cast<std::uint64_t>(o.value);
                // UIDs use 1, 2 or 4 bytes; the marker's low nibble holds the byte count minus
                // one, which the reader's uid() reads back.
                const int n = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : 4;
                out.append(static_cast<char>(0x80 | (n - 1)));
                appendBE(out, v, n);
                break;
            }
            case Kind::String: {
                // Pure ASCII goes out one byte per character; anything else as big-endian UTF-16
                // code units, the count then being in units.
                bool ascii = true;
                for (QChar c : o.text)
                    ascii = ascii && c.unicode() < 0x80;
                if (ascii) {
                    appendMarker(out, 0x5, static_cast<std::uint64_t>(o.text.size()));
                    out.append(o.text.toLatin1());
                } else {
                    appendMarker(out, 0x6, static_cast<std::uint64_t>(o.text.size()));
                    for (QChar c : o.text)
                        appendBE(out, c.unicode(), 2);
                }
                break;
            }
            case Kind::Array:
            case Kind::Dict: {
                const bool dict = o.kind == Kind::Dict;
                // Dictionaries count pairs, which is why their ref list is halved.
                appendMarker(out, dict ? 0xD : 0xA, o.refs.size() / (dict ? 2 : 1));
                for (int r : o.refs)
                    appendBE(out, static_cast<std::uint64_t>(r), refSize);
                break;
            }
        }
    }

    std::vector<Object> objects_;
    std::map<QString, int> strings_;
};

// ---- Reading ---------------------------------------------------------------------------------

// Random access to the objects of a binary property list, every read checked against the body.
// Nothing here recurses or follows a reference by itself.
class BinaryPlistReader {
  public:
    // Keeps a pointer into `body`, which must outlive every later query. Fails unless the body
    // holds at least the 8-byte header and the trailer and starts with the magic.
    bool open(const QByteArray& body) {
        data_ = reinterpret_cast<const unsigned char*>(body.constData());
        size_ = static_cast<std::uint64_t>(body.size());
        if (size_ < 8 + 32 || !body.startsWith("bplist00"))
            return false;
        const std::uint64_t trailer = size_ - 32;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        // Widths outside 1–8 bytes can't be read into 64 bits by be().
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return false;
        count_ = be(trailer + 8, 8);
        top_ = be(trailer + 16, 8);
        table_ = be(trailer + 24, 8);
        // The table must lie after the header and a first object byte and no later than the
        // trailer, and the top ref must name an existing object.
        if (table_ < 9 || table_ > trailer || count_ == 0 || top_ >= count_)
            return false;
        // Division rather than multiplication, so a huge count can't overflow when checking that
        // the offset table fits before the trailer.
        return count_ <= (trailer - table_) / offsetSize_;
    }

    std::uint64_t top() const { return top_; }

    struct Header {
        int type = 0;
        int info = 0;
        std::uint64_t count = 0;
        std::uint64_t data = 0;  // position of the first byte after the marker and count
    };

    // Resolves a reference to its marker; the offset must point between the header and the table.
    // Counted types with nibble 0xF read their real count from a following integer object of 1, 2,
    // 4 or 8 bytes, and their data starts after it.
    std::optional<Header> header(std::uint64_t ref) const {
        if (ref >= count_)
            return std::nullopt;
        const std::uint64_t off = be(table_ + ref * offsetSize_, offsetSize_);
        if (off < 8 || off >= table_)
            return std::nullopt;
        Header h;
        h.type = data_[off] >> 4;
        h.info = data_[off] & 0xF;
        h.count = static_cast<std::uint64_t>(h.info);
        h.data = off + 1;
        const bool counted =
            h.type == 0x4 || h.type == 0x5 || h.type == 0x6 || h.type == 0xA || h.type == 0xD;
        if (counted && h.info == 0xF) {
            if (h.data >= table_)
                return std::nullopt;
            const int marker = data_[h.data];
            if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
                return std::nullopt;
            const int n = 1 << (marker & 0xF);
            if (h.data + 1 + n > table_)
                return std::nullopt;
            h.count = be(h.data + 1, n);
            h.data += 1 + n;
        }
        return h;
    }

    // A plain string object (ASCII or UTF-16); nothing for any other object.
    std::optional<QString> string(std::uint64_t ref) const {
        const auto h = header(ref);
        if (!h)
            return std::nullopt;
        // Bytes between the payload start and the offset table; counts beyond it are refused
        // before reading.
        const std::uint64_t room = table_ - h->data;
        if (h->type == 0x5) {
            if (h->count > room)
                return std::nullopt;
            return QString::fromLatin1(reinterpret_cast<const char*>(data_ + h->data),
                                       static_cast<qsizetype>(h->count));
        }
        if (h->type == 0x6) {
            // Halved room: each UTF-16 unit takes two bytes.
            if (h->count > room / 2)
                return std::nullopt;
            QString s(static_cast<qsizetype>(h->count), Qt::Uninitialized);
            for (std::uint64_t i = 0; i < h->count; ++i) {
                const std::uint64_t p = h->data + 2 * i;
                s[static_cast<qsizetype>(i)] =
                    QChar(static_cast<char16_t>((data_[p] << 8) | data_[p + 1]));
            }
            return s;
        }
        return std::nullopt;
    }

    // Whether a plain string object equals `key`, without decoding a string of another length.
    bool stringEquals(std::uint64_t ref, const QString& key) const {
        const auto h = header(ref);
        if (!h || (h->type != 0x5 && h->type != 0x6))
            return false;
        // Cheap length check first; for UTF-16 the count is in code units, matching QString::size.
        if (h->count != static_cast<std::uint64_t>(key.size()))
            return false;
        const auto s = string(ref);
        return s && *s == key;
    }

    std::optional<std::uint64_t> uid(std::uint64_t ref) const {
        const auto h = header(ref);
        if (!h || h->type != 0x8)
            return std::nullopt;
        // Accepts up to 8 bytes (info 0–7), wider than the writer's 1, 2 or 4.
        const int n = h->info + 1;
        if (n > 8 || h->data + n > table_)
            return std::nullopt;
        return be(h->data, n);
    }

    // A boolean, or an integer read as a BOOL (any non-zero value is YES).
    std::optional<bool> boolean(std::uint64_t ref) const {
        const auto h = header(ref);
        if (!h)
            return std::nullopt;
        // Type 0 with info 8 is false and with 9 true; integers of 1 to 16 bytes (info 0–4) are
        // true when any byte is non-zero, so no value is assembled and 16-byte integers need no
        // 64-bit fit.
        if (h->type == 0x0 && (h->info == 0x8 || h->info == 0x9))
            return h->info == 0x9;
        if (h->type != 0x1 || h->info > 4)
            return std::nullopt;
        const int n = 1 << h->info;
        if (h->data + n > table_)
            return std::nullopt;
        for (int i = 0; i < n; ++i) {
            if (data_[h->data + i] != 0)
                return true;
        }
        return false;
    }

    bool isDict(std::uint64_t ref) const { return container(ref, 0xD).has_value(); }

    // The value stored under `key` in a dictionary; the first matching key wins.
    std::optional<std::uint64_t> lookup(std::uint64_t dict, const QString& key) const {
        // Key refs fill the first count slots and value refs the next count, as setDict writes
        // them; keys that aren't strings never match.
        const auto h = container(dict, 0xD);
        if (!h)
            return std::nullopt;
        for (std::uint64_t i = 0; i < h->count; ++i) {
            if (stringEquals(refAt(h->data, i), key))
                return refAt(h->data, h->count + i);
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> element(std::uint64_t array, std::uint64_t index) const {
        const auto h = container(array, 0xA);
        if (!h || index >= h->count)
            return std::nullopt;
        return refAt(h->data, index);
    }

  private:
    // Checks the type and that every ref fits before the offset table, by division to avoid
    // overflow, so refAt can read without further checks.
    std::optional<Header> container(std::uint64_t ref, int type) const {
        const auto h = header(ref);
        if (!h || h->type != type)
            return std::nullopt;
        const std::uint64_t perEntry = static_cast<std::uint64_t>(refSize_) * (type == 0xD ? 2 : 1);
        if (h->count > (table_ - h->data) / perEntry)
            return std::nullopt;
        return h;
    }

    std::uint64_t refAt(std::uint64_t base, std::uint64_t index) const {
        return be(base + index * refSize_, refSize_);  // within bounds: checked by container()
    }

    // No bounds check of its own: callers have checked pos + n against the table or trailer.
    std::uint64_t be(std::uint64_t pos, int n) const {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | data_[pos + i];
        return v;
    }

    const unsigned char* data_ = nullptr;
    std::uint64_t size_ = 0;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t table_ = 0;
};

// The archive's view: the root keys and the object table.
struct ArchiveView {
    const BinaryPlistReader& plist;
    std::uint64_t topDict;
    std::uint64_t objects;

    // An archived object expected to be a string: nil (the null reference or "$null"), a plain
    // string, or the mutable-string form {"$class": <NSMutableString or NSString>, "NS.string":
    // text}. The outer nothing means another shape.
    std::optional<std::optional<QString>> objectString(std::uint64_t ref) const {
        // A value that isn't a uid, such as an inline string or boolean, is another shape.
        const auto index = plist.uid(ref);
        if (!index)
            return std::nullopt;
        // Uid 0 is the archive's nil slot, decoded as nil without reading any object.
        if (*index == 0)
            return std::optional<QString>();
        const auto object = plist.element(objects, *index);
        if (!object)
            return std::nullopt;
        if (const auto s = plist.string(*object)) {
            if (*s == QLatin1String("$null"))
                return std::optional<QString>();
            return std::optional<QString>(*s);
        }
        if (!plist.isDict(*object))
            return std::nullopt;
        // Each link can fail: the $class uid, the class dictionary in $objects, its $classname
        // string; any missing link makes the object another shape.
        const auto classRef = plist.lookup(*object, QStringLiteral("$class"));
        const auto classIndex = classRef ? plist.uid(*classRef) : std::nullopt;
        const auto classDict = classIndex ? plist.element(objects, *classIndex) : std::nullopt;
        const auto nameRef =
            classDict ? plist.lookup(*classDict, QStringLiteral("$classname")) : std::nullopt;
        const auto className = nameRef ? plist.string(*nameRef) : std::nullopt;
        if (!className || (*className != QLatin1String("NSMutableString") &&
                           *className != QLatin1String("NSString"))) {
            return std::nullopt;
        }
        const auto textRef = plist.lookup(*object, QStringLiteral("NS.string"));
        if (!textRef)
            return std::nullopt;
        if (auto text = plist.string(*textRef))
            return std::optional<QString>(*text);
        // One step through a reference to a plain string, never further.
        const auto textIndex = plist.uid(*textRef);
        const auto textObject = textIndex ? plist.element(objects, *textIndex) : std::nullopt;
        const auto text = textObject ? plist.string(*textObject) : std::nullopt;
        if (!text)
            return std::nullopt;
        return std::optional<QString>(*text);
    }
};

// Writes the reason only when the caller asked for one.
std::optional<RMICall> fail(QString* reason, const char* why) {
    if (reason)
        *reason = QString::fromLatin1(why);
    return std::nullopt;
}

}  // namespace

namespace KeyedArchive {

// Builds the whole property list in the shape decodeCall reads back.
QByteArray archiveCall(const RMICall& call) {
    BinaryPlistWriter w;
    // Reserved first, so the root is object 0 and the top reference, and filled once its values
    // exist.
    const int root = w.reserve();
    // Index 0 of $objects is "$null", so uid 0 means nil and the first real object gets uid 1.
    std::vector<int> objects{w.string(QStringLiteral("$null"))};
    // Every call appends a new $objects entry, even for a repeated string; only the plist string
    // object itself is shared.
    auto archiveObject = [&](const QString& s) {
        objects.push_back(w.string(s));
        return w.uid(static_cast<std::uint32_t>(objects.size() - 1));
    };
    std::vector<std::pair<int, int>> top;
    // E.g. the selector "foo" becomes objects[1] and the selector key maps to uid 1.
    top.emplace_back(w.string(QLatin1String(kSelectorKey)), archiveObject(call.selector));
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        const int key = w.string(QString::number(i));
        const RMIValue& v = call.arguments[i];
        int value;
        // BOOLs are stored inline in $top, strings through a uid, and any other value as uid 0,
        // nil.
        if (const auto* b = std::get_if<bool>(&v)) {
            value = w.boolean(*b);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            value = archiveObject(*s);
        } else {
            value = w.uid(0);  // nil
        }
        top.emplace_back(key, value);
    }
    const int version = w.integer(100000);
    const int archiver = w.string(QStringLiteral("NSKeyedArchiver"));
    const int topDict = w.dict(top);
    const int objectArray = w.array(objects);
    w.setDict(root, {{w.string(QStringLiteral("$version")), version},
                     {w.string(QStringLiteral("$archiver")), archiver},
                     {w.string(QStringLiteral("$top")), topDict},
                     {w.string(QStringLiteral("$objects")), objectArray}});
    return w.finish(root);
}

// Fails with a reason for a body that isn't a binary plist, a root without $top or $objects, a
// selector that is missing, nil, not a string or outside the protocol, or an argument of the wrong
// shape.
std::optional<RMICall> decodeCall(const QByteArray& body, const RMIProtocol& protocol,
                                  QString* reason) {
    BinaryPlistReader plist;
    if (!plist.open(body))
        return fail(reason, "not a binary property list");
    // lookup answers nothing when the root isn't a dictionary, so the check below covers that case
    // too.
    const auto topDict = plist.lookup(plist.top(), QStringLiteral("$top"));
    const auto objects = plist.lookup(plist.top(), QStringLiteral("$objects"));
    // $objects isn't checked as an array here; element() refuses anything else when an object is
    // read.
    if (!topDict || !objects || !plist.isDict(*topDict))
        return fail(reason, "not a keyed archive");
    const ArchiveView archive{plist, *topDict, *objects};

    const auto selectorRef = plist.lookup(*topDict, QLatin1String(kSelectorKey));
    if (!selectorRef)
        return fail(reason, "no selector");
    const auto selector = archive.objectString(*selectorRef);
    if (!selector || !*selector)
        return fail(reason, "selector is not a string");
    // The method's argument list, not the archive, decides how many arguments are read and as
    // which type.
    const RMIMethod* method = protocol.method(**selector);
    if (!method)
        return fail(reason, "selector outside the protocol");

    RMICall call;
    call.selector = **selector;
    // Keys beyond the method's arguments are ignored.
    for (std::size_t i = 0; i < method->arguments.size(); ++i) {
        const auto ref = plist.lookup(*topDict, QString::number(i));
        if (method->arguments[i] == RMIArgumentType::Bool) {
            // A missing BOOL reads as false rather than failing.
            if (!ref) {
                call.arguments.emplace_back(false);
                continue;
            }
            // Accepts a true boolean or any integer, non-zero meaning true.
            const auto b = plist.boolean(*ref);
            if (!b)
                return fail(reason, "argument is not a BOOL");
            call.arguments.emplace_back(*b);
        } else {
            // A missing string argument becomes monostate, the same as nil.
            if (!ref) {
                call.arguments.emplace_back(std::monostate{});
                continue;
            }
            const auto s = archive.objectString(*ref);
            if (!s)
                return fail(reason, "argument is not a string");
            // Nil, whether uid 0 or "$null", becomes monostate so callers see one form of absence.
            if (*s) {
                call.arguments.emplace_back(**s);
            } else {
                call.arguments.emplace_back(std::monostate{});
            }
        }
    }
    return call;
}

}  // namespace KeyedArchive
