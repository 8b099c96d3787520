// The shared half of the export tests that run end to end through the stand-in editor: the tool's
// link and clip, the editor's run (under Xvfb when it is installed) and the check of the file.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "support/HangGuard.h"

class NRTimelineObject;
class LosslessAndVekClient;
class QComboBox;

namespace editorstandin {

// Picks `title` in a pop-up as the user would, so that its activation handler runs.
void choose(QComboBox* popUp, const QString& title);

// When the editor ends the link, this tool-side process exits with status 1 if the running test
// has failed: the editor's side sees only that status.
void exitWithTheTestsStatus(LosslessAndVekClient& client);

// The tool's link to the editor, made before anything is imported (asserts on failure); exits
// as exitWithTheTestsStatus() says.
void connectToolSide();

// A 60-frame 320x180 MOV at 30 fps whose pictures carry their frame numbers. MPEG-4, not H.264:
// the encoder then sizes the bit rate by the output's pixels instead of taking the small clip's
// own, which would smear the number cells at 1280x720. Empty on failure.
QString makeNumberedClip();

// Gives the clip a 2x speed mark over its first second (asserts on failure).
void markFirstSecondDoubled(NRTimelineObject& clip);

// The merged output of a process, read until a line shows up or the process ends.
class Output {
  public:
    explicit Output(QProcess& process) : process_(process) {}
    // The first line starting with `prefix`; empty when none came in time.
    QString waitForLineStarting(const QString& prefix, int timeoutMs = kHangGuardMs);
    std::string all() const { return text_.toStdString(); }

  private:
    QProcess& process_;
    QByteArray text_;
};

// The stand-in editor running this test executable's `toolFilter` as the tool, with
// `outDirVariable` set to `outDir`; on a real display of `screen` (e.g. "1280x1024x24") when
// Xvfb is installed. A `toolLauncher` (a program with its arguments, e.g. prlimit's) is started by
// the editor in place of the tool and runs it.
class EditorRun {
  public:
    EditorRun(const QString& editorProgram, const QString& toolFilter, const char* outDirVariable,
              const QString& outDir, const QString& screen, const QStringList& toolLauncher = {});
    ~EditorRun();
    bool started() const { return started_; }
    Output& lines() { return *lines_; }
    // Types one command at the editor's prompt (e.g. "import /path/clip.mp4").
    void send(const QString& command);
    // Asks the editor to quit and expects the tool to have exited with status 0.
    void quitAndExpectToolExited();

  private:
    QProcess xvfb_;
    QProcess editor_;
    std::unique_ptr<Output> lines_;
    bool started_ = false;
};

// The exported file plays: 1280x720 at 30 fps, 15 frames of the doubled first second and 30 at
// normal speed, each showing the source frame it should.
void expectMarkedClipExport(const QString& path);

}  // namespace editorstandin
