#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "Modal/OrvaneSetting.h"
#include "Modal/OrvaneSettingEx.h"
#include "Modal/OrvaneStartupEngine.h"
#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "support/TempDir.h"

// Readable failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

class RecordingStartupEngine final : public OrvaneStartupEngine {
  public:
    QStringList calls;

    void SetAppPath(const QString& path) override { calls << "SetAppPath " + path; }
    void SetAppResourcePath(const QString& path, int length) override {
        calls << QString("SetAppResourcePath %1 %2").arg(path).arg(length);
    }
    void QLLogInit(int a, int b, int c, int d) override {
        calls << QString("QLLogInit %1 %2 %3 %4").arg(a).arg(b).arg(c).arg(d);
    }
    void FCInitPlugins() override { calls << "FCInitPlugins"; }
    void SetCOMProfile(const QByteArray& utf8Path) override {
        calls << "SetCOMProfile " + QString::fromUtf8(utf8Path);
    }
    void KestSetDirectory(const QString& path, int type) override {
        calls << QString("KestSetDirectory %1 %2").arg(type).arg(path);
    }
    void setGlobalSetting(GlobalSetting key, int value) override {
        calls << QString("%1 %2")
                     .arg(key == GlobalSetting::DecoderType ? "DecoderType" : "AccType")
                     .arg(value);
    }
};

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below `folder`, relative, sorted.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The tool lies inside an editor bundle whose name is not plain ASCII; its resources hold the
// engine items except "MontageTemplate", which our engine does not have.
class EngineStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        savedArguments_ = LaunchArguments::arguments();
        savedBundle_ = Bundle::mainBundle().bundlePath();
        editorBundle_ = root_.file("Apps/Édit 🎬.app");
        toolBundle_ = editorBundle_ + "/Contents/Helpers/Tool.app";
        QDir().mkpath(toolBundle_ + "/Contents/MacOS");
        const QString res = toolBundle_ + "/Contents/Resources/";
        writeFile(res + "AudioPlugins/plugin.bin", "audio");
        QDir().mkpath(res + "Captions");
        writeFile(res + "Effect/blur/effect.xml", "effect v1");
        writeFile(res + "MotionTemplate/motion.xml", "motion");
        writeFile(res + "kestcomsupport_config.xml", "config v1");
        writeFile(res + "Unrelated.txt", "not an engine item");
        Bundle::setMainBundlePath(toolBundle_);

        LaunchArguments::setArguments({"/opt/tool", "My Editor", "/tmp/socket"});
        engine_ = std::make_shared<RecordingStartupEngine>();
        OrvaneStartupEngine::setCurrent(engine_);
    }
    void TearDown() override {
        OrvaneStartupEngine::setCurrent(nullptr);
        Folders::setTemporaryBase({});
        Bundle::setMainBundlePath(savedBundle_);
        LaunchArguments::setArguments(savedArguments_);
        QDir(dataFolder()).removeRecursively();
    }

    QString dataFolder() const { return Folders::applicationSupport() + "/My Editor"; }
    QString resourceFolder() const { return dataFolder() + "/OrvaneResFolder"; }
    QString toolResources() const { return toolBundle_ + "/Contents/Resources"; }
    void launch() {
        OrvaneSetting::initMutilPlatConfig();
        OrvaneSettingEx::initKestPlatformProConfig();
    }

    TempDir root_;
    QString editorBundle_;
    QString toolBundle_;
    std::shared_ptr<RecordingStartupEngine> engine_;

  private:
    QStringList savedArguments_;
    QString savedBundle_;
};

