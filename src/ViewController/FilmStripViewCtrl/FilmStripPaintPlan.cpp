/*
 * Builds the filmstrip's drawing as a list of recorded paint operations, then replays them onto a
 * QPainter. paintFilmStrip asks the delegate for colours, images and mark records. In the view's
 * y-up coordinates it emits the background, then either the empty-state tip or the thumbnail row,
 * the speed marks and the freeze frames. FilmStripPaintRecorder collects the operations and
 * measures text through an injectable function, so a plan can be built without a painter.
 * replayFilmStripPaint converts each rectangle to Qt's y-down coordinates, shifted by the scroll
 * offset, and draws it.
 */
#include "ViewController/FilmStripViewCtrl/FilmStripPaintPlan.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "Platform/YUpGeometry.h"
#include "Tools/ImageStretchDrawing.h"
#include "ViewController/FilmStripViewCtrl/FilmStripViewDelegate.h"

namespace {

constexpr double kTipFontSize = 12;
constexpr double kMarkFontSize = 11;
constexpr double kIconGap = 4;           // between the speed icon and its label
constexpr double kIconInset = 5;         // replay and reverse icons below the row's top
constexpr double kIconStackGap = 3;      // reverse icon under the replay icon
constexpr double kTipImageTextGap = 10;  // tip text after the tip image
constexpr double kTipTextExtraWidth = 50;
// Alpha of the black shade laid over the strip outside a speed mark.
constexpr double kDimAlpha = 0.6;
const QColor kTipFrameColor(115, 115, 115);
const QColor kDefaultTipTextColor(204, 204, 204);  // 0.8 of white

// Grows the rectangle by one point on each side and normalizes it first. A mark whose end lies
// before its start, and so has negative width, is still tested against the visible area.
bool overlapsVisible(const QRectF& r, const QRectF& visible) {
    const QRectF grown = r.adjusted(-1, -1, 1, 1);
    return !YUpGeometry::intersection(grown.normalized(), visible).isEmpty();
}

QRectF snappedEdges(const QRectF& r) {
    const double left = std::round(r.x());
    const double right = std::round(r.x() + r.width());
    return QRectF(left, r.y(), right - left, r.height());
}

// Keeps the delegate's order.
std::vector<MarkInfo> recordsOfType(const std::vector<MarkInfo>& all, MarkType type) {
    std::vector<MarkInfo> out;
    for (const MarkInfo& m : all)
        if (m.markType == type)
            out.push_back(m);
    return out;
}

// Tiles step by the thumbnail width from leftRightMarge in record positions. The delegate is asked
// with the record position, and the tile is drawn at that plus startPosOfZeroTime. Tiling stops
// one tile past the visible right edge or at bounds width less leftRightMarge, whichever comes
// first.
void paintThumbnails(const FilmStripLayout& layout, const QRectF& bounds, const QRectF& visible,
                     FilmStripViewDelegate& delegate, FilmStripPaintRecorder& rec) {
    const double tw = layout.thumbSize.width();
    const double th = layout.thumbSize.height();
    if (tw <= 0 || th <= 0)
        return;
    const double y0 = layout.rowBottom(bounds.height());
    const double lrm = layout.leftRightMarge;
    const double stop = std::min(bounds.width() - lrm, visible.x() + visible.width() + tw);
    const double firstVisible = std::max(visible.x() - tw, lrm);
    const double limit = bounds.width() - layout.endPosMarginToRight;
    if (stop <= lrm)
        return;
    // Tiles whose right end lies before the first visible position are skipped without asking
    // for their image, so start at the first one that is not.
    const double skipped = std::max(0.0, std::ceil((firstVisible - lrm - tw) / tw));
    QImage held;  // null: the black tile
    // With leftRightMarge 0, width 160 and visible x 1000, firstVisible is 840 and skipped is
    // ceil(4.25) = 5. The loop starts at 800, whose right end 960 is the first not before 840.
    for (double p = lrm + skipped * tw; p < stop; p += tw) {
        if (p + tw < firstVisible)
            continue;
        // A null image keeps the previous tile's image; the tile is a black fill only until a
        // first image arrives.
        QImage got = delegate.image(p, layout.thumbSize);
        if (!got.isNull())
            held = std::move(got);
        const double x = layout.startPosOfZeroTime + p;
        // The tile that crosses the draw limit is cut at the limit and ends the row. If it starts
        // at or past the limit its width is not positive and nothing is recorded.
        const bool squeezed = x + tw > limit;
        const QRectF dest(x, y0, squeezed ? limit - x : tw, th);
        if (held.isNull()) {
            if (YUpGeometry::isDrawable(dest))
                rec.fill(FilmStripPaintPart::Thumb, dest, Qt::black);
        } else {
            rec.image(FilmStripPaintPart::Thumb, held, QRectF(QPointF(0, 0), imagePointSize(held)),
                      dest);
        }
        if (squeezed)
            break;
    }
}

// The three pieces of an image stretched along x around a middle strip.
void threePieces(FilmStripPaintRecorder& rec, FilmStripPaintPart part, const QImage& img, double x,
                 double y, double h, double leftW, QRectF midSource, double midW, double rightX,
                 double rightW, double imgW) {
    // Left piece from the image's left edge, middle from midSource stretched to midW, right piece
    // from the image's right edge placed at rightX.
    rec.image(part, img, QRectF(0, 0, leftW, h), QRectF(x, y, leftW, h));
    rec.image(part, img, midSource, QRectF(x + leftW, y, midW, h));
    rec.image(part, img, QRectF(imgW - rightW, 0, rightW, h), QRectF(rightX, y, rightW, h));
}

// Draws one speed mark: optional dimming around it, its frame stretched over the mark and its
// handles, the speed background above the frame, the speed icon and label, then the replay and
// reverse icons.
void paintSpeedMark(const FilmStripLayout& layout, const QRectF& bounds, const QRectF& visible,
                    const MarkInfo& info, FilmStripViewDelegate& delegate,
                    FilmStripPaintRecorder& rec) {
    const double W = layout.trimMarkDrawSideWidth;
    const double th = layout.thumbSize.height();
    const double y0 = layout.rowBottom(bounds.height());
    const double top = y0 + th;
    // Computed in doubles so the span of two int32 positions cannot overflow.
    const double w = double(info.endPos) - double(info.startPos);
    const double x = info.startPos + layout.startPosOfZeroTime;
    if (!overlapsVisible(QRectF(x, y0, w, th), visible))
        return;
    // A zero-width mark drawn inside has no room between its handles and is skipped.
    if (w == 0 && layout.trimMarkDrawType == TrimMarkDrawType::InSideDraw)
        return;

    if (layout.fillTrimAlpha) {
        QColor shade(0, 0, 0);
        shade.setAlphaF(kDimAlpha);
        // Shade runs from the visible left edge, or zero time if later, to the mark's start. It
        // also runs from the mark's end to the visible right edge or the draw limit, whichever is
        // smaller. Each speed mark dims relative to itself.
        const double L = std::max(visible.x(), layout.startPosOfZeroTime);
        const QRectF before(L, y0, x - L, th);
        const double right =
            std::min(visible.x() + visible.width(), bounds.width() - layout.endPosMarginToRight);
        const QRectF after(x + w, y0, right - (x + w), th);
        if (YUpGeometry::isDrawable(before))
            rec.fill(FilmStripPaintPart::Dim, before, shade);
        if (YUpGeometry::isDrawable(after))
            rec.fill(FilmStripPaintPart::Dim, after, shade);
    }

    const QImage frame = delegate.markImage(info);
    const QImage back = delegate.speedMarkBackgroundImage(info);
    // Without a frame image nothing more of the mark is drawn, though any dimming already was.
    if (frame.isNull())
        return;

    // Drawn extent by draw type; with W 10, a mark at x 100 and width 50: inside starts at 100
    // with width 50, middle at 95.5 with 59, outside at 90 with 70.
    double xd = x, wd = w;
    switch (layout.trimMarkDrawType) {
        case TrimMarkDrawType::InSideDraw:
            break;
        case TrimMarkDrawType::MidSideDraw:
            xd = x - (W - 1) / 2;
            wd = w + (W - 1);
            break;
        case TrimMarkDrawType::OutSideDraw:
            xd = x - W;
            wd = w + 2 * W;
            break;
    }

    const QSizeF fs = imagePointSize(frame);
    const double fy = y0 + (th - fs.height()) / 2;
    // Caps are W wide but at most half the extent, and the middle takes what remains. Extent 70
    // gives caps 10, middle 50 and the right cap at xd + 60; extent 12 gives caps 6 and middle 0.
    // The middle source skips W + 1 image pixels at each end.
    const double cap = std::min(W, wd / 2);
    const double middle = std::max(wd - 2 * W, 0.0);
    threePieces(rec, FilmStripPaintPart::TrimFrame, frame, xd, fy, fs.height(), cap,
                QRectF(W + 1, 0, fs.width() - 2 * (W + 1), fs.height()), middle, xd + cap + middle,
                cap, fs.width());

    if (!back.isNull()) {
        const QSizeF gs = imagePointSize(back);
        // The background sits directly above the frame image in y-up coordinates. Its caps are
        // half its image width less one, or half the extent if smaller.
        const double gy = fy + fs.height();
        const double g = std::min((gs.width() - 1) / 2, wd / 2);
        threePieces(rec, FilmStripPaintPart::TrimBackground, back, xd, gy, gs.height(), g,
                    QRectF(g + 1, 0, gs.width() - 2 * g, gs.height()), wd - 2 * g, xd + wd - g, g,
                    gs.width());
    }

    const QImage speed = delegate.speedMarkImage(info);
    if (!speed.isNull()) {
        const QSizeF ss = imagePointSize(speed);
        // One decimal place: speed 1.5 shows as "1.5 X".
        const QString label = QString::asprintf("%.1lf X", info.speedValue);
        const QSizeF ts = rec.measure(label, FilmStripTextStyle::Mark);
        // Icon and label are centred as a group across the extent but never start left of it. The
        // icon is cropped to the extent, and the label to the space left after the icon, never
        // below zero.
        const double sx = std::max(xd, xd + (wd - (ss.width() + ts.width() + kIconGap)) / 2);
        const double iw = std::min(wd, ss.width());
        rec.image(FilmStripPaintPart::SpeedIcon, speed, QRectF(0, 0, iw, ss.height()),
                  QRectF(sx, top, iw, ss.height()));
        const double lx = sx + iw + kIconGap;
        const double lw = std::max(0.0, std::min(xd + wd - lx, ts.width()));
        rec.text(FilmStripPaintPart::SpeedLabel, label,
                 QRectF(lx, top + (ss.height() - ts.height()) / 2, lw, ts.height()),
                 FilmStripTextStyle::Mark, Qt::white);
    }

    const bool inside = layout.trimMarkDrawType == TrimMarkDrawType::InSideDraw;
    // Drawn inside, icons begin after the left handle and fit between the handles; otherwise they
    // use the whole extent.
    auto iconX = [&] { return inside ? xd + W : xd; };
    auto iconWidth = [&](double imageWidth) {
        return inside ? std::min(wd - 2 * W, imageWidth) : std::min(wd, imageWidth);
    };

    const QImage replay = delegate.replayMarkImage(info);
    double replayHeight = 0;
    if (!replay.isNull()) {
        const QSizeF rs = imagePointSize(replay);
        replayHeight = rs.height();
        // The replay icon hangs below the row's top, with the replay count drawn over it. With no
        // icon but replay on, the count is drawn across the whole mark.
        const QRectF r(iconX(), top - rs.height() - kIconInset, iconWidth(rs.width()), rs.height());
        rec.image(FilmStripPaintPart::ReplayIcon, replay, QRectF(0, 0, r.width(), r.height()), r);
        if (info.bReplay)
            rec.text(FilmStripPaintPart::ReplayCount, QString::number(info.replayTimes), r,
                     FilmStripTextStyle::Mark, Qt::white);
    } else if (info.bReplay) {
        rec.text(FilmStripPaintPart::ReplayCount, QString::number(info.replayTimes),
                 QRectF(xd, y0, wd, th), FilmStripTextStyle::Mark, Qt::white);
    }

    const QImage reverse = delegate.reverseMarkImage(info);
    if (!reverse.isNull()) {
        const QSizeF es = imagePointSize(reverse);
        double y = top - es.height() - kIconInset;
        // When the replay icon is present, the reverse icon moves below it by that icon's height
        // plus the stack gap.
        if (!replay.isNull())
            y -= replayHeight + kIconStackGap;
        const QRectF r(iconX(), y, iconWidth(es.width()), es.height());
        rec.image(FilmStripPaintPart::ReverseIcon, reverse, QRectF(0, 0, r.width(), r.height()), r);
    }
}

// The freeze image is centred on the freeze pixel by half its width less one, so width 13 puts its
// left at x - 6, and it hangs from the row's top. It is recorded only if it overlaps the visible
// area.
void paintFreeze(const FilmStripLayout& layout, const QRectF& bounds, const QRectF& visible,
                 const MarkInfo& info, FilmStripViewDelegate& delegate,
                 FilmStripPaintRecorder& rec) {
    const QImage img = delegate.markImage(info);
    if (img.isNull())
        return;
    const QSizeF s = imagePointSize(img);
    const double top = layout.rowTop(bounds.height());
    const QRectF r(info.startPos + layout.startPosOfZeroTime - (s.width() - 1) / 2,
                   top - s.height(), s.width(), s.height());
    if (!overlapsVisible(r, visible))
        return;
    rec.image(FilmStripPaintPart::Freeze, img, QRectF(QPointF(0, 0), s), r);
}

// Empty-state drawing: an optional dashed frame inside the margins, a tip image at one third of
// the width and centred vertically, and tip text after that image.
void paintTip(const FilmStripLayout& layout, const QRectF& bounds, FilmStripViewDelegate* delegate,
              FilmStripPaintRecorder& rec) {
    if (!delegate)
        return;
    if (delegate->defaultDash()) {
        rec.dashedFrame(
            QRectF(bounds.x() + layout.startPosOfZeroTime + 0.5,
                   bounds.y() + layout.bottomMargin + 0.5,
                   bounds.width() - (layout.endPosMarginToRight + layout.startPosOfZeroTime),
                   bounds.height() - (layout.topMargin + layout.bottomMargin)),
            kTipFrameColor);
    }
    const QImage tipImage = delegate->defaultTipImage();
    std::optional<double> textX;
    if (!tipImage.isNull()) {
        const QSizeF s = imagePointSize(tipImage);
        const QRectF r((bounds.width() - s.width()) / 3, (bounds.height() - s.height()) / 2,
                       s.width(), s.height());
        rec.image(FilmStripPaintPart::TipImage, tipImage, QRectF(QPointF(0, 0), s), r);
        textX = r.x() + s.width() + kTipImageTextGap;
    }
    const std::optional<QString> text = delegate->defaultDrawText();
    if (text) {
        const QSizeF ts = rec.measure(*text, FilmStripTextStyle::Tip);
        // Without an image, the text is centred when bounds start at x 0 and otherwise starts at
        // bounds.x.
        const double tx =
            textX ? *textX : (bounds.x() == 0 ? (bounds.width() - ts.width()) / 2 : bounds.x());
        const QColor color = delegate->defaultTextColor().value_or(kDefaultTipTextColor);
        rec.text(FilmStripPaintPart::TipText, *text,
                 QRectF(tx, (bounds.height() - ts.height()) / 2, ts.width() + kTipTextExtraWidth,
                        ts.height()),
                 FilmStripTextStyle::Tip, color);
    }
}

}  // namespace

