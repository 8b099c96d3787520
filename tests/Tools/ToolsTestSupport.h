#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <ostream>

#include "Tools/ImageStretchDrawing.h"

// Shared helpers of the control-kit tests.

inline std::ostream& operator<<(std::ostream& os, const QRectF& r) {
    return os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

// One drawn piece: where it comes from in the image and where it lands.
inline void expectPiece(const StretchPiece& p, QRectF src, QRectF dst) {
    EXPECT_EQ(p.source, src) << "source " << p.source;
    EXPECT_EQ(p.destination, dst) << "destination " << p.destination;
}

// Where the pictures for people go: <build>/screenshots (the bundle folder's sibling).
inline QString screenshotFolder() {
    QString dir = qEnvironmentVariable("ORVANE_BUNDLE_DIR");
    // Run outside ctest: the executable sits in <build>/tests/Tools.
    dir = dir.isEmpty() ? QDir(QCoreApplication::applicationDirPath() + "/../..").absolutePath()
                        : QFileInfo(dir).absolutePath();
    dir += "/screenshots";
    QDir().mkpath(dir);
    return dir;
}

// Renders a widget into <build>/screenshots/<name>.png and answers the image. A `scale` above 1
// saves a magnified copy for small controls; the answered image stays at scale 1.
inline QImage saveScreenshot(QWidget& widget, const QString& name, int scale = 1) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image);
    if (scale <= 1) {
        image.save(screenshotFolder() + "/" + name + ".png");
        return image;
    }
    QImage large(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    large.setDevicePixelRatio(scale);
    large.fill(Qt::white);
    widget.render(&large);
    large.save(screenshotFolder() + "/" + name + ".png");
    return image;
}

// A solid image of one colour.
inline QImage solidImage(int w, int h, const QColor& c) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(c);
    return image;
}
