#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

#include "Tools/PointerControl.h"

// The kit's button: a title and an alternate title, each with its colour and font, an image and
// an alternate image. The alternate title and image show while the button is held down, or while
// it is checked when it is checkable; a missing alternate falls back to the normal one. The image
// is drawn centred at its own size (scaled down to fit when larger), the title centred over it.
// Main thread.
class ImageButton : public PointerControl<QAbstractButton> {
    Q_OBJECT
  public:
    explicit ImageButton(QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title) { setText(title); }
    QString alternateTitle() const { return alternateTitle_; }
    void setAlternateTitle(const QString& title);

    QColor titleColor() const { return titleColor_; }
    void setTitleColor(const QColor& color);
    QColor alternateTitleColor() const { return alternateTitleColor_; }
    void setAlternateTitleColor(const QColor& color);
    QFont titleFont() const { return titleFont_; }
    void setTitleFont(const QFont& font);
    QFont alternateTitleFont() const { return alternateTitleFont_; }
    void setAlternateTitleFont(const QFont& font);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QImage alternateImage() const { return alternateImage_; }
    void setAlternateImage(const QImage& image);

    // Whether the alternate title and image are the ones shown now.
    bool showsAlternate() const;
    // What is shown now: the title text, its colour and font, the image.
    QString shownTitle() const;
    QColor shownTitleColor() const;
    QFont shownTitleFont() const;
    QImage shownImage() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the image of the current state; `frame` is the whole button, y-up.
    virtual void drawImage(QPainter& painter, const QImage& image, const QRectF& frame);
    // Draws the title of the current state centred in `frame` (y-up); answers its rectangle.
    virtual QRectF drawTitle(QPainter& painter, const QString& title, const QRectF& frame);
    // The title colour used for drawing: the shown colour, dimmed while disabled.
    virtual QColor titleColorForDrawing() const;

  private:
    QString alternateTitle_;
    QColor titleColor_{Qt::black};
    QColor alternateTitleColor_;
    QFont titleFont_;
    QFont alternateTitleFont_;
    QImage image_;
    QImage alternateImage_;
};
