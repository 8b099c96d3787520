/*
 * Implements NRTarrokManager, a singleton that checks its arguments and forwards each record to a
 * replaceable UsageFeedBackend. It also provides the default backend, which writes every record as
 * one compact JSON object per line. The file backend writes nothing until init succeeds: before
 * that, and after stop, its path is empty and each record is dropped without error.
 * setDataCollectBaseInfoWithTrackid gathers machine facts (time zone, an IPv4 address, a language
 * code, kernel type and version, word size, first start-up time from user defaults) before handing
 * them over as one record.
 */
#include "GoogleAnalytics/NRTarrokManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>

#include "Platform/Bundle.h"
#include "Platform/UserDefaults.h"

namespace {

// Null becomes JSON null, so an absent value still appears as a key, which is distinct from an
// empty string.
QJsonValue text(const QString& s) {
    return s.isNull() ? QJsonValue() : QJsonValue(s);
}

class FileUsageFeedBackend : public UsageFeedBackend {
  public:
    // mkpath also creates missing parents. On failure it returns -1 and leaves path_ as it was; a
    // successful later call re-points the file.
    int init(const QString& folder, const QString& brandName) override {
        if (!QDir().mkpath(folder))
            return -1;
        path_ = QDir(folder).filePath("usagefeed.jsonl");
        brand_ = brandName;
        return 0;
    }
    // write() checks an empty path_, so after stop every record is dropped until init is called
    // again.
    void stop() override { path_.clear(); }
    // Every record kind passes through write(), which appends the "brand" field and the newline.
    void baseInfo(const BaseInfo& b) override {
        write({{"record", "base"},
               {"trackid", text(b.trackingId)},
               {"pid", qint64(b.productId)},
               {"version", text(b.version)},
               {"timezone", b.timeZoneHours},
               {"ip", text(b.ipAddress)},
               {"language", text(b.language)},
               {"os", text(b.systemName)},
               {"osversion", text(b.systemVersion)},
               {"bits", b.wordSize},
               {"firststart", qint64(b.firstStartUpTime)},
               {"source", text(b.source)},
               {"uid", text(b.userId)}});
    }
    void event(const QString& c, const QString& a, const QString& l, int64_t v) override {
        write({{"record", "event"},
               {"category", c},
               {"action", a},
               {"label", text(l)},
               {"value", qint64(v)}});
    }
    void screen(const QString& name) override { write({{"record", "screen"}, {"name", name}}); }
    void count(const QString& c, int64_t t, const QString& l) override {
        write({{"record", "count"}, {"category", c}, {"time", qint64(t)}, {"label", text(l)}});
    }
    void errorTrace(const QString& d, int32_t level, const QString& l, const QString& s) override {
        write({{"record", "error"},
               {"desc", d},
               {"level", level},
               {"label", text(l)},
               {"stack", text(s)}});
    }
    void experience(const QString& c, const QString& a, const QString& p) override {
        write({{"record", "experience"}, {"category", c}, {"action", a}, {"properties", text(p)}});
    }
    void changeState(int32_t flag) override { write({{"record", "state"}, {"flag", flag}}); }

  private:
    // The record is taken by value so that "brand" can be added to it. The file is opened and
    // closed for each record, with no lock, which relies on main-thread-only use.
    void write(QJsonObject record) {
        if (path_.isEmpty())
            return;  // not set up, or stopped
        record.insert("brand", brand_);
        QFile file(path_);
        const bool fresh = !file.exists();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // Permissions are set only when this write creates the file, so an existing file keeps its
        // mode.
        if (fresh)
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n');
    }
    QString path_;
    QString brand_;
};

}  // namespace

std::shared_ptr<UsageFeedBackend> makeFileUsageFeedBackend() {
    return std::make_shared<FileUsageFeedBackend>();
}

// A backend is made right away, so backend_ is never null; setBackend keeps that rule.
NRTarrokManager::NRTarrokManager() : backend_(makeFileUsageFeedBackend()) {}

NRTarrokManager& NRTarrokManager::shared() {
    // The object is allocated and never deleted, so its backend is never torn down during static
    // destruction at exit.
    static NRTarrokManager* instance = new NRTarrokManager;  // lives for the process
    return *instance;
}

void NRTarrokManager::setBackend(std::shared_ptr<UsageFeedBackend> backend) {
    // nullptr installs a fresh file backend, which is not yet set up: records are dropped until
    // setInitDataCollectWithDir succeeds again.
    backend_ = backend ? std::move(backend) : makeFileUsageFeedBackend();
}

bool NRTarrokManager::setInitDataCollectWithDir(const QString& dir, const QString& brandName) {
    // Only null strings are rejected here; empty strings reach the backend.
    if (dir.isNull() || brandName.isNull())
        return false;
    return backend_->init(dir, brandName) == 0;
}

void NRTarrokManager::stopDataCollect() {
    backend_->stop();
}

