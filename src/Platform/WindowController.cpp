/*
 * Builds a controller's window lazily and watches it with an event filter, so that close events go
 * through windowShouldClose and windowWillClose.
 */
#include "Platform/WindowController.h"

#include <QCloseEvent>

WindowController::WindowController(const QString& windowNibName, QObject* parent)
    : QObject(parent), windowNibName_(windowNibName) {}

WindowController::~WindowController() {
    if (window_) {
        window_->removeEventFilter(this);
        delete window_.data();
    }
}

QWidget* WindowController::window() {
    // loading_ guards against re-entry. A window() call from inside makeWindow answers null, while
    // one from awakeFromNib answers the new window, which is already stored. A null result from
    // makeWindow is retried on the next call.
    if (window_ || loading_)
        return window_;
    loading_ = true;
    QWidget* w = makeWindow();
    if (w) {
        if (w->objectName().isEmpty())
            w->setObjectName(windowNibName_);
        w->installEventFilter(this);
        window_ = w;
        awakeFromNib();
    }
    loading_ = false;
    return window_;
}

void WindowController::showWindow() {
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void WindowController::orderOut() {
    if (window_)
        window_->hide();
}

void WindowController::performClose() {
    if (QWidget* w = window())
        w->close();
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        if (!windowShouldClose()) {
            // Consuming the ignored event keeps the window open; otherwise the event passes on and
            // the window closes.
            event->ignore();
            return true;
        }
        windowWillClose();
    }
    return QObject::eventFilter(watched, event);
}
