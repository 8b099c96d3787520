#pragma once

// The repair panel over the recording fake engine, with a resource folder of the test's own:
// a small Defish_Info.plist and the templates it names ("Cam A" at 1920x1080 has its template,
// at 1280x720 it has none; "Cam B" lists one resolution).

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
#include "Tools/QLCustomPopupButton.h"
#include "Tools/QLCustomSliderCell.h"
#include "ViewController/RepairViewCtrl/RepairViewController.h"
#include "support/FakeKestFactory.h"
#include "support/TempDir.h"

// A plist document around the given body (the inside of the root element).
inline QByteArray plistDocument(const char* body) {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">)") +
           body + "</plist>\n";
}

inline void writeResource(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

inline const char* const kTwoCameras = R"(<dict><key>DeviceArray</key><array>
  <dict><key>Cam A</key><array>
    <dict><key>1920x1080</key><string>a-1080.lens</string></dict>
    <dict><key>1280x720</key><string>a-720.lens</string></dict>
  </array></dict>
  <dict><key>Cam B</key><array>
    <dict><key>3840x2160</key><string>b-2160.lens</string></dict>
  </array></dict>
</array></dict>)";

class RepairPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeResource(resources.file("Defish_Info.plist"), plistDocument(kTwoCameras));
        writeResource(resources.file("FishEyeTemplate/Cam A/a-1080.lens"), "k1 = -0.2\n");
        writeResource(resources.file("FishEyeTemplate/Cam B/b-2160.lens"), "k1 = -0.2\n");
        clip = NRTimelineObject::initWithFileInfo(
            QVariantMap{{NROrignMediaFilePathKey, QStringLiteral("/clips/descent.mp4")}});
        ASSERT_TRUE(clip);
        repair = engine.factory->lastTimeline()->repair.get();
        panel.setResourceFolder(resources.path());
        panel.view();
        engine.log->clear();
    }

    QString templatePath(const char* relative) const {
        return resources.file(QString("FishEyeTemplate/") + relative);
    }
    // Chooses a pop-up item by its title as the user would.
    void chooseProfile(const QString& title) {
        panel._defishPopButton->setCurrentIndex(panel._defishPopButton->findText(title));
        panel.defishDeviceSelectClick();
    }
    void chooseResolution(const QString& title) {
        panel._defishResolutionPopButton->setCurrentIndex(
            panel._defishResolutionPopButton->findText(title));
        panel.defishResolutionSelectClick();
    }
    static std::vector<std::string> titles(const QComboBox* popup) {
        std::vector<std::string> out;
        for (int i = 0; i < popup->count(); ++i)
            out.push_back(popup->itemText(i).toStdString());
        return out;
    }
    std::vector<std::string> calls() const { return engine.log->calls(); }

    TempDir resources;
    FakeKestEngine engine;
    std::shared_ptr<NRTimelineObject> clip;
    FakeKestRepair* repair = nullptr;
    RepairViewController panel;
};
