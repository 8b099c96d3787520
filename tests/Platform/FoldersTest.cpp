#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "support/TempDir.h"

TEST(Folders, XdgPlaces) {
    EXPECT_EQ(Folders::applicationSupport(), qEnvironmentVariable("XDG_DATA_HOME"));
    EXPECT_EQ(Folders::caches(), qEnvironmentVariable("XDG_CACHE_HOME"));
    EXPECT_EQ(Folders::config(), qEnvironmentVariable("XDG_CONFIG_HOME"));
}

TEST(Folders, TemporaryFolderIsPrivateAndLooseOnesAreRefused) {
    TempDir base;
    Folders::setTemporaryBase(base.path());
    const QString tmp = Folders::temporary();
    ASSERT_FALSE(tmp.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tmp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(tmp).constData(), 0755);
    EXPECT_TRUE(Folders::temporary().isEmpty()) << "a folder open to others is not used";

    // A symbolic link or a file in its place is refused too.
    ::rmdir(QFile::encodeName(tmp).constData());
    QDir().mkdir(base.file("elsewhere"));
    ::chmod(QFile::encodeName(base.file("elsewhere")).constData(), 0700);
    ASSERT_EQ(::symlink(QFile::encodeName(base.file("elsewhere")).constData(),
                        QFile::encodeName(tmp).constData()),
              0);
    EXPECT_TRUE(Folders::temporary().isEmpty());
    Folders::setTemporaryBase({});
}

TEST(LaunchArguments, BundleNameAndSocketPathTable) {
    struct Case {
        QStringList args;
        std::optional<QString> bundle;
        std::optional<QString> socket;
    };
    const Case cases[] = {
        {{"/x/tool", "Quenlow Vantrel", "/tmp/s"}, "Quenlow Vantrel", "/tmp/s"},
        {{"/x/tool", "only"}, "/x/tool", "only"},
        {{"/x/tool"}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        LaunchArguments::setArguments(c.args);
        EXPECT_EQ(LaunchArguments::mainAppBundleName(), c.bundle) << c.args.join(' ').toStdString();
        EXPECT_EQ(LaunchArguments::masterSocketPath(), c.socket);
    }
    LaunchArguments::setArguments({});
}

TEST(LaunchArguments, FolderNameSanitiserTable) {
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QString("My Editor"), "My Editor"},
        {QString("Édition 7"), "Édition 7"},
        {std::nullopt, "Quenlow Vantrel"},
        {QString(""), "Quenlow Vantrel"},
        {QString("."), "Quenlow Vantrel"},
        {QString(".."), "Quenlow Vantrel"},
        {QString("../../etc"), "Quenlow Vantrel"},
        {QString("a/b"), "Quenlow Vantrel"},
        {QString("/abs"), "Quenlow Vantrel"},
        {QString("nul") + QChar(0) + "x", "Quenlow Vantrel"},
        {QString("...."), "...."},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(LaunchArguments::folderNameForBundleName(input), expected)
            << (input ? input->toStdString() : "<none>");
    }
}
