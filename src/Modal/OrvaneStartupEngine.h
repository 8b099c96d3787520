#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// The engine library calls made while the process starts, in the form the start-up uses them.
// The process's instance forwards to the engine; tests install one that records the calls.
// Main thread; results of the engine are not examined.
class OrvaneStartupEngine {
  public:
    // The factory's global settings set at start-up.
    enum class GlobalSetting { DecoderType, AccType };

    virtual ~OrvaneStartupEngine() = default;

    // Records the editor's executable folder for logging.
    virtual void SetAppPath(const QString& path) = 0;
    // Records the folder holding the tool's bundle for logging; `length` in characters.
    virtual void SetAppResourcePath(const QString& path, int length) = 0;
    virtual void QLLogInit(int a, int b, int c, int d) = 0;
    virtual void FCInitPlugins() = 0;
    // The component profile used by the factory, as a UTF-8 path.
    virtual void SetCOMProfile(const QByteArray& utf8Path) = 0;
    // Registers a working folder (ending in "/") of the engine under its directory type.
    virtual void KestSetDirectory(const QString& path, int type) = 0;
    // Sets one integer of the factory's global property set.
    virtual void setGlobalSetting(GlobalSetting key, int value) = 0;

    // The process's instance (the engine's unless replaced).
    static OrvaneStartupEngine& current();
    // Replaces the process's instance; nullptr restores the engine's.
    static void setCurrent(std::shared_ptr<OrvaneStartupEngine> engine);
};
