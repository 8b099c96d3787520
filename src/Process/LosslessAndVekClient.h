#pragma once

#include <QString>
#include <optional>

// The process-wide client of the link to the editor application.
class LosslessAndVekClient {
  public:
    // Main thread. The one client of the process, made on first use; making it opens no link.
    static LosslessAndVekClient& standardLosslessAndVekClient();

    // Any thread. The editor's bundle name: the entry before the last of the process's
    // arguments, read anew at every call; nothing with fewer than two entries. Callers apply
    // their own default (see LaunchArguments::folderNameForBundleName for folder names).
    std::optional<QString> getMainAppBundleName() const;

  private:
    LosslessAndVekClient() = default;
};
