/*
 * Sends a suspend or power-off call to logind over the system bus. current() and setCurrent share
 * g_power under g_mutex, and current() creates the D-Bus instance when none is set.
 */
#include "Platform/SystemPower.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <mutex>

namespace {

// org.freedesktop.login1.Manager.Suspend / PowerOff(interactive=false), without a reply wait.
class LoginManagerPower final : public SystemPower {
  public:
    int send(Request request) override {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return -1;
        QDBusMessage msg = QDBusMessage::createMethodCall(
            "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
            request == Request::Suspend ? "Suspend" : "PowerOff");
        msg << false;
        // Answers 0 once the message is queued, without waiting for the login manager's reply; -1
        // means no system bus and -2 a failed send.
        return bus.send(msg) ? 0 : -2;
    }
};

std::mutex g_mutex;
std::shared_ptr<SystemPower> g_power;

}  // namespace

SystemPower& SystemPower::current() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_power)
        g_power = std::make_shared<LoginManagerPower>();
    return *g_power;
}

void SystemPower::setCurrent(std::shared_ptr<SystemPower> power) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_power = std::move(power);
}
