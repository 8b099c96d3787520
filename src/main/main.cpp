// Entry point of the tool. The editor starts it with two trailing arguments: its bundle name and
// the path of its listening socket.
#include <QApplication>
#include <QWidget>
#include <cstdio>

#include "Platform/LaunchArguments.h"
#include "Process/LosslessAndVekClient.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LaunchArguments::setArguments(arguments);

    QApplication app(argc, argv);
    for (const QString& a : arguments)
        std::printf("argument: %s\n", qPrintable(a));
    std::fflush(stdout);

    // The tool lives as long as its link: the client ends the process with status 0 when the
    // link cannot be made or dies.
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    client.setActivationHandler([] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            window->raise();
            window->activateWindow();
        }
    });
    client.establishTaskConnection();
    return app.exec();
}
