/*
 * Reads and writes property lists, in XML and binary form, as QVariant trees of maps, lists,
 * strings, byte arrays, numbers, booleans and date-times. fromData picks the reader by the data's
 * prefix. XML goes through a streaming reader with an explicit stack of open containers, and
 * binary through a walk of the object table from the top reference with a stack of frames.
 * XmlWriter emits indented text in one pass; BinaryWriter gives each value an object and fills in
 * container references only in finish(), once the object count fixes their width. Readers answer
 * no value, never a partial tree, on the errors they detect, and writers answer empty output for a
 * value with no property-list form.
 */
#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

// Both forms are read by our own code, without recursion: a file a user can edit decides the
// nesting, so the depth is checked as the reader goes down, every offset, count and reference
// of a binary list is checked against the data, and shared objects cannot multiply the work
// beyond a budget proportional to the data's size. Strings and keys keep any character a
// binary list can hold, NUL included. Dates are milliseconds, exact over years 1 to 9999.

namespace {

// The readers refuse to open a container when this many are already open, and the writers refuse a
// value nested deeper than this below the root.
constexpr int kMaxDepth = 256;
// Milliseconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
constexpr qint64 kPlistEpochMs = 978307200000;
// Dates further than this from the epoch (about 31,700 years) are not dates anyone wrote.
constexpr double kMaxDateSeconds = 1e12;

// The magnitude check comes before scaling, so llround never sees a value outside qint64: at the
// limit, 1e12 seconds is 1e15 ms. Rounding is to the nearest millisecond, so -0.0004 s lands on
// the epoch itself.
std::optional<QVariant> dateFromPlistSeconds(double seconds) {
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds)
        return std::nullopt;
    const qint64 ms = std::llround(seconds * 1000.0);
    return QVariant(QDateTime::fromMSecsSinceEpoch(kPlistEpochMs + ms, Qt::UTC));
}

// ---- XML -------------------------------------------------------------------------------------

