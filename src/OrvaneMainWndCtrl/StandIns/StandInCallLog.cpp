/*
 * Appends lines to one process-wide list only while recording is on; clear empties it without
 * changing recording, and lines returns a copy.
 */
#include "OrvaneMainWndCtrl/StandIns/StandInCallLog.h"

namespace StandInCallLog {
namespace {
bool g_recording = false;
QStringList& log() {
    static QStringList lines;
    return lines;
}
}  // namespace

void setRecording(bool on) {
    g_recording = on;
}
void record(const QString& line) {
    if (g_recording)
        log() << line;
}
QStringList lines() {
    return log();
}
void clear() {
    log().clear();
}

}  // namespace StandInCallLog
