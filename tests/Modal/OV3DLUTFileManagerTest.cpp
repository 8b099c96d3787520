#include "Modal/OV3DLUTFileManager.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Platform/Bundle.h"
#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "Platform/PropertyList.h"
#include "support/TempDir.h"

// Readable failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Small but complete tables, so that a real parser accepts them too.
const char* const kCube =
    "# test\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
const char* const kThreeDL =
    "0 1023\n0 0 0\n4095 0 0\n0 4095 0\n4095 4095 0\n0 0 4095\n4095 0 4095\n0 4095 4095\n"
    "4095 4095 4095\n";

void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

QVariantMap lutEntry(const QString& name, const QString& subPath) {
    return {{"Name", name}, {"Category", "3D LUT"}, {"SubFilePath", subPath}};
}

// Each test gets its own editor name, so its folders under the data folder are its own.
class LUTStore : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = LaunchArguments::arguments();
        static int counter = 0;
        editor_ = QString("Editor %1").arg(++counter);
        LaunchArguments::setArguments({"/opt/tool", editor_, "/tmp/socket"});
    }
    void TearDown() override {
        QDir(editorFolder()).removeRecursively();
        LaunchArguments::setArguments(saved_);
    }

    QString editorFolder() const { return Folders::applicationSupport() + "/" + editor_; }
    QString lutFolder() const { return editorFolder() + "/ColorPreset/CubeLUTFiles"; }
    QString plistPath() const { return editorFolder() + "/ColorPreset/colorPreset.plist"; }

    // A LUT file to import, in a folder of its own so that equal names can be imported twice.
    QString source(const QString& name, const char* contents = nullptr) {
        const QString path = sources_.file(QString::number(++sourceCount_) + "/" + name);
        const bool cube = name.endsWith(".cube", Qt::CaseInsensitive);
        writeFile(path, contents ? QByteArray(contents) : QByteArray(cube ? kCube : kThreeDL));
        return path;
    }

    void writePresetList(const QVariantList& list) {
        QDir().mkpath(QFileInfo(plistPath()).path());
        ASSERT_TRUE(PropertyList::writeFile(plistPath(), list));
    }
    QVariantList presetListOnDisk() const {
        const auto v = PropertyList::readFile(plistPath());
        return v ? v->toList() : QVariantList{};
    }
    QStringList storedFiles() const { return QDir(lutFolder()).entryList(QDir::Files, QDir::Name); }

    QString editor_;
    TempDir sources_;
    int sourceCount_ = 0;

  private:
    QStringList saved_;
};

TEST_F(LUTStore, PathsAreNamedAfterTheEditor) {
    OV3DLUTFileManager store;
    EXPECT_EQ(store.productName(), editor_);
    EXPECT_EQ(store.settingPlistFolder(), editorFolder() + "/ColorPreset");
    EXPECT_EQ(store.lutFilesFolder(), lutFolder());
    EXPECT_EQ(store.settingPlistFilePath(), plistPath());

    // A name that is not one safe component falls back to the default.
    LaunchArguments::setArguments({"/opt/tool", "../evil", "/tmp/socket"});
    EXPECT_EQ(store.productName(), "Quenlow Vantrel");
}

TEST_F(LUTStore, FirstLoadSeedsTheShippedEmptyList) {
    OV3DLUTFileManager store;
    ASSERT_TRUE(QFileInfo(OV3DLUTFileManager::defaultSeedFolder() + "/colorPreset.plist").isFile());
    EXPECT_EQ(store.all3DLutFiles(), QStringList());
    EXPECT_EQ(presetListOnDisk(), QVariantList());

    // A LUT added to the seeded empty list is listed at once and is the file's only entry.
    EXPECT_EQ(store.addWithLUTPath(source("Film.cube")), "Film");
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Film"});
    EXPECT_EQ(presetListOnDisk(), QVariantList{lutEntry("Film", "3D LUT/Film.cube")});
}

TEST_F(LUTStore, FirstLoadSeedsFromTheEditorBundleWhenTheToolLiesInsideIt) {
    // Editor.app/Contents/Helpers/Tool.app: the editor's presets are in Editor.app/Contents.
    TempDir editorBundle;
    const QString contents = editorBundle.file("Editor.app/Contents");
    QDir().mkpath(contents + "/ColorPreset");
    PropertyList::writeFile(contents + "/ColorPreset/colorPreset.plist",
                            QVariantList{lutEntry("Warm", "3D LUT/Warm.cube")});
    QDir().mkpath(contents + "/Helpers/Tool.app/Contents/Resources");
    const QString savedBundle = Bundle::mainBundle().bundlePath();
    Bundle::setMainBundlePath(contents + "/Helpers/Tool.app");
    EXPECT_EQ(OV3DLUTFileManager::defaultSeedFolder(), contents + "/ColorPreset");
    OV3DLUTFileManager store;
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Warm"});
    Bundle::setMainBundlePath(savedBundle);
}

