#pragma once

#include <QPointer>
#include <QWidget>

// The edit area's box: shows one content view at a time, filling the box. Views given to it
// stay owned by their controllers; the one replaced is hidden. Main thread.
class BoxView : public QWidget {
    Q_OBJECT
  public:
    explicit BoxView(QWidget* parent = nullptr);
    QWidget* contentView() const { return contentView_; }
    void setContentView(QWidget* view);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<QWidget> contentView_;
};

// Posts ViewFrameDidChangeNotification (sender: the view) whenever a watched view is moved or
// resized, the way the platform announces frame changes.
inline constexpr const char* ViewFrameDidChangeNotification = "NSViewFrameDidChangeNotification";
class ViewFramePoster : public QObject {
  public:
    using QObject::QObject;
    // Main thread. Starts announcing `view`'s frame changes.
    void watch(QWidget* view);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
