#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class UserDefaults;

// The export progress window's rules as pure functions and values.
namespace ExportProgressRules {

// The separators of the hand-over string to the editor.
inline constexpr const char* kVantrelHandOverSeparator = "-QLDrovikToVantrel-";
inline constexpr const char* kOrvaneHandOverSeparator = "-QLDrovikToVek-";

// Every path in order, each followed by the separator (the last one too); empty for no path.
QString handOverString(const QStringList& paths, const QString& separator);

// The number of finished exports in `defaults` (a missing or non-number value counts as 0), and
// the count after one more finished export, written back.
int64_t convertedSuccessedTime(const UserDefaults& defaults);
int64_t addConvertedSuccessedTime(UserDefaults& defaults);

// The shut-down countdown. start() shows the full count; each tick shows the count and takes one
// off while it is 0 or more, and answers nothing once it is below 0 (the countdown is over). With
// 30: start shows 30, the ticks show 30, 29, ..., 0, and the 32nd tick ends it.
class ShutDownCountdown {
  public:
    explicit ShutDownCountdown(int64_t seconds = 30) : default_(seconds), current_(seconds) {}
    // Back to the full count; answers the count to show.
    int64_t start() {
        current_ = default_;
        return current_;
    }
    std::optional<int64_t> tick() {
        if (current_ < 0)
            return std::nullopt;
        return current_--;
    }
    int64_t current() const { return current_; }
    int64_t defaultTime() const { return default_; }

  private:
    int64_t default_;
    int64_t current_;
};

}  // namespace ExportProgressRules
