// Entry point of the tool. The editor starts it with two trailing arguments: its bundle name and
// the path of its listening socket.
#include <signal.h>

#include <QApplication>
#include <QWidget>
#include <chrono>

#include "OrvaneDelegate/OrvaneAppDelegate.h"
#include "OrvaneMainWndCtrl/OrvaneMainWndCtrl.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Process/LosslessAndVekClient.h"

namespace {
// How long a normal quit waits for the link's threads after ending the link.
constexpr std::chrono::seconds kLinkShutdownWait{3};
}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LaunchArguments::setArguments(arguments);
    // A write past the file-size limit (RLIMIT_FSIZE) then fails with EFBIG, reported like a full
    // disk, instead of ending the tool with the user's work.
    ::signal(SIGXFSZ, SIG_IGN);

    QApplication app(argc, argv);
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    OrvaneAppDelegate delegate(&client);
    app.setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate.applicationWillTerminate(); });

    // The editor asks the tool to come to the front.
    client.setActivationHandler([&delegate] {
        if (QWidget* window = delegate._mainWndCtrl->mainWindow()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });

    delegate.applicationWillFinishLaunching();
    // Launching finishes once the event loop runs.
    MainQueue::async([&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = app.exec();

    // A normal quit ends the link and lets its threads finish; the link's death must not end the
    // process from under this return. (When the editor ends the link first, the client has
    // already ended the process with status 0.)
    client.setExitFunction([](int) {});
    client.setDelegate(nullptr);
    if (const auto connection = client.connection()) {
        connection->invalidate();
        connection->waitUntilThreadsEnded(kLinkShutdownWait);
    }
    return status;
}
