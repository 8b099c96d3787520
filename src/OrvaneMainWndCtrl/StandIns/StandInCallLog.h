#pragma once

#include <QString>
#include <QStringList>

// What the main window's stand-in parts were asked to do, in order, as "Part.operation(args)"
// lines, so that tests can see the main window's calls across all its parts. Recording is off
// unless a test turns it on. Main thread.
namespace StandInCallLog {

void setRecording(bool on);
void record(const QString& line);
QStringList lines();
void clear();

}  // namespace StandInCallLog
