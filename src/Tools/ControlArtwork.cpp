/*
 * Draws the control kit's images in code and hands them to ImageStore under fixed names. makers()
 * pairs each name with a lambda that renders one image on an antialiased canvas. registerImages
 * passes the whole list to ImageStore once, through call_once. image() registers before every
 * lookup, so callers need no setup order. names() reads the same list, so an entry added to
 * makers() is both registered and listed.
 */
#include "Tools/ControlArtwork.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <mutex>

#include "Platform/ImageStore.h"

namespace {

const QColor kAccent(46, 147, 157);
const QColor kAccentDark(28, 104, 112);
const QColor kFrame(140, 140, 140);
const QColor kGlyph(103, 103, 103);

// Each image starts fully transparent, so only the painted shape shows.
QImage canvas(int w, int h, const std::function<void(QPainter&)>& draw) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// Nine-pixel square glyph: pointing down when expanded ("table_expand"), pointing right when
// collapsed ("table_shrink").
QImage triangle(bool expanded) {
    return canvas(9, 9, [expanded](QPainter& p) {
        QPainterPath path;
        if (expanded) {  // pointing down
            path.moveTo(0.5, 2);
            path.lineTo(8.5, 2);
            path.lineTo(4.5, 7.5);
        } else {  // pointing right
            path.moveTo(2, 0.5);
            path.lineTo(7.5, 4.5);
            path.lineTo(2, 8.5);
        }
        path.closeSubpath();
        p.fillPath(path, kGlyph);
    });
}

// A 12x12 box inset one pixel inside 14x14. It is shrunk by half a pixel on each side so the
// centred one-pixel pen falls on whole pixels.
QImage checkBox(bool on) {
    return canvas(14, 14, [on](QPainter& p) {
        const QRectF box(1, 1, 12, 12);
        p.setPen(QPen(on ? kAccentDark : kFrame, 1));
        p.setBrush(on ? kAccent : QColor(Qt::white));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        if (!on)
            return;
        // The white tick is drawn only on the filled, checked face, with round caps and joins.
        QPainterPath tick;
        tick.moveTo(3.8, 7.2);
        tick.lineTo(6.0, 9.6);
        tick.lineTo(10.3, 4.3);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
}

QImage radio(bool on) {
    return canvas(14, 14, [on](QPainter& p) {
        p.setPen(QPen(on ? kAccentDark : kFrame, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        if (!on)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(4, 4, 6, 6));
    });
}

// A rounded bar whose middle column and row are plain, so it stretches cleanly.
QImage bar(int w, int h, const QColor& fill, const QColor& edge) {
    // The radius is half the shorter side, minus the half-pixel inset. An 11x5 bar gets r = 2.5
    // and is drawn with 2.0, so its short ends come out fully round.
    return canvas(w, h, [=](QPainter& p) {
        const qreal r = std::min(w, h) / 2.0;
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r - 0.5, r - 0.5);
    });
}

QImage knob() {
    return canvas(13, 13, [](QPainter& p) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(4.5, 4.5, 4, 4));
    });
}

// A 15x10 stepper face: "hot" uses the accent fill and a white arrow, otherwise a light face with
// a grey arrow.
QImage chevron(bool up, bool hot) {
    return canvas(15, 10, [=](QPainter& p) {
        p.setPen(QPen(hot ? kAccentDark : QColor(200, 200, 200), 1));
        p.setBrush(hot ? kAccent : QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(0.5, 0.5, 14, 9), 2, 2);
        QPainterPath path;
        if (up) {
            path.moveTo(4, 7);
            path.lineTo(7.5, 3);
            path.lineTo(11, 7);
        } else {
            path.moveTo(4, 3);
            path.lineTo(7.5, 7);
            path.lineTo(11, 3);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.fillPath(path, hot ? QColor(Qt::white) : kGlyph);
    });
}

QImage popupFace(bool down) {
    return canvas(21, 22, [down](QPainter& p) {
        QLinearGradient g(0, 0, 0, 22);
        g.setColorAt(0, down ? QColor(205, 205, 205) : QColor(252, 252, 252));
        g.setColorAt(1, down ? QColor(185, 185, 185) : QColor(228, 228, 228));
        p.setPen(QPen(kFrame, 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, 20, 21), 4, 4);
    });
}

// Built once on first call and shared by registerImages and names(). h_background and v_background
// draw the same 11x11 bar; the two knobs differ only in which side is 7.
const std::vector<std::pair<QString, std::function<QImage()>>>& makers() {
    static const std::vector<std::pair<QString, std::function<QImage()>>> list = {
        {"table_expand", [] { return triangle(true); }},
        {"table_shrink", [] { return triangle(false); }},
        {"custom_chk_on", [] { return checkBox(true); }},
        {"custom_chk_off", [] { return checkBox(false); }},
        {"custom_radio_on", [] { return radio(true); }},
        {"custom_radio_off", [] { return radio(false); }},
        {"slider-track-image",
         [] { return bar(11, 5, QColor(205, 205, 205), QColor(170, 170, 170)); }},
        {"slider-track-pos-image", [] { return bar(11, 5, kAccent, kAccentDark); }},
        {"slider-knob-normal", [] { return knob(); }},
        {"h_background", [] { return bar(11, 11, QColor(236, 236, 236), QColor(214, 214, 214)); }},
        {"v_background", [] { return bar(11, 11, QColor(236, 236, 236), QColor(214, 214, 214)); }},
        {"h_knob", [] { return bar(11, 7, QColor(160, 160, 160), QColor(140, 140, 140)); }},
        {"v_knob", [] { return bar(7, 11, QColor(160, 160, 160), QColor(140, 140, 140)); }},
        {"upButton", [] { return chevron(true, false); }},
        {"upButton_hot", [] { return chevron(true, true); }},
        {"downButton", [] { return chevron(false, false); }},
        {"downButton_hot", [] { return chevron(false, true); }},
        {"popupbutton_nor", [] { return popupFace(false); }},
        {"popupbutton_down", [] { return popupFace(true); }},
    };
    return list;
}

}  // namespace

void ControlArtwork::registerImages() {
    // call_once makes repeated or concurrent calls register the list only once.
    static std::once_flag once;
    std::call_once(once, [] { ImageStore::registerMakers(makers()); });
}

QImage ControlArtwork::image(const QString& name) {
    registerImages();
    return ImageStore::named(name);
}

QStringList ControlArtwork::names() {
    // Does not register anything; it only reads the names in makers().
    return ImageStore::namesOf(makers());
}
