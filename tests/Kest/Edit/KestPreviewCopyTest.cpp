// A preview copy's file goes with its last holder, also when that holder is another static let go
// at exit after the record of live copies (a job still queued for the main thread may hold one).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cstdlib>
#include <memory>
#include <optional>

#include "Kest/Edit/KestPreviewCopy.h"
#include "support/TempDir.h"

TEST(KestPreviewCopyDeathTest, ACopyLetGoAfterTheRecordOfLiveCopiesAtExitRemovesItsFile) {
    // A fresh process, so that the holder below is made before the record and outlives it. It runs
    // this body again from its start, and takes the file from the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const variable = "ORVANE_TEST_PREVIEW_COPY_FILE";
    std::optional<TempDir> dir;
    if (!qEnvironmentVariableIsSet(variable)) {
        dir.emplace();
        qputenv(variable, dir->write("copy.mov", "frames").toUtf8());
    }
    const QString path = qEnvironmentVariable(variable);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EXIT(
        {
            static std::unique_ptr<kest::KestPreviewCopy> holder;
            holder = std::make_unique<kest::KestPreviewCopy>();
            holder->path = path.toStdString();
            kest::registerPreviewCopyPath(holder->path);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    qunsetenv(variable);
    EXPECT_FALSE(QFileInfo::exists(path));
}
