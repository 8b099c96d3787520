#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>

#include "GoogleAnalytics/GoogleAnalytics.h"
#include "GoogleAnalytics/UsageHit.h"
#include "Platform/Bundle.h"
#include "Platform/UserDefaults.h"
#include "UsageTestSupport.h"
#include "support/HangGuard.h"

TEST(GoogleAnalytics, EventsNeedCategoryActionAndATracker) {
    UsageRecordingScope scope(/*setUp=*/false);
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    ga.collectEventHit("Cat", "Act", "before", 0);  // no tracker yet: dropped
    ga.setDataAnalyticsTrackerID("UA-123456789-1", "client", "App", "1.0", "en");
    ga.collectEventHit(QString(), "Act", "x", 0);
    ga.collectEventHit("Cat", QString(), "x", 0);
    ga.collectEventHit("Cat", "Act", QString(), 7);
    ga.collectEventHit("Cat", "Act", "after", 0);
    EXPECT_EQ(scope.sink->events(), (std::vector<QString>{"Cat|Act|-", "Cat|Act|after"}));
    EXPECT_EQ(scope.sink->records[0].value("ev").toInt(), 7);
    EXPECT_EQ(scope.sink->records[0].value("tid").toString(), "UA-123456789-1");
    EXPECT_EQ(scope.sink->records[0].value("cid").toString(), "client");
}

TEST(GoogleAnalytics, SetUpDefaultsComeFromTheBundleAndLanguages) {
    UsageRecordingScope scope(false);
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    ga.setDataAnalyticsTrackerID("UA-123456789-1", QString(), QString(), QString(), QString());
    const QVariantMap info = Bundle::mainBundle().infoDictionary();
    ASSERT_TRUE(ga.tracker());
    EXPECT_EQ(ga.tracker()->appName, info.value("CFBundleName").toString());
    const QString version = info.contains("CFBundleVersion")
                                ? info.value("CFBundleVersion").toString()
                                : info.value("CFBundleShortVersionString").toString();
    EXPECT_EQ(ga.tracker()->appVersion, version);
    EXPECT_FALSE(ga.tracker()->language.isEmpty());
    EXPECT_TRUE(ga.tracker()->clientId.isNull());  // no default: passed on as null
}

TEST(GoogleAnalytics, SecondSetUpReplacesTheTrackerAndItsSink) {
    auto first = std::make_shared<RecordingUsageSink>();
    auto second = std::make_shared<RecordingUsageSink>();
    std::vector<std::shared_ptr<RecordingUsageSink>> sinks{first, second};
    size_t next = 0;
    GoogleAnalytics::setSinkFactory([&] { return sinks[next++]; });
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    ga.setDataAnalyticsTrackerID("UA-111111111-1", "a", "App", "1", "en");
    std::weak_ptr<RecordingUsageSink> firstWeak = first;
    first.reset();
    sinks[0].reset();
    EXPECT_FALSE(firstWeak.expired());  // held by the tracker
    ga.setDataAnalyticsTrackerID("UA-222222222-2", "b", "App", "1", "en");
    EXPECT_TRUE(firstWeak.expired());  // the replaced tracker is gone with its sink
    ga.collectEventHit("C", "A", "L", 0);
    ASSERT_EQ(second->records.size(), 1u);
    EXPECT_EQ(second->records[0].value("tid").toString(), "UA-222222222-2");
    ga.releaseAllData();
    GoogleAnalytics::setSinkFactory(nullptr);
}

TEST(GoogleAnalytics, TimingCustomDimensionsScreensAndExceptions) {
    UsageRecordingScope scope;
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    for (int index : {0, 1, 20, 21})
        ga.setCustomDimension(QString("v%1").arg(index), index);
    ga.setCustomDimension(QString(), 2);
    ga.collectTimeLengthHit("Cat", "Timer", 3, QString());
    ga.collectTimeLengthHit("Cat", QString(), 3, "x");  // no timer name: nothing
    ga.collectSpecificScreenOpenTimes("Main");
    ga.collectSpecificScreenOpenTimes(QString());
    ga.collectException();
    ASSERT_EQ(scope.sink->records.size(), 3u);
    const QJsonObject timing = scope.sink->records[0];
    EXPECT_EQ(timing.value("utt").toInt(), 3000);
    EXPECT_EQ(timing.value("cd1").toString(), "v1");
    EXPECT_EQ(timing.value("cd20").toString(), "v20");
    EXPECT_FALSE(timing.contains("cd0") || timing.contains("cd21") || timing.contains("cd2"));
    EXPECT_EQ(scope.sink->records[1].value("cd").toString(), "Main");
    EXPECT_EQ(scope.sink->records[2].value("exd").toString(), "exception");
    EXPECT_EQ(scope.sink->records[2].value("exf").toInt(), 1);
}

