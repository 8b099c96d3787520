#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>
#include <ostream>
#include <vector>

#include "GoogleAnalytics/GoogleAnalytics.h"

// Records every hit a tracker hands to its sink.
class RecordingUsageSink : public UsageHitSink {
  public:
    void deliver(const QJsonObject& record) override { records.push_back(record); }
    std::vector<QJsonObject> records;

    // "category|action|label" per event, label "-" when the hit has none.
    std::vector<QString> events() const {
        std::vector<QString> out;
        for (const QJsonObject& r : records)
            if (r.value("type").toString() == "event")
                out.push_back(r.value("ec").toString() + "|" + r.value("ea").toString() + "|" +
                              (r.contains("el") ? r.value("el").toString() : QString("-")));
        return out;
    }
};

// Installs a recording sink and a tracker for the test's duration, and removes both after.
class UsageRecordingScope {
  public:
    explicit UsageRecordingScope(bool setUp = true) : sink(std::make_shared<RecordingUsageSink>()) {
        auto s = sink;
        GoogleAnalytics::setSinkFactory([s] { return s; });
        GoogleAnalytics::shared().releaseAllData();
        if (setUp)
            GoogleAnalytics::shared().setDataAnalyticsTrackerID("UA-123456789-1", "client", "App",
                                                                "1.0", "en");
    }
    ~UsageRecordingScope() {
        GoogleAnalytics::shared().releaseAllData();
        GoogleAnalytics::setSinkFactory(nullptr);
    }
    std::shared_ptr<RecordingUsageSink> sink;
};

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
