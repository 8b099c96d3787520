// orvane-screenshots <outDir> [name-filter]: runs every registered shot offscreen, with a private
// HOME so that no user file is read or written, and writes the pictures into outDir.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <map>
#include <string>

#include "Platform/SystemPower.h"
#include "ScreenshotRegistry.h"
#include "support/PrivateHome.h"

namespace screenshots {
namespace {

// A function-local static, so the map exists before any Registrar built during static
// initialisation in another file adds to it; the std::map runs the shots in name order.
std::map<std::string, ShotFunction>& registry() {
    static std::map<std::string, ShotFunction> shots;
    return shots;
}

// Sleeping and shutting down are never real in a picture run.
class NoPower : public SystemPower {
  public:
    // Answers -1 to every request without acting on it.
    int send(Request) override { return -1; }
};

// Raised by save on each failed picture; main turns any count above zero into exit status 1.
int g_failures = 0;

}  // namespace

// A second shot registered under the same name replaces the first.
Registrar::Registrar(const char* name, ShotFunction shot) {
    registry()[name] = std::move(shot);
}

// Runs the event loop at least once, even for ms of 0, in slices of up to 10 ms until ms have
// passed.
void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

// A hidden widget is shown and events are settled before the grab so that layout and painting are
// done; a null widget returns false without counting as a failure.
bool save(QWidget* widget, const QString& outDir, const QString& fileName) {
    if (!widget)
        return false;
    if (!widget->isVisible())
        widget->show();
    settle();
    const QString path = QDir(outDir).filePath(fileName + ".png");
    const bool ok = widget->grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    if (!ok)
        ++g_failures;
    return ok;
}

}  // namespace screenshots

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <outDir> [name-filter]\n", argv[0]);
        return 2;
    }
    // Offscreen unless the caller chose a platform, so that a run needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("ORVANE_BUNDLE_DIR"))
        qputenv("ORVANE_BUNDLE_DIR", ORVANE_SHOTS_BUNDLE_DIR);
    // The private home lives until main returns; if it cannot be set up the run stops with status
    // 2.
    QTemporaryDir home;
    if (!usePrivateHome(home))
        return 2;

    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QApplication app(argc, argv);
    SystemPower::setCurrent(std::make_shared<screenshots::NoPower>());
    if (!QDir().mkpath(outDir))
        return 1;

    // The filter is a plain substring of the shot's name; an empty filter runs every shot.
    for (auto& [name, shot] : screenshots::registry()) {
        if (!filter.isEmpty() && !QString::fromStdString(name).contains(filter))
            continue;
        std::printf("shot %s\n", name.c_str());
        shot(outDir);
        // Closing each shot's windows keeps them out of later pictures; the short settle lets the
        // closes be processed.
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        screenshots::settle(10);
    }
    return screenshots::g_failures == 0 ? 0 : 1;
}
