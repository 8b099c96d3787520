#pragma once

#include <QImage>
#include <QLabel>
#include <functional>

// A press-and-hold button: pressing shows the pressed image and sends the down action;
// releasing, or leaving it while pressed, shows the normal image and sends the up action. A
// release sends the up action also after leaving has already sent it. A disabled button takes
// no clicks. Main thread.
class CATOriginalButton : public QLabel {
    Q_OBJECT
  public:
    using Action = std::function<void(CATOriginalButton* sender)>;

    explicit CATOriginalButton(QWidget* parent = nullptr);

    QImage imageNor() const { return imageNor_; }
    // Stores the image and shows it at once.
    void setImageNor(const QImage& image);
    QImage imageDown() const { return imageDown_; }
    void setImageDown(const QImage& image) { imageDown_ = image; }

    Action downAction;
    Action upAction;
    int32_t clMode = 0;  // stored only

    bool isMouseDown() const { return mouseDown_; }
    // The image shown now.
    QImage shownImage() const { return shown_; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void showImage(const QImage& image);
    void mouseExited();
    // Back to released: the normal image and the up action.
    void release();

    QImage imageNor_;
    QImage imageDown_;
    QImage shown_;
    bool mouseDown_ = false;
};
