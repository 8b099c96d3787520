#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>

#include "Platform/WindowController.h"

class QLabel;
class QProgressBar;
class ImageButton;

// The pre-render window's owner, told when the user cancels.
class PreTreatmentWndCtlDelegate {
  public:
    virtual ~PreTreatmentWndCtlDelegate() = default;
    virtual void cancelPreTreatment() = 0;
};

// The application-modal window shown while the open clip is pre-rendered: a tip, a progress bar,
// a percentage and Cancel. Any close of the window (Cancel, the title bar's close button, Escape)
// cancels once: the delegate is told, the window hides and the modal run is aborted; later
// percentage reports change nothing. The owner sets the delegate and the parent frame before the
// window is built. Main thread only.
class PreTreatmentWndCtl : public WindowController {
    Q_OBJECT
  public:
    explicit PreTreatmentWndCtl(const QString& windowNibName = "PreTreatmentWnd");
    ~PreTreatmentWndCtl() override;

    // Not owned; the owner clears it before it goes.
    PreTreatmentWndCtlDelegate* delegate() const { return _delegate; }
    void setDelegate(PreTreatmentWndCtlDelegate* delegate) { _delegate = delegate; }
    // The frame (screen coordinates) to centre the window on; the null rectangle keeps the
    // window's own position.
    QRect parentWindowFrame() const { return _parentWindowFrame; }
    void setParentWindowFrame(const QRect& frame) { _parentWindowFrame = frame; }

    // The last percentage shown (0 to 100).
    double progress() const { return _progress; }
    // Shows a new percentage, unless cancelled.
    void setProgress(double percent);
    bool isCancel() const { return _isCancel; }

    // Clears the cancel mark and runs the window application-modally; returns when the run ends.
    void showWindowInModal();
    // Hides the window and aborts the modal run.
    void endModal();
    // The Cancel button's action: closes the window, which cancels.
    void cancelPreTreatment();

    // Where a window of `windowSize` goes to be centred on `parentFrame`.
    static QPoint centredOrigin(const QRect& parentFrame, const QSize& windowSize);

    // Outlets, built with the window.
    QPointer<ImageButton> _cancelButton;
    QPointer<QProgressBar> _progressIndicator;
    QPointer<QLabel> _progressLabel;
    QPointer<QLabel> _tipLabel;

  protected:
    QWidget* makeWindow() override;
    void awakeFromNib() override;
    bool windowShouldClose() override;

  private:
    PreTreatmentWndCtlDelegate* _delegate = nullptr;
    QRect _parentWindowFrame;
    double _progress = 0;
    bool _isCancel = false;
};
