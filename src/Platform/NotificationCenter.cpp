/*
 * Observers live as shared entries in a list guarded by mutex_. postNotification copies the
 * matching entries under the lock, then calls each one without it. Every call is bracketed by
 * adding and removing the thread's id in the entry's delivering list, then waking deliveryEnded_.
 * removeWhere unlinks entries and clears their alive flag under the same lock, then sleeps on
 * deliveryEnded_ until none of them is being called on another thread.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    // Created on first use; initialising a function-local static is thread-safe.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const QString& name,
                                                          const void* sender, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = std::make_shared<Entry>();
    entry->token = nextToken_++;
    entry->owner = owner;
    entry->name = name;
    entry->sender = sender;
    entry->handler = std::move(handler);
    entries_.push_back(entry);
    return entry->token;
}

template <typename Match>
void NotificationCenter::removeWhere(Match match) {
    // Only deliveries on other threads are waited for, since a thread waiting on its own
    // unfinished call would never wake.
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    std::vector<EntryPtr> removed;
    std::erase_if(entries_, [&](const EntryPtr& e) {
        if (!match(*e))
            return false;
        // A post that copied this entry earlier sees the cleared flag at its per-entry check and
        // skips the call.
        e->alive = false;
        removed.push_back(e);
        return true;
    });
    const auto busyElsewhere = [&] {
        for (const EntryPtr& e : removed) {
            for (std::thread::id id : e->delivering) {
                if (id != self)
                    return true;
            }
        }
        return false;
    };
    // The wait releases mutex_ so delivering threads can unmark themselves, and it rechecks after
    // every wake-up.
    deliveryEnded_.wait(lock, [&] { return !busyElsewhere(); });
}

void NotificationCenter::removeObserver(Token token) {
    removeWhere([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* owner) {
    removeWhere([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
    removeWhere([owner, &name](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::postNotification(const QString& name, const void* sender,
                                          const QVariant& object) {
    std::vector<EntryPtr> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_) {
            if ((e->name.isEmpty() || e->name == name) && (!e->sender || e->sender == sender)) {
                matching.push_back(e);
            }
        }
    }
    const Notification note{name, sender, object};
    const std::thread::id self = std::this_thread::get_id();
    // The entries are kept alive by `matching`, so a handler that removes itself (or another)
    // cannot free what is being called. An entry is checked and marked as delivering in one
    // step, so a removal either comes first (no call) or waits for the call to end.
    for (const auto& e : matching) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!e->alive)
                continue;
            e->delivering.push_back(self);
        }
        e->handler(note);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // One id is erased, not all of them: a handler that posts again can nest a second call
            // to the same entry on this thread.
            e->delivering.erase(std::find(e->delivering.begin(), e->delivering.end(), self));
        }
        deliveryEnded_.notify_all();
    }
}
