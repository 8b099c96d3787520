#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A notification: a name, the object that posted it (may be null) and a value.
struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariant object;
};

// Synchronous delivery on the posting thread, in the order observers were added. Observers may
// be added or removed from any thread and from inside a handler, also their own: a handler that
// was removed before its turn is not called; one added during a delivery waits for the next post.
class NotificationCenter {
  public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Any thread. Observes `name` (empty: every name) from `sender` (null: any sender). `owner`
    // groups observers for removeObserver(owner). Answers a token that never repeats.
    Token addObserver(const void* owner, const QString& name, const void* sender, Handler handler);

    // Any thread. Removing an unknown token or owner does nothing.
    void removeObserver(Token token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const QString& name);

    // Any thread; handlers run on the calling thread before this returns.
    void postNotification(const QString& name, const void* sender = nullptr,
                          const QVariant& object = {});

  private:
    struct Entry {
        Token token;
        const void* owner;
        QString name;
        const void* sender;
        Handler handler;
        std::shared_ptr<std::atomic<bool>> alive;
    };

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token nextToken_ = 1;
};