TEST_F(EngineStartup, CallsInOrderWithTheFolderLayout) {
    // The folders lie under the private HOME the test main set up.
    ASSERT_TRUE(dataFolder().startsWith(QDir::homePath() + "/"));
    const QString temporary = Folders::temporary();
    ASSERT_FALSE(temporary.isEmpty());

    launch();
    OrvaneSettingEx::setUseSystemDecode(false);
    OrvaneSettingEx::setUseSystemDecode(true);

    const QString holding = editorBundle_ + "/Contents/Helpers";
    const QString editorExecutables = editorBundle_ + "/Contents/MacOS";
    // "🎬" is one character for the engine's 32-bit strings, two UTF-16 units in a QString.
    const int holdingLength = static_cast<int>(holding.size()) - 1;
    const QStringList expected{
        "SetAppPath " + editorExecutables,
        QString("SetAppResourcePath %1 %2").arg(holding).arg(holdingLength),
        "QLLogInit 0 1 0 0",
        "FCInitPlugins",
        "SetCOMProfile " + holding + "/macoscom.xml",
        "KestSetDirectory 5 " + dataFolder() + "/Log/",
        "KestSetDirectory 1 " + toolBundle_ + "/Contents/MacOS/",
        "KestSetDirectory 3 " + editorExecutables + "/",
        "KestSetDirectory 2 " + resourceFolder() + "/",
        "KestSetDirectory 4 " + temporary + "/OrvaneTmp/",
        "DecoderType 1",
        "AccType 1",
        "DecoderType 1",
        "AccType 1",
    };
    EXPECT_EQ(engine_->calls, expected);

    EXPECT_TRUE(QFileInfo(dataFolder() + "/Log/Log").isDir());
    EXPECT_TRUE(QFileInfo(temporary + "/OrvaneTmp").isDir());
    EXPECT_EQ(filesBelow(resourceFolder()),
              (QStringList{"AudioPlugins/plugin.bin", "Effect/blur/effect.xml",
                           "MotionTemplate/motion.xml", "kestcomsupport_config.xml"}));
    EXPECT_TRUE(QFileInfo(resourceFolder() + "/Captions").isDir());
    EXPECT_FALSE(QFileInfo::exists(resourceFolder() + "/MontageTemplate"));
}

TEST_F(EngineStartup, ResourceCopyNeverReplaces) {
    // A file stands where the Effect folder would go.
    writeFile(resourceFolder() + "/Effect", "user file");
    launch();
    EXPECT_EQ(readFile(resourceFolder() + "/Effect"), "user file");
    EXPECT_EQ(readFile(resourceFolder() + "/kestcomsupport_config.xml"), "config v1");

    // A newer tool's resources do not reach items already there; a removed item comes back, and
    // an item the tool gained is copied.
    writeFile(toolResources() + "/kestcomsupport_config.xml", "config v2");
    writeFile(toolResources() + "/MotionTemplate/motion.xml", "motion v2");
    writeFile(toolResources() + "/MontageTemplate/montage.xml", "montage");
    QDir(resourceFolder() + "/AudioPlugins").removeRecursively();
    launch();
    EXPECT_EQ(readFile(resourceFolder() + "/kestcomsupport_config.xml"), "config v1");
    EXPECT_EQ(readFile(resourceFolder() + "/MotionTemplate/motion.xml"), "motion");
    EXPECT_EQ(readFile(resourceFolder() + "/AudioPlugins/plugin.bin"), "audio");
    EXPECT_EQ(readFile(resourceFolder() + "/MontageTemplate/montage.xml"), "montage");
    // No scratch copies are left behind.
    EXPECT_EQ(QDir(resourceFolder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"AudioPlugins", "Captions", "Effect", "MontageTemplate",
                           "MotionTemplate", "kestcomsupport_config.xml"}));
}

TEST_F(EngineStartup, RefusedTemporaryFolderAndMissingEditorName) {
    // A temporary folder open to others is refused: the engine gets no temporary folder.
    const QString base = root_.file("sharedtmp");
    const QString open = base + "/VantrelOrvaneTool-" + QString::number(::getuid());
    QDir().mkpath(open);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    Folders::setTemporaryBase(base);
    // Started without its trailing arguments: the default editor name.
    LaunchArguments::setArguments({"/opt/tool"});

    OrvaneSettingEx::initKestPlatformProConfig();
    const QString defaultFolder = Folders::applicationSupport() + "/Quenlow Vantrel";
    EXPECT_TRUE(engine_->calls.contains("KestSetDirectory 5 " + defaultFolder + "/Log/"));
    EXPECT_TRUE(engine_->calls.filter("KestSetDirectory 4").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(open + "/OrvaneTmp"));
    QDir(defaultFolder).removeRecursively();
}

}  // namespace
