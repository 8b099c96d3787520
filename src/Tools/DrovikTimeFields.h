#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The model of the time-entry control: four field texts (hours, minutes, seconds, frames) and a
// whole frame rate, with the reading, writing, stepping and normalising rules. Durations are
// whole milliseconds. Pure; any thread.
class DrovikTimeFields {
  public:
    enum Field { Hours = 0, Minutes = 1, Seconds = 2, Frames = 3 };
    static constexpr int kFieldCount = 4;

    // The allowed totals, both ends included.
    struct Range {
        int64_t min = 0;
        int64_t max = 0;
        bool contains(int64_t v) const { return min <= v && v <= max; }
    };

    std::array<QString, kFieldCount> texts{"00", "00", "00", "00"};
    int64_t frameRate = 25;

    // 1000 / frameRate truncated; 0 when no frame lasts a whole millisecond (below 1 or above
    // 1000 frames per second), and then frames count nothing.
    int64_t frameDuration() const;

    // A field's text as a whole decimal number with an optional sign; anything else counts 0.
    static int64_t readNumber(const QString& text);
    int64_t number(Field f) const { return readNumber(texts[f]); }
    void setNumber(Field f, int64_t value);
    // "%02d" of a value.
    static QString twoDigits(int64_t value);

    // hours * 3600000 + minutes * 60000 + seconds * 1000 + frames * frame duration, as typed:
    // nothing clamped or normalised.
    int64_t total() const;
    // Splits a duration into the four fields; leftover milliseconds below a frame are dropped,
    // and frames may reach the frame rate (no carry).
    void setTimeValue(int64_t duration);
    // "hh:mm:ss.ff" of the texts as they stand.
    QString joined() const;

    // Steps one field; without a range every value stands, with one a total outside it puts the
    // old value back. Normalises in both cases.
    void step(Field f, int64_t by, std::optional<Range> range);
    // The carry pass (frames up to hours, in one pass) and the one-field borrow pass.
    void normalise();

    // The most characters a field holds while typing: 3 for frames, 2 for the others.
    static int lengthLimit(Field f) { return f == Frames ? 3 : 2; }
    // Typing may begin unless the text is already longer than the limit.
    static bool canBeginEditing(Field f, const QString& text) {
        return text.size() <= lengthLimit(f);
    }
    // The text cut to the field's limit.
    static QString cutToLimit(Field f, const QString& text) { return text.left(lengthLimit(f)); }
    // The end of typing into `f`: an empty text becomes "00"; then, when typing began with
    // `startText`, a total outside the range restores it, otherwise a one-character text gets a
    // leading zero.
    void endEditing(Field f, const std::optional<QString>& startText, std::optional<Range> range);

  private:
    // `low` at or above `limit` becomes 0 and adds one to `high`.
    void carry(Field low, int64_t limit, Field high);
    // A negative `low` takes one from `high` and becomes `refill`; with nothing to take it
    // becomes 0.
    void borrow(Field low, int64_t refill, Field high);
};
