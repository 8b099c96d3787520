/*
 * Turns a tracker identity and a hit into one flat JSON record, and provides two sinks that handle
 * records off the main thread. The HTTP sink posts through a QNetworkAccessManager living on its
 * own QThread; the file sink appends lines on a SerialQueue. In both, deliver() only serialises
 * and queues, so the caller never waits on the network or disk. Failures are logged under the
 * file's own logging category and otherwise dropped.
 */
#include "GoogleAnalytics/UsageHit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <atomic>

#include "Platform/SerialQueue.h"

Q_LOGGING_CATEGORY(lcUsage, "orvane.usage")

namespace {

const char* kindName(UsageHit::Kind kind) {
    switch (kind) {
        case UsageHit::Kind::Event:
            return "event";
        case UsageHit::Kind::Timing:
            return "timing";
        case UsageHit::Kind::ScreenView:
            return "screenview";
        case UsageHit::Kind::Exception:
            return "exception";
    }
    // A Kind value outside the enumerators is written as "event".
    return "event";
}

// Only null is left out: an empty string still writes the key with "".
void putIfSet(QJsonObject& o, const char* key, const QString& value) {
    if (!value.isNull())
        o.insert(QLatin1String(key), value);
}

}  // namespace

QJsonObject usageHitRecord(const UsageTrackerInfo& tracker, const UsageHit& hit) {
    QJsonObject o;
    o.insert("type", QLatin1String(kindName(hit.kind)));
    putIfSet(o, "tid", tracker.trackingId);
    putIfSet(o, "cid", tracker.clientId);
    putIfSet(o, "an", tracker.appName);
    putIfSet(o, "av", tracker.appVersion);
    putIfSet(o, "ul", tracker.language);
    // std::map walks the indices in ascending order (cd1, cd2, …), and these keys go on every kind
    // of hit.
    for (const auto& [index, value] : tracker.customDimensions)
        o.insert(QStringLiteral("cd%1").arg(index), value);
    switch (hit.kind) {
        case UsageHit::Kind::Event:
            putIfSet(o, "ec", hit.category);
            putIfSet(o, "ea", hit.action);
            putIfSet(o, "el", hit.label);
            // The value is always written for events, even when it is 0.
            o.insert("ev", hit.value);
            break;
        case UsageHit::Kind::Timing:
            putIfSet(o, "utc", hit.category);
            putIfSet(o, "utv", hit.timerName);
            putIfSet(o, "utl", hit.label);
            o.insert("utt", hit.value);
            break;
        case UsageHit::Kind::ScreenView:
            putIfSet(o, "cd", hit.screenName);
            break;
        case UsageHit::Kind::Exception:
            // The exception description comes from label and the fatal flag from value.
            putIfSet(o, "exd", hit.label);
            o.insert("exf", hit.value);
            break;
    }
    return o;
}

// The network objects live on their own thread; deliver() only queues a call to it.
struct HttpUsageHitSink::Worker {
    QThread thread;
    QObject* context = nullptr;  // lives on `thread`
    QNetworkAccessManager* manager = nullptr;
    QUrl endpoint;
    int timeoutMs = 10000;
    std::atomic<int> inFlight{0};
};

// The manager is made by a queued call, so it is built on the worker thread with the context as
// its parent. Queued calls to one thread run in order, so any post queued later finds the manager
// already set.
HttpUsageHitSink::HttpUsageHitSink(QString endpoint, int timeoutMs) : worker_(new Worker) {
    worker_->endpoint = QUrl(endpoint);
    worker_->timeoutMs = timeoutMs;
    worker_->thread.setObjectName("orvane.usage.http");
    worker_->context = new QObject;
    worker_->context->moveToThread(&worker_->thread);
    worker_->thread.start();
    Worker* w = worker_.get();
    QMetaObject::invokeMethod(
        w->context, [w] { w->manager = new QNetworkAccessManager(w->context); },
        Qt::QueuedConnection);
}

HttpUsageHitSink::~HttpUsageHitSink() {
    Worker* w = worker_.get();
    // The manager and its replies are children of the context: destroyed on their own thread.
    QMetaObject::invokeMethod(
        w->context, [w] { delete w->context; }, Qt::BlockingQueuedConnection);
    w->thread.quit();
    w->thread.wait();
}

void HttpUsageHitSink::deliver(const QJsonObject& record) {
    Worker* w = worker_.get();
    // deliver() runs only on the main thread, while the worker only decrements, so the count can
    // only fall between this check and the increment, and the limit holds.
    if (w->inFlight.load() >= kMaxInFlight) {
        qCDebug(lcUsage) << "usage hit dropped: too many requests outstanding";
        return;
    }
    // The count rises before queuing and falls in the finished handler, so posts that are queued
    // but not yet started count toward the limit too.
    ++w->inFlight;
    const QByteArray body = QJsonDocument(record).toJson(QJsonDocument::Compact);
    QMetaObject::invokeMethod(
        w->context,
        [w, body] {
            QNetworkRequest request(w->endpoint);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            // A stalled transfer is aborted with an error, and that still emits finished, so
            // inFlight always comes back down.
            request.setTransferTimeout(w->timeoutMs);
            QNetworkReply* reply = w->manager->post(request, body);
            QObject::connect(reply, &QNetworkReply::finished, reply, [w, reply] {
                if (reply->error() != QNetworkReply::NoError)
                    qCDebug(lcUsage) << "usage hit not delivered:" << reply->errorString();
                --w->inFlight;
                // deleteLater is used because the reply is still inside its own finished signal.
                reply->deleteLater();
            });
        },
        Qt::QueuedConnection);
}

struct JsonLinesUsageHitSink::Writer {
    QString path;
    // One serial queue means lines from successive deliver() calls are appended in call order.
    SerialQueue queue{"orvane.usage.log"};
};

JsonLinesUsageHitSink::JsonLinesUsageHitSink(QString filePath) : writer_(new Writer) {
    writer_->path = std::move(filePath);
}

JsonLinesUsageHitSink::~JsonLinesUsageHitSink() = default;

void JsonLinesUsageHitSink::deliver(const QJsonObject& record) {
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    line.append('\n');
    // The path is copied into the task, so the task never touches writer_.
    const QString path = writer_->path;
    writer_->queue.async([path, line] {
        // The folder is created on every write, so a deleted folder comes back.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A first WriteOnly open creates the file empty, so owner-only permissions are set before
        // any content lands; the append open below then writes the line.
        const bool fresh = !file.exists();
        if (fresh && file.open(QIODevice::WriteOnly))  // the log names local files: owner only
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.close();
        // A short write is logged the same way as a failed open.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size())
            qCWarning(lcUsage) << "usage log not written:" << path << file.errorString();
    });
}

void JsonLinesUsageHitSink::flush() {
    writer_->queue.waitUntilIdle();
}
