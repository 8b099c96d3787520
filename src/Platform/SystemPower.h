#pragma once

#include <memory>

// Asks the machine to sleep or power off. The real one talks to the login manager over D-Bus;
// tests install a fake so that no test can reach it.
class SystemPower {
  public:
    enum class Request { Suspend, PowerOff };
    virtual ~SystemPower() = default;
    // Main thread. 0 when the request was sent, else a negative code.
    virtual int send(Request request) = 0;

    // The process's instance (the D-Bus one unless replaced).
    static SystemPower& current();
    // Replaces the process's instance; nullptr restores the D-Bus one.
    static void setCurrent(std::shared_ptr<SystemPower> power);
};
