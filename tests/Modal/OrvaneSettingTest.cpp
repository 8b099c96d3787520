/*
 * Tests the engine start-up sequence, `OrvaneSetting::initMutilPlatConfig` followed by
 * `OrvaneSettingEx::initKestPlatformProConfig`. A recording engine is installed as the current
 * start-up engine, and each call it receives becomes one line in a list that the tests compare
 * against the exact expected order. The fixture builds a tool bundle nested inside an editor
 * bundle and fills its resources. It points the main bundle and launch arguments at them, and
 * restores both in TearDown. One test covers the folder layout, one covers resource copying that
 * never overwrites, and one covers a refused temporary folder and a missing editor name. The last
 * test runs against the real runtime and registers a fake factory only when no factory class is
 * registered.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/IKestProperties.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestRuntime.h"
#include "Modal/OrvaneSetting.h"
#include "Modal/OrvaneSettingEx.h"
#include "Modal/OrvaneStartupEngine.h"
#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "support/FakeKestObject.h"
#include "support/TempDir.h"

// Readable failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Each override formats its arguments into one line of `calls` and does nothing else, so repeated
// calls appear once per call and their order is kept.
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
        // Type is printed before path, so expected lines read "KestSetDirectory 5 <path>".
        calls << QString("KestSetDirectory %1 %2").arg(type).arg(path);
    }
    // Any key other than DecoderType is logged as AccType.
    void setGlobalSetting(GlobalSetting key, int value) override {
        calls << QString("%1 %2")
                     .arg(key == GlobalSetting::DecoderType ? "DecoderType" : "AccType")
                     .arg(value);
    }
};

// A factory whose global settings keep integers; stands in while the engine has none.
class FakeGlobalSettings final : public FakeKestObject<IKestProperties> {
  public:
    // A null out-pointer gives E_POINTER; a key never set gives KEST_E_NOPROPERTY and leaves
    // *value untouched.
    HRESULT GetInt(KestPropertyKey key, int32_t* value) override {
        if (!value)
            return E_POINTER;
        if (!ints_.count(key))
            return KEST_E_NOPROPERTY;
        *value = ints_[key];
        return S_OK;
    }
    // A later set overwrites the earlier value for the same key.
    HRESULT SetInt(KestPropertyKey key, int32_t value) override {
        ints_[key] = value;
        return S_OK;
    }
    // Only integers are stored; every size, rational and float get or set reports
    // KEST_E_NOPROPERTY.
    HRESULT GetSize(KestPropertyKey, KestSize*) override { return KEST_E_NOPROPERTY; }
    HRESULT SetSize(KestPropertyKey, KestSize) override { return KEST_E_NOPROPERTY; }
    HRESULT GetRational(KestPropertyKey, KestRational*) override { return KEST_E_NOPROPERTY; }
    HRESULT SetRational(KestPropertyKey, KestRational) override { return KEST_E_NOPROPERTY; }
    HRESULT GetFloat(KestPropertyKey, float*) override { return KEST_E_NOPROPERTY; }
    HRESULT SetFloat(KestPropertyKey, float) override { return KEST_E_NOPROPERTY; }

  private:
    // Starts empty, so each key reads as missing until SetInt stores it.
    std::map<KestPropertyKey, int32_t> ints_;
};

// Only GetGlobalSettings works; the three creation methods return E_NOTIMPL.
class FakeFactory final : public FakeKestObject<IKestFactory> {
  public:
    // Every factory built from one settings object shares it, so integers set through one factory
    // are read back through any other.
    explicit FakeFactory(KestComPtr<IKestProperties> settings) : settings_(std::move(settings)) {}
    HRESULT CreateTimeline(const wchar_t*, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT CreatePlayer(IUnknown**) override { return E_NOTIMPL; }
    HRESULT CreateMediaEncoder(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetGlobalSettings(IKestProperties** settings) override {
        if (!settings)
            return E_POINTER;
        // AddRef before handing out the raw pointer: the caller receives its own reference while
        // `settings_` keeps the factory's.
        settings_->AddRef();
        *settings = settings_.get();
        return S_OK;
    }

  private:
    KestComPtr<IKestProperties> settings_;
};

// Parent folders are made first so nested resource paths can be written; a failed open fails the
// test but returns only from this helper.
void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable file yields "<missing>", so a failed comparison shows that word instead of an
    // empty value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below `folder`, relative, sorted.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    // Hidden files are counted and subfolders are walked, but only files are listed, so an empty
    // folder such as Captions never appears.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted because the iterator's order is not fixed.
    files.sort();
    return files;
}

// The tool lies inside an editor bundle whose name is not plain ASCII; its resources hold the
// engine items except "MontageTemplate", which our engine does not have.
class EngineStartup : public ::testing::Test {
  protected:
    // Saves the launch arguments and main bundle path for TearDown. Unrelated.txt is placed beside
    // the engine items to show that it is not copied, and Captions is left as an empty folder.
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
        // Start-up finds its resources through the main bundle, so the bundle path must point at
        // the tool.
        Bundle::setMainBundlePath(toolBundle_);

        // The second argument, "My Editor", names the data folder under application support that
        // dataFolder() expects.
        LaunchArguments::setArguments({"/opt/tool", "My Editor", "/tmp/socket"});
        engine_ = std::make_shared<RecordingStartupEngine>();
        // From here on, start-up calls reach the recorder instead of the runtime.
        OrvaneStartupEngine::setCurrent(engine_);
    }
    // Clearing the temporary base drops any override a test set; the data folder lies under the
    // home folder, not under `root_`, so it is removed explicitly.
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
    // Both steps run in this order; the expected list in the first test follows it.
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
    // Read before launch so the expected temporary directory uses the same path.
    const QString temporary = Folders::processTemporary();
    ASSERT_FALSE(temporary.isEmpty());

    launch();
    // Each call logs a DecoderType line then an AccType line; the expected list shows 1 for both
    // after false and after true.
    OrvaneSettingEx::setUseSystemDecode(false);
    OrvaneSettingEx::setUseSystemDecode(true);

    // The holding folder is the editor's Contents/Helpers, which contains Tool.app.
    const QString holding = editorBundle_ + "/Contents/Helpers";
    const QString editorExecutables = editorBundle_ + "/Contents/MacOS";
    // "🎬" is one character for the engine's 32-bit strings, two UTF-16 units in a QString.
    const int holdingLength = static_cast<int>(holding.size()) - 1;
    // The five directories follow the plugin and profile calls in the order log, tool executables,
    // editor executables, resources, temporary; each path ends in "/".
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
    // Unrelated.txt is absent here, so only engine items are copied.
    EXPECT_EQ(filesBelow(resourceFolder()),
              (QStringList{"AudioPlugins/plugin.bin", "Effect/blur/effect.xml",
                           "MotionTemplate/motion.xml", "kestcomsupport_config.xml"}));
    EXPECT_TRUE(QFileInfo(resourceFolder() + "/Captions").isDir());
    // The tool ships no MontageTemplate, so none is created.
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
    // Removing AudioPlugins checks that a missing item is copied again.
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
    // Per-user folder name; chmod runs after mkpath because mkpath's mode is reduced by the umask,
    // and 0777 makes the folder writable by others.
    const QString open = base + "/VantrelOrvaneTool-" + QString::number(::getuid());
    QDir().mkpath(open);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    // Start-up now looks for its temporary folder under `base`.
    Folders::setTemporaryBase(base);
    // Started without its trailing arguments: the default editor name.
    LaunchArguments::setArguments({"/opt/tool"});

    // The platform step alone is enough to produce the directory calls checked below.
    OrvaneSettingEx::initKestPlatformProConfig();
    const QString defaultFolder = Folders::applicationSupport() + "/Quenlow Vantrel";
    EXPECT_TRUE(engine_->calls.contains("KestSetDirectory 5 " + defaultFolder + "/Log/"));
    // Refusal means no type 4 call at all, not a call with an empty path.
    EXPECT_TRUE(engine_->calls.filter("KestSetDirectory 4").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(open + "/OrvaneTmp"));
    // TearDown removes only the "My Editor" folder, so this default folder is removed here.
    QDir(defaultFolder).removeRecursively();
}

// The process's engine receives what the start-up computes: folders as wide strings ending in
// "/", the profile path in UTF-8 and the global settings through the factory.
TEST_F(EngineStartup, ReachesTheEngineRuntime) {
    // Detaching the recorder lets start-up reach the runtime; the reset clears values left by
    // earlier tests.
    OrvaneStartupEngine::setCurrent(nullptr);
    kest::resetRuntimeSettingsForTesting();
    // The engine's own factory when it has one, else a stand-in registered for this test only.
    KestComPtr<IKestFactory> probe;
    const bool standIn = KestCommon::GetFactory(nullptr, probe.put()) == REGDB_E_CLASSNOTREG;
    // Released at once, so the probe holds no reference during launch.
    probe.reset();
    if (standIn) {
        auto settings = KestComPtr<IKestProperties>::adopt(new FakeGlobalSettings);
        // The lambda captures one settings object, so every factory it makes shares the integers
        // start-up sets.
        kest::registerClass(CLSID_CKestFactory, [settings] {
            return static_cast<IUnknown*>(new FakeFactory(settings));
        });
    }

    launch();
    // Only false is passed here, yet both settings are expected to read 1.
    OrvaneSettingEx::setUseSystemDecode(false);

    const kest::RuntimeSettings s = kest::runtimeSettings();
    const QString holding = editorBundle_ + "/Contents/Helpers";
    EXPECT_EQ(QString::fromStdWString(s.appPath), editorBundle_ + "/Contents/MacOS");
    EXPECT_EQ(QString::fromStdWString(s.appResourcePath), holding);
    // The COM profile path is stored as a narrow UTF-8 string; the app paths are wide strings.
    EXPECT_EQ(QString::fromStdString(s.comProfilePath), holding + "/macoscom.xml");
    EXPECT_TRUE(s.logInitialised);
    EXPECT_EQ(s.logArgs[0], 0);
    EXPECT_TRUE(s.pluginsInitialised);
    const std::map<int32_t, QString> directories{
        {kKestDirectory_ToolExecutable, toolBundle_ + "/Contents/MacOS/"},
        {kKestDirectory_Resources, resourceFolder() + "/"},
        {kKestDirectory_EditorExecutable, editorBundle_ + "/Contents/MacOS/"},
        {kKestDirectory_Temporary, Folders::processTemporary() + "/OrvaneTmp/"},
        {kKestDirectory_Log, dataFolder() + "/Log/"},
    };
    for (const auto& [type, path] : directories) {
        // Streaming `type` names the failing directory in the message.
        EXPECT_EQ(QString::fromStdWString(kest::directory(type)), path) << type;
    }

    KestComPtr<IKestFactory> factory;
    ASSERT_EQ(KestCommon::GetFactory(nullptr, factory.put()), S_OK);
    KestComPtr<IKestProperties> global;
    ASSERT_EQ(factory->GetGlobalSettings(global.put()), S_OK);
    int32_t decoderType = 0, accType = 0;
    EXPECT_EQ(global->GetInt(KestKey::GlobalSetting::kGlobalSetting_DecoderType, &decoderType),
              S_OK);
    EXPECT_EQ(global->GetInt(KestKey::GlobalSetting::kGlobalSetting_AccType, &accType), S_OK);
    EXPECT_EQ(decoderType, 1);
    EXPECT_EQ(accType, 1);

    factory.reset();
    global.reset();
    if (standIn)
        kest::unregisterClass(CLSID_CKestFactory);
    kest::resetRuntimeSettingsForTesting();
}

}  // namespace
