#pragma once

// Engine set-up, first step: logging, encoder plug-ins and the component profile. Class
// operations only; main thread, once, while the application finishes launching and before
// OrvaneSettingEx::initKestPlatformProConfig.
class OrvaneSetting {
  public:
    OrvaneSetting() = delete;

    static void initMutilPlatConfig();
};
