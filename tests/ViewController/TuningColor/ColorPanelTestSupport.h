/*
 * Each colour panel test runs against a recording fake engine. SetUp first swaps the launch
 * arguments for a fresh editor name, then creates the LUT store, so the store's folder is the one
 * TearDown deletes. SetUp then opens one clip and keeps pointers to its fake timeline, light room
 * and cube LUT. Next it gives the panel the store, builds the view and attaches the recording
 * owner. The engine log is cleared last, so each test sees only the writes it causes.
 */
#pragma once

// The colour panel over the recording fake engine: one clip, the panel built, its own LUT store
// in a data folder of the test's own (a fresh editor name per test), and an owner that records
// the comparison calls.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "Modal/NRMediaFileInfoKeys.h"
#include "Modal/NRTimelineObject.h"
#include "Modal/OV3DLUTFileManager.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "Tools/QLCustomPopupButton.h"
#include "ViewController/TuningColor/TuningColorController.h"
#include "support/FakeKestFactory.h"
#include "support/TempDir.h"

// Records each delegate callback by a short name, in call order, so tests can compare the whole
// sequence.
class FakeColorOwner : public VekTuningColorDelegate {
  public:
    void openColorEffectNotification() override { calls.push_back("open"); }
    void closeColorEffectNotification() override { calls.push_back("close"); }
    void lutImportWillBegin() override { calls.push_back("importBegins"); }
    void lutImportDidEnd() override { calls.push_back("importEnds"); }
    std::vector<std::string> calls;
};

class ColorPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedArguments_ = LaunchArguments::arguments();
        // The counter outlives each test, so every test in one run gets a different editor name
        // and folder.
        static int counter = 0;
        editor_ = QString("Colour Editor %1").arg(++counter);
        LaunchArguments::setArguments({"/opt/tool", editor_, "/tmp/socket"});
        store = std::make_unique<OV3DLUTFileManager>();

        // The fake factory records the timeline this creation makes, and the next line takes the
        // last one, so nothing may create another timeline in between.
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/reef.mp4")}});
        ASSERT_TRUE(clip);
        timeline = engine.factory->lastTimeline();
        lightRoom = timeline->lightRoom.get();
        cubeLUT = lightRoom->cubeLUT.get();
        // 11500 kelvins is slider position 0 on the temperature scale, so an untouched clip shows
        // a neutral temperature.
        lightRoom->temperature = 11500;
        panel.setLutStore(store.get());
        panel.view();
        panel.delegate = &owner;
        engine.log->clear();
    }
    void TearDown() override {
        panel.delegate = nullptr;
        // Removes only this test's folder under the application support folder.
        QDir(Folders::applicationSupport() + "/" + editor_).removeRecursively();
        LaunchArguments::setArguments(savedArguments_);
    }

    // A LUT file to import, in a folder of its own so that equal names can be imported twice.
    QString lutSource(const QString& name, bool valid = true) {
        // Each call gets its own numbered subfolder, such as "1/warm.cube" and then "2/warm.cube".
        const QString path = sources_.file(QString::number(++sourceCount_) + "/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The ".cube" check ignores case; any other name, such as "cold.3DL", gets the
        // integer-table form, and an invalid file gets text that fits neither form.
        const bool cube = name.endsWith(".cube", Qt::CaseInsensitive);
        if (!valid)
            f.write("this is not a table\n");
        else if (cube)
            f.write("LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
        else
            f.write(
                "0 1023\n0 0 0\n4095 0 0\n0 4095 0\n4095 4095 0\n0 0 4095\n4095 0 4095\n"
                "0 4095 4095\n4095 4095 4095\n");
        return path;
    }
    // The pop-up's items as "title" (alias items as "title=alias" when the two differ).
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        auto* popup = panel._lut3DPupButton.data();
        for (int i = 0; i < popup->count(); ++i) {
            const QString title = popup->itemText(i);
            // Fixed items may have an empty alias, so they list under their title alone.
            const QString alias = panel.aliasAtIndex(i);
            out.push_back(
                ((alias.isEmpty() || alias == title) ? title : title + "=" + alias).toStdString());
        }
        return out;
    }
    std::vector<std::string> calls() const { return engine.log->calls(); }

    // Declared first, so it is destroyed after every later member, including the panel and the
    // clip.
    FakeKestEngine engine;
    std::unique_ptr<OV3DLUTFileManager> store;
    std::shared_ptr<NRTimelineObject> clip;
    KestComPtr<FakeKestTimeline> timeline;
    // Points into the timeline, which this fixture keeps referenced, so these pointers stay valid
    // until the fixture goes.
    FakeKestLightRoom* lightRoom = nullptr;
    FakeKestCubeLUT* cubeLUT = nullptr;
    FakeColorOwner owner;
    TuningColorController panel;

  private:
    QStringList savedArguments_;
    QString editor_;
    // Import sources live here, apart from the store's own folder, so an import has a real file to
    // copy from.
    TempDir sources_;
    int sourceCount_ = 0;
};
