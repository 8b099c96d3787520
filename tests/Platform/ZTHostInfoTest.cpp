#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "Platform/Bundle.h"
#include "Platform/PropertyList.h"
#include "Platform/ZTHostInfo.h"
#include "support/TempDir.h"

namespace {

// A bundle with the given Info.plist, made the main bundle for the test's length.
class HostInfoTest : public ::testing::Test {
  protected:
    void useInfo(const QVariantMap& info) {
        const QString bundle = dir_.path() + "/Probe.app";
        QDir().mkpath(bundle + "/Contents/Resources");
        // Each call rewrites the same file, so a test can switch Info.plist contents midway.
        ASSERT_TRUE(PropertyList::writeFile(bundle + "/Contents/Info.plist", info));
        Bundle::setMainBundlePath(bundle);
    }
    void TearDown() override {
        // Points the main bundle back at the one the test run started with.
        Bundle::setMainBundlePath(QString::fromLocal8Bit(qgetenv("ORVANE_BUNDLE_DIR")));
    }
    TempDir dir_;
};

const QVariantMap kRedirectable = {
    {"CFBundleIdentifier", "com.maker.product.tool"},
    {"CFBundleVersion", "8.3.1"},
    {"PID", "1042"},
};

QVariantMap with(QVariantMap base, const QVariantMap& extra) {
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

}  // namespace

TEST_F(HostInfoTest, LinkGettersFallBackToTheRedirectService) {
    // SupportURL is empty, so it falls back to the base; HomePageURL is set, so it is kept.
    useInfo(with(kRedirectable, {{"SupportURL", ""}, {"HomePageURL", "https://home.example/"}}));
    const QString base = vrxString();
    EXPECT_TRUE(base.endsWith("/go.php?pid=1042&vid=8.3.1")) << qPrintable(base);
    EXPECT_TRUE(base.contains("maker")) << qPrintable(base);

    struct Case {
        // These are plain function pointers, so every getter must be a static taking no arguments.
        QString (*getter)();
        const char* code;
    };
    const Case cases[] = {
        {&ZTHostInfo::supportURL, "&m=ds"},         {&ZTHostInfo::helpOnlineURL, "&m=do"},
        {&ZTHostInfo::customerServiceURL, "&m=dc"}, {&ZTHostInfo::productPageURL, "&m=dp"},
        {&ZTHostInfo::custom1URL, "&m=c1"},         {&ZTHostInfo::custom2URL, "&m=c2"},
        {&ZTHostInfo::custom3URL, "&m=c3"},         {&ZTHostInfo::custom4URL, "&m=c4"},
        {&ZTHostInfo::custom5URL, "&m=c5"},         {&ZTHostInfo::jumpVRXInstallURL, "&m=i"},
        {&ZTHostInfo::jumpVRXUpdateURL, "&m=o"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.getter(), base + c.code) << c.code;
    EXPECT_EQ(ZTHostInfo::homePageURL(), "https://home.example/");
    // No redirect for the survey; the live chat falls back to the support getter, redirect
    // included.
    EXPECT_EQ(ZTHostInfo::surveyURL(), "");
    EXPECT_EQ(ZTHostInfo::liveChatURL(), base + "&m=ds");
}

TEST_F(HostInfoTest, WithoutARedirectBaseGettersGiveTheirValueOrEmpty) {
    // Two identifier components, or no PID: no base.
    for (const QVariantMap& info :
         {with(kRedirectable, {{"CFBundleIdentifier", "com.maker"}}),
          QVariantMap{{"CFBundleIdentifier", "com.maker.tool"}, {"CFBundleVersion", "1"}}}) {
        useInfo(with(info, {{"SupportURL", ""}, {"HelpOnlineURL", "https://help.example/"}}));
        EXPECT_EQ(vrxString(), "");
        EXPECT_EQ(ZTHostInfo::supportURL(), "");
        EXPECT_EQ(ZTHostInfo::homePageURL(), "");
        // A set value is returned even without a base.
        EXPECT_EQ(ZTHostInfo::helpOnlineURL(), "https://help.example/");
        // Live chat follows the support getter, which is empty here.
        EXPECT_EQ(ZTHostInfo::liveChatURL(), "");
    }
    useInfo(with(kRedirectable, {{"LiveChatURL", "https://chat.example/"}}));
    // An explicit LiveChatURL wins over the fallback.
    EXPECT_EQ(ZTHostInfo::liveChatURL(), "https://chat.example/");
}

TEST_F(HostInfoTest, NamesVersionNoticeIdentifierAndJumpFlag) {
    useInfo({{"CFBundleDisplayName", "Shown Name"},
             {"CFBundleVersion", "2.0"},
             {"NSHumanReadableCopyright", "(c) us"},
             {"NoVRXJump", true}});
    // Without CFBundleName, the display name is used.
    EXPECT_EQ(ZTHostInfo::productName(), "Shown Name");
    EXPECT_EQ(ZTHostInfo::shortVersion(), "2.0");
    // Here shortVersion gives the CFBundleVersion value.
    EXPECT_EQ(ZTHostInfo::version(), "2.0");
    EXPECT_EQ(ZTHostInfo::copyright(), "(c) us");
    // An absent identifier gives a null string, not just an empty one.
    EXPECT_TRUE(ZTHostInfo::bundleID().isNull());
    // NoVRXJump set to true turns the jump off; false or absent leaves it on.
    EXPECT_FALSE(ZTHostInfo::shouldJumpVRX());

    useInfo({{"CFBundleName", "Plain Name"},
             {"CFBundleDisplayName", "Shown Name"},
             {"CFBundleIdentifier", "com.maker.x"},
             {"NoVRXJump", false}});
    // CFBundleName wins over the display name when both are set.
    EXPECT_EQ(ZTHostInfo::productName(), "Plain Name");
    EXPECT_EQ(ZTHostInfo::bundleID(), "com.maker.x");
    EXPECT_TRUE(ZTHostInfo::shouldJumpVRX());
    // With no version key at all, shortVersion is empty.
    EXPECT_EQ(ZTHostInfo::shortVersion(), "");
    EXPECT_EQ(ZTHostInfo::copyright(), "");

    useInfo({});
    EXPECT_EQ(ZTHostInfo::productName(), "");
    EXPECT_TRUE(ZTHostInfo::shouldJumpVRX());
}

TEST_F(HostInfoTest, IconComesFromTheBundleOrIsTheGenericOne) {
    useInfo({{"CFBundleIconFile", "Probe"}});
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // Named without the .icns type: the resource of exactly that name is used.
    ASSERT_TRUE(image.save(dir_.path() + "/Probe.app/Contents/Resources/Probe", "PNG"));
    // The PNG bytes are read even though the file has no image suffix.
    const QIcon icon = ZTHostInfo::icon();
    ASSERT_FALSE(icon.isNull());
    // The red centre pixel shows that the bundle's file was used rather than a generic icon.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));

    useInfo({{"CFBundleIconFile", "Missing"}});
    EXPECT_NO_FATAL_FAILURE((void)ZTHostInfo::icon());  // the workspace's generic icon
}

TEST(HostInfo, PreferredLanguageIsTheFirstExactJaDeOrEn) {
    struct Case {
        QStringList languages;
        const char* expected;
    };
    const Case cases[] = {
        {{"fr", "de", "en"}, "de"}, {{"en-US", "ja"}, "ja"}, {{"en_US", "fr"}, "en"}, {{}, "en"},
        {{"ja", "en"}, "ja"},
    };
    // Only exact codes count, so en-US and en_US are skipped; with no match, or no languages, the
    // answer is en.
    for (const Case& c : cases)
        EXPECT_EQ(preferedLanguageFrom(c.languages), c.expected)
            << qPrintable(c.languages.join(','));
}
