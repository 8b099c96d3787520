#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdint>

#include "Platform/CrashReporter.h"
#include "Platform/Folders.h"

namespace {

// Read through a volatile, so the compiler cannot see the null store and drop it.
volatile std::uintptr_t g_nowhere = 0;

// A real fault is the point here: the undefined-behaviour checker must not stop it first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void crashHere() {
    *reinterpret_cast<volatile int*>(g_nowhere) = 1;
}

}  // namespace

TEST(CrashReporter, KeepsItsArgumentsAndSettings) {
    CrashReporter reporter("Test_Crash_Db", "Test App", "1.2.3");
    reporter.setQuietMode(true);
    reporter.setSuppressReply(false);
    EXPECT_EQ(reporter.databaseName(), "Test_Crash_Db");
    EXPECT_EQ(reporter.appName(), "Test App");
    EXPECT_EQ(reporter.version(), "1.2.3");
    EXPECT_TRUE(reporter.quietMode());
    EXPECT_FALSE(reporter.suppressReply());
    EXPECT_EQ(reporter.reportFolder(), Folders::applicationSupport() + "/Test_Crash_Db");
    // A name that is not one path component does not leave the data folder.
    EXPECT_EQ(CrashReporter("../../x", "a", "b").reportFolder(),
              Folders::applicationSupport() + "/CrashReports");
}

TEST(CrashReporter, AChildThatSegfaultsLeavesAReportWithABacktrace) {
    const QString folder = Folders::applicationSupport() + "/Crash_Child_Test";
    QDir(folder).removeRecursively();
    pid_t child = -1;
    {
        // Made before the fork, so the child only crashes: no allocation after fork.
        CrashReporter reporter("Crash_Child_Test", "Crash Probe", "9.9");
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            crashHere();
            ::_exit(0);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);  // the report does not swallow the crash

    const QStringList reports =
        QDir(folder).entryList({QString("crash-%1-*.txt").arg(child)}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile file(folder + "/" + reports.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("Crash Probe 9.9\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Signal: SIGSEGV (11)"));
    EXPECT_TRUE(text.contains("Address: 0x0000000000000000"));
    const QString trace = text.section("Backtrace:\n", 1);
    EXPECT_GE(trace.count('\n'), 3) << qPrintable(text);
    EXPECT_TRUE(trace.contains("PlatformTests")) << qPrintable(text);
}
