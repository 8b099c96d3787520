#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

// Our own small hit library: what a usage hit carries, and where hits go. A hit is built, handed
// to its sink and forgotten within one call; sinks do their work off the caller's thread.

struct UsageHit {
    enum class Kind { Event, Timing, ScreenView, Exception };
    Kind kind = Kind::Event;
    QString category;    // event, timing
    QString action;      // event
    QString timerName;   // timing
    QString screenName;  // screen view
    QString label;       // event, timing; null when the hit has none
    int32_t value = 0;   // event value, timing value in milliseconds, exception "fatal" flag
};

// The tracker's identity, sent with every hit.
struct UsageTrackerInfo {
    QString trackingId;
    QString clientId;
    QString appName;
    QString appVersion;
    QString language;
    std::map<int, QString> customDimensions;  // index 1 to 20
};

// One record per hit: the tracker's identity and the hit's fields (null strings left out).
QJsonObject usageHitRecord(const UsageTrackerInfo& tracker, const UsageHit& hit);

// Where hits go. deliver() is called on the main thread and must not wait on the network or disk.
class UsageHitSink {
  public:
    virtual ~UsageHitSink() = default;
    virtual void deliver(const QJsonObject& record) = 0;
};

// Posts each record as JSON to an http(s) endpoint from a background thread; at most
// `kMaxInFlight` requests are outstanding (newer hits are dropped beyond that) and each gives up
// after `timeoutMs`, so an endpoint that never answers costs the caller nothing.
class HttpUsageHitSink : public UsageHitSink {
  public:
    static constexpr int kMaxInFlight = 32;
    HttpUsageHitSink(QString endpoint, int timeoutMs = 10000);
    ~HttpUsageHitSink() override;
    void deliver(const QJsonObject& record) override;

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// Appends each record as one JSON line to a file, on a background queue.
class JsonLinesUsageHitSink : public UsageHitSink {
  public:
    explicit JsonLinesUsageHitSink(QString filePath);
    ~JsonLinesUsageHitSink() override;
    void deliver(const QJsonObject& record) override;
    // Tests: returns once every record delivered so far is written.
    void flush();

  private:
    struct Writer;
    std::unique_ptr<Writer> writer_;
};
