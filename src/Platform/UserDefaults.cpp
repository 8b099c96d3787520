/*
 * Keeps settings in one QJsonObject that mirrors a JSON file: load() replaces it from the file,
 * and save() writes all of it back through QSaveFile after every change. Each public accessor and
 * mutator takes mutex_ around values_. load() and save() take no lock themselves, so their callers
 * hold it, except the constructor, which runs before the instance is shared. standardUserDefaults
 * answers the installed override when one is set, else a file-backed instance in the generic
 * config directory.
 */
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
UserDefaults* g_override = nullptr;
constexpr const char* kDefaultsFileName = "VantrelOrvaneTool.json";
}  // namespace

// The override is checked on every call and is not owned; the file-backed instance is built only
// on the first call made without one.
UserDefaults& UserDefaults::standardUserDefaults() {
    if (g_override)
        return *g_override;
    static UserDefaults defaults(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
        kDefaultsFileName);
    return defaults;
}

void UserDefaults::setStandardUserDefaults(UserDefaults* defaults) {
    g_override = defaults;
}

UserDefaults::UserDefaults(QString filePath) : filePath_(std::move(filePath)) {
    load();
}

void UserDefaults::load() {
    // Cleared first, so a missing, unreadable or non-object file leaves the instance empty rather
    // than keeping old values.
    values_ = {};
    if (filePath_.isEmpty())
        return;
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isObject())
        values_ = doc.object();
}

bool UserDefaults::save() {
    // An in-memory instance has nothing to write and counts as saved.
    if (filePath_.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(values_).toJson(QJsonDocument::Indented));
    // The file is replaced only on commit, so a failed write leaves the previous file in place.
    return file.commit();
}

void UserDefaults::reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    load();
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<double> UserDefaults::numberForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<bool> UserDefaults::boolForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isArray())
        return std::nullopt;
    return v.toArray().toVariantList();
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject().toVariantMap();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const QJsonValue v = values_.value(key);
    return v.isUndefined() ? QVariant() : v.toVariant();
}

bool UserDefaults::setObject(const QVariant& value, const QString& key) {
    const QJsonValue json = QJsonValue::fromVariant(value);
    // An invalid or null QVariant removes the key: setObject(QVariant(), "k") drops "k" and
    // answers true. A non-null value that still converts to null has no JSON form.
    if (json.isNull() || json.isUndefined()) {
        if (value.isValid() && !value.isNull())
            return false;  // no JSON form
        removeObject(key);
        return true;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    values_.insert(key, json);
    return save();
}

void UserDefaults::removeObject(const QString& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!values_.contains(key))
        return;
    values_.remove(key);
    save();
}
