// The tool as a user starts it: under Xvfb, the stand-in editor starts the tool, which ignores
// SIGXFSZ, shows its window and opens the clip the editor sends; a clip the engine cannot open
// shows the failed-files alert and the tool goes on; the tool exits with status 0 when the editor
// quits. A picture of the main window with the clip is saved to build/screenshots/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "support/FrameCodedClip.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

#if defined(ORVANE_EDITOR_STANDIN) && defined(ORVANE_TOOL_EXECUTABLE)

namespace {

// The merged output of a process, read until a line shows up or the process ends.
class Output {
  public:
    explicit Output(QProcess& process) : process_(process) {}
    bool waitForLine(const QString& line, int timeoutMs = kHangGuardMs) {
        QElapsedTimer timer;
        timer.start();
        while (!lines().contains(line)) {
            if (timer.elapsed() > timeoutMs)
                return false;
            if (!process_.waitForReadyRead(100) && process_.state() == QProcess::NotRunning) {
                text_ += process_.readAll();
                return lines().contains(line);
            }
            text_ += process_.readAll();
        }
        return true;
    }
    // Reads what has come within `ms`: the tool writes into the same pipe, and a full pipe would
    // stop it.
    void pump(int ms) {
        process_.waitForReadyRead(ms);
        text_ += process_.readAll();
    }
    QStringList lines() const { return QString::fromUtf8(text_).split('\n'); }
    std::string all() const { return text_.toStdString(); }

  private:
    QProcess& process_;
    QByteArray text_;
};

// A private X server for the test.
class Xvfb {
  public:
    bool start() {
        server_.start("Xvfb",
                      {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted(kHangGuardMs))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!server_.canReadLine() && timer.elapsed() < kHangGuardMs)
            server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        if (number.isEmpty())
            return false;
        display_ = ":" + QString::fromLatin1(number);
        return true;
    }
    ~Xvfb() {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

  private:
    QProcess server_;
    QString display_;
};

// Whether process `pid` ignores `signal` (its SigIgn mask in /proc).
bool ignoresSignal(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// How many viewable windows with exactly this title are on the display now. Several may share
// one: a window without a title of its own shows the tool's name, as the main window does.
int windowsShown(const QProcessEnvironment& env, const QString& title) {
    QProcess tree;
    tree.setProcessEnvironment(env);
    tree.start("xwininfo", {"-root", "-tree"});
    if (!tree.waitForFinished(kHangGuardMs) || tree.exitCode() != 0)
        return 0;
    const QByteArray named = "\"" + title.toUtf8() + "\":";
    int shown = 0;
    for (const QByteArray& line : tree.readAllStandardOutput().split('\n')) {
        const QByteArray entry = line.trimmed();  // 0x1200007 "title": (...) geometry
        const qsizetype space = entry.indexOf(' ');
        if (space < 0 || !entry.mid(space + 1).startsWith(named))
            continue;
        QProcess info;
        info.setProcessEnvironment(env);
        info.start("xwininfo", {"-id", QString::fromLatin1(entry.left(space))});
        if (info.waitForFinished(kHangGuardMs) && info.exitCode() == 0 &&
            info.readAllStandardOutput().contains("Map State: IsViewable"))
            ++shown;
    }
    return shown;
}

bool windowShown(const QProcessEnvironment& env, const QString& title) {
    return windowsShown(env, title) > 0;
}

// Waits until at least `count` windows with this title are shown.
bool waitForWindow(const QProcessEnvironment& env, const QString& title, Output& out,
                   int count = 1) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kHangGuardMs) {
        if (windowsShown(env, title) >= count)
            return true;
        out.pump(200);
    }
    return false;
}

// Grabs the window titled `title` to `png`; the window must be shown.
bool capture(const QProcessEnvironment& env, const QString& title, const QString& png) {
    QProcess grab;
    grab.setProcessEnvironment(env);
    grab.setProcessChannelMode(QProcess::ForwardedChannels);
    grab.start(ORVANE_CAPTURE_WINDOW, {title, png, "10", "0"});
    return grab.waitForFinished(kHangGuardMs) && grab.exitCode() == 0;
}

// The picture area of the main window shows the clip's black and white cells, not the play
// area's grey: the first picture has been drawn.
bool showsPicture(const QString& png) {
    const QImage image(png);
    if (image.isNull())
        return false;
    const QColor c = image.pixelColor(image.width() * 35 / 100, image.height() * 40 / 100);
    return c.lightness() < 40 || c.lightness() > 250;
}

}  // namespace

