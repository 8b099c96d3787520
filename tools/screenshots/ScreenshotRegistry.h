// Pictures of the windows and panels, for reviewing their look. Each window's folder adds one
// file here (`<Window>Shots.cpp`) that registers its shots with ORVANE_SCREENSHOT; the program
// runs every registered shot and writes PNGs into the folder named on its command line.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace screenshots {

// A shot builds its window in a state a user sees and saves one or more pictures with save().
using ShotFunction = std::function<void(const QString& outDir)>;

struct Registrar {
    Registrar(const char* name, ShotFunction shot);
};

// Lays out and paints `widget` offscreen (showing it if needed, letting queued work run) and
// writes `<outDir>/<fileName>.png`. Returns false when the picture could not be written.
bool save(QWidget* widget, const QString& outDir, const QString& fileName);

// Lets posted events and main-queue work run for about `ms` milliseconds.
void settle(int ms = 50);

}  // namespace screenshots

#define ORVANE_SCREENSHOT_CAT2(a, b) a##b
#define ORVANE_SCREENSHOT_CAT(a, b) ORVANE_SCREENSHOT_CAT2(a, b)
// ORVANE_SCREENSHOT("alert-details") { ...build, then screenshots::save(w, outDir, "alert"); }
#define ORVANE_SCREENSHOT(name)                                                      \
    static void ORVANE_SCREENSHOT_CAT(orvaneShot_, __LINE__)(const QString& outDir); \
    static screenshots::Registrar ORVANE_SCREENSHOT_CAT(orvaneShotReg_, __LINE__)(   \
        name, ORVANE_SCREENSHOT_CAT(orvaneShot_, __LINE__));                         \
    static void ORVANE_SCREENSHOT_CAT(orvaneShot_, __LINE__)(const QString& outDir)
