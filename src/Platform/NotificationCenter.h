#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
// Removal waits until no delivery to a removed observer runs on another thread, so an observer
// may be destroyed as soon as its removal returns. A delivery on the removing thread itself (a
// handler removing itself or another) is not waited for. Two handlers that run on two threads
// and each remove the other's observer wait for each other: do not.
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
        bool alive = true;                        // guarded by mutex_
        std::vector<std::thread::id> delivering;  // guarded by mutex_; one per running call
    };
    using EntryPtr = std::shared_ptr<Entry>;

    // Takes the entries that `match` selects out of the list, then waits for their deliveries on
    // other threads to end.
    template <typename Match>
    void removeWhere(Match match);

    std::mutex mutex_;
    std::condition_variable deliveryEnded_;
    std::vector<EntryPtr> entries_;
    Token nextToken_ = 1;
};
