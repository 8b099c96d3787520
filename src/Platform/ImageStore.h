#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// Images looked up by name. Every image is the project's own: registered by code at start-up,
// drawn by a registered maker at first use, or generated into Resources/images/<name>.png by a
// project tool. A name that none of these knows gives a null image. Main thread.
class ImageStore {
  public:
    using Maker = std::function<QImage()>;

    // The image for `name`; null when unknown. Made images are kept after the first use.
    static QImage named(const QString& name);
    static QPixmap pixmapNamed(const QString& name);

    // Registers (or replaces) an image under `name`.
    static void registerImage(const QString& name, const QImage& image);
    // Registers a maker that draws the image when it is first asked for; an image already made
    // under that name is dropped.
    static void registerMaker(const QString& name, Maker maker);
    // A named set of makers (an artwork family), registered all at once, and its names.
    using NamedMakers = std::vector<std::pair<QString, Maker>>;
    static void registerMakers(const NamedMakers& makers);
    static QStringList namesOf(const NamedMakers& makers);
    // Forgets `name` (its image and its maker).
    static void remove(const QString& name);
};
