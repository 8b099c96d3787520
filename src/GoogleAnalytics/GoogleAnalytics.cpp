/*
 * Keeps one process-wide usage tracker. setDataAnalyticsTrackerID fills the tracker info and picks
 * a sink. Each collect method checks its arguments, builds a UsageHit and passes it to send, which
 * formats it with usageHitRecord against the tracker and delivers it to the sink. Before a tracker
 * is set, or after releaseAllData, every hit is dropped without notice. The sink comes from a
 * factory installed with setSinkFactory, otherwise from the settings.
 */
#include "GoogleAnalytics/GoogleAnalytics.h"

#include <QDir>
#include <QUrl>

#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/L10n.h"
#include "Platform/LaunchArguments.h"
#include "Platform/UserDefaults.h"

namespace {

// The factory stays empty until setSinkFactory installs one; an empty factory tests false where
// the sink is chosen, so the settings are read instead.
GoogleAnalytics::SinkFactory& sinkFactory() {
    static GoogleAnalytics::SinkFactory factory;
    return factory;
}

QString infoString(const char* key) {
    const QVariant v = Bundle::mainBundle().infoDictionary().value(QLatin1String(key));
    // A missing key and a non-string value both give a null QString, which firstOf takes as the
    // signal to try its fallback key.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString firstOf(const char* key, const char* fallback) {
    const QString value = infoString(key);
    return value.isNull() ? infoString(fallback) : value;
}

}  // namespace

GoogleAnalytics& GoogleAnalytics::shared() {
    static GoogleAnalytics* instance = new GoogleAnalytics;  // lives for the process
    return *instance;
}

// Only sinks chosen later are affected; the held sink stays in place until the next
// setDataAnalyticsTrackerID.
void GoogleAnalytics::setSinkFactory(SinkFactory factory) {
    sinkFactory() = std::move(factory);
}

std::shared_ptr<UsageHitSink> GoogleAnalytics::sinkFromSettings() {
    const QString endpoint =
        UserDefaults::standardUserDefaults().stringForKey(kEndpointKey).value_or(QString());
    const QUrl url(endpoint);
    // Only a valid http or https URL gets the HTTP sink. An empty setting, an invalid URL or
    // another scheme such as ftp falls through to the local hits.jsonl file.
    if (!endpoint.isEmpty() && url.isValid() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        return std::make_shared<HttpUsageHitSink>(endpoint);
    const QString folder = QDir(Folders::applicationSupport())
                               .filePath(LaunchArguments::editorFolderName() + "/Usage");
    return std::make_shared<JsonLinesUsageHitSink>(QDir(folder).filePath("hits.jsonl"));
}

QString GoogleAnalytics::trackingIdSetting() {
    return UserDefaults::standardUserDefaults()
        .stringForKey(kTrackingIdKey)
        .value_or(QString::fromLatin1(kDefaultTrackingId));
}

int32_t GoogleAnalytics::timingValue(int32_t seconds) {
    // Converts seconds to milliseconds in unsigned arithmetic, which wraps instead of overflowing
    // a signed int: 90 gives 90000 and -1 gives -1000.
    return static_cast<int32_t>(static_cast<uint32_t>(seconds) * 1000u);
}

void GoogleAnalytics::setDataAnalyticsTrackerID(const QString& trackingId, const QString& clientId,
                                                const QString& appName, const QString& appVersion,
                                                const QString& currentLanguage) {
    UsageTrackerInfo info;
    info.trackingId = trackingId;
    info.clientId = clientId;
    // Only a null argument falls back to the bundle's keys; an empty but non-null name is kept as
    // given.
    info.appName = appName.isNull() ? firstOf("CFBundleName", "CFBundleDisplayName") : appName;
    info.appVersion =
        appVersion.isNull() ? firstOf("CFBundleVersion", "CFBundleShortVersionString") : appVersion;
    if (currentLanguage.isNull()) {
        const QStringList languages = L10n::preferredLanguages();
        info.language = languages.isEmpty() ? QStringLiteral("en") : languages.first();
    } else {
        info.language = currentLanguage;
    }
    // The new tracker replaces the held one, which is destroyed with its sink.
    releaseAllData();
    tracker_ = std::move(info);
    // A new sink is made on every call, so a changed endpoint setting or factory takes effect
    // here.
    sink_ = sinkFactory() ? sinkFactory()() : sinkFromSettings();
}

void GoogleAnalytics::send(const UsageHit& hit) {
    if (!tracker_ || !sink_)
        return;
    sink_->deliver(usageHitRecord(*tracker_, hit));
}

void GoogleAnalytics::collectEventHit(const QString& category, const QString& action,
                                      const QString& label, int32_t value) {
    // Only null strings are rejected; an empty category or action is still sent, and the label may
    // be null.
    if (category.isNull() || action.isNull())
        return;
    UsageHit hit;
    hit.kind = UsageHit::Kind::Event;
    hit.category = category;
    hit.action = action;
    hit.label = label;
    hit.value = value;
    send(hit);
}

void GoogleAnalytics::collectTimeLengthHit(const QString& category, const QString& timerName,
                                           int32_t value, const QString& label) {
    if (category.isNull() || timerName.isNull())
        return;
    UsageHit hit;
    hit.kind = UsageHit::Kind::Timing;
    hit.category = category;
    hit.timerName = timerName;
    hit.label = label;
    hit.value = timingValue(value);
    send(hit);
}

void GoogleAnalytics::collectSpecificScreenOpenTimes(const QString& screenName) {
    if (screenName.isNull())
        return;
    UsageHit hit;
    hit.kind = UsageHit::Kind::ScreenView;
    hit.screenName = screenName;
    send(hit);
}

void GoogleAnalytics::setCustomDimension(const QString& value, int32_t index) {
    // The value is stored on the current tracker, so a later setDataAnalyticsTrackerID discards
    // it; setting the same index again replaces its value.
    if (value.isNull() || index < 1 || index > 20 || !tracker_)
        return;
    tracker_->customDimensions[index] = value;
}

void GoogleAnalytics::collectException() {
    UsageHit hit;
    hit.kind = UsageHit::Kind::Exception;
    hit.label = QStringLiteral("exception");
    hit.value = 1;
    send(hit);
}

// After this call, send drops every hit until setDataAnalyticsTrackerID is called again.
void GoogleAnalytics::releaseAllData() {
    tracker_.reset();
    sink_.reset();
}