TEST(GoogleAnalytics, TimingValueWrapsIn32Bits) {
    EXPECT_EQ(GoogleAnalytics::timingValue(3), 3000);
    EXPECT_EQ(GoogleAnalytics::timingValue(-2), -2000);
    EXPECT_EQ(GoogleAnalytics::timingValue(2147484), -2147483296);  // 2147484000 wrapped
}

TEST(GoogleAnalytics, WithoutAnEndpointHitsGoToTheLocalLogOnly) {
    UserDefaults defaults;  // in memory, no endpoint
    UserDefaults::setStandardUserDefaults(&defaults);
    auto sink = GoogleAnalytics::sinkFromSettings();
    auto* log = dynamic_cast<JsonLinesUsageHitSink*>(sink.get());
    ASSERT_NE(log, nullptr);
    UsageTrackerInfo tracker;
    tracker.trackingId = "UA-123456789-1";
    UsageHit hit;
    hit.category = "Orvane Import Failed";
    hit.action = "FilePath";
    hit.label = "/media/card/clip.mp4";
    log->deliver(usageHitRecord(tracker, hit));
    log->deliver(usageHitRecord(tracker, hit));
    log->flush();
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir data(path);
    const QStringList found = data.entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    QString logPath;
    for (const QString& d : found)
        if (QFile::exists(data.filePath(d + "/Usage/hits.jsonl")))
            logPath = data.filePath(d + "/Usage/hits.jsonl");
    ASSERT_FALSE(logPath.isEmpty());
    QFile logFile(logPath);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = logFile.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("el").toString(),
              "/media/card/clip.mp4");
    EXPECT_EQ(logFile.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile::remove(logPath);
    UserDefaults::setStandardUserDefaults(nullptr);
}

TEST(GoogleAnalytics, OnlyHttpEndpointsAreUsed) {
    UserDefaults defaults;
    UserDefaults::setStandardUserDefaults(&defaults);
    for (const char* endpoint : {"file:///tmp/x", "ftp://127.0.0.1/", "not a url"}) {
        defaults.setObject(QString(endpoint), GoogleAnalytics::kEndpointKey);
        EXPECT_NE(dynamic_cast<JsonLinesUsageHitSink*>(GoogleAnalytics::sinkFromSettings().get()),
                  nullptr)
            << endpoint;
    }
    defaults.setObject(QString("http://127.0.0.1:9/collect"), GoogleAnalytics::kEndpointKey);
    EXPECT_NE(dynamic_cast<HttpUsageHitSink*>(GoogleAnalytics::sinkFromSettings().get()), nullptr);
    UserDefaults::setStandardUserDefaults(nullptr);
}

namespace {

constexpr QByteArrayView kNoContent = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n";

// The body of the first complete HTTP request in `buffer`, which it leaves with the rest; none
// while the request is still incomplete.
std::optional<QByteArray> takeRequestBody(QByteArray& buffer) {
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QByteArray lower = buffer.left(headerEnd).toLower();
    const int at = lower.indexOf("content-length:");
    const int length =
        at < 0 ? 0 : lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    QByteArray body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return body;
}

// Collects the bodies of HTTP requests made to a loopback server, answering each.
struct LoopbackCollector {
    QTcpServer server;
    QList<QByteArray> bodies;
    LoopbackCollector() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    while (std::optional<QByteArray> body = takeRequestBody(*buffer)) {
                        bodies << *body;
                        socket->write(kNoContent.data(), kNoContent.size());
                    }
                });
            }
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1/collect").arg(server.serverPort()); }
};

