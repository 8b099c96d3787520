/*
 * Exercises the file, disk, power, identity and bundle helpers, each in an isolated temporary
 * folder or against a replaceable service. Tests that swap in fakes or identity files set them
 * back at the end, because those settings are process-wide and later tests would see them.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>

#include "Modal/CommonFunc.h"
#include "Platform/Folders.h"
#include "Platform/SystemPower.h"
#include "support/FakeSystemPower.h"
#include "support/TempDir.h"

namespace {
// Creates an empty file; opening for writing alone is enough to make it exist on disk.
void touch(const QString& path) {
    QFile f(path);
    // A failed open returns early only from this helper, not from the calling test, so the
    // caller's later checks still run.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}  // namespace

TEST(CommonFunc, MakeFolderExist) {
    TempDir dir;
    EXPECT_TRUE(makeFolderExist(dir.file("a/b/c")));
    EXPECT_TRUE(QFileInfo(dir.file("a/b/c")).isDir());
    EXPECT_TRUE(makeFolderExist(dir.file("a/b/c/")));
    touch(dir.file("a/file"));
    // A path that names an existing ordinary file is not a folder and cannot become one.
    EXPECT_FALSE(makeFolderExist(dir.file("a/file")));
    EXPECT_FALSE(makeFolderExist(dir.file("a/file/below")));
    // An empty path is refused rather than taken as the current folder.
    EXPECT_FALSE(makeFolderExist(""));
}

TEST(CommonFunc, AutoRenamePath) {
    TempDir dir;
    EXPECT_EQ(AutoRenamePath(dir.file("free.mov")), dir.file("free.mov"));
    touch(dir.file("x.mov"));
    touch(dir.file("x-1.mov"));
    // Both x.mov and x-1.mov exist, so numbering moves past 1 and gives x-2.mov.
    EXPECT_EQ(AutoRenamePath(dir.file("x.mov")), dir.file("x-2.mov"));
    QDir().mkdir(dir.file("folder"));
    // Folders count as taken names too, and a name without an extension gets its number at the
    // end.
    EXPECT_EQ(AutoRenamePath(dir.file("folder")), dir.file("folder-1"));
    // The parent folder is made.
    EXPECT_EQ(AutoRenamePath(dir.file("new/sub/y.mp4")), dir.file("new/sub/y.mp4"));
    EXPECT_TRUE(QFileInfo(dir.file("new/sub")).isDir());
    // The "./" form is normalised, so it collides with the same existing files as the plain path.
    EXPECT_EQ(AutoRenamePath(dir.file("./x.mov")), dir.file("x-2.mov"));
    // Counting starts at the given number, 1, but x-1.mov is taken, so the result is x-2.mov.
    EXPECT_EQ(AutoRenamePathWithNo(dir.file("x"), "mov", 1), dir.file("x-2.mov"));
    // An empty extension gives a name with no dot; x-5 does not exist, so 5 is used as given.
    EXPECT_EQ(AutoRenamePathWithNo(dir.file("x"), "", 5), dir.file("x-5"));
}

TEST(CommonFunc, LocalDeviceSizeIsTheUsersAvailableSpace) {
    TempDir dir;
    struct statvfs st {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &st), 0);
    // Expected size in MiB: fragment size times the blocks available to unprivileged users,
    // divided by 1024 twice.
    const double expected = double(st.f_frsize) / 1024.0 * double(st.f_bavail) / 1024.0;
    // The tolerance of 0.1% plus 1 MiB allows for free space changing between the two
    // measurements.
    EXPECT_NEAR(getLocalDeviceSize(dir.path()), expected, expected * 0.001 + 1);
    EXPECT_EQ(getLocalDeviceSize(dir.file("missing/path")), 0);
    EXPECT_EQ(getLocalDeviceSize(""), 0);
}

TEST(CommonFunc, SleepAndShutDownGoToTheReplaceablePowerService) {
    auto fake = std::make_shared<FakeSystemPower>();
    SystemPower::setCurrent(fake);
    EXPECT_EQ(SendAppleEventToSystemProcess(kAESleep), 0);
    EXPECT_EQ(SendAppleEventToSystemProcess(kAEShutDown), 0);
    // A code that is neither sleep nor shutdown fails and, as the next check shows, is never
    // passed to the power service.
    EXPECT_NE(SendAppleEventToSystemProcess(0x61626364), 0);
    EXPECT_EQ(fake->requests, (std::vector<SystemPower::Request>{SystemPower::Request::Suspend,
                                                                 SystemPower::Request::PowerOff}));
    fake->result = -1;
    // A failing power request passes its result straight back to the caller.
    EXPECT_EQ(SendAppleEventToSystemProcess(kAESleep), -1);
    // A fresh fake replaces the one set to fail, so later tests do not inherit the -1 result.
    SystemPower::setCurrent(std::make_shared<FakeSystemPower>());
}

TEST(CommonFunc, PlatformSerialNumber) {
    TempDir dir;
    QFile serial(dir.file("serial"));
    ASSERT_TRUE(serial.open(QIODevice::WriteOnly));
    serial.write("ABC123\n");
    serial.close();
    QFile id(dir.file("machine-id"));
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write("0123456789abcdef0123456789abcdef\n");
    id.close();

    setPlatformIdentityFiles(dir.file("serial"), dir.file("machine-id"));
    EXPECT_EQ(getPlatformSerialNumber(), "ABC123");

    setPlatformIdentityFiles(dir.file("none"), dir.file("machine-id"));
    const QString derived = getPlatformSerialNumber();
    EXPECT_EQ(derived, getPlatformSerialNumber()) << "stable";
    // The derived serial must not expose the machine id as written in the file.
    EXPECT_FALSE(derived.contains("0123456789abcdef", Qt::CaseInsensitive)) << "never the raw id";

    setPlatformIdentityFiles(dir.file("none"), dir.file("none"));
    // With neither file readable, a new value is generated on each call, so two calls differ.
    EXPECT_NE(getPlatformSerialNumber(), getPlatformSerialNumber()) << "a new UUID each time";
    // Points the identity files back to the system paths for the tests that follow.
    setPlatformIdentityFiles("/sys/class/dmi/id/product_serial", "/etc/machine-id");
}

TEST(CommonFunc, AuthoredPathsAndCodes) {
    EXPECT_TRUE(isAuthoredFilePath(Folders::movies() + "/clip.mp4"));
    EXPECT_TRUE(isAuthoredFilePath(Folders::applicationSupport() + "/Vantrel Orvane Tool/x"));
    // Only the movies folder and the application's own support folder count; the desktop does not.
    EXPECT_FALSE(isAuthoredFilePath(Folders::desktop() + "/clip.mp4"));
    EXPECT_EQ(convertUIntToNSString(0x34363248), "H264");
    EXPECT_EQ(ValueForKeyInInfoPlist("CFBundleName").toString(), "Vantrel Orvane Tool");
    // An empty key finds nothing, so an invalid value is returned.
    EXPECT_FALSE(ValueForKeyInInfoPlist("").isValid());
}

TEST(CommonFunc, StoredFolderPaths) {
    // Before and after storing, the stored-path lookup gives back the path it was asked about.
    EXPECT_EQ(getPathStoreBookmark("/a/b", "bm"), "/a/b");
    EXPECT_TRUE(storeFileURLWithBookmark("/a/b", "bm"));
    EXPECT_EQ(getPathStoreBookmark("/a/b", "bm"), "/a/b");
    EXPECT_FALSE(storeFileURLWithBookmark("", "bm"));
}