// An empty measure function falls back to measureFilmStripText.
FilmStripPaintRecorder::FilmStripPaintRecorder(TextMeasure measure)
    : measure_(measure ? std::move(measure) : TextMeasure(measureFilmStripText)) {}

void FilmStripPaintRecorder::fill(FilmStripPaintPart part, const QRectF& rect,
                                  const QColor& color) {
    FilmStripPaintOp op;
    op.kind = FilmStripPaintOp::Kind::Fill;
    op.part = part;
    op.rect = rect;
    op.color = color;
    ops_.push_back(std::move(op));
}

void FilmStripPaintRecorder::image(FilmStripPaintPart part, const QImage& image,
                                   const QRectF& source, const QRectF& destination) {
    // Null images and undrawable source or destination rectangles are dropped, so callers may pass
    // zero or negative widths without checking.
    if (image.isNull() || !YUpGeometry::isDrawable(source) || !YUpGeometry::isDrawable(destination))
        return;
    FilmStripPaintOp op;
    op.kind = FilmStripPaintOp::Kind::Image;
    op.part = part;
    op.rect = destination;
    op.image = image;
    op.source = source;
    ops_.push_back(std::move(op));
}

void FilmStripPaintRecorder::dashedFrame(const QRectF& rect, const QColor& color) {
    FilmStripPaintOp op;
    op.kind = FilmStripPaintOp::Kind::DashedFrame;
    op.part = FilmStripPaintPart::TipFrame;
    op.rect = rect;
    op.color = color;
    ops_.push_back(std::move(op));
}

