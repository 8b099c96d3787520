// The link between real processes: the stand-in editor runs the link probe, a tool process that
// runs only the link client and prints what it receives.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include "support/HangGuard.h"
#include "support/TempDir.h"

#if defined(ORVANE_EDITOR_STANDIN) && defined(ORVANE_LINK_PROBE)

namespace {

// The merged output of a process, read until a line shows up or the process ends.
class Output {
  public:
    // Only a reference to the process is held, so an Output must not outlive its QProcess; text_
    // collects everything read so far.
    explicit Output(QProcess& process) : process_(process) {}

    // Every pass checks the whole collected text, so a line that arrived earlier still counts, and
    // the wait goes in 100 ms slices. The calls in the tests therefore check presence, not order.
    bool waitForLine(const QString& line, int timeoutMs = kHangGuardMs) {
        QElapsedTimer timer;
        timer.start();
        while (!lines().contains(line)) {
            if (timer.elapsed() > timeoutMs)
                return false;
            // If nothing arrived and the process has ended, the remaining output is read and a
            // single check decides, instead of looping until the time-out.
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                read();
                return lines().contains(line);
            }
            read();
        }
        return true;
    }
    // Lines are split on '\n' only and must match exactly; the last piece may be an unfinished
    // line.
    QStringList lines() const { return QString::fromUtf8(text_).split('\n'); }
    std::string all() const { return text_.toStdString(); }

  private:
    void read() { text_ += process_.readAll(); }
    QProcess& process_;
    QByteArray text_;
};

bool endsWithStatusZero(QProcess& process) {
    // waitForFinished comes first, so the status and code are read after the process has ended; a
    // time-out, a crash or a nonzero code all give false.
    return process.waitForFinished(kHangGuardMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

}  // namespace

TEST(EndToEnd, TheToolRunsLinkedToTheStandInEditor) {
    const QString clip = QString::fromUtf8("/Movies/ü clip.mov");
    const QString handover =
        QString::fromUtf8("/Movies/ü 日本.mp4-QLDrovikToVantrel-/Movies/b.mov-QLDrovikToVantrel-");
    QProcess editor;
    // Both output channels are merged, so lines written to standard error are also seen.
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(ORVANE_EDITOR_STANDIN,
                 {"--import", clip, "--", ORVANE_LINK_PROBE, "--handover", handover});
    ASSERT_TRUE(editor.waitForStarted(kHangGuardMs));
    Output out(editor);

    EXPECT_TRUE(out.waitForLine("tool: bundle Quenlow Vantrel")) << out.all();
    EXPECT_TRUE(out.waitForLine("editor: askServerCarefulValue")) << out.all();
    EXPECT_TRUE(out.waitForLine("tool: name Quenlow Vantrel|en_us|8.0.0 main=1")) << out.all();
    EXPECT_TRUE(out.waitForLine("tool: import " + clip + " main=0")) << out.all();
    EXPECT_TRUE(out.waitForLine("editor: hand-over: " + handover)) << out.all();

    // Lines written to the editor's standard input drive it: "alive" should lead to setClientLive,
    // and "quit" to the tool ending with status 0.
    editor.write("alive\n");
    EXPECT_TRUE(out.waitForLine("editor: setClientLive")) << out.all();

    editor.write("quit\n");
    EXPECT_TRUE(out.waitForLine("editor: tool exited with status 0")) << out.all();
    EXPECT_TRUE(endsWithStatusZero(editor)) << out.all();
}

TEST(EndToEnd, TheToolEndsWithStatusZeroWithoutAnEditor) {
    TempDir dir;
    {
        SCOPED_TRACE("nothing listens at the path");
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // The path names a file in an empty directory, so nothing listens there; the tool must
        // still end with status 0.
        tool.start(ORVANE_LINK_PROBE, {"Editor", dir.file("Mnobody")});
        EXPECT_TRUE(endsWithStatusZero(tool)) << tool.readAll().toStdString();
    }
    {
        SCOPED_TRACE("started without arguments, next to files named like its sockets");
        // The probe is copied and run from the temporary directory with no arguments. Files named
        // after it with the first letter replaced by S, R and C sit beside it.
        const QString copy = dir.file("probe");
        ASSERT_TRUE(QFile::copy(ORVANE_LINK_PROBE, copy));
        for (const char* name : {"Srobe", "Rrobe", "Crobe"}) {
            QFile f(dir.file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(copy, {});
        EXPECT_TRUE(endsWithStatusZero(tool)) << tool.readAll().toStdString();
        // Each file must still hold "keep", so the tool neither removed nor overwrote them.
        for (const char* name : {"Srobe", "Rrobe", "Crobe"}) {
            QFile f(dir.file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("keep")) << name;
        }
    }
}

#endif
