#pragma once

#include <QLabel>
#include <QUrl>
#include <functional>

// A clickable link: bold, underlined, blue, elided in the middle, with a pointing-hand cursor.
// A release inside it calls its handler when one is set, and otherwise opens its URL, or the
// URL its own text makes. Main thread.
class UrlLabel : public QLabel {
    Q_OBJECT
  public:
    using Handler = std::function<void(UrlLabel*)>;
    using Opener = std::function<bool(const QUrl&)>;

    explicit UrlLabel(QWidget* parent = nullptr);

    // Shows the text as the link.
    void setStringValue(const QString& text);
    QString stringValue() const { return text_; }
    void setUrl(const QUrl& url) { url_ = url; }
    QUrl url() const { return url_; }
    Handler linkClickedHandler;

    // The URL a click opens: the set one, else the one made from the text; invalid when the
    // text makes none.
    QUrl urlToOpen() const;

    // How URLs are opened (Workspace::openURL by default: http and https only); tests replace
    // it.
    static void setOpener(Opener opener);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString text_;
    QUrl url_;
};