void FilmStripPaintRecorder::text(FilmStripPaintPart part, const QString& text, const QRectF& rect,
                                  FilmStripTextStyle style, const QColor& color) {
    FilmStripPaintOp op;
    op.kind = FilmStripPaintOp::Kind::Text;
    op.part = part;
    op.rect = rect;
    op.text = text;
    op.style = style;
    op.color = color;
    ops_.push_back(std::move(op));
}

QSizeF FilmStripPaintRecorder::measure(const QString& text, FilmStripTextStyle style) const {
    return measure_(text, style);
}

// Application font at a fixed pixel size, 12 for the tip and 11 for mark text; measuring and
// drawing both use it, so measured sizes match what is drawn.
QFont filmStripTextFont(FilmStripTextStyle style) {
    QFont font = QApplication::font();
    font.setPixelSize(style == FilmStripTextStyle::Tip ? int(kTipFontSize) : int(kMarkFontSize));
    return font;
}

QSizeF measureFilmStripText(const QString& text, FilmStripTextStyle style) {
    const QFontMetricsF metrics(filmStripTextFont(style));
    // Width is the text's horizontal advance, height the font's line height.
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

void paintFilmStrip(const FilmStripLayout& layout, const QRectF& bounds, const QRectF& visible,
                    FilmStripViewDelegate* delegate, FilmStripPaintRecorder& rec) {
    // The colour fill covers the whole bounds; the image is recorded as the stretch pieces
    // ninePartPieces gives for its size, the visible area and the bounds.
    if (delegate) {
        if (const std::optional<QColor> color = delegate->defaultBKColor())
            rec.fill(FilmStripPaintPart::Background, bounds, *color);
        const QImage back = delegate->defaultBKImage();
        if (!back.isNull()) {
            for (const StretchPiece& piece : ninePartPieces(imagePointSize(back), visible, bounds))
                rec.image(FilmStripPaintPart::BackgroundImage, back, piece.source,
                          piece.destination);
        }
    }
    // Without a delegate, or with thumbnails switched off, only the tip is drawn; with no delegate
    // the tip draws nothing either.
    if (!delegate || !delegate->drawThumbImage()) {
        paintTip(layout, bounds, delegate, rec);
        return;
    }
    paintThumbnails(layout, bounds, visible, *delegate, rec);
    // A missing list counts as empty.
    const std::vector<MarkInfo> all = delegate->markInfomation().value_or(std::vector<MarkInfo>{});
    for (const MarkInfo& info : recordsOfType(all, MarkType::Trim))
        paintSpeedMark(layout, bounds, visible, info, *delegate, rec);
    // The freeze images are asked for after every speed mark is drawn; the list is asked anew,
    // as the view does for every draw of marks.
    const std::vector<MarkInfo> again =
        delegate->markInfomation().value_or(std::vector<MarkInfo>{});
    for (const MarkInfo& info : recordsOfType(again, MarkType::Freeze))
        paintFreeze(layout, bounds, visible, info, *delegate, rec);
}

void replayFilmStripPaint(QPainter& painter, const std::vector<FilmStripPaintOp>& ops,
                          double viewHeight, double xOffset) {
    // Saved and restored around the loop so the translation, pen and font set here do not reach
    // the caller's painter.
    painter.save();
    // Shifts by the scroll offset so view x lands at widget x.
    painter.translate(-xOffset, 0);
    for (const FilmStripPaintOp& op : ops) {
        // Tiles meet at fractional x: their edges go to whole pixels, so that neighbours leave
        // no seam between them.
        const QRectF rect = op.part == FilmStripPaintPart::Thumb ? snappedEdges(op.rect) : op.rect;
        // Fills, frames and text use the converted rectangle; images get the y-up rectangle
        // together with viewHeight.
        const QRectF target = YUpGeometry::toQt(rect, viewHeight);
        switch (op.kind) {
            case FilmStripPaintOp::Kind::Fill:
                painter.fillRect(target, op.color);
                break;
            case FilmStripPaintOp::Kind::Image:
                drawImagePiece(painter, viewHeight, op.image, op.source, rect);
                break;
            case FilmStripPaintOp::Kind::DashedFrame: {
                QPen pen(op.color);
                pen.setWidthF(1);
                // Dashes three on, three off, starting with a dash.
                pen.setDashPattern({3, 3});
                pen.setDashOffset(0);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(target);
                break;
            }
            case FilmStripPaintOp::Kind::Text: {
                if (!YUpGeometry::isDrawable(target))
                    break;
                painter.setFont(filmStripTextFont(op.style));
                painter.setPen(op.color);
                const QFontMetricsF metrics(painter.font());
                // Text wider than the target plus half a point ends in an ellipsis. Tip text is
                // left-aligned and mark text centred, both top-aligned on a single line.
                const QString shown =
                    metrics.elidedText(op.text, Qt::ElideRight, target.width() + 0.5);
                const Qt::Alignment align =
                    op.style == FilmStripTextStyle::Tip ? Qt::AlignLeft : Qt::AlignHCenter;
                painter.drawText(target, int(align | Qt::AlignTop | Qt::TextSingleLine), shown);
                break;
            }
        }
    }
    painter.restore();
}
