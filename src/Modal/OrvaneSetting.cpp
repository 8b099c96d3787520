#include "Modal/OrvaneSetting.h"

#include "Modal/OrvaneStartupEngine.h"
#include "Modal/OrvaneStartupPaths.h"

void OrvaneSetting::initMutilPlatConfig() {
    OrvaneStartupEngine& engine = OrvaneStartupEngine::current();
    const QString holding = OrvaneStartupPaths::holdingFolder();
    engine.SetAppPath(OrvaneStartupPaths::editorExecutableFolder());
    engine.SetAppResourcePath(holding, static_cast<int>(holding.toStdU32String().size()));
    engine.QLLogInit(0, 1, 0, 0);
    engine.FCInitPlugins();
    engine.SetCOMProfile((holding + "/macoscom.xml").toUtf8());
}