// Imports, removals and lookups in sequence; each row states what is stored and answered.
TEST_F(LUTStore, ImportRemoveAndLookUpScenario) {
    OV3DLUTFileManager store;
    ASSERT_TRUE(store.all3DLutFiles());

    struct Step {
        const char* import;  // a file to import, or null
        const char* remove;  // an alias to remove, or null
        const char* alias;   // the answered alias ("" for refused)
        const char* stored;  // the stored file name, or null
    };
    const Step steps[] = {
        {"Film.cube", nullptr, "Film", "Film.cube"},
        {"Film.cube", nullptr, "Film-1", "Film-1.cube"},
        // Film and Film-1 are taken (as cube): Film-2 is free for both extensions.
        {"Film.3dl", nullptr, "Film-2", "Film-2.3dl"},
        {"Look.3dl", nullptr, "Look", "Look.3dl"},
        // A base name taken by the other extension is taken.
        {"Look.cube", nullptr, "Look-1", "Look-1.cube"},
        // The extension keeps its case in the stored name; the alias has none.
        {"Grade.CUBE", nullptr, "Grade", "Grade.CUBE"},
        // Names compare without regard to case: Grade.CUBE blocks Grade.cube.
        {"Grade.cube", nullptr, "Grade-1", "Grade-1.cube"},
        {"Tone.3DL", nullptr, "Tone", "Tone.3DL"},
        {"TONE.cube", nullptr, "TONE-1", "TONE-1.cube"},
        // The file of a removed alias stays on disk and keeps its name taken.
        {nullptr, "Look", nullptr, nullptr},
        {"Look.cube", nullptr, "Look-2", "Look-2.cube"},
    };
    QStringList expectedList;
    for (const Step& s : steps) {
        if (s.remove) {
            store.removeLUTFileWithAlians(s.remove);
            expectedList.removeAll(s.remove);
            continue;
        }
        SCOPED_TRACE(s.import);
        const QString alias = store.addWithLUTPath(source(s.import));
        EXPECT_EQ(alias, s.alias);
        EXPECT_TRUE(QFileInfo(lutFolder() + "/" + s.stored).isFile());
        expectedList << s.alias;
    }
    EXPECT_EQ(store.all3DLutFiles(), expectedList);
    EXPECT_TRUE(QFileInfo(lutFolder() + "/Look.3dl").isFile());

    // The file on disk records the same aliases, each with its stored name.
    QStringList onDisk;
    for (const QVariant& v : presetListOnDisk())
        onDisk << v.toMap().value("Name").toString();
    EXPECT_EQ(onDisk, expectedList);
    EXPECT_EQ(presetListOnDisk().first(), QVariant(lutEntry("Film", "3D LUT/Film.cube")));

    // A fresh store (next launch) reads the same list back.
    OV3DLUTFileManager next;
    EXPECT_EQ(next.all3DLutFiles(), expectedList);

    const struct {
        const char* alias;
        const char* file;  // expected stored file, or null for ""
    } lookups[] = {
        {"Film", "Film.cube"},
        {"Film-2", "Film-2.3dl"},
        {"Grade", "Grade.CUBE"},
        {"grade", "Grade.CUBE"},
        {"Tone", "Tone.3DL"},
        {"Missing", nullptr},
        {"../CubeLUTFiles/Film", nullptr},
        {"", nullptr},
    };
    for (const auto& l : lookups) {
        EXPECT_EQ(store.cubeLUTFilePathWithAlians(l.alias),
                  l.file ? lutFolder() + "/" + l.file : QString())
            << l.alias;
    }
    QFile::remove(lutFolder() + "/Film.cube");
    EXPECT_EQ(store.cubeLUTFilePathWithAlians("Film"), "");
}

