/*
 * Draws the application's built-in artwork with QPainter and hands it to ImageStore as named
 * makers. Each image comes from a small function that paints onto a transparent, antialiased
 * canvas. buttonFace, pageTab, roundIcon, flatIcon and markGlyph are shared builders, and the
 * glyph lambdas draw in fractions of the icon size so one glyph serves any size. makers() builds
 * the name-to-maker list once, and addPair gives each two-state control a normal and a pressed or
 * focused maker from one bool function. registerImages passes that list to ImageStore once per
 * process; image registers before each lookup, while names only reads the list.
 */
#include "Tools/ShellArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/ImageStore.h"

namespace {

const QColor kTeal(63, 154, 160);
const QColor kTealDark(40, 110, 116);
const QColor kAccent(84, 177, 184);
const QColor kGlyph(70, 70, 70);
const QColor kFocus(255, 190, 40);

using Draw = std::function<void(QPainter&)>;
using Maker = std::function<QImage()>;

// Every image starts here: a premultiplied ARGB image of w by h pixels cleared to transparent, so
// whatever `draw` leaves unpainted stays see-through. Antialiasing is on for curved edges, and
// `draw` paints in pixel coordinates with (0, 0) at the top left.
QImage canvas(int w, int h, const Draw& draw) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// A rounded push-button face with a soft vertical gradient; stretched three-part.
QImage buttonFace(int w, int h, const QColor& top, const QColor& bottom, const QColor& edge,
                  qreal radius) {
    // The half-pixel inset puts the 1-pixel edge on pixel centres so it stays crisp, and the size
    // w - 1 by h - 1 keeps the whole stroke inside the image. The gradient runs from `top` at y 0
    // to `bottom` at y h.
    return canvas(w, h, [=](QPainter& p) {
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(edge, 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    });
}

// A page tab: rounded at the top only.
QImage pageTab(int w, int h, const QColor& fill, const QColor& edge) {
    // The path is left open: it starts at the bottom left, climbs, rounds both top corners with
    // quadratic curves of radius 4 and ends at the bottom right. The pen therefore strokes three
    // sides and no bottom edge, while the brush still fills the enclosed area.
    return canvas(w, h, [=](QPainter& p) {
        QPainterPath path;
        const qreal r = 4;
        path.moveTo(0.5, h);
        path.lineTo(0.5, r + 0.5);
        path.quadTo(0.5, 0.5, r + 0.5, 0.5);
        path.lineTo(w - r - 0.5, 0.5);
        path.quadTo(w - 0.5, 0.5, w - 0.5, r + 0.5);
        path.lineTo(w - 0.5, h);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawPath(path);
    });
}

// A round icon button: a disc (pressed: darker) with a glyph drawn in a unit square.
QImage roundIcon(int size, bool down, const std::function<void(QPainter&, qreal)>& glyph) {
    // The disc is inset half a pixel like the button faces. The pen is cleared before the glyph
    // runs, so glyphs built from drawRect and drawPath come out as filled shapes in the brush
    // colour. `size` is passed to the glyph as its scale.
    return canvas(size, size, [=](QPainter& p) {
        p.setPen(QPen(down ? kTealDark : QColor(190, 190, 190), 1));
        p.setBrush(down ? kAccent : QColor(250, 250, 250));
        p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
        p.setPen(Qt::NoPen);
        p.setBrush(down ? QColor(Qt::white) : kGlyph);
        glyph(p, size);
    });
}

// A flat icon (no face): the glyph in grey, pressed in the accent colour.
QImage flatIcon(int size, bool down, const std::function<void(QPainter&, qreal)>& glyph) {
    // Unlike in roundIcon, the pen stays on at 1.6 pixels with round caps, so glyph lines are
    // strokes. The brush has the same colour, which fills closed shapes unless the glyph sets
    // Qt::NoBrush first, as the outline glyphs below do.
    return canvas(size, size, [=](QPainter& p) {
        const QColor c = down ? kTealDark : kGlyph;
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(c);
        glyph(p, size);
    });
}

// A filled triangle pointing right, with its base at x0 and its tip at x1, both as fractions of
// `s`, spanning 0.28 to 0.72 of the height. For play at s 32 with 0.4 and 0.72, the points are
// (12.8, 8.96), (23.04, 16) and (12.8, 23.04).
void triangleRight(QPainter& p, qreal s, qreal x0, qreal x1) {
    QPainterPath t;
    t.moveTo(s * x0, s * 0.28);
    t.lineTo(s * x1, s * 0.5);
    t.lineTo(s * x0, s * 0.72);
    t.closeSubpath();
    p.drawPath(t);
}

void triangleLeft(QPainter& p, qreal s, qreal x0, qreal x1) {
    QPainterPath t;
    t.moveTo(s * x1, s * 0.28);
    t.lineTo(s * x0, s * 0.5);
    t.lineTo(s * x1, s * 0.72);
    t.closeSubpath();
    p.drawPath(t);
}

// A 128-pixel square with no two-state pair. The rounded background is inset 6 pixels on each
// side, and later shapes are painted over it in order.
QImage appIcon() {
    return canvas(128, 128, [](QPainter& p) {
        QLinearGradient g(0, 0, 0, 128);
        g.setColorAt(0, kAccent);
        g.setColorAt(1, kTealDark);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(6, 6, 116, 116), 26, 26);
        // A film frame with a play triangle and two speed strokes.
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawRoundedRect(QRectF(24, 36, 80, 56), 8, 8);
        p.setBrush(kTeal);
        // Five holes along the top and bottom of the frame, 15 pixels apart at x 30, 45, 60, 75
        // and 90. The last ends at 98, inside the frame's right edge at 104.
        for (int i = 0; i < 5; ++i) {
            p.drawRect(QRectF(30 + i * 15, 40, 8, 5));
            p.drawRect(QRectF(30 + i * 15, 83, 8, 5));
        }
        QPainterPath play;
        play.moveTo(58, 51);
        play.lineTo(80, 64);
        play.lineTo(58, 77);
        play.closeSubpath();
        p.setBrush(kTealDark);
        p.drawPath(play);
        p.setPen(QPen(kTealDark, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(38, 56), QPointF(50, 56));
        p.drawLine(QPointF(34, 64), QPointF(50, 64));
        p.drawLine(QPointF(38, 72), QPointF(50, 72));
    });
}

// The filmstrip's speed-mark frame: two side handles 10 points wide joined by a top and a bottom
// border; 23 wide so that the middle column stretches.
QImage trimFrame(bool focus) {
    // The two borders are 3 pixels high across the full width. The handles are drawn over them at
    // x 0 to 10 and 13 to 23, which leaves a 3-pixel middle column (x 10 to 13) holding only the
    // borders; that column is the part that stretches.
    const int w = 23, h = 57;
    return canvas(w, h, [=](QPainter& p) {
        const QColor c = focus ? kFocus : QColor(225, 225, 225);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(0, 0, w, 3));
        p.drawRect(QRectF(0, h - 3, w, 3));
        p.drawRoundedRect(QRectF(0, 0, 10, h), 2, 2);
        p.drawRoundedRect(QRectF(w - 10, 0, 10, h), 2, 2);
        p.setBrush(focus ? QColor(120, 80, 0) : QColor(120, 120, 120));
        // Two 1-pixel grip lines per handle: x 4 and 6.5 on the left, 15.5 and 18 on the right.
        // Each is 16 tall and centred vertically, from h / 2 - 8 = 20.5 to 36.5.
        for (qreal x : {4.0, 6.5, w - 7.5, w - 5.0})
            p.drawRect(QRectF(x, h / 2.0 - 8, 1, 16));
    });
}

// An 11 by 16 rounded block in `fill`. When focused, the fill is lightened with
// QColor::lighter(120) and a 2-pixel bar in the focus colour covers the bottom two rows (y 14 to
// 16).
QImage speedBackground(const QColor& fill, bool focus) {
    return canvas(11, 16, [=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(focus ? fill.lighter(120) : fill);
        p.drawRoundedRect(QRectF(0, 0, 11, 16), 3, 3);
        if (focus) {
            p.setBrush(kFocus);
            p.drawRect(QRectF(0, 14, 11, 2));
        }
    });
}

// A 14-pixel square for stroke-only mark glyphs. The brush is cleared, so polylines and arcs are
// drawn as 1.5-pixel round-capped lines, white normally and in the focus colour when focused.
// These glyphs use absolute pixel coordinates, not fractions.
QImage markGlyph(bool focus, const std::function<void(QPainter&)>& glyph) {
    return canvas(14, 14, [=](QPainter& p) {
        p.setPen(QPen(focus ? kFocus : QColor(Qt::white), 1.5, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        glyph(p);
    });
}

// A closed five-sided pin: a rectangle 10 wide from y 0.5 to 9 that narrows to a point at (5.5,
// 14.5). Two white bars, 1.6 wide and 5 high, sit inside it at x 3 and 6.4.
QImage freezeMarker(bool focus) {
    return canvas(11, 15, [=](QPainter& p) {
        QPainterPath pin;
        pin.moveTo(0.5, 0.5);
        pin.lineTo(10.5, 0.5);
        pin.lineTo(10.5, 9);
        pin.lineTo(5.5, 14.5);
        pin.lineTo(0.5, 9);
        pin.closeSubpath();
        p.setPen(QPen(focus ? QColor(120, 80, 0) : QColor(30, 80, 140), 1));
        p.setBrush(focus ? kFocus : QColor(70, 140, 220));
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 3, 1.6, 5));
        p.drawRect(QRectF(6.4, 3, 1.6, 5));
    });
}

// The playhead: a 7-point head over a one-point line; the middle row stretches.
QImage vernier() {
    // The head's five points make a 9-wide shape whose lower edges meet at (4.5, 7). The 1-pixel
    // line below runs from x 4 to 5 and from y 7 to the bottom at 15, so it joins the head at its
    // tip.
    return canvas(9, 15, [](QPainter& p) {
        const QColor red(226, 58, 52);
        QPainterPath head;
        head.moveTo(0, 0);
        head.lineTo(9, 0);
        head.lineTo(9, 4);
        head.lineTo(4.5, 7);
        head.lineTo(0, 4);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawPath(head);
        p.drawRect(QRectF(4, 7, 1, 8));
    });
}

// Adds two entries in order, the normal name first and then the pressed or focused one. Each maker
// keeps its own copy of `make` and calls it with false or true, so both images come from one
// function and share its size.
void addPair(std::vector<std::pair<QString, Maker>>& list, const QString& normal,
             const QString& pressed, const std::function<QImage(bool)>& make) {
    list.emplace_back(normal, [make] { return make(false); });
    list.emplace_back(pressed, [make] { return make(true); });
}

// The list is a function-local static, built by the lambda on the first call only; C++ initialises
// it once even under concurrent first calls. Later calls return the same list by reference, so
// every caller sees the same names in the same order. The makers are stored, not run, so building
// the list draws nothing.
const std::vector<std::pair<QString, Maker>>& makers() {
    static const std::vector<std::pair<QString, Maker>> list = [] {
        std::vector<std::pair<QString, Maker>> l;
        l.emplace_back("vvicon", [] { return appIcon(); });

        // Push buttons, stretched three-part: white and the accent colour.
        addPair(l, "common_wh_button_nor", "common_wh_button_down", [](bool down) {
            // Both states are 21 by 24 with radius 4. The pressed face is darker in its gradient
            // and its edge than the normal one.
            return down ? buttonFace(21, 24, QColor(222, 222, 222), QColor(205, 205, 205),
                                     QColor(150, 150, 150), 4)
                        : buttonFace(21, 24, QColor(255, 255, 255), QColor(240, 240, 240),
                                     QColor(175, 175, 175), 4);
        });
        addPair(l, "common_button_nor", "common_button_down", [](bool down) {
            // The same 21 by 24 face in the accent colours. Pressed shifts the gradient one step
            // darker, from kAccent-to-kTeal to kTeal-to-kTealDark.
            return down ? buttonFace(21, 24, kTeal, kTealDark, kTealDark, 4)
                        : buttonFace(21, 24, kAccent, kTeal, kTealDark, 4);
        });
        addPair(l, "export_nor", "export_down", [](bool down) {
            // Here normal and pressed differ in colour family: pressed reuses the teal gradient of
            // common_button_down, at 90 by 30 with radius 5.
            return down ? buttonFace(90, 30, kTeal, kTealDark, kTealDark, 5)
                        : buttonFace(90, 30, QColor(240, 140, 50), QColor(222, 112, 30),
                                     QColor(190, 95, 25), 5);
        });
        addPair(l, "add_mark_normal", "add_mark_down", [](bool down) {
            return down ? buttonFace(141, 26, QColor(222, 222, 222), QColor(205, 205, 205),
                                     QColor(150, 150, 150), 4)
                        : buttonFace(141, 26, QColor(255, 255, 255), QColor(240, 240, 240),
                                     QColor(175, 175, 175), 4);
        });
        // One pair per page name, for example "page_speed_nor" and "page_speed_down". All three
        // pages share one drawing: the pressed image is the light one, and the normal image is
        // filled and edged in kTealDark.
        for (const char* page : {"fix", "speed", "color"}) {
            addPair(l, QString("page_%1_nor").arg(page), QString("page_%1_down").arg(page),
                    [](bool down) {
                        return down ? pageTab(90, 30, QColor(236, 236, 236), QColor(210, 210, 210))
                                    : pageTab(90, 30, kTealDark, kTealDark);
                    });
        }

        // Player controls.
        addPair(l, "play_normal", "play_down", [](bool down) {
            // Play and pause are 32 pixels; the frame-step and trim buttons below are 24. All
            // glyph coordinates scale with that size.
            return roundIcon(32, down,
                             [](QPainter& p, qreal s) { triangleRight(p, s, 0.4, 0.72); });
        });
        addPair(l, "pause_normal", "pause_down", [](bool down) {
            return roundIcon(32, down, [](QPainter& p, qreal s) {
                p.drawRect(QRectF(s * 0.36, s * 0.3, s * 0.1, s * 0.4));
                p.drawRect(QRectF(s * 0.54, s * 0.3, s * 0.1, s * 0.4));
            });
        });
        addPair(l, "preFrame_normal", "preFrame_down", [](bool down) {
            return roundIcon(24, down, [](QPainter& p, qreal s) {
                p.drawRect(QRectF(s * 0.3, s * 0.3, s * 0.08, s * 0.4));
                triangleLeft(p, s, 0.4, 0.7);
            });
        });
        addPair(l, "nextFrame_normal", "nextFrame_down", [](bool down) {
            return roundIcon(24, down, [](QPainter& p, qreal s) {
                triangleRight(p, s, 0.3, 0.6);
                p.drawRect(QRectF(s * 0.62, s * 0.3, s * 0.08, s * 0.4));
            });
        });
        addPair(l, "trim_start_normal", "trim_start_down", [](bool down) {
            return roundIcon(24, down, [](QPainter& p, qreal s) {
                // A bracket opening right: a vertical bar from 0.32 to 0.40 of the width, with
                // short arms at the top and bottom reaching to 0.50.
                p.drawRect(QRectF(s * 0.32, s * 0.28, s * 0.08, s * 0.44));
                p.drawRect(QRectF(s * 0.32, s * 0.28, s * 0.18, s * 0.07));
                p.drawRect(QRectF(s * 0.32, s * 0.65, s * 0.18, s * 0.07));
            });
        });
        addPair(l, "trim_end_normal", "trim_end_down", [](bool down) {
            return roundIcon(24, down, [](QPainter& p, qreal s) {
                // The mirrored bracket: the bar spans 0.6 to 0.68 and the arms start at 0.5. Both
                // brackets are the same shape flipped about the middle, 0.32 mapping to 0.68.
                p.drawRect(QRectF(s * 0.6, s * 0.28, s * 0.08, s * 0.44));
                p.drawRect(QRectF(s * 0.5, s * 0.28, s * 0.18, s * 0.07));
                p.drawRect(QRectF(s * 0.5, s * 0.65, s * 0.18, s * 0.07));
            });
        });

        // Filmstrip zoom row.
        addPair(l, "fit_timeline_normal", "fit_timeline_down", [](bool down) {
            return flatIcon(20, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(s * 0.2, s * 0.3, s * 0.6, s * 0.4));
                p.drawLine(QPointF(s * 0.05, s * 0.5), QPointF(s * 0.95, s * 0.5));
            });
        });
        addPair(l, "timeline_incscale_normal", "timeline_incscale_down", [](bool down) {
            return flatIcon(20, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
                p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
                p.drawLine(QPointF(s * 0.28, s * 0.4), QPointF(s * 0.52, s * 0.4));
            });
        });
        // timeline_decscale adds a vertical stroke at x 0.4, from 0.28 to 0.52, so its lens holds
        // a cross. timeline_incscale's lens holds only the horizontal stroke.
        addPair(l, "timeline_decscale_normal", "timeline_decscale_down", [](bool down) {
            return flatIcon(20, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
                p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
                p.drawLine(QPointF(s * 0.28, s * 0.4), QPointF(s * 0.52, s * 0.4));
                p.drawLine(QPointF(s * 0.4, s * 0.28), QPointF(s * 0.4, s * 0.52));
            });
        });
        // The slider knob pairs normal with focus, not down: an 11-pixel disc, light grey normally
        // and in the accent colours when focused.
        addPair(l, "timeline_sld_knob_normal", "timeline_sld_knob_focus", [](bool focus) {
            return canvas(11, 11, [focus](QPainter& p) {
                p.setPen(QPen(focus ? kTealDark : QColor(140, 140, 140), 1));
                p.setBrush(focus ? kAccent : QColor(250, 250, 250));
                p.drawEllipse(QRectF(0.5, 0.5, 10, 10));
            });
        });
        // The slider track images are 11 by 3 with radius 1.5, the same odd-width stretch shape as
        // the buttons. The background track and the filled part differ only in colour.
        l.emplace_back("timeline_sld_track_bk", [] {
            return buttonFace(11, 3, QColor(200, 200, 200), QColor(190, 190, 190),
                              QColor(175, 175, 175), 1.5);
        });
        l.emplace_back("timeline_sld_track_pos",
                       [] { return buttonFace(11, 3, kAccent, kTeal, kTeal, 1.5); });
        l.emplace_back("time_vernier.png", [] { return vernier(); });

        // Filmstrip marks.
        addPair(l, "filmstrip_mark_trim_normal", "filmstrip_mark_trim_focus", trimFrame);
        // freezeMarker, like trimFrame on the line above, already takes the focus flag, so both
        // are passed to addPair directly.
        addPair(l, "filmstrip_mark_freeze_normal", "filmstrip_mark_freeze_focus", freezeMarker);
        // The three speed backgrounds share one builder and differ only in fill colour.
        addPair(l, "filmstrip_mark_speed_fast_bk_normal", "filmstrip_mark_speed_fast_bk_focus",
                [](bool f) { return speedBackground(QColor(232, 128, 44), f); });
        addPair(l, "filmstrip_mark_speed_slow_bk_normal", "filmstrip_mark_speed_slow_bk_focus",
                [](bool f) { return speedBackground(QColor(62, 132, 214), f); });
        addPair(l, "filmstrip_mark_speed_normal_bk_normal", "filmstrip_mark_speed_normal_bk_focus",
                [](bool f) { return speedBackground(QColor(140, 140, 140), f); });
        addPair(l, "vantrel_mark_speed_fast_normal", "vantrel_mark_speed_fast_focus", [](bool f) {
            return markGlyph(f, [](QPainter& p) {
                p.drawPolyline(QPolygonF({{2, 3}, {6, 7}, {2, 11}}));
                p.drawPolyline(QPolygonF({{7, 3}, {11, 7}, {7, 11}}));
            });
        });
        addPair(l, "vantrel_mark_speed_slow_normal", "vantrel_mark_speed_slow_focus", [](bool f) {
            return markGlyph(f, [](QPainter& p) {
                p.drawPolyline(QPolygonF({{5, 3}, {9, 7}, {5, 11}}));
                p.drawLine(QPointF(11, 3), QPointF(11, 11));
            });
        });
        addPair(l, "filmstrip_mark_replay_normal", "filmstrip_mark_replay_focus", [](bool f) {
            return markGlyph(f, [](QPainter& p) {
                // drawArc angles are in sixteenths of a degree. The arc starts at 60 degrees and
                // sweeps 280 counter-clockwise, leaving an 80-degree gap where the arrowhead
                // polyline sits.
                p.drawArc(QRectF(2.5, 2.5, 9, 9), 60 * 16, 280 * 16);
                p.drawPolyline(QPolygonF({{9.5, 1.5}, {10.5, 4.5}, {7.5, 5}}));
            });
        });
        addPair(l, "filmstrip_mark_reverse_normal", "filmstrip_mark_reverse_focus", [](bool f) {
            return markGlyph(f, [](QPainter& p) {
                p.drawLine(QPointF(3, 7), QPointF(12, 7));
                p.drawPolyline(QPolygonF({{6, 4}, {3, 7}, {6, 10}}));
            });
        });

        // Panel buttons.
        addPair(l, "delete_clip_normal", "delete_clip_down", [](bool down) {
            return flatIcon(22, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                p.drawLine(QPointF(s * 0.22, s * 0.28), QPointF(s * 0.78, s * 0.28));
                p.drawLine(QPointF(s * 0.4, s * 0.18), QPointF(s * 0.6, s * 0.18));
                p.drawRoundedRect(QRectF(s * 0.3, s * 0.34, s * 0.4, s * 0.48), 2, 2);
                p.drawLine(QPointF(s * 0.45, s * 0.44), QPointF(s * 0.45, s * 0.72));
                p.drawLine(QPointF(s * 0.55, s * 0.44), QPointF(s * 0.55, s * 0.72));
            });
        });
        addPair(l, "reset_nor", "reset_down", [](bool down) {
            return flatIcon(22, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                // A 270-degree arc running counter-clockwise from the top, with a small chevron
                // near its start at (0.5, 0.2) of the size.
                p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 90 * 16, 270 * 16);
                p.drawPolyline(
                    QPolygonF({{s * 0.38, s * 0.1}, {s * 0.5, s * 0.2}, {s * 0.38, s * 0.3}}));
            });
        });
        addPair(l, "Show_Original_Nor", "Show_Original_Sel", [](bool down) {
            return flatIcon(22, down, [](QPainter& p, qreal s) {
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(s * 0.15, s * 0.25, s * 0.7, s * 0.5));
                p.drawLine(QPointF(s * 0.5, s * 0.15), QPointF(s * 0.5, s * 0.85));
                // fillRect paints with its own colour argument and ignores the pen and brush set
                // here. The right half of the frame therefore gets a translucent grey tint in both
                // states.
                p.setPen(Qt::NoPen);
                p.setBrush(p.pen().color());
                p.fillRect(QRectF(s * 0.5, s * 0.25, s * 0.35, s * 0.5),
                           QColor(120, 120, 120, 140));
            });
        });
        // A single image with no pair, for a disabled slider knob: a light 13-pixel disc.
        l.emplace_back("slider-knob-disable", [] {
            return canvas(13, 13, [](QPainter& p) {
                p.setPen(QPen(QColor(175, 175, 175), 1));
                p.setBrush(QColor(232, 232, 232));
                p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
            });
        });
        return l;
    }();
    return list;
}

}  // namespace

// std::call_once runs the registration once per process, and later calls return at once. That lets
// image() call this before every lookup.
void ShellArtwork::registerImages() {
    static std::once_flag once;
    std::call_once(once, [] { ImageStore::registerMakers(makers()); });
}

// Registering first means a lookup works even when nothing has called registerImages yet.
QImage ShellArtwork::image(const QString& name) {
    registerImages();
    return ImageStore::named(name);
}

// Reads the names straight from the maker list without registering, so it can be called before
// registerImages.
QStringList ShellArtwork::names() {
    return ImageStore::namesOf(makers());
}
