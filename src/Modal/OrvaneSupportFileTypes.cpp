#include "Modal/OrvaneSupportFileTypes.h"

const QStringList& g_orvaneSupportFileTypes() {
    // A function-local static: made once, safely, by the first thread that asks.
    static const QStringList types{
        "avi", "flv",  "mpg", "mpeg", "mp4", "m4v", "3gp", "3g2",    "3gpp", "mov", "ts",  "tp",
        "trp", "m2ts", "mts", "mkv",  "dv",  "wmv", "mod", "asf",    "dat",  "f4v", "vob", "evo",
        "dat", "tod",  "ogv", "vro",  "3g2", "nsv", "gxf", "dvr-ms", "wtv",  "webm"};
    return types;
}