// "2000-12-30T11:35:28Z", with an optional fraction of a second, kept to the millisecond.
std::optional<QVariant> dateFromXml(const QString& text) {
    // Trimmed first, so whitespace around the text inside the element is accepted.
    const QByteArray s = text.trimmed().toLatin1();
    // Reads n decimal digits starting at `at` into out; a short string or any non-digit fails, so
    // no sign or space is accepted inside a field.
    auto digits = [&](int at, int n, int& out) {
        if (at + n > s.size())
            return false;
        out = 0;
        for (int i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    // At least 20 bytes: 19 for the date and time plus the closing Z, so every fixed index checked
    // here, and s[19] below, exists.
    if (s.size() < 20 || !digits(0, 4, y) || s[4] != '-' || !digits(5, 2, mo) || s[7] != '-' ||
        !digits(8, 2, d) || s[10] != 'T' || !digits(11, 2, h) || s[13] != ':' ||
        !digits(14, 2, mi) || s[16] != ':' || !digits(17, 2, sec)) {
        return std::nullopt;
    }
    int at = 19;
    double fraction = 0;
    // Any number of fraction digits is taken, each adding its digit times a falling power of ten,
    // so .25 gives 0.25.
    if (s[at] == '.') {
        double scale = 0.1;
        for (++at; at < s.size() && s[at] >= '0' && s[at] <= '9'; ++at, scale /= 10)
            fraction += (s[at] - '0') * scale;
    }
    // The Z must be the very last byte: a zone offset or any text after it fails.
    if (at != s.size() - 1 || s[at] != 'Z')
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    // QDate and QTime reject impossible fields such as month 13, February 30 or second 60; year
    // 0000 passes the digit check and is refused here explicitly.
    if (y < 1 || !date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime whole(date, time, Qt::UTC);
    // The fraction is rounded to milliseconds and added to the whole second: 11:35:28.25Z gives
    // 11:35:28.250, while .9996 rounds to 1000 ms and carries into the next second.
    return QVariant(whole.addMSecs(std::llround(fraction * 1000.0)));
}

std::optional<qint64> integerFromXml(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    // Signed parsing comes first, so negative numbers and anything up to 2^63-1 keep their value.
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        return v;
    // For example, 18446744073709551615 fails as signed, parses as unsigned and is stored as -1,
    // the same value integerOf writes for that unsigned number.
    const quint64 u = t.toULongLong(&ok);  // above the signed range: kept as its bits
    return ok ? std::optional<qint64>(static_cast<qint64>(u)) : std::nullopt;
}

std::optional<double> realFromXml(const QString& text) {
    // Lower-cased first, so NaN, Infinity or -INF are accepted as well as the spellings XmlWriter
    // uses.
    const QString t = text.trimmed().toLower();
    if (t == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (t == "+infinity" || t == "infinity" || t == "inf" || t == "+inf")
        return std::numeric_limits<double>::infinity();
    if (t == "-infinity" || t == "-inf")
        return -std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Base64 text may be wrapped or indented, so space, tab, CR and LF are stripped before strict
// decoding; any other stray byte makes the decoding fail rather than being skipped.
std::optional<QByteArray> dataFromXml(const QString& text) {
    QByteArray compact = text.toLatin1();
    compact.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    auto r = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return r ? std::optional<QByteArray>(*r) : std::nullopt;
}

// A container being filled while the reader walks down.
struct Open {
    // Selects which of list or map is filled; the other stays empty.
    bool dict = false;
    QVariantList list;
    QVariantMap map;
    std::optional<QString> key;  // a dictionary's key waiting for its value
};

// Elements are handled in document order. dict and array push an Open, while key and every scalar
// element are read whole at their start tag, so only containers and plist reach EndElement.
// Because the stream reader rejects unbalanced tags, each container end pops exactly the Open its
// start pushed and places it.
std::optional<QVariant> fromXml(const QByteArray& data) {
    QXmlStreamReader xml(data);
    std::vector<Open> stack;
    std::optional<QVariant> root;
    bool inPlist = false;
    // Hands a finished value to the container it belongs to, or makes it the root.
    auto place = [&](QVariant value) {
        // Only one top-level value is allowed; a second root fails the whole read.
        if (stack.empty()) {
            if (root)
                return false;
            root = std::move(value);
            return true;
        }
        Open& top = stack.back();
        if (!top.dict) {
            top.list.append(std::move(value));
            return true;
        }
        // A value inside a dict with no key before it fails. After placing, the key is cleared so
        // the next value needs its own, and a repeated key replaces the earlier value.
        if (!top.key)
            return false;
        top.map.insert(*top.key, std::move(value));
        top.key.reset();
        return true;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                const QStringView name = xml.name();
                if (name == u"plist") {
                    // plist is accepted once and only before any value. It is not required, so a
                    // bare top-level dict or array also reads.
                    if (inPlist || root || !stack.empty())
                        return std::nullopt;
                    inPlist = true;
                } else if (name == u"dict" || name == u"array") {
                    if (stack.size() >= size_t(kMaxDepth))
                        return std::nullopt;
                    // A container inside a dict must follow a key, like any other value.
                    if (!stack.empty() && stack.back().dict && !stack.back().key)
                        return std::nullopt;
                    stack.push_back(Open{name == u"dict", {}, {}, {}});
                } else if (name == u"key") {
                    // A key needs an open dict with no key already waiting, so two keys in a row
                    // fail.
                    if (stack.empty() || !stack.back().dict || stack.back().key)
                        return std::nullopt;
                    stack.back().key = xml.readElementText();
                    if (xml.hasError())
                        return std::nullopt;
                } else {
                    const QString kind = name.toString();
                    // With ErrorOnUnexpectedElement, a child element inside a scalar such as
                    // <string> is an error instead of being skipped.
                    const QString text =
                        xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                    if (xml.hasError())
                        return std::nullopt;
                    QVariant value;
                    if (kind == "string") {
                        value = text;
                    } else if (kind == "integer") {
                        const auto v = integerFromXml(text);
                        if (!v)
                            return std::nullopt;
                        value = *v;
                    } else if (kind == "real") {
                        const auto v = realFromXml(text);
                        if (!v)
                            return std::nullopt;
                        value = *v;
                    } else if (kind == "true" || kind == "false") {
                        // The boolean elements must be empty apart from whitespace.
                        if (!text.trimmed().isEmpty())
                            return std::nullopt;
                        value = kind == "true";
                    } else if (kind == "data") {
                        const auto v = dataFromXml(text);
                        if (!v)
                            return std::nullopt;
                        value = *v;
                    } else if (kind == "date") {
                        const auto v = dateFromXml(text);
                        if (!v)
                            return std::nullopt;
                        value = *v;
                    } else {
                        // Unknown element names fail the read rather than being ignored.
                        return std::nullopt;
                    }
                    if (!place(std::move(value)))
                        return std::nullopt;
                }
                break;
            }
            case QXmlStreamReader::EndElement: {
                if (xml.name() == u"plist") {
                    inPlist = false;
                    break;
                }
                // Only a container can end here: every other element was read whole.
                if (stack.empty() || stack.back().key)
                    return std::nullopt;
                // A dict closing with a key still waiting was refused just above; the finished
                // container becomes a value for whatever lies below it, or the root.
                Open done = std::move(stack.back());
                stack.pop_back();
                if (!place(done.dict ? QVariant(std::move(done.map))
                                     : QVariant(std::move(done.list)))) {
                    return std::nullopt;
                }
                break;
            }
            case QXmlStreamReader::Characters:
                // Text outside scalar elements may only be indentation; other text appears where
                // the format has none.
                if (!xml.isWhitespace())
                    return std::nullopt;
                break;
            // Comments, processing instructions, the declaration and the document's start and end
            // carry no value and are passed over.
            default:
                break;
        }
    }
    if (xml.hasError() || !stack.empty())
        return std::nullopt;
    // A well-formed document with no value element leaves root empty, so the answer is nothing.
    return root;
}

// ---- Binary ----------------------------------------------------------------------------------

class BinaryReader {
  public:
    // Keeps a pointer into data's bytes without copying, so data must outlive the reader;
    // fromData's temporary reader ends within the same call.
    explicit BinaryReader(const QByteArray& data)
        : d_(reinterpret_cast<const uint8_t*>(data.constData())), size_(uint64_t(data.size())) {}

    std::optional<QVariant> read();

  private:
    struct Object {
        uint8_t type = 0;    // high nibble of the marker
        uint8_t info = 0;    // low nibble
        uint64_t count = 0;  // elements, bytes or characters, with the extended form read
        uint64_t at = 0;     // where the contents start
    };
    // A container being filled: its references start at `refsAt`.
    struct Frame {
        bool dict = false;
        // Entries in the container; a dict of n entries has 2n references, n keys followed by n
        // values.
        uint64_t count = 0;
        uint64_t refsAt = 0;
        // Index of the next entry to make; the frame is complete when it reaches count.
        uint64_t next = 0;
        QVariantList list;
        QVariantMap map;
        QString key;  // a dictionary's key for the value being made
    };

    // Big-endian read of n bytes with no bounds check, so every caller checks the range first.
    // Bytes 01 02 with n 2 give 258.
    uint64_t be(uint64_t at, int n) const {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | d_[at + i];
        return v;
    }
    // Whether [at, at + n) lies in the object area before the offset table. It is written as a
    // subtraction so that a huge n cannot overflow at + n: with tableAt_ 100, at 98 passes for n 2
    // and fails for n 3.
    bool inObjects(uint64_t at, uint64_t n) const { return at <= tableAt_ && n <= tableAt_ - at; }
    std::optional<Object> object(uint64_t ref) const;
    // The reference bytes are in range because the container's whole reference area was checked
    // when its frame was opened; the value read must also name an existing object.
    std::optional<uint64_t> refAt(const Frame& f, uint64_t index) const {
        const uint64_t ref = be(f.refsAt + index * refSize_, refSize_);
        return ref < count_ ? std::optional<uint64_t>(ref) : std::nullopt;
    }
    std::optional<QVariant> scalar(uint64_t ref, const Object& o);
    std::optional<QString> key(uint64_t ref);

    // Borrowed bytes of the input; size_ counts them.
    const uint8_t* d_;
    uint64_t size_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    // Trailer fields (object count, root reference, offset table start), set and checked by read()
    // before any object is looked at.
    uint64_t count_ = 0;
    uint64_t top_ = 0;
    uint64_t tableAt_ = 0;
    std::unordered_map<uint64_t, QVariant> strings_;  // decoded once, shared by every reference
};

std::optional<BinaryReader::Object> BinaryReader::object(uint64_t ref) const {
    // The offset table entry lies inside the file, since ref < count_ and read() checked that
    // count_ entries fit before the trailer. An offset under 8 would point into the header and is
    // refused.
    const uint64_t at = be(tableAt_ + ref * uint64_t(offsetSize_), offsetSize_);
    if (at < 8 || !inObjects(at, 1))
        return std::nullopt;
    Object o;
    o.type = d_[at] >> 4;
    o.info = d_[at] & 0x0F;
    o.count = o.info;
    o.at = at + 1;
    // Byte data, both string kinds, arrays and dicts (types 4, 5, 6, 10 and 13, as read below)
    // carry a count in the low nibble, where 15 means the count follows.
    const bool counted =
        o.type == 0x4 || o.type == 0x5 || o.type == 0x6 || o.type == 0xA || o.type == 0xD;
    if (counted && o.info == 0x0F) {
        // The count follows as an integer object of 1, 2, 4 or 8 bytes.
        if (!inObjects(o.at, 1) || (d_[o.at] >> 4) != 0x1 || (d_[o.at] & 0x0F) > 3)
            return std::nullopt;
        // A low nibble of 0 to 3 gives 1, 2, 4 or 8 count bytes; for example, a following byte
        // 0x11 means a two-byte count.
        const int n = 1 << (d_[o.at] & 0x0F);
        if (!inObjects(o.at + 1, uint64_t(n)))
            return std::nullopt;
        o.count = be(o.at + 1, n);
        o.at += 1 + uint64_t(n);
    }
    return o;
}

std::optional<QVariant> BinaryReader::scalar(uint64_t ref, const Object& o) {
    switch (o.type) {
        // Type 0 is read only as a boolean, info 8 false and 9 true; any other info fails.
        case 0x0:
            if (o.info == 0x8 || o.info == 0x9)
                return QVariant(o.info == 0x9);
            return std::nullopt;
        case 0x1: {
            if (o.info > 4)
                return std::nullopt;
            // n is 1 << info: 1, 2, 4, 8 or 16 bytes.
            const uint64_t n = uint64_t(1) << o.info;
            if (!inObjects(o.at, n))
                return std::nullopt;
            // 1, 2 and 4 bytes are unsigned, 8 signed; of 16, the low 8 (a value above the
            // signed range is kept as its bits).
            return QVariant(
                static_cast<qint64>(be(o.at + (n == 16 ? 8 : 0), n == 16 ? 8 : int(n))));
        }
        case 0x2:
        case 0x3: {
            const bool date = o.type == 0x3;
            // Reals may be 4 or 8 bytes, dates only 8.
            if ((date && o.info != 3) || (!date && o.info != 2 && o.info != 3))
                return std::nullopt;
            const int n = 1 << o.info;
            if (!inObjects(o.at, uint64_t(n)))
                return std::nullopt;
            double v;
            // The bits are reassembled big-endian and copied into a float or double; a 4-byte real
            // is widened.
            if (n == 4) {
                const uint32_t bits = uint32_t(be(o.at, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                v = f;
            } else {
                const uint64_t bits = be(o.at, 8);
                std::memcpy(&v, &bits, 8);
            }
            // A date goes through dateFromPlistSeconds, so an infinite or far-out date fails the
            // whole read.
            return date ? dateFromPlistSeconds(v) : std::optional<QVariant>(QVariant(v));
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            // A string object referenced many times is decoded once; later references to the same
            // object return the stored value.
            if (auto it = strings_.find(ref); it != strings_.end())
                return it->second;
            const uint64_t width = o.type == 0x6 ? 2 : 1;
            // Dividing before multiplying keeps count times width from overflowing: a UTF-16 count
            // above tableAt_ / 2 could never fit anyway.
            if (o.count > tableAt_ / width || !inObjects(o.at, o.count * width))
                return std::nullopt;
            const char* p = reinterpret_cast<const char*>(d_ + o.at);
            QVariant v;
            // Type 4 is kept as raw bytes and type 5 taken as Latin-1; type 6 is read as
            // big-endian UTF-16 units, each copied as is, so NUL survives in all three.
            if (o.type == 0x4) {
                v = QByteArray(p, qsizetype(o.count));
            } else if (o.type == 0x5) {
                v = QString::fromLatin1(p, qsizetype(o.count));
            } else {
                QString s(qsizetype(o.count), Qt::Uninitialized);
                for (uint64_t i = 0; i < o.count; ++i)
                    s[qsizetype(i)] = QChar(char16_t(be(o.at + 2 * i, 2)));
                v = s;
            }
            strings_.emplace(ref, v);
            return v;
        }
        default:
            return std::nullopt;  // UIDs, sets and unknown markers are not read here
    }
}

// Only the two string types may be keys; byte data or a number in a key position fails the whole
// read.
std::optional<QString> BinaryReader::key(uint64_t ref) {
    const std::optional<Object> o = object(ref);
    if (!o || (o->type != 0x5 && o->type != 0x6))
        return std::nullopt;
    const std::optional<QVariant> v = scalar(ref, *o);
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<QVariant> BinaryReader::read() {
    // The input must hold at least an 8-byte header plus a 32-byte trailer, and it must begin with
    // the seven magic bytes.
    if (size_ < 8 + 32 || std::memcmp(d_, "bplist0", 7) != 0)
        return std::nullopt;
    const uint64_t trailer = size_ - 32;
    // The trailer is read as follows: byte 6 is the offset size and byte 7 the reference size,
    // then three big-endian 8-byte fields at 8, 16 and 24 hold the object count, top object and
    // offset table start.
    offsetSize_ = d_[trailer + 6];
    refSize_ = d_[trailer + 7];
    count_ = be(trailer + 8, 8);
    top_ = be(trailer + 16, 8);
    tableAt_ = be(trailer + 24, 8);
    // These checks put every later table lookup in range: sizes from 1 to 8, a root that exists, a
    // table after the header and before the trailer, and count_ offsets that fit between them. For
    // example, a table at 60 with the trailer at 68 and 2-byte offsets allows at most 4 objects.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
        top_ >= count_ || tableAt_ < 9 || tableAt_ > trailer ||
        count_ > (trailer - tableAt_) / uint64_t(offsetSize_)) {
        return std::nullopt;
    }

    // Every value made costs one unit: a tree can hold no more values than the data has bytes,
    // so only containers shared many times (or a reference cycle) reach the budget.
    uint64_t budget = 4 * size_ + 16;
    // Frames stand in for recursion; the top frame is the container whose next entry is being
    // made.
    std::vector<Frame> stack;
    // Starts at the root; each pass of the outer loop either makes one value or opens one
    // container, and is charged one unit of budget.
    uint64_t ref = top_;
    for (;;) {
        // `ref` is the next value to make, for the container on top of the stack (or the root).
        if (budget-- == 0)
            return std::nullopt;
        const std::optional<Object> o = object(ref);
        if (!o)
            return std::nullopt;
        std::optional<QVariant> made;
        // A container is only opened here. Its frame is pushed and filled by later passes, and
        // made stays empty.
        if (o->type == 0xA || o->type == 0xD) {
            const bool dict = o->type == 0xD;
            const uint64_t refs = dict ? 2 : 1;
            // The reference area is count times one or two references of refSize_ bytes; the
            // division check rules out overflow before inObjects checks that the area fits.
            if (stack.size() >= size_t(kMaxDepth) ||
                o->count > tableAt_ / (refs * uint64_t(refSize_)) ||
                !inObjects(o->at, o->count * refs * uint64_t(refSize_))) {
                return std::nullopt;
            }
            Frame f;
            f.dict = dict;
            f.count = o->count;
            f.refsAt = o->at;
            stack.push_back(std::move(f));
        } else {
            made = scalar(ref, *o);
            if (!made)
                return std::nullopt;
        }
        // Hand finished values up until a container still wants one; then pick its next.
        for (;;) {
            // A finished value goes into the top frame, under the dict's current key or at the end
            // of the list. With no frame left, it is the root and the read ends.
            if (made) {
                if (stack.empty())
                    return made;
                Frame& top = stack.back();
                if (top.dict)
                    top.map.insert(top.key, std::move(*made));
                else
                    top.list.append(std::move(*made));
                ++top.next;
                made.reset();
            }
            // A frame with entries left stops the hand-up. A full frame, including an empty
            // container with count 0, becomes a value and is handed to its parent on the next
            // turn.
            Frame& top = stack.back();
            if (top.next < top.count)
                break;
            // For example, an array of two strings: the first pass opens its frame, the next two
            // make the strings, and after the second string the frame is full and is returned as
            // the root.
            made = top.dict ? QVariant(std::move(top.map)) : QVariant(std::move(top.list));
            stack.pop_back();
        }
        Frame& top = stack.back();
        // A dict's key is read before its value, so the value lands under it when finished; keys
        // are not charged to the budget.
        if (top.dict) {
            const std::optional<uint64_t> k = refAt(top, top.next);
            std::optional<QString> name = k ? key(*k) : std::nullopt;
            if (!name)
                return std::nullopt;
            top.key = std::move(*name);
        }
        // Dict references hold all keys first, then all values: with 2 entries they are k0 k1 v0
        // v1, so entry 1's key is at index 1 and its value at index 3.
        const std::optional<uint64_t> next = refAt(top, top.dict ? top.count + top.next : top.next);
        if (!next)
            return std::nullopt;
        ref = *next;
    }
}

// ---- Writing ---------------------------------------------------------------------------------

bool xmlAllowed(const QString& s) {
    // Refuses characters that XML 1.0 text cannot carry: controls other than tab, LF and CR,
    // U+FFFE and U+FFFF, and any surrogate outside a high-low pair. A string holding NUL can
    // therefore be written only in binary form.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s[i + 1].unicode()))
                return false;
            // Steps over the low half of a valid pair.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

bool isInteger(int type) {
    // Bool is not listed because both writers handle it first; a type listed neither here nor in
    // the writers fails writing.
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Long ||
           type == QMetaType::Short || type == QMetaType::UInt || type == QMetaType::ULongLong ||
           type == QMetaType::ULong || type == QMetaType::UShort;
}
bool isUnsigned(int type) {
    return type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::ULong ||
           type == QMetaType::UShort;
}
// The value's bits as a property-list integer (unsigned values above the signed range keep
// their bits, as they read back).
qint64 integerOf(const QVariant& v) {
    // For example, a quint64 of 2^64-1 becomes -1, which is also what either reader gives back for
    // it.
    return isUnsigned(v.metaType().id()) ? static_cast<qint64>(v.toULongLong()) : v.toLongLong();
}
// Milliseconds since the property-list epoch.
qint64 plistMs(const QVariant& v) {
    // A date-time before the epoch gives a negative count.
    return v.toDateTime().toMSecsSinceEpoch() - kPlistEpochMs;
}

// Builds the text in out, one element per line, indented by depth; on failure out holds partial
// text, and toData discards the writer.
class XmlWriter {
  public:
    bool value(const QVariant& v, int depth) {
        if (depth > kMaxDepth)
            return false;
        const int type = v.metaType().id();
        if (type == QMetaType::Bool) {
            line(depth, v.toBool() ? "<true/>" : "<false/>");
        } else if (isInteger(type)) {
            line(depth, "<integer>" + QByteArray::number(integerOf(v)) + "</integer>");
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = v.toDouble();
            // nan and plus or minus infinity are spelled as realFromXml reads them; other values
            // use 17 significant digits, enough to read back the same double.
            const QByteArray text = std::isnan(d)   ? QByteArray("nan")
                                    : std::isinf(d) ? QByteArray(d > 0 ? "+infinity" : "-infinity")
                                                    : QByteArray::number(d, 'g', 17);
            line(depth, "<real>" + text + "</real>");
        } else if (type == QMetaType::QString) {
            const QString s = v.toString();
            if (!xmlAllowed(s))
                return false;
            // toHtmlEscaped escapes &, < and >, and the text is written as UTF-8 to match the
            // declaration.
            line(depth, "<string>" + s.toHtmlEscaped().toUtf8() + "</string>");
        } else if (type == QMetaType::QByteArray) {
            line(depth, "<data>" + v.toByteArray().toBase64() + "</data>");
        } else if (type == QMetaType::QDateTime) {
            const QDateTime t = v.toDateTime().toUTC();
            // Converted to UTC and limited to years 1 to 9999, the range that dateFromXml's
            // four-digit year field reads.
            if (!t.isValid() || t.date().year() < 1 || t.date().year() > 9999)
                return false;
            // Milliseconds are written only when non-zero, as three digits: 28.250 s gives 28.250Z
            // and 28.000 s gives 28Z.
            const QString fraction =
                t.time().msec() ? QString::asprintf(".%03d", t.time().msec()) : QString();
            const QDate day = t.date();
            const QTime time = t.time();
            const QString text =
                QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", day.year(), day.month(),
                                  day.day(), time.hour(), time.minute(), time.second());
            line(depth, "<date>" + text.toLatin1() + fraction.toLatin1() + "Z</date>");
        } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            // A QStringList goes through toList and is written as an array of strings.
            const QVariantList list = v.toList();
            if (list.isEmpty()) {
                // Empty containers use the self-closing form, which the reader sees as a start and
                // an end.
                line(depth, "<array/>");
                return true;
            }
            line(depth, "<array>");
            for (const QVariant& item : list)
                if (!value(item, depth + 1))
                    return false;
            line(depth, "</array>");
        } else if (type == QMetaType::QVariantMap) {
            const QVariantMap map = v.toMap();
            if (map.isEmpty()) {
                line(depth, "<dict/>");
                return true;
            }
            line(depth, "<dict>");
            // QVariantMap iterates in key order, so keys are written sorted.
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!xmlAllowed(it.key()))
                    return false;
                line(depth + 1, "<key>" + it.key().toHtmlEscaped().toUtf8() + "</key>");
                if (!value(it.value(), depth + 1))
                    return false;
            }
            line(depth, "</dict>");
        } else {
            return false;
        }
        return true;
    }
    // Starts with the declaration and the opening plist tag; toData adds the closing tag after a
    // successful value.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

  private:
    void line(int depth, const QByteArray& text) {
        // One tab per level of depth.
        out.append(QByteArray(depth, '\t'));
        out.append(text);
        out.append('\n');
    }
};

// A binary list built object by object; every value is its own object.
class BinaryWriter {
  public:
    // The object of `v`, or -1 when it has no property-list form.
    qint64 add(const QVariant& v, int depth) {
        // This value's slot is taken before its children are added, so a container's index is
        // lower than its entries' and the root is object 0, which finish() records as the top.
        if (depth > kMaxDepth)
            return -1;
        const int type = v.metaType().id();
        const qint64 self = qint64(objects_.size());
        objects_.emplace_back();
        QByteArray o;
        if (type == QMetaType::Bool) {
            o.append(char(v.toBool() ? 0x09 : 0x08));
        } else if (isInteger(type)) {
            // Every integer is written as 8 bytes, the width the reader reads as signed.
            o.append(char(0x13));
            appendBE(o, uint64_t(integerOf(v)), 8);
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            o.append(char(0x23));
            // Floats are widened, and every real is written as 8 bytes.
            appendDouble(o, v.toDouble());
        } else if (type == QMetaType::QString) {
            appendString(o, v.toString());
        } else if (type == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            appendMarker(o, 0x4, uint64_t(b.size()));
            o.append(b);
        } else if (type == QMetaType::QDateTime) {
            if (!v.toDateTime().isValid())
                return -1;
            o.append(char(0x33));
            // Seconds since the property-list epoch, computed from whole milliseconds.
            appendDouble(o, double(plistMs(v)) / 1000.0);
        } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
            const QVariantList list = v.toList();
            std::vector<qint64> refs;
            for (const QVariant& item : list) {
                refs.push_back(add(item, depth + 1));
                if (refs.back() < 0)
                    return -1;
            }
            // A container's own bytes wait for finish(), because the reference width depends on
            // the final object count.
            containers_.push_back({self, 0xA, refs});
        } else if (type == QMetaType::QVariantMap) {
            const QVariantMap map = v.toMap();
            std::vector<qint64> keys, values;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // Each key gets its own string object at once, interleaved with the values'
                // objects. The refs list keys first and values after, the order the reader
                // expects.
                keys.push_back(qint64(objects_.size()));
                objects_.emplace_back();
                appendString(objects_.back(), it.key());
                values.push_back(add(it.value(), depth + 1));
                // On failure the partial objects are left behind; toData drops the writer.
                if (values.back() < 0)
                    return -1;
            }
            keys.insert(keys.end(), values.begin(), values.end());
            containers_.push_back({self, 0xD, keys});
        } else {
            return -1;
        }
        // Only containers leave o empty here; every other branch appends at least a marker.
        if (!o.isEmpty())
            objects_[size_t(self)] = o;
        return self;
    }

    QByteArray finish() {
        const uint64_t count = objects_.size();
        // The smallest width that can name every object: 300 objects need 2-byte references.
        const int refSize = count <= 0xFF ? 1 : count <= 0xFFFF ? 2 : count <= 0xFFFFFFFF ? 4 : 8;
        for (const Container& c : containers_) {
            QByteArray& o = objects_[size_t(c.self)];
            const uint64_t n = c.marker == 0xD ? c.refs.size() / 2 : c.refs.size();
            appendMarker(o, c.marker, n);
            for (qint64 r : c.refs)
                appendBE(o, uint64_t(r), refSize);
        }
        QByteArray out("bplist00");
        std::vector<uint64_t> offsets;
        // Objects are laid out in index order right after the 8-byte header.
        for (const QByteArray& o : objects_) {
            offsets.push_back(uint64_t(out.size()));
            out.append(o);
        }
        const uint64_t tableAt = uint64_t(out.size());
        // Chosen from the table's start, which is larger than any object's offset, so every offset
        // fits.
        const int offsetSize = tableAt <= 0xFF         ? 1
                               : tableAt <= 0xFFFF     ? 2
                               : tableAt <= 0xFFFFFFFF ? 4
                                                       : 8;
        for (uint64_t off : offsets)
            appendBE(out, off, offsetSize);
        // The trailer matches what read() expects: 6 zero bytes, then the two sizes and three
        // 8-byte fields.
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        appendBE(out, count, 8);
        appendBE(out, 0, 8);  // the top object is the first
        appendBE(out, tableAt, 8);
        return out;
    }

  private:
    struct Container {
        qint64 self;
        int marker;
        std::vector<qint64> refs;
    };

    // Most significant byte first.
    static void appendBE(QByteArray& out, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    }
    static void appendDouble(QByteArray& out, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        appendBE(out, bits, 8);
    }
    static void appendMarker(QByteArray& out, int type, uint64_t count) {
        // Counts below 15 fit in the low nibble. Otherwise the nibble holds 15 and an 8-byte
        // integer object follows; for example, an array of 20 gets 0xAF, then 0x13, then eight
        // bytes holding 20.
        if (count < 15) {
            out.append(char(type << 4 | int(count)));
            return;
        }
        out.append(char(type << 4 | 0xF));
        out.append(char(0x13));
        appendBE(out, count, 8);
    }
    static void appendString(QByteArray& out, const QString& s) {
        // ASCII strings take one byte per character. Any character at or above 0x80 switches the
        // whole string to 2-byte UTF-16 units, counted in units.
        bool ascii = true;
        for (QChar c : s)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            appendMarker(out, 0x5, uint64_t(s.size()));
            out.append(s.toLatin1());
        } else {
            appendMarker(out, 0x6, uint64_t(s.size()));
            for (QChar c : s)
                appendBE(out, c.unicode(), 2);
        }
    }

    std::vector<QByteArray> objects_;
    std::vector<Container> containers_;
};

}  // namespace

namespace PropertyList {

std::optional<QVariant> fromData(const QByteArray& data) {
    if (data.isEmpty())
        return std::nullopt;
    // The prefix alone picks the reader; anything without it is parsed as XML.
    if (data.startsWith("bplist"))
        return BinaryReader(data).read();
    return fromXml(data);
}

std::optional<QVariant> readFile(const QString& path) {
    QFile file(path);
    // A failure to open and malformed content both answer nothing; the whole file is read into
    // memory.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromData(file.readAll());
}

QByteArray toData(const QVariant& value, Format format) {
    if (format == Format::Xml) {
        XmlWriter w;
        // Both writers produce non-empty output on success, so an empty array signals failure.
        if (!w.value(value, 0))
            return {};
        w.out.append("</plist>\n");
        return w.out;
    }
    BinaryWriter w;
    if (w.add(value, 0) < 0)
        return {};
    return w.finish();
}

bool writeFile(const QString& path, const QVariant& value, Format format) {
    const QByteArray bytes = toData(value, format);
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed or short
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // Discards the temporary file, so nothing is committed.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace PropertyList
