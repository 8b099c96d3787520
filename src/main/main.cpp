// Entry point of the tool. The editor starts it with two trailing arguments: its bundle name and
// the path of its listening socket.
#include <QApplication>
#include <cstdio>

#include "Platform/LaunchArguments.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    LaunchArguments::setArguments(arguments);

    QApplication app(argc, argv);
    for (const QString& a : arguments) std::printf("argument: %s\n", qPrintable(a));
    return 0;
}