TEST(ToolEndToEnd, TheEditorStartsTheToolWhichOpensTheClipItSends) {
    for (const char* program : {"Xvfb", "xwininfo", "ffmpeg"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());

    FrameCodedClip::Options options;
    options.width = 640;
    options.height = 360;
    options.frames = 30;
    const QString made = QString::fromStdString(FrameCodedClip::make(options));
    ASSERT_FALSE(made.isEmpty());
    TempDir dir;
    const QString clip = dir.path() + "/ride.mp4";
    ASSERT_TRUE(QFile::copy(made, clip));
    const QString broken = dir.path() + "/broken.mp4";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/.local/share");
    env.insert("XDG_CACHE_HOME", dir.path() + "/.cache");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
    env.remove("ORVANE_BUNDLE_DIR");  // the tool finds its own bundle

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(ORVANE_EDITOR_STANDIN, {"--import", clip, "--", ORVANE_TOOL_EXECUTABLE});
    ASSERT_TRUE(editor.waitForStarted(kHangGuardMs));
    Output out(editor);
    ASSERT_TRUE(out.waitForLine("editor: linked")) << out.all();
    // A write past a file-size limit fails instead of killing the tool: SIGXFSZ is ignored.
    const QStringList started = out.lines().filter("editor: started the tool, pid ");
    ASSERT_EQ(started.size(), 1) << out.all();
    EXPECT_TRUE(ignoresSignal(started.first().section(' ', -1).toLongLong(), SIGXFSZ));

    // The clip is open: the window's title names it, and its first picture shows.
    const QString title = "Vantrel Orvane Tool-ride.mp4";
    ASSERT_TRUE(waitForWindow(env, title, out)) << out.all();
    const QString png = QString(ORVANE_SCREENSHOTS_DIR) + "/main-window-with-clip.png";
    QElapsedTimer timer;
    timer.start();
    bool drawn = false;
    while (!drawn && timer.elapsed() < kHangGuardMs) {
        drawn = capture(env, title, png) && showsPicture(png);
        out.pump(100);
    }
    EXPECT_TRUE(drawn) << png.toStdString();

    // A clip the engine cannot open: the failed-files alert shows beside the main window, both
    // titled with the tool's name (the old clip is released and the title with it), and the tool
    // goes on to open the next one.
    editor.write(("import " + broken + "\n").toUtf8());
    EXPECT_TRUE(waitForWindow(env, "Vantrel Orvane Tool", out, 2)) << out.all();
    EXPECT_FALSE(windowShown(env, title));
    const QString again = dir.path() + "/again.mp4";
    ASSERT_TRUE(QFile::copy(made, again));
    editor.write(("import " + again + "\n").toUtf8());
    EXPECT_TRUE(waitForWindow(env, "Vantrel Orvane Tool-again.mp4", out)) << out.all();

    editor.write("quit\n");
    EXPECT_TRUE(out.waitForLine("editor: tool exited with status 0")) << out.all();
    EXPECT_TRUE(editor.waitForFinished(kHangGuardMs));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0) << out.all();
}

#if defined(ORVANE_WINDOW_CLOSE)
// Closing the main window quits the tool: it ends its link itself, lets the link's threads finish
// and exits with status 0, and the editor sees it go.
TEST(ToolEndToEnd, ClosingTheMainWindowQuitsWithStatusZero) {
    for (const char* program : {"Xvfb", "xwininfo"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    Xvfb x;
    ASSERT_TRUE(x.start());
    TempDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/.local/share");
    env.insert("XDG_CACHE_HOME", dir.path() + "/.cache");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/.config");
    env.remove("ORVANE_BUNDLE_DIR");

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(ORVANE_EDITOR_STANDIN, {"--", ORVANE_TOOL_EXECUTABLE});
    ASSERT_TRUE(editor.waitForStarted(kHangGuardMs));
    Output out(editor);
    ASSERT_TRUE(out.waitForLine("editor: linked")) << out.all();
    ASSERT_TRUE(waitForWindow(env, "Vantrel Orvane Tool", out)) << out.all();

    // A close that reaches the window before it is fully set up can go unheard (as a click
    // would): ask again, as a user would, until the tool has gone.
    const QString exited = "editor: tool exited with status 0";
    for (int attempt = 0; attempt < 20 && !out.lines().contains(exited); ++attempt) {
        QProcess close;
        close.setProcessEnvironment(env);
        close.start(ORVANE_WINDOW_CLOSE, {"Vantrel Orvane Tool"});
        ASSERT_TRUE(close.waitForFinished(kHangGuardMs));
        out.waitForLine(exited, 1000);
    }
    EXPECT_TRUE(out.waitForLine("editor: tool exited with status 0")) << out.all();
    EXPECT_TRUE(editor.waitForFinished(kHangGuardMs));
    EXPECT_EQ(editor.exitCode(), 0) << out.all();
}
#endif

#endif
