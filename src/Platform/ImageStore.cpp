/*
 * Keeps a process-wide name-to-image cache and a name-to-maker table under one mutex. named()
 * checks the cache first, otherwise runs the maker or loads Resources/images/<name>.png, and
 * caches only non-null results. Registering an image drops the name's maker, and registering a
 * maker drops its cached image, so each registration replaces what the name gave before.
 */
#include "Platform/ImageStore.h"

#include <QFile>
#include <QHash>
#include <mutex>

#include "Platform/Bundle.h"

namespace {

struct Store {
    std::mutex mutex;
    QHash<QString, QImage> images;
    QHash<QString, ImageStore::Maker> makers;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

QImage ImageStore::named(const QString& name) {
    if (name.isEmpty())
        return {};
    Store& s = store();
    Maker maker;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.images.constFind(name);
        if (it != s.images.constEnd())
            return *it;
        maker = s.makers.value(name);
    }
    QImage image;
    if (maker) {
        image = maker();
    } else {
        const QString path = Bundle::mainBundle().pathForResource(name, "png", "images");
        if (!path.isEmpty())
            image.load(path);
    }
    // A failed make or load is not cached, so the next call tries again.
    if (image.isNull())
        return {};
    std::lock_guard lock(s.mutex);
    s.images.insert(name, image);
    return image;
}

QPixmap ImageStore::pixmapNamed(const QString& name) {
    const QImage image = named(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

void ImageStore::registerImage(const QString& name, const QImage& image) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.makers.remove(name);
    s.images.insert(name, image);
}

void ImageStore::registerMaker(const QString& name, Maker maker) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.images.remove(name);
    s.makers.insert(name, std::move(maker));
}

void ImageStore::registerMakers(const NamedMakers& makers) {
    for (const auto& [name, maker] : makers)
        registerMaker(name, maker);
}

QStringList ImageStore::namesOf(const NamedMakers& makers) {
    QStringList names;
    for (const auto& entry : makers)
        names << entry.first;
    return names;
}

void ImageStore::remove(const QString& name) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.images.remove(name);
    s.makers.remove(name);
}
