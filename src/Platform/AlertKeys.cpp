/*
 * Installs an event filter on each alert window that turns Return, Enter and Escape into clicks on
 * the alert's buttons, asking for the buttons afresh at each key press.
 */
#include "Platform/AlertKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool answers(const QAbstractButton* button) {
    return button && !button->isHidden() && button->isEnabled();
}

// Lives as a child of the alert's window, watching the keys that reach the window.
class AlertKeyFilter final : public QObject {
  public:
    AlertKeyFilter(QWidget* alert, AlertKeys::Buttons buttons)
        : QObject(alert), buttons_(std::move(buttons)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only key presses sent to the alert window itself are handled; the filter's parent is
        // that window.
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad one lets the key pass, so Shift+Return is not taken
        // while keypad Enter is.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const QList<QAbstractButton*> buttons = buttons_ ? buttons_() : QList<QAbstractButton*>();
        QAbstractButton* pressed = nullptr;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Only the first button is tried; if it is hidden or disabled, the key passes on
                // rather than moving to another button.
                pressed = buttons.isEmpty() ? nullptr : buttons.first();
                break;
            case Qt::Key_Escape:
                pressed = AlertKeys::escapeButton(buttons);
                break;
            default:
                return false;
        }
        if (!answers(pressed))
            return false;
        pressed->click();
        return true;
    }

  private:
    AlertKeys::Buttons buttons_;
};

}  // namespace

namespace AlertKeys {

void install(QWidget* alert, Buttons buttons) {
    if (alert)
        alert->installEventFilter(new AlertKeyFilter(alert, std::move(buttons)));
}

QAbstractButton* escapeButton(const QList<QAbstractButton*>& buttons) {
    // Skips null entries; the enabled state is checked by the filter, not here.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if (*it && !(*it)->isHidden())
            return *it;
    }
    return nullptr;
}

}  // namespace AlertKeys
