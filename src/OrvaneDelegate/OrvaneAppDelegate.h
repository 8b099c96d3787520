#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "Process/LosslessAndVekClientDelegate.h"

class CrashReporter;
class LosslessAndVekClient;
class OrvaneMainWndCtrl;
class QAction;
class QMenu;

// The application's delegate: owns the main window controller for the life of the process, runs
// the launch steps in order (engine set-up before launching finishes; then the main window, the
// localised main menu, the link to the editor and the crash reporter), prunes and validates the
// main menu, carries out its commands, and handles the editor's import requests and its name
// message (which starts the usage tracker). Termination releases the open clip.
//
// Threads: main thread, except needImportFile (the link's receive thread), which only moves the
// request to the main queue.
class OrvaneAppDelegate : public QObject, public LosslessAndVekClientDelegate {
    Q_OBJECT
  public:
    // Makes the main window controller, not its window. `client` is the link client the delegate
    // serves (the process's standard one unless a test gives its own); not owned.
    explicit OrvaneAppDelegate(LosslessAndVekClient* client = nullptr);
    ~OrvaneAppDelegate() override;

    // Launch steps 1-2: the engine's configuration and folders.
    void applicationWillFinishLaunching();
    // Launch steps 3-8: the main window shown, the menu localised, the link started, the
    // arguments printed, the crash reporter made.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    void openLocalFile();
    void exportFile();
    void onlineHelp();
    void contactService();

    // Removes the items the tool does not offer from a menu about to open.
    void menuWillOpen(QMenu* menu);
    bool validateMenuItem(const QAction* item) const;
    // Enables every item of the main menu by validateMenuItem, so that shortcuts obey it too.
    void validateMainMenu();
    void initAndLocalizedMainMenu();

    // LosslessAndVekClientDelegate.
    void needImportFile(const QString& path) override;
    void getMainAppName(const QString& name, const QString& language,
                        const QString& version) override;

    // The editor's Info.plist link under `key` (its bundle three folders above ours); empty when
    // it cannot be read or is not a text.
    static QString editorInfoLink(const QString& key);

    std::unique_ptr<OrvaneMainWndCtrl> _mainWndCtrl;
    std::unique_ptr<CrashReporter> crashReporter;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void openEditorLink(const QString& key);
    void wireMenu(QMenu* menu);
    void perform(const QAction* item);

    LosslessAndVekClient* client_;
};