void NRTarrokManager::setDataCollectBaseInfoWithTrackid(const QString& trackId, int32_t pid,
                                                        const QString& version,
                                                        const QString& language,
                                                        const QString& pDource,
                                                        const QString& uid) {
    UsageFeedBackend::BaseInfo b;
    b.trackingId = trackId;
    b.productId = pid;
    b.version = version;
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds divided by 3600 truncate toward zero: +5:30 (19800 s) gives 5, and -3:30 gives -3.
    b.timeZoneHours = QTimeZone::systemTimeZone().offsetFromUtc(now) / 3600;
    b.ipAddress = getIpAddresses();
    b.language = getLanguageForQLIDAcountSysFormat(language);
    // Only a "darwin" kernel gives "OSX"; every other kernel gives "Linux".
    b.systemName = QSysInfo::kernelType() == QLatin1String("darwin") ? "OSX" : "Linux";
    b.systemVersion = macosVersion();
    // QSysInfo::WordSize is the build's pointer width in bits, fixed at compile time.
    b.wordSize = QSysInfo::WordSize == 64 ? 64 : 32;
    b.language2 = b.language;
    // A missing key gives 0; a fractional number is truncated.
    b.firstStartUpTime = static_cast<int64_t>(
        UserDefaults::standardUserDefaults().numberForKey("FirstStartUpTime").value_or(0));
    b.source = pDource;
    b.userId = uid;
    backend_->baseInfo(b);
}

void NRTarrokManager::dataCollectEventWithCategory(const QString& category, const QString& action,
                                                   const QString& label, int32_t value) {
    // A null category or action drops the event; a null label passes on and is written as JSON
    // null.
    if (category.isNull() || action.isNull())
        return;
    backend_->event(category, action, label, value);
}

void NRTarrokManager::dataCollectScreenCategory(const QString& screen) {
    if (!screen.isNull())
        backend_->screen(screen);
}

void NRTarrokManager::dataCollectWithCategory(const QString& category, int32_t time,
                                              const QString& label) {
    if (!category.isNull())
        backend_->count(category, time, label);
}

void NRTarrokManager::dataCollectErrorTraceDesc(const QString& desc, int32_t level,
                                                const QString& label, const QString& stack) {
    if (!desc.isNull())
        backend_->errorTrace(desc, level, label, stack);
}

void NRTarrokManager::dataCollectWithExperienceCategory(const QString& category,
                                                        const QString& action,
                                                        const QString& properties) {
    if (!category.isNull() && !action.isNull())
        backend_->experience(category, action, properties);
}

void NRTarrokManager::dataCollectWithChangeStateFlag(int32_t flag) {
    // The flag is not checked; every call is forwarded.
    backend_->changeState(flag);
}

QString NRTarrokManager::getIpAddresses() {
    QString found;
    // Within one interface, the last IPv4 entry wins over earlier ones.
    auto lastIpv4 = [](const QNetworkInterface& iface) {
        QString last;
        for (const QNetworkAddressEntry& e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                last = e.ip().toString();
        return last;
    };
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    // The loop does not stop at a match, so if more than one interface is named "en0", the last
    // one found wins.
    for (const QNetworkInterface& iface : all)
        if (iface.name() == QLatin1String("en0"))
            found = lastIpv4(iface);
    // The fallback also runs when "en0" exists but has no IPv4 address.
    if (found.isEmpty()) {
        // Linux names its interfaces otherwise: the first running one that is not loopback.
        for (const QNetworkInterface& iface : all) {
            const auto flags = iface.flags();
            if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
                (flags & QNetworkInterface::IsLoopBack))
                continue;
            // An interface with no IPv4 entry leaves found empty, and the search moves on to the
            // next one.
            found = lastIpv4(iface);
            if (!found.isEmpty())
                break;
        }
    }
    // The text "error" is returned instead of an empty string.
    return found.isEmpty() ? QStringLiteral("error") : found;
}

QString NRTarrokManager::getLanguageForQLIDAcountSysFormat(const QString& language) {
    QString code = language;
    // Only a null code reads "langID"; an empty code goes through unchanged.
    if (code.isNull())
        code = Bundle::mainBundle().localizedInfoDictionary().value("langID").toString();
    static const QHash<QString, QString> map = {
        {"en_us", "en-us"}, {"en_ar", "ar-ar"}, {"fr", "fr-fr"},   {"jp", "ja-jp"}, {"de", "de-de"},
        {"es", "es-es"},    {"pt", "pt-br"},    {"nl", "nl-nl"},   {"ru", "ru-ru"}, {"it", "it-it"},
        {"zh_cn", "zh-cn"}, {"zh_tw", "zh_tw"}, {"zh_hk", "zh_hk"}};
    // Unknown codes come back as given: "jp" gives "ja-jp", but "ko" stays "ko".
    return map.value(code, code);
}

QString NRTarrokManager::macosVersion() {
    // The kernel release ("6.1.0-18-amd64") stands for the system version here.
    const QRegularExpressionMatch m =
        QRegularExpression(R"((\d+)(?:\.(\d+))?(?:\.(\d+))?)").match(QSysInfo::kernelVersion());
    // The pattern takes the first run of digits plus up to two dotted groups. "6.1.0-18-amd64"
    // gives 6, 1, 0; an unmatched group captures empty text and toInt turns it into 0, so "21.6"
    // gives "21.6.0" and a string with no digits gives "0.0.0".
    const int major = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int minor = m.hasMatch() ? m.captured(2).toInt() : 0;
    const int patch = m.hasMatch() ? m.captured(3).toInt() : 0;
    return QString::asprintf("%d.%d.%d", major, minor, patch);
}
