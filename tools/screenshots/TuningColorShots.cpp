// The colour panel over the recording fake engine (a bound clip with its colours moved and a
// LUT chosen; the LUT menu open), and a before/after frame of a generated clip rendered by our
// real engine with a LUT and a lens profile.
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Kest/Edit/KestRenderSource.h"
#include "Kest/Playback/KestRenderer.h"
#include "Modal/KestCommonObjectFactory.h"
#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Platform/Bundle.h"
#include "ScreenshotRegistry.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "ViewController/TuningColor/VekSilderView.h"
#include "support/FakeKestFactory.h"
#include "support/FrameCodedClip.h"

namespace {

// A 33-point table written as a .cube file: `shift(r, g, b, luma)` gives the output colour.
template <typename Shift>
QString writeLookTable(const QString& folder, const QString& name, Shift shift) {
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".cube";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const int n = 33;
    QByteArray text = "LUT_3D_SIZE 33\n";
    auto clamp = [](double v) { return std::fmin(1.0, std::fmax(0.0, v)); };
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double R = r / 32.0, G = g / 32.0, B = b / 32.0;
                const double luma = 0.2126 * R + 0.7152 * G + 0.0722 * B;
                const auto [outR, outG, outB] = shift(R, G, B, luma);
                text += QByteArray::number(clamp(outR), 'f', 6) + ' ' +
                        QByteArray::number(clamp(outG), 'f', 6) + ' ' +
                        QByteArray::number(clamp(outB), 'f', 6) + '\n';
            }
    f.write(text);
    return path;
}

struct Rgb {
    double r, g, b;
};

// Teal shadows and warm highlights.
QString tealAndWarm(const QString& folder) {
    return writeLookTable(folder, "Teal and Warm", [](double r, double g, double b, double l) {
        const double w = l - 0.5;
        return Rgb{r + 0.18 * w, g + 0.02 * w, b - 0.20 * w};
    });
}

// Imports three looks into the process-wide store once; answers the aliases.
QStringList importLooks() {
    auto& store = OV3DLUTFileManager::sharedOV3DLUTFileManager();
    const auto listed = store.all3DLutFiles();
    if (listed && !listed->isEmpty())
        return *listed;
    const QString folder = QDir::tempPath() + "/colour-shot-looks";
    QStringList aliases;
    for (const QString& path :
         {writeLookTable(folder, "Faded Film",
                         [](double r, double g, double b, double) {
                             return Rgb{0.08 + 0.86 * r, 0.06 + 0.88 * g, 0.10 + 0.80 * b};
                         }),
          tealAndWarm(folder),
          writeLookTable(folder, "Night Blue", [](double r, double g, double b, double l) {
              return Rgb{0.6 * r + 0.1 * l, 0.7 * g + 0.1 * l, 0.9 * b + 0.25 * l};
          })})
        aliases.append(store.addWithLUTPath(path));
    return aliases;
}

// A generated clip made by the ffmpeg program; the frame-coded clip when the program is not
// there.
QString patternClip() {
    const QString path = QDir::tempPath() + "/colour-shot-pattern.mp4";
    if (!QFile::exists(path)) {
        QProcess ffmpeg;
        // A colour ramp under a grid: the look shows in the colours, the lens in the lines.
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "color=s=640x360:r=25,format=rgb24,"
                                "geq=r='40+200*X/W':g='60+150*Y/H':b='200-140*X/W',"
                                "drawgrid=w=40:h=40:t=2:c=white@0.6",
                                "-frames:v", "4", "-pix_fmt", "yuv420p", path});
        if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
            QFile::remove(path);
    }
    if (QFile::exists(path))
        return path;
    FrameCodedClip::Options o;
    o.frames = 4;
    o.width = 640;
    o.height = 360;
    return QString::fromStdString(FrameCodedClip::make(o));
}

struct ColorShot {
    FakeKestEngine engine;
    std::shared_ptr<NRTimelineObject> clip;
    TuningColorController panel;

    ColorShot() {
        importLooks();
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/reef.mp4")}});
        auto* lightRoom = engine.factory->lastTimeline()->lightRoom.get();
        lightRoom->brightness = 12;
        lightRoom->contrast = 20;
        lightRoom->saturation = -15;
        lightRoom->temperature = 13340;
        lightRoom->tint = 0;
        lightRoom->vignette = 35;
        lightRoom->cubeLUT->alias = L"Teal and Warm";
        panel.view();
        panel.setColorTuningMediaObj(clip);
    }
};

}  // namespace

ORVANE_SCREENSHOT("colour-panel") {
    {
        TuningColorController empty;
        screenshots::save(empty.view(), outDir, "colour-panel-empty");
    }
    ColorShot shot;
    screenshots::save(shot.panel.view(), outDir, "colour-panel-bound");

    shot.panel._lut3DPupButton->showPopup();
    screenshots::settle(100);
    if (QWidget* list = shot.panel._lut3DPupButton->view()->window())
        screenshots::save(list, outDir, "colour-panel-lut-menu");
    shot.panel._lut3DPupButton->hidePopup();
    // Shown over the window while chosen LUT files are checked and copied.
    screenshots::save(shot.panel.lutImportSheet(), outDir, "colour-panel-lut-import-sheet");
}

ORVANE_SCREENSHOT("colour-before-after") {
    // A generated clip through our engine: the LUT, the colours and a lens profile, then the
    // before/after mode that Show Original turns on.
    KestCommonObjectFactory::resetForTesting();
    auto clip =
        NRTimelineObject::initWithFileInfo(QVariantMap{{NROrignMediaFilePathKey, patternClip()}});
    if (!clip) {
        std::printf("FAILED no clip for the before/after frame\n");
        return;
    }
    importLooks();
    const QString alias = QStringLiteral("Teal and Warm");
    const QString lens =
        Bundle::mainBundle().resourcePath() + "/FishEyeTemplate/Wide 170/wide170-1080p.lens";
    clip->setEditParams(QVariantMap{{OVEnableLensCorrectionKey, 1},
                                    {OVLensModalKey, lens},
                                    {OVLensLevelKey, 100},
                                    {OVBrightnessValueKey, 10},
                                    {OVContrastValueKey, 25},
                                    {OVSatuationValueKey, 20},
                                    {OVVignetterValueKey, 40},
                                    {OVEnable3DLUTKey, 1},
                                    {OV3DLUTFileAliasKey, alias}});
    clip->setRenderMode(1);
    auto state = kest::timelineStateOf(clip->pointerValue());
    if (!state) {
        std::printf("FAILED no engine state for the before/after frame\n");
        return;
    }
    kest::KestRenderer renderer(state, kest::KestRendererOptions{});
    const kest::KestRenderedFrame frame = renderer.renderSourceFrame(1);
    if (!frame.picture) {
        std::printf("FAILED no picture for the before/after frame\n");
        return;
    }
    const kest::KestPicture& p = *frame.picture;
    const QImage image(p.pixels.data(), p.width, p.height, p.stride, QImage::Format_RGBA8888);
    const QString file = QDir(outDir).filePath("colour-before-after.png");
    const bool ok = image.copy().save(file, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
}
