// User defaults, property lists, the bundle and the localisation tables.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "Platform/Bundle.h"
#include "Platform/L10n.h"
#include "Platform/PropertyList.h"
#include "Platform/UserDefaults.h"
#include "support/TempDir.h"

TEST(UserDefaults, KeepsTypesAcrossReloadAndWrongTypeReadsAsMissing) {
    TempDir dir;
    // The subdirectory does not exist yet, so saving has to create it.
    const QString file = dir.file("sub/defaults.json");
    {
        // The first instance ends with this scope, so the second one below sees only what reached
        // the file.
        UserDefaults d(file);
        EXPECT_TRUE(d.setObject(QString("text"), "s"));
        EXPECT_TRUE(d.setObject(42, "n"));
        EXPECT_TRUE(d.setObject(true, "b"));
        EXPECT_TRUE(d.setObject(QVariantList{1, "x"}, "l"));
        EXPECT_TRUE(d.setObject(QVariantMap{{"k", 1.5}}, "d"));
    }
    UserDefaults d(file);
    EXPECT_EQ(d.stringForKey("s"), QString("text"));
    // Numbers come back as double, so 42 reads as 42.0.
    EXPECT_EQ(d.numberForKey("n"), 42.0);
    EXPECT_EQ(d.boolForKey("b"), true);
    EXPECT_EQ(d.arrayForKey("l")->size(), 2);
    EXPECT_EQ(d.dictionaryForKey("d")->value("k").toDouble(), 1.5);
    // Wrong types read as missing.
    EXPECT_FALSE(d.stringForKey("n"));
    EXPECT_FALSE(d.boolForKey("s"));
    EXPECT_FALSE(d.numberForKey("b"));
    EXPECT_FALSE(d.dictionaryForKey("l"));
    EXPECT_FALSE(d.stringForKey("absent"));
    d.removeObject("s");
    // A fresh instance on the same file shows the removal was saved, not just dropped from memory.
    EXPECT_FALSE(UserDefaults(file).stringForKey("s"));
}

TEST(UserDefaults, InMemoryInstanceWritesNothingAndCorruptFileReadsEmpty) {
    // With no path, values live only in memory.
    UserDefaults mem;
    EXPECT_TRUE(mem.setObject(1, "k"));
    EXPECT_EQ(mem.numberForKey("k"), 1.0);

    TempDir dir;
    QFile f(dir.file("bad.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{not json");
    f.close();
    UserDefaults bad(dir.file("bad.json"));
    // Unparseable JSON reads as an empty store rather than failing.
    EXPECT_FALSE(bad.objectForKey("k").isValid());
}

TEST(PropertyList, RoundTripsXmlAndBinary) {
    const QVariantMap value{{"s", "héllo"},
                            {"i", qint64(-3)},
                            {"r", 2.5},
                            {"b", true},
                            {"d", QByteArray("\x00\x01", 2)},
                            {"a", QVariantList{qint64(1), "two"}},
                            {"m", QVariantMap{{"x", qint64(9)}}}};
    for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const QByteArray bytes = PropertyList::toData(value, format);
        ASSERT_FALSE(bytes.isEmpty());
        auto back = PropertyList::fromData(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->toMap(), value);
    }
    // Text in neither format and empty input both give no value.
    EXPECT_FALSE(PropertyList::fromData("not a plist"));
    EXPECT_FALSE(PropertyList::fromData({}));
}

TEST(Bundle, ReadsInfoPlistResourcesAndMissingKeys) {
    TempDir dir;
    const QString bundle = dir.file("T.app");
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources/de.lproj"));
    // Info.plist holds the plain value, and the de.lproj table holds a localised one for the same
    // key.
    ASSERT_TRUE(PropertyList::writeFile(bundle + "/Contents/Info.plist",
                                        QVariantMap{{"CFBundleName", "Tool"}, {"K", "plain"}}));
    ASSERT_TRUE(PropertyList::writeFile(bundle + "/Contents/Resources/de.lproj/InfoPlist.plist",
                                        QVariantMap{{"K", "lokal"}}));
    QFile r(bundle + "/Contents/Resources/x.txt");
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.close();

    // The language is reset right after construction, so the bundle must choose its localised
    // table when it is built.
    L10n::setLanguage("de_DE");
    Bundle b(bundle);
    L10n::setLanguage("");
    EXPECT_EQ(b.infoDictionary().value("CFBundleName").toString(), "Tool");
    // The per-key getter prefers the localised value, while infoDictionary keeps the file's own.
    EXPECT_EQ(b.objectForInfoDictionaryKey("K").toString(), "lokal");
    EXPECT_EQ(b.infoDictionary().value("K").toString(), "plain");
    EXPECT_FALSE(b.objectForInfoDictionaryKey("Missing").isValid());
    EXPECT_EQ(b.pathForResource("x", "txt"), bundle + "/Contents/Resources/x.txt");
    // A missing resource gives an empty path.
    EXPECT_TRUE(b.pathForResource("y", "txt").isEmpty());
}

TEST(Bundle, TestBundleIsTheBuiltOne) {
    // Checks the name the build writes into the test bundle's Info.plist.
    EXPECT_EQ(Bundle::mainBundle().infoDictionary().value("CFBundleName").toString(),
              "Vantrel Orvane Tool");
}

TEST(L10n, MissingEntryGivesTheKey) {
    L10n::setLanguage("xx");
    // With no table for the language, the key itself is returned; the language is then reset so
    // later tests are unaffected.
    EXPECT_EQ(L10n::tr("Export"), "Export");
    L10n::setLanguage("");
}
