#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <mutex>
#include <optional>

// Typed per-application settings kept in one JSON file. Values keep their type across a reload
// (text, number, bool, list, dictionary); a value read as another type reads as missing.
// Every change is written at once, atomically (temporary file and rename).
class UserDefaults {
  public:
    // The application's defaults: $XDG_CONFIG_HOME/<file name>, made on first use.
    static UserDefaults& standardUserDefaults();
    // Tests: replace the standard instance (nullptr restores the file-backed one).
    static void setStandardUserDefaults(UserDefaults* defaults);

    // A file-backed instance; an empty path gives an in-memory instance.
    explicit UserDefaults(QString filePath = {});
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Any thread.
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<double> numberForKey(const QString& key) const;
    std::optional<bool> boolForKey(const QString& key) const;
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
    // The value whatever its type; invalid when missing.
    QVariant objectForKey(const QString& key) const;

    // Any thread. A QVariant of a type without a JSON form is refused (answer false).
    bool setObject(const QVariant& value, const QString& key);
    void removeObject(const QString& key);
    // Re-reads the file (another process may have written it).
    void reload();
    const QString& filePath() const { return filePath_; }

  private:
    void load();
    bool save();

    QString filePath_;
    mutable std::mutex mutex_;
    QJsonObject values_;
};