// Taken: A.3dl and A-1.cube. Numbering for cube and then for 3dl alone would answer A-1.cube,
// a taken name, whose copy would fail while the alias led to the older file.
TEST_F(LUTStore, FreeNameIsFreeForBothExtensions) {
    writeFile(lutFolder() + "/A.3dl", kThreeDL);
    writeFile(lutFolder() + "/A-1.cube", kCube);
    OV3DLUTFileManager store;
    EXPECT_EQ(store.AutoRenameCubeLUTFileName(lutFolder() + "/A.cube"), lutFolder() + "/A-2.cube");
    EXPECT_EQ(store.AutoRenameCubeLUTFileName(lutFolder() + "/B.3DL"), lutFolder() + "/B.3DL");
    ASSERT_TRUE(store.all3DLutFiles());
    EXPECT_EQ(store.addWithLUTPath(source("A.cube")), "A-2");
    QFile older(lutFolder() + "/A-1.cube");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray(kCube));
}

TEST_F(LUTStore, RefusedImportsStoreAndRecordNothing) {
    int validatorCalls = 0;
    OV3DLUTFileManager store([&](const QString& path) {
        ++validatorCalls;
        return OV3DLUTFileManager::defaultLUTValidator(path);
    });
    ASSERT_TRUE(store.all3DLutFiles());
    QDir().mkpath(sources_.file("Folder.cube"));
    const QString refused[] = {
        source("Bad.cube", "this is not a table\n"),
        source("Empty.3dl", ""),
        source("Table.txt", kCube),  // not a LUT extension
        sources_.file("Missing.cube"),
        sources_.file("Folder.cube"),
        source(".cube"),  // no base name to alias
    };
    for (const QString& path : refused)
        EXPECT_EQ(store.addWithLUTPath(path), "") << path.toStdString();
    EXPECT_EQ(validatorCalls, 2);
    EXPECT_EQ(store.all3DLutFiles(), QStringList());
    EXPECT_EQ(presetListOnDisk(), QVariantList());
    EXPECT_EQ(storedFiles(), QStringList());
}

TEST_F(LUTStore, FailedCopyIsRefused) {
    // The file goes away between the check and the copy.
    OV3DLUTFileManager store([](const QString& path) { return QFile::remove(path); });
    ASSERT_TRUE(store.all3DLutFiles());
    EXPECT_EQ(store.addWithLUTPath(source("Gone.cube")), "");
    EXPECT_EQ(store.all3DLutFiles(), QStringList());
    EXPECT_EQ(presetListOnDisk(), QVariantList());

    // No LUT folder can be made where a file stands in the way.
    QDir(lutFolder()).removeRecursively();
    writeFile(lutFolder(), "a file");
    OV3DLUTFileManager blocked;
    ASSERT_TRUE(blocked.all3DLutFiles());
    EXPECT_EQ(blocked.addWithLUTPath(source("Film.cube")), "");
    EXPECT_EQ(presetListOnDisk(), QVariantList());
}

TEST_F(LUTStore, ForeignEntriesAreKeptAndOddLUTEntriesIgnored) {
    const QVariantMap look{{"Name", "Warm"},
                           {"Category", "Look"},
                           {"SubFilePath", "Look/Warm.preset"},
                           {"Version", qint64(3)},
                           {"Added", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}};
    const QVariantList foreign{
        look,
        QVariantMap{{"Name", "Odd"}, {"Category", "3D LUT"}},  // no SubFilePath
        lutEntry("../../escape", "3D LUT/escape.cube"),
        lutEntry("Climb", "3D LUT/../../../Climb.cube"),
        lutEntry("Absolute", "/etc/Absolute.cube"),
        QVariantMap{{"Name", qint64(7)}, {"Category", "3D LUT"}, {"SubFilePath", "3D LUT/7.cube"}},
        QString("not a dictionary"),
        lutEntry("Kept", "3D LUT/Kept.cube"),
    };
    writePresetList(foreign);
    OV3DLUTFileManager store;
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Kept"});

    EXPECT_EQ(store.addWithLUTPath(source("New.3dl")), "New");
    QVariantList expected = foreign;
    expected << lutEntry("New", "3D LUT/New.3dl");
    EXPECT_EQ(presetListOnDisk(), expected);

    // Removing touches only the alias's own entries; an unknown alias rewrites the list unchanged.
    store.removeLUTFileWithAlians("New");
    store.removeLUTFileWithAlians("Warm");
    EXPECT_EQ(presetListOnDisk(), foreign);
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Kept"});
}

