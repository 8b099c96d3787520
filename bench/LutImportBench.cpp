// How long importing a .cube file holds the thread that calls the LUT store's add: the check with
// the engine's parser, the copy into the store's folder, the whole add, and the record that the
// colour panel's import leaves on the main thread once a worker has checked and copied the file.
// Sizes: 33 and 65 points (common tables) and the largest file the parser takes (256 points,
// 64-byte lines). See README.md.
//
//   build/bench/LutImportBench [--work DIR] [--runs 3] [--largest 1]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "Kest/Edit/KestCubeLUTParser.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Platform/LaunchArguments.h"
#include "Platform/PropertyList.h"

namespace {

// A size-point identity table, each line padded with decimals to `lineBytes` (newline included)
// when that is above the shortest form.
bool writeCube(const QString& path, int size, int lineBytes) {
    if (QFileInfo(path).isFile())
        return true;
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "LUT_3D_SIZE %d\n", size);
    // "0.d..d 0.d..d 0.d..d\n": 3 numbers of (2 + decimals) characters, 2 spaces, a newline.
    const int decimals = lineBytes > 0 ? (lineBytes - 3) / 3 - 2 : 6;
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                std::fprintf(f, "%.*f %.*f %.*f\n", decimals, double(r) / (size - 1), decimals,
                             double(g) / (size - 1), decimals, double(b) / (size - 1));
    return std::fclose(f) == 0;
}

double bestOf(int runs, const std::function<bool()>& step) {
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = bench::Clock::now();
        if (!step())
            return -1;
        const double s = bench::since(t0);
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string work = bench::workFolder(argc, argv, "lut-bench");
    const int runs = bench::intOption(argc, argv, "--runs", 3);
    const bool largest = bench::intOption(argc, argv, "--largest", 1) != 0;
    // The store's folders under a data folder of the bench's own.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(work + "/data"));
    QCoreApplication app(argc, argv);
    LaunchArguments::setArguments({"/opt/tool", "LUT Bench", "/tmp/socket"});

    struct Case {
        const char* name;
        int size;
        int lineBytes;
    };
    const QString seed = QString::fromStdString(work) + "/seed";
    QDir().mkpath(seed);
    PropertyList::writeFile(seed + "/colorPreset.plist", QVariantList{});

    std::vector<Case> cases{{"33-point", 33, 0}, {"65-point", 65, 0}};
    if (largest)
        cases.push_back({"256-point, 64-byte lines", 256, 64});

    std::printf("%-26s %10s %10s %10s %10s %10s\n", "table", "file MB", "parse ms", "copy ms",
                "add ms", "record ms");
    for (const Case& c : cases) {
        const QString source = QString::fromStdString(work) +
                               QString("/identity-%1-%2.cube").arg(c.size).arg(c.lineBytes);
        if (!writeCube(source, c.size, c.lineBytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
            return 1;
        }
        const double mb = double(QFileInfo(source).size()) / 1e6;
        const std::string path = QFile::encodeName(source).toStdString();
        const double parse = bestOf(runs, [&] { return kest::loadLutFile(path).has_value(); });
        const QString copyTarget = QString::fromStdString(work) + "/copy.cube";
        const double copy = bestOf(runs, [&] {
            QFile::remove(copyTarget);
            return QFile::copy(source, copyTarget);
        });
        QFile::remove(copyTarget);
        // A store with its preset list loaded, as at the colour panel's set-up.
        OV3DLUTFileManager store({}, seed);
        if (!store.all3DLutFiles())
            return 1;
        const double add = bestOf(runs, [&] { return !store.addWithLUTPath(source).isEmpty(); });
        // What the colour panel's import leaves on the main thread: the record of a file
        // already checked and copied on its worker.
        double record = -1;
        for (int i = 0; i < runs; ++i) {
            const QString stored = store.storeLUTFile(source);
            const auto t0 = bench::Clock::now();
            const bool ok = !store.recordStoredLUTFile(stored).isEmpty();
            const double s = bench::since(t0);
            if (!ok)
                return 1;
            if (record < 0 || s < record)
                record = s;
        }
        QDir(QString::fromStdString(work) + "/data").removeRecursively();
        std::printf("%-26s %10.1f %10.1f %10.1f %10.1f %10.2f\n", c.name, mb, parse * 1e3,
                    copy * 1e3, add * 1e3, record * 1e3);
        std::fflush(stdout);
    }
    return 0;
}
