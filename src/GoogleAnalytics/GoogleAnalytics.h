#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "GoogleAnalytics/UsageHit.h"

// The one object through which the tool reports usage. Every report is one hit, built, handed to
// the sink and forgotten within the call; nothing is returned, queued or retried here. Hits made
// before the first set-up are dropped. Main thread only.
//
// Where hits go is a setting: with "OrvaneAnalyticsEndpoint" naming an http(s) address they are
// posted there; otherwise (the default) nothing leaves the machine and each hit is appended as one
// JSON line to <data folder>/<editor>/Usage/hits.jsonl. Strings here use null for "no value".
class GoogleAnalytics {
  public:
    static constexpr const char* kTrackingIdKey = "OrvaneAnalyticsTrackingID";
    static constexpr const char* kDefaultTrackingId = "UA-000000000-1";
    static constexpr const char* kEndpointKey = "OrvaneAnalyticsEndpoint";

    static GoogleAnalytics& shared();

    // Makes the tracker (replacing and destroying a held one). A null name, version or language
    // is taken from the bundle's Info.plist and the preferred languages ("en" when none).
    void setDataAnalyticsTrackerID(const QString& trackingId, const QString& clientId,
                                   const QString& appName, const QString& appVersion,
                                   const QString& currentLanguage);
    void collectEventHit(const QString& category, const QString& action, const QString& label,
                         int32_t value);
    // `value` in seconds; the hit carries value x 1000, wrapping in 32 bits.
    void collectTimeLengthHit(const QString& category, const QString& timerName, int32_t value,
                              const QString& label);
    void collectSpecificScreenOpenTimes(const QString& screenName);
    // Index 1 to 20; anything else, or a null value, does nothing.
    void setCustomDimension(const QString& value, int32_t index);
    void collectException();
    void releaseAllData();

    // The tracking-id setting (user defaults), kDefaultTrackingId when unset.
    static QString trackingIdSetting();
    // The 32-bit wrapping product used for timing values.
    static int32_t timingValue(int32_t seconds);

    // Our additions. The tracker held now, if any.
    std::optional<UsageTrackerInfo> tracker() const { return tracker_; }
    // Tests: every tracker made from now on sends to sinks from `factory` (nullptr: the settings).
    using SinkFactory = std::function<std::shared_ptr<UsageHitSink>()>;
    static void setSinkFactory(SinkFactory factory);
    // The sink the settings name (http endpoint or the JSON-lines log).
    static std::shared_ptr<UsageHitSink> sinkFromSettings();

  private:
    GoogleAnalytics() = default;
    void send(const UsageHit& hit);

    std::optional<UsageTrackerInfo> tracker_;
    std::shared_ptr<UsageHitSink> sink_;
};