TEST_F(LUTStore, RemovingAnAliasDropsAllItsEntries) {
    writePresetList({lutEntry("Twice", "3D LUT/Twice.cube"), lutEntry("Other", "3D LUT/Other.cube"),
                     lutEntry("Twice", "3D LUT/Twice.3dl")});
    OV3DLUTFileManager store;
    EXPECT_EQ(store.all3DLutFiles(), (QStringList{"Twice", "Other", "Twice"}));
    store.removeLUTFileWithAlians("Twice");
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Other"});
    EXPECT_EQ(OV3DLUTFileManager().all3DLutFiles(), QStringList{"Other"});
}

TEST_F(LUTStore, UnloadableListGivesNothingAndIsTriedAgain) {
    TempDir noSeed;
    OV3DLUTFileManager store({}, noSeed.file("missing"));
    EXPECT_FALSE(store.all3DLutFiles());

    // Without a list the file is still stored and answered, but nothing is recorded; removing
    // changes nothing.
    EXPECT_EQ(store.addWithLUTPath(source("Early.cube")), "Early");
    EXPECT_TRUE(QFileInfo(lutFolder() + "/Early.cube").isFile());
    store.removeLUTFileWithAlians("Early");
    EXPECT_FALSE(QFileInfo::exists(plistPath()));

    writeFile(plistPath(), "<plist>broken");
    EXPECT_FALSE(store.all3DLutFiles());
    writePresetList({lutEntry("Later", "3D LUT/Later.cube")});
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Later"});
}

TEST_F(LUTStore, SeedFillsAPresetFolderThatHasNoList) {
    // The LUT folder exists (an import before any list), so the preset folder exists too.
    QDir().mkpath(lutFolder());
    writeFile(lutFolder() + "/Old.cube", kCube);
    TempDir seed;
    PropertyList::writeFile(seed.file("colorPreset.plist"),
                            QVariantList{lutEntry("Seeded", "3D LUT/Seeded.cube")});
    writeFile(seed.file("CubeLUTFiles/Old.cube"), "seed copy");
    OV3DLUTFileManager store({}, seed.path());
    EXPECT_EQ(store.all3DLutFiles(), QStringList{"Seeded"});
    QFile old(lutFolder() + "/Old.cube");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray(kCube));  // never replaced
}

TEST_F(LUTStore, LookupDoesNotFollowLinksOutOfTheFolder) {
    writeFile(sources_.file("outside.cube"), kCube);
    QDir().mkpath(lutFolder());
    ASSERT_TRUE(QFile::link(sources_.file("outside.cube"), lutFolder() + "/Out.cube"));
    writeFile(lutFolder() + "/In.cube", kCube);
    ASSERT_TRUE(QFile::link(lutFolder() + "/In.cube", lutFolder() + "/Alias.3dl"));
    QDir().mkpath(lutFolder() + "/Dir.cube");
    OV3DLUTFileManager store;
    EXPECT_EQ(store.cubeLUTFilePathWithAlians("Out"), "");
    EXPECT_EQ(store.cubeLUTFilePathWithAlians("Alias"), lutFolder() + "/Alias.3dl");
    EXPECT_EQ(store.cubeLUTFilePathWithAlians("Dir"), "");
}

TEST(LUTValidator, AcceptsOnlyFilesTheEngineCanRead) {
    TempDir dir;
    const struct {
        const char* name;
        const char* contents;
        bool ok;
    } cases[] = {
        {"a.cube", kCube, true},
        {"b.3dl", kThreeDL, true},
        {"c.cube", "0 0 0\n1 1 1\n", false},          // no size
        {"d.cube", "LUT_3D_SIZE 1\n0 0 0\n", false},  // too small
        {"e.cube", "LUT_3D_SIZE 2\nTITLE x\n", false},
        {"f.3dl", "hello world\n", false},
        {"g.cube", "", false},
        {"h.cube",
         "TITLE \"t\"\r\nDOMAIN_MIN 0 0 0\r\nLUT_3D_SIZE\t2\r\n0.0\t0.5 1e-3\r\n0 0 0\r\n0 0 0\r\n"
         "0 0 0\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n1 1 1\r\n",
         true},
        {"j.cube", "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n", false},  // too few rows
        {"i.cube", "LUT_1D_SIZE 4\n0 0 0\n", false},         // a 1D table is not a 3D LUT
    };
    for (const auto& c : cases) {
        writeFile(dir.file(c.name), c.contents);
        EXPECT_EQ(OV3DLUTFileManager::defaultLUTValidator(dir.file(c.name)), c.ok) << c.name;
    }
}

}  // namespace
