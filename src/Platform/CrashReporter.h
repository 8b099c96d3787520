#pragma once

#include <QString>

// Writes a report with a backtrace to a file when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT), then lets the signal end the process as it would have. The
// report goes to <Application Support>/<databaseName>/crash-<pid>-<seconds>.txt; nothing is
// uploaded. One reporter per process: making a second one replaces the first's report folder.
// Construct on the main thread; the handler writes with async-signal-safe calls only.
class CrashReporter {
  public:
    CrashReporter(const QString& databaseName, const QString& appName, const QString& version);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    const QString& databaseName() const { return databaseName_; }
    const QString& appName() const { return appName_; }
    const QString& version() const { return version_; }
    // The folder reports are written to.
    QString reportFolder() const;

    // Quiet mode: no dialog asks the user about a report (there is none here anyway).
    void setQuietMode(bool on) { quietMode_ = on; }
    bool quietMode() const { return quietMode_; }
    // Suppress reply: no answer from a reporting service is awaited (nothing is uploaded).
    void setSuppressReply(bool on) { suppressReply_ = on; }
    bool suppressReply() const { return suppressReply_; }

  private:
    QString databaseName_;
    QString appName_;
    QString version_;
    bool quietMode_ = false;
    bool suppressReply_ = false;
};
