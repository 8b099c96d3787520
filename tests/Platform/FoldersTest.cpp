/*
 * Checks where the app's folders are, how the private temporary folder is checked, which leftover
 * process folders a sweep removes, and how launch arguments are read and turned into a folder
 * name. Folders and LaunchArguments keep their settings in shared static state, so each test that
 * sets a temporary base or an argument list sets it back to empty at its end, and later tests see
 * the defaults. The temporary tests build every folder under a throwaway TempDir, so nothing
 * outside it is touched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "support/TempDir.h"

TEST(Folders, XdgPlaces) {
    // Each place is compared with its environment variable as it stands; where a variable is
    // unset, both sides must be empty.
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
    // Only the permission bits are compared: 0700 means the owner alone may read, write or enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(tmp).constData(), 0755);
    // The folder is checked again on each call: after chmod to 0755, group and others may enter
    // it, and the same path now gives an empty result.
    EXPECT_TRUE(Folders::temporary().isEmpty()) << "a folder open to others is not used";

    // A symbolic link or a file in its place is refused too.
    ::rmdir(QFile::encodeName(tmp).constData());
    QDir().mkdir(base.file("elsewhere"));
    ::chmod(QFile::encodeName(base.file("elsewhere")).constData(), 0700);
    // The link points to a folder that is itself 0700, yet the link standing in the folder's place
    // is still refused.
    ASSERT_EQ(::symlink(QFile::encodeName(base.file("elsewhere")).constData(),
                        QFile::encodeName(tmp).constData()),
              0);
    EXPECT_TRUE(Folders::temporary().isEmpty());
    Folders::setTemporaryBase({});
}

TEST(Folders, LeftoversOfDeadProcessesGoAndARunningOnesStay) {
    TempDir base;
    Folders::setTemporaryBase(base.path());
    const QString tmp = Folders::temporary();
    ASSERT_FALSE(tmp.isEmpty());
    // The parent process (the test runner) runs; its id with another start time was reused.
    const QString running = Folders::processFolderName(::getppid());
    ASSERT_FALSE(running.isEmpty());
    const QString reused = QString::number(::getppid()) + "-1";
    const QString gone = "4194305-77";  // above the kernel's largest process id
    // "notes" and "12-x" do not have the id-and-start-time form, so the sweep leaves them and
    // everything inside them alone.
    for (const QString& name : {running, reused, gone, QString("notes"), QString("12-x")}) {
        ASSERT_TRUE(QDir().mkpath(tmp + "/" + name + "/OrvaneTmp"));
        QFile f(tmp + "/" + name + "/OrvaneTmp/preview.mov");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A link inside a dead process's folder is removed, not followed.
    const QString outside = base.file("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile(outside + "/keep").open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(tmp + "/" + gone + "/link").constData()),
              0);

    // The first use of this process's folder sweeps; it is then made, private.
    const QString own = Folders::processTemporary();
    ASSERT_EQ(own, tmp + "/" + Folders::processFolderName(::getpid()));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_TRUE(QFileInfo::exists(tmp + "/" + running + "/OrvaneTmp/preview.mov"));
    EXPECT_FALSE(QFileInfo::exists(tmp + "/" + reused));
    EXPECT_FALSE(QFileInfo::exists(tmp + "/" + gone));
    EXPECT_TRUE(QFileInfo::exists(tmp + "/notes/OrvaneTmp/preview.mov"));
    EXPECT_TRUE(QFileInfo::exists(tmp + "/12-x"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep"));

    // A running process's own folder survives a sweep; removing it takes everything inside.
    QFile(own + "/thumb.bmp").open(QIODevice::WriteOnly);
    // No dead process's folder is left after the earlier sweep, so this one reports 0 and leaves
    // the running process's own folder with its file.
    EXPECT_EQ(Folders::removeLeftoverTemporaries(), 0);
    EXPECT_TRUE(QFileInfo::exists(own + "/thumb.bmp"));
    Folders::removeProcessTemporary();
    EXPECT_FALSE(QFileInfo::exists(own));
    Folders::setTemporaryBase({});
}

TEST(LaunchArguments, BundleNameAndSocketPathTable) {
    struct Case {
        QStringList args;
        std::optional<QString> bundle;
        std::optional<QString> socket;
    };
    // Argument 1 is the bundle name and argument 2 the socket path; with only one extra argument,
    // {"/x/tool", "only"} gives the program path "/x/tool" as the bundle name and "only" as the
    // socket path.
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
    // Ordinary names, accents included, are kept; missing or empty names, "." and "..", any slash
    // and an embedded NUL all give the default name. "...." is kept, because only the two dot
    // names are refused.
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
