#include "Process/LosslessAndVekClient.h"

#include "Platform/LaunchArguments.h"

LosslessAndVekClient& LosslessAndVekClient::standardLosslessAndVekClient() {
    static LosslessAndVekClient* client = new LosslessAndVekClient();  // lives for the process
    return *client;
}

std::optional<QString> LosslessAndVekClient::getMainAppBundleName() const {
    return LaunchArguments::mainAppBundleName();
}
