#pragma once

#include <QString>

// What the link client tells the application. Both methods are optional: the defaults do
// nothing, which is what the client does for a delegate that lacks them.
class LosslessAndVekClientDelegate {
  public:
    virtual ~LosslessAndVekClientDelegate() = default;

    // Link receive thread. The editor asks the tool to import the file at `path` (never null);
    // the delegate moves the work to the main queue itself.
    virtual void needImportFile(const QString& path) { (void)path; }

    // Main thread. The editor's name, language and version, defaults filled in.
    virtual void getMainAppName(const QString& name, const QString& language,
                                const QString& version) {
        (void)name;
        (void)language;
        (void)version;
    }
};
