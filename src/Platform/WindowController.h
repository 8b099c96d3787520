#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The base of window controllers. A controller is made before its window: its owner sets fields
// first, and the window is built on first use (window() or loadWindow() builds it once, then runs
// the after-load step awakeFromNib()). The nib name becomes the window's object name.
//
// The controller owns its window. Closing the window (its close button, performClose, or
// QWidget::close) first asks windowShouldClose(); a refusal keeps it open; otherwise
// windowWillClose() runs and the window hides. Main thread only.
class WindowController : public QObject {
    Q_OBJECT
  public:
    explicit WindowController(const QString& windowNibName, QObject* parent = nullptr);
    ~WindowController() override;

    const QString& windowNibName() const { return windowNibName_; }

    // The window, built on first use.
    QWidget* window();
    // Builds the window when it is not built yet.
    void loadWindow() { (void)window(); }
    bool isWindowLoaded() const { return window_ != nullptr; }

    // Shows the window and brings it to the front.
    void showWindow();
    // Hides the window without asking (the platform's "order out").
    void orderOut();
    // Closes the window as its close button would: asks windowShouldClose() first.
    void performClose();

  protected:
    // Builds the window's widget tree (what the nib holds) and returns the top widget.
    virtual QWidget* makeWindow() = 0;
    // The after-load step: runs once, right after makeWindow().
    virtual void awakeFromNib() {}
    // Asked before the window closes; false keeps it open.
    virtual bool windowShouldClose() { return true; }
    // Told when the window is about to close.
    virtual void windowWillClose() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString windowNibName_;
    QPointer<QWidget> window_;
    bool loading_ = false;
};
