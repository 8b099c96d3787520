/*
 * Installs a handler for five fatal signals that writes a plain-text crash report and then
 * re-raises the signal with its default action. The constructor fills fixed static buffers (report
 * folder, header line) ahead of time, warms up backtrace, registers an alternate stack and saves
 * each signal's earlier action in g_previous; the destructor puts those actions back. Inside the
 * handler, the file name and report text are built with the append helpers below, which write into
 * caller buffers and never allocate.
 */
#include "Platform/CrashReporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "Platform/Folders.h"

namespace {

// The order matters: g_previous[i] holds the action that was in place for kFatalSignals[i] before
// installation.
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
// Cap on the header text; the report line buffer adds 128 bytes for the labels, signal name,
// numbers and 16 hex digits.
constexpr size_t kTextMax = 512;

// Everything the handler needs, prepared before any crash: the handler may not allocate.
struct ReportSetup {
    // Zero-filled, so it reads as an empty string until the constructor copies in a path that fits
    // with its NUL.
    char folder[PATH_MAX] = {};
    char header[kTextMax] = {};  // "<app> <version>\n"
    // Set once the handlers are in; later constructors only refresh folder and header, so
    // g_previous keeps the actions from before the first install.
    bool installed = false;
};
ReportSetup g_setup;
struct sigaction g_previous[kFatalSignals.size()];
// An alternate stack, so that a stack overflow can still be reported.
alignas(16) char g_altStack[64 * 1024];

// Requires len < cap. Copies until s ends or only the NUL slot is left, then always terminates.
// Example: cap 8, len 5, s "abcd" writes "ab", leaving len 7 and out[7] as NUL.
void appendText(char* out, size_t cap, size_t& len, const char* s) {
    while (*s && len + 1 < cap)
        out[len++] = *s++;
    out[len] = '\0';
}

// Collects digits least significant first, then copies them in reverse; the do-while emits "0" for
// zero. Example: 305 gives digits "503" and output "305". 24 slots hold any 64-bit value (at most
// 20 digits).
void appendNumber(char* out, size_t cap, size_t& len, unsigned long long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 24);
    while (n > 0 && len + 1 < cap)
        out[len++] = digits[--n];
    out[len] = '\0';
}

// Retries after EINTR and continues after partial writes; on any other error or a zero-byte write
// it stops silently, since the handler has no way to report it.
void writeAll(int fd, const char* s, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        s += w;
        n -= size_t(w);
    }
}

// Returns fixed literals only, so no formatting is needed inside the handler.
const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Restores the pre-install actions for all five signals, then sets sig to its default action. The
// signal is blocked while its handler runs, so the raised signal is delivered when the handler
// returns and ends the process as the signal normally would.
void restoreAndReraise(int sig) {
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Async-signal-safe only: open, write, close, clock_gettime, getpid, backtrace (preloaded).
void onFatalSignal(int sig, siginfo_t* info, void*) {
    // A second fatal signal, from a crash inside this handler or in another thread, skips the
    // report and goes straight to re-raising.
    static volatile sig_atomic_t entered = 0;
    if (entered) {
        restoreAndReraise(sig);
        return;
    }
    entered = 1;

    // PATH_MAX plus room for the fixed parts and two numbers. Example: pid 4242 at second 1000
    // gives "<folder>/crash-4242-1000.txt".
    char path[PATH_MAX + 64];
    size_t len = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    appendText(path, sizeof path, len, g_setup.folder);
    appendText(path, sizeof path, len, "/crash-");
    appendNumber(path, sizeof path, len, static_cast<unsigned long long>(::getpid()));
    appendText(path, sizeof path, len, "-");
    appendNumber(path, sizeof path, len, static_cast<unsigned long long>(now.tv_sec));
    appendText(path, sizeof path, len, ".txt");

    // O_EXCL never overwrites an existing file, so a second crash with the same pid in the same
    // second writes no report; 0600 limits the file to the user.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char line[kTextMax + 128];
        size_t n = 0;
        appendText(line, sizeof line, n, g_setup.header);
        appendText(line, sizeof line, n, "Signal: ");
        appendText(line, sizeof line, n, signalName(sig));
        appendText(line, sizeof line, n, " (");
        appendNumber(line, sizeof line, n, static_cast<unsigned long long>(sig));
        appendText(line, sizeof line, n, ")\nAddress: 0x");
        // The faulting address in hex.
        const auto addr = reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr);
        char hex[17];
        // Always 16 zero-padded digits, most significant nibble first: 0x1f00 prints as
        // 0000000000001f00.
        for (int i = 15; i >= 0; --i)
            hex[15 - i] = "0123456789abcdef"[(addr >> (i * 4)) & 0xf];
        hex[16] = '\0';
        appendText(line, sizeof line, n, hex);
        appendText(line, sizeof line, n, "\nProcess: ");
        appendNumber(line, sizeof line, n, static_cast<unsigned long long>(::getpid()));
        appendText(line, sizeof line, n, "\nBacktrace:\n");
        // The text goes out first; backtrace_symbols_fd then writes one line per frame straight to
        // fd without allocating.
        writeAll(fd, line, n);
        void* frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // Reached whether or not a file could be opened, so the process still ends with the original
    // signal.
    restoreAndReraise(sig);
}

QString reportFolderFor(const QString& databaseName) {
    // One path component only; anything else falls back to a fixed name.
    QString name = databaseName;
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        name.contains(QChar(0)))
        name = "CrashReports";
    return Folders::applicationSupport() + "/" + name;
}

}  // namespace

CrashReporter::CrashReporter(const QString& databaseName, const QString& appName,
                             const QString& version)
    : databaseName_(databaseName), appName_(appName), version_(version) {
    const QString folder = reportFolder();
    QDir().mkpath(folder);
    const QByteArray f = QFile::encodeName(folder);
    const QByteArray header = (appName + " " + version + "\n").toUtf8();
    // An encoded path too long for the buffer leaves folder and header unchanged and, on a first
    // construction, installs no handler at all.
    if (size_t(f.size()) >= sizeof g_setup.folder)
        return;
    // The + 1 copies the NUL that QByteArray keeps after its data.
    std::memcpy(g_setup.folder, f.constData(), size_t(f.size()) + 1);
    // Cut to kTextMax - 1 bytes so that the NUL always fits.
    const size_t h = std::min(size_t(header.size()), kTextMax - 1);
    std::memcpy(g_setup.header, header.constData(), h);
    g_setup.header[h] = '\0';
    if (g_setup.installed)
        return;
    // The first backtrace() loads its unwinder; do that now, not inside the handler.
    void* warm[2];
    (void)::backtrace(warm, 2);
    // Without this stack and SA_ONSTACK, a stack overflow would leave the handler no room to run;
    // sigaltstack applies only to the calling thread.
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // With an empty mask and no SA_NODEFER, only the signal being handled is blocked while the
    // handler runs.
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    g_setup.installed = true;
}

// Puts back the saved actions; the alternate stack stays registered, and a later constructor
// installs the handler again.
CrashReporter::~CrashReporter() {
    if (!g_setup.installed)
        return;
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    g_setup.installed = false;
}

QString CrashReporter::reportFolder() const {
    return reportFolderFor(databaseName_);
}
