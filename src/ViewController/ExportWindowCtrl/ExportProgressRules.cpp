/*
 * Builds the hand-over string and keeps the finished-export counter. The counter lives only in the
 * user defaults and is read afresh on every call.
 */
#include "ViewController/ExportWindowCtrl/ExportProgressRules.h"

#include <cmath>

#include "Platform/UserDefaults.h"
#include "ViewController/ExportWindowCtrl/VideoConvertMode.h"

namespace ExportProgressRules {

QString handOverString(const QStringList& paths, const QString& separator) {
    QString text;
    for (const QString& path : paths)
        text += path + separator;
    return text;
}

int64_t convertedSuccessedTime(const UserDefaults& defaults) {
    const auto value = defaults.numberForKey(QString::fromLatin1(ConvertedSuccessedTimeKey));
    // NaN, infinity and negative stored values all read as 0, so the next add writes 1.
    if (!value || !std::isfinite(*value) || *value < 0)
        return 0;
    // Beyond any real count; kept in range so that adding one stays defined.
    constexpr double kLargest = 9.0e18;
    // Clamping before the cast keeps the conversion defined: a stored 1e19 reads as 9e18, and
    // adding one stays below INT64_MAX.
    return *value >= kLargest ? int64_t(kLargest) : int64_t(*value);
}

int64_t addConvertedSuccessedTime(UserDefaults& defaults) {
    const int64_t count = convertedSuccessedTime(defaults) + 1;
    defaults.setObject(QVariant::fromValue(qlonglong(count)),
                       QString::fromLatin1(ConvertedSuccessedTimeKey));
    return count;
}

}  // namespace ExportProgressRules
