#include "Platform/NotificationCenter.h"

#include <algorithm>
#include <atomic>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const QString& name,
                                                          const void* sender, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry =
        std::make_shared<Entry>(Entry{nextToken_++, owner, name, sender, std::move(handler),
                                      std::make_shared<std::atomic<bool>>(true)});
    entries_.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [token](const std::shared_ptr<Entry>& e) {
        if (e->token != token)
            return false;
        e->alive->store(false);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [owner](const std::shared_ptr<Entry>& e) {
        if (e->owner != owner)
            return false;
        e->alive->store(false);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner, const QString& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(entries_, [owner, &name](const std::shared_ptr<Entry>& e) {
        if (e->owner != owner || e->name != name)
            return false;
        e->alive->store(false);
        return true;
    });
}

void NotificationCenter::postNotification(const QString& name, const void* sender,
                                          const QVariant& object) {
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_) {
            if ((e->name.isEmpty() || e->name == name) && (!e->sender || e->sender == sender)) {
                matching.push_back(e);
            }
        }
    }
    const Notification note{name, sender, object};
    // The entries are kept alive by `matching`, so a handler that removes itself (or another)
    // cannot free what is being called.
    for (const auto& e : matching) {
        if (e->alive->load())
            e->handler(note);
    }
}
