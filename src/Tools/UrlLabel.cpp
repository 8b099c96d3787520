/*
 * Implements the link label. The constructor gives it its bold, underlined, blue look, and
 * paintEvent draws the stored text elided in the middle. A left-button release inside the label
 * runs its handler, or else opens urlToOpen() through the process-wide opener, falling back to
 * Workspace when no opener is set. The press is accepted only so that the release reaches this
 * label.
 */
#include "Tools/UrlLabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "Platform/Workspace.h"

namespace {

constexpr int kLinkFontSize = 11;

// A single opener is shared by every label and starts empty; setOpener replaces it for all labels
// at once.
UrlLabel::Opener& opener() {
    static UrlLabel::Opener o;
    return o;
}

}  // namespace

UrlLabel::UrlLabel(QWidget* parent) : QLabel(parent) {
    setTextInteractionFlags(Qt::NoTextInteraction);
    setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    QFont font = QApplication::font();
    font.setPixelSize(kLinkFontSize);
    font.setBold(true);
    font.setUnderline(true);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
}

void UrlLabel::setStringValue(const QString& text) {
    text_ = text;
    setText(text);
    update();
}

QUrl UrlLabel::urlToOpen() const {
    if (url_.isValid() && !url_.isEmpty())
        return url_;
    // StrictMode rejects malformed text. A relative path parses but has no scheme, so it is
    // refused below, and only text that begins with a scheme opens.
    const QUrl fromText(text_.trimmed(), QUrl::StrictMode);
    if (!fromText.isValid() || fromText.isEmpty() || fromText.scheme().isEmpty())
        return {};
    return fromText;
}

void UrlLabel::setOpener(Opener o) {
    opener() = std::move(o);
}

void UrlLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // Draws text_ rather than QLabel's own text, elided to the current width, so a long link keeps
    // both its start and its end.
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shown);
}

void UrlLabel::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press makes this label the mouse grabber, so the matching release arrives
    // here; other buttons pass on to the parent.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void UrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Only a click of the primary button follows the link.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // A set handler takes over the click entirely, and neither the set URL nor the text is opened.
    if (linkClickedHandler) {
        linkClickedHandler(this);
        return;
    }
    const QUrl url = urlToOpen();
    if (url.isEmpty())
        return;
    if (opener())
        opener()(url);
    else
        Workspace::current().openURL(url);
}
