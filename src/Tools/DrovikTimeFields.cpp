/*
 * Keeps a time as four two-digit texts (hours, minutes, seconds, frames) and converts between them
 * and milliseconds at frameRate. step changes one field and undoes the change if the total leaves
 * the range. It then calls normalise, which carries overflow upward and borrows downward for
 * negatives. endEditing tidies a field after typing.
 */
#include "Tools/DrovikTimeFields.h"

#include <QRegularExpression>

namespace {

constexpr int64_t kHour = 3600000;
constexpr int64_t kMinute = 60000;
constexpr int64_t kSecond = 1000;

}  // namespace

int64_t DrovikTimeFields::frameDuration() const {
    if (frameRate < 1)
        return 0;
    // Integer milliseconds per frame: 25 fps gives 40, and 30 fps gives 33, so 30 frames total 990
    // ms.
    return 1000 / frameRate;
}

int64_t DrovikTimeFields::readNumber(const QString& text) {
    // Only whole signed decimal text counts. Anything else, or a value too large for toLongLong,
    // reads as 0.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return 0;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? v : 0;
}

QString DrovikTimeFields::twoDigits(int64_t value) {
    // Pads to at least two digits: 5 gives "05", while 123 stays "123" and −1 gives "-1".
    return QString::asprintf("%02lld", static_cast<long long>(value));
}

void DrovikTimeFields::setNumber(Field f, int64_t value) {
    texts[f] = twoDigits(value);
}

int64_t DrovikTimeFields::total() const {
    return number(Hours) * kHour + number(Minutes) * kMinute + number(Seconds) * kSecond +
           number(Frames) * frameDuration();
}

void DrovikTimeFields::setTimeValue(int64_t duration) {
    const int64_t hours = duration / kHour;
    int64_t rest = duration - hours * kHour;
    const int64_t minutes = rest / kMinute;
    rest -= minutes * kMinute;
    const int64_t seconds = rest / kSecond;
    rest -= seconds * kSecond;
    const int64_t fd = frameDuration();
    // Example: 3723040 ms at 25 fps gives 1 h, 2 min, 3 s and 40 ms left, which is 1 frame:
    // "01:02:03.01". A rate below 1 gives 0 frames.
    const int64_t frames = fd > 0 ? rest / fd : 0;
    setNumber(Hours, hours);
    setNumber(Minutes, minutes);
    setNumber(Seconds, seconds);
    setNumber(Frames, frames);
}

QString DrovikTimeFields::joined() const {
    return QStringLiteral("%1:%2:%3.%4").arg(texts[0], texts[1], texts[2], texts[3]);
}

void DrovikTimeFields::step(Field f, int64_t by, std::optional<Range> range) {
    const int64_t old = number(f);
    setNumber(f, old + by);
    // The range is checked on the raw field sum, before normalising.
    if (range && !range->contains(total()))
        setNumber(f, old);
    normalise();
}

void DrovikTimeFields::carry(Field low, int64_t limit, Field high) {
    if (number(low) >= limit) {
        setNumber(low, 0);
        // Example at 25 fps: 25 frames become 0 and seconds rise by one. If seconds then reach 60,
        // the next call moves them into minutes.
        setNumber(high, number(high) + 1);
    }
}

void DrovikTimeFields::borrow(Field low, int64_t refill, Field high) {
    if (number(low) >= 0)
        return;
    // With nothing to borrow from, the low field is clamped to 0.
    if (number(high) < 1) {
        setNumber(low, 0);
    } else {
        setNumber(high, number(high) - 1);
        setNumber(low, refill);
    }
}

void DrovikTimeFields::normalise() {
    // Carry: each step reads what the earlier ones left, so it climbs to hours in one pass.
    // A rate below 1 has no frames to carry (every pass would add a second).
    if (frameRate >= 1)
        carry(Frames, frameRate, Seconds);
    carry(Seconds, 60, Minutes);
    carry(Minutes, 60, Hours);
    // Borrow: only from the next field up.
    if (number(Hours) < 0)
        setNumber(Hours, 0);
    // Example: minutes −1 with hours 2 become minutes 59 and hours 1. Frames refill to frameRate −
    // 1, for example 24 at 25 fps.
    borrow(Minutes, 59, Hours);
    borrow(Seconds, 59, Minutes);
    borrow(Frames, frameRate >= 1 ? frameRate - 1 : 0, Seconds);
}

void DrovikTimeFields::endEditing(Field f, const std::optional<QString>& startText,
                                  std::optional<Range> range) {
    // An emptied field becomes "00" even when there is no start text.
    if (texts[f].isEmpty())
        texts[f] = QStringLiteral("00");
    if (!startText)
        return;
    // Out of range, the text from before the edit is restored; only a kept value gets padded.
    if (range && !range->contains(total())) {
        texts[f] = *startText;
        return;
    }
    // A single digit is padded, so "5" becomes "05".
    if (texts[f].size() < 2)
        texts[f] = QStringLiteral("0") + texts[f];
}
