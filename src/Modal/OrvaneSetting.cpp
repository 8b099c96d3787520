#include "Modal/OrvaneSetting.h"

#include "Modal/OrvaneStartupEngine.h"
#include "Modal/OrvaneStartupPaths.h"

namespace {
// Engine logging: no log file (nothing writes one), every line, the two reserved values 0.
constexpr int kLogToFile = 0;
constexpr int kLogEverything = 1;
}  // namespace

void OrvaneSetting::initMutilPlatConfig() {
    OrvaneStartupEngine& engine = OrvaneStartupEngine::current();
    const QString holding = OrvaneStartupPaths::holdingFolder();
    engine.SetAppPath(OrvaneStartupPaths::editorExecutableFolder());
    engine.SetAppResourcePath(holding, static_cast<int>(holding.toStdU32String().size()));
    engine.QLLogInit(kLogToFile, kLogEverything, 0, 0);
    engine.FCInitPlugins();
    engine.SetCOMProfile((holding + "/macoscom.xml").toUtf8());
}