// A loopback HTTP server on a thread of its own: it takes requests while the thread that makes
// them is busy or blocked, and answers none until it is released. The hang guard releases it
// too, so that a caller blocked on its first answer fails instead of hanging.
class HoldingServer {
  public:
    HoldingServer() {
        host_ = new QObject;
        host_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            host_, [this] { start(); }, Qt::BlockingQueuedConnection);
    }
    ~HoldingServer() {
        // The server, its sockets and its guard are the host's children: gone on their thread.
        QMetaObject::invokeMethod(
            host_, [this] { delete host_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool listening() const { return port_ != 0; }
    QString url() const { return QString("http://127.0.0.1:%1/collect").arg(port_); }
    // Any thread. Answers what is held, and from then on every request at once.
    void release() {
        QMetaObject::invokeMethod(
            host_, [this] { answerHeld(); }, Qt::QueuedConnection);
    }
    // Any thread. Whether the hang guard, not the test, released the server.
    bool releasedByGuard() const { return releasedByGuard_; }
    // Any thread. The bodies taken so far.
    QList<QByteArray> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

  private:
    // On the server's thread.
    void start() {
        auto* server = new QTcpServer(host_);
        if (server->listen(QHostAddress::LocalHost, 0))
            port_ = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, host_, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    while (std::optional<QByteArray> body = takeRequestBody(*buffer)) {
                        {
                            std::lock_guard lock(mutex_);
                            bodies_ << *body;
                        }
                        if (released_)
                            socket->write(kNoContent.data(), kNoContent.size());
                        else
                            held_ << socket;
                    }
                });
            }
        });
        QTimer::singleShot(kHangGuard, host_, [this] {
            if (!released_) {
                releasedByGuard_ = true;
                answerHeld();
            }
        });
    }
    void answerHeld() {
        released_ = true;
        for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {}))
            if (socket)
                socket->write(kNoContent.data(), kNoContent.size());
    }

    QThread thread_;
    QObject* host_ = nullptr;  // lives on thread_
    std::atomic<quint16> port_{0};
    std::atomic<bool> releasedByGuard_{false};
    bool released_ = false;             // server's thread only
    QList<QPointer<QTcpSocket>> held_;  // server's thread only: one entry per held request
    mutable std::mutex mutex_;
    QList<QByteArray> bodies_;  // guarded by mutex_
};

bool waitFor(const std::function<bool()>& done, int ms = kHangGuardMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace

TEST(GoogleAnalytics, HitsReachAnHttpEndpointOnLoopback) {
    LoopbackCollector collector;
    ASSERT_TRUE(collector.server.isListening());
    UserDefaults defaults;
    defaults.setObject(collector.url(), GoogleAnalytics::kEndpointKey);
    UserDefaults::setStandardUserDefaults(&defaults);
    GoogleAnalytics::setSinkFactory(nullptr);
    GoogleAnalytics& ga = GoogleAnalytics::shared();
    ga.setDataAnalyticsTrackerID("UA-123456789-1", "client", "App", "1.0", "en");
    ga.collectEventHit("Module Export", "ExportOrvaneTool", QString(), 0);
    ga.collectEventHit("Orvane Export", "Export_FileName", "clip.mp4", 0);
    ASSERT_TRUE(waitFor([&] { return collector.bodies.size() == 2; }));
    QStringList actions;
    for (const QByteArray& body : collector.bodies)
        actions << QJsonDocument::fromJson(body).object().value("ea").toString();
    actions.sort();
    EXPECT_EQ(actions, QStringList({"ExportOrvaneTool", "Export_FileName"}));
    ga.releaseAllData();
    UserDefaults::setStandardUserDefaults(nullptr);
}

TEST(GoogleAnalytics, AServerThatNeverAnswersDoesNotDelayTheCaller) {
    HoldingServer server;
    ASSERT_TRUE(server.listening());
    // The client gives up on no request before the server answers.
    auto sink = std::make_unique<HttpUsageHitSink>(server.url(), kHangGuardMs);
    // The server answers nothing until every call has returned. A caller that waits for an
    // answer in an event loop of its own runs this inside its calls; one that blocks outright
    // stays in them until the hang guard releases the server.
    bool inCalls = true;
    bool ranInsideTheCalls = false;
    QObject observer;
    QTimer::singleShot(0, &observer, [&] {
        if (inCalls) {
            ranInsideTheCalls = true;
            server.release();
        }
    });
    for (int i = 0; i < HttpUsageHitSink::kMaxInFlight * 2; ++i)
        sink->deliver(QJsonObject{{"n", i}});
    inCalls = false;
    EXPECT_FALSE(ranInsideTheCalls) << "the caller waited for the server in an event loop";
    EXPECT_FALSE(server.releasedByGuard()) << "the caller waited for the server";
    server.release();

    // Handing hits over only queued them: the first kMaxInFlight reach the server, the rest
    // were dropped instead of piling up.
    ASSERT_TRUE(waitFor(
        [&] { return server.bodies().size() >= qsizetype(HttpUsageHitSink::kMaxInFlight); }));
    std::set<int> sent;
    for (const QByteArray& body : server.bodies())
        sent.insert(QJsonDocument::fromJson(body).object().value("n").toInt(-1));
    std::set<int> first;
    for (int i = 0; i < HttpUsageHitSink::kMaxInFlight; ++i)
        first.insert(i);
    EXPECT_EQ(sent, first);
}
