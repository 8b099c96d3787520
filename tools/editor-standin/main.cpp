// A stand-in for the editor application: the server half of the link. It listens on a master
// socket in the user's cache folder, starts the tool with the two trailing arguments (a bundle
// name and the master path), answers heartbeats, sends the editor's name, language and version
// when the tool asks, sends import requests and activation, prints every hand-over, and ends the
// link when it quits.
//
//   orvane-editor-standin [options] [--] TOOL [TOOL-ARGUMENTS...]
//
// Options (before TOOL):
//   --bundle-name NAME    the bundle name passed to the tool (default "Quenlow Vantrel")
//   --app-name TEXT       the name sent to the tool (default: nil, the tool fills its default)
//   --language TEXT       the language sent (default: nil)
//   --app-version TEXT    the version sent (default: nil)
//   --bundle-path PATH    send this bundle path when the tool asks
//   --app-store 0|1       send this app-store flag when the tool asks
//   --import PATH         ask the tool to import PATH once linked (repeatable)
//   --activate            ask the tool to come to the front once linked
//   --quit-after-handover quit once the first hand-over has arrived
//
// Commands on standard input, one a line: alive | import PATH | activate | bundle PATH |
// appstore 0|1 | name NAME|LANGUAGE|VERSION ("-" for nil) | quit.
// The stand-in quits on "quit", on SIGINT or SIGTERM, when the tool exits or when the link dies;
// it then ends the link, waits for the tool and exits with 0 when the tool exited with 0.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Folders.h"
#include "Process/SocketTransport.h"
#include "Process/ZT_RMIConnection.h"

extern char** environ;

namespace {

std::mutex g_printMutex;

void say(const QString& line) {
    std::lock_guard<std::mutex> lock(g_printMutex);
    std::printf("editor: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

struct Options {
    QString bundleName = QStringLiteral("Quenlow Vantrel");
    std::optional<QString> appName, language, appVersion, bundlePath;
    std::optional<bool> appStore;
    QStringList imports;
    bool activate = false;
    bool quitAfterHandover = false;
    QStringList tool;  // executable, then its own arguments
};

// Why the stand-in stops; the main thread waits for the first.
class QuitSignal {
  public:
    void request(const QString& why) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!requested_)
            say(QStringLiteral("quitting: ") + why);
        requested_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return requested_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
};

QuitSignal g_quit;

RMIValue value(const std::optional<QString>& s) {
    if (s)
        return *s;
    return std::monostate{};
}

class Editor : public RMITarget {
  public:
    Editor(const Options& options, std::shared_ptr<ZT_RMIConnection> connection)
        : options_(options), connection_(std::move(connection)) {}

    const RMIProtocol& implementedProtocol() const override {
        return LosslessAndVekClientProtocol();
    }

    void performCall(const RMICall& call) override {
        if (call.selector == QLatin1String("setClientLive")) {
            say(QStringLiteral("setClientLive"));
        } else if (call.selector == QLatin1String("askServerCarefulValue")) {
            say(QStringLiteral("askServerCarefulValue"));
            if (options_.bundlePath)
                sendBundlePath(*options_.bundlePath);
            if (options_.appStore)
                sendAppStore(*options_.appStore);
            sendName(options_.appName, options_.language, options_.appVersion);
        } else if (call.selector == QLatin1String("LosslessOrVekExportFinish:")) {
            const auto* text = std::get_if<QString>(&call.arguments.at(0));
            say(QStringLiteral("hand-over: ") + (text ? *text : QStringLiteral("(null)")));
            if (options_.quitAfterHandover)
                g_quit.request(QStringLiteral("hand-over received"));
        }
    }

    void linked() {
        say(QStringLiteral("linked"));
        for (const QString& path : options_.imports)
            sendImport(path);
        if (options_.activate)
            sendActivate();
    }

    void sendAlive() { send("askClientIsAlive", {}); }
    void sendImport(const QString& path) { send("tellChildProcessNeedImportFile:", {path}); }
    void sendActivate() { send("tellChildProcessBecomeActive", {}); }
    void sendBundlePath(const QString& path) { send("tellChildProcessMainBundlePath:", {path}); }
    void sendAppStore(bool flag) { send("tellChildProcessCurrentIsAppStoreOrNot:", {flag}); }
    void sendName(const std::optional<QString>& name, const std::optional<QString>& language,
                  const std::optional<QString>& version) {
        send("tellChildProccessAppName:currentLanguage:mainAppVersion:",
             {value(name), value(language), value(version)});
    }

  private:
    void send(const char* selector, const std::vector<RMIValue>& arguments) {
        if (!connection_->invoke(QString::fromLatin1(selector), arguments)) {
            say(QStringLiteral("could not send ") + QLatin1String(selector));
        }
    }

    const Options& options_;
    std::shared_ptr<ZT_RMIConnection> connection_;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    int i = 1;
    auto next = [&](QString& out) {
        if (i + 1 >= args.size())
            return false;
        out = args.at(++i);
        return true;
    };
    for (; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString v;
        if (a == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!a.startsWith(QLatin1String("--")))
            break;
        if (a == QLatin1String("--activate")) {
            o.activate = true;
        } else if (a == QLatin1String("--quit-after-handover")) {
            o.quitAfterHandover = true;
        } else if (!next(v)) {
            return std::nullopt;
        } else if (a == QLatin1String("--bundle-name")) {
            o.bundleName = v;
        } else if (a == QLatin1String("--app-name")) {
            o.appName = v;
        } else if (a == QLatin1String("--language")) {
            o.language = v;
        } else if (a == QLatin1String("--app-version")) {
            o.appVersion = v;
        } else if (a == QLatin1String("--bundle-path")) {
            o.bundlePath = v;
        } else if (a == QLatin1String("--app-store")) {
            o.appStore = v == QLatin1String("1");
        } else if (a == QLatin1String("--import")) {
            o.imports << v;
        } else {
            return std::nullopt;
        }
    }
    o.tool = args.mid(i);
    if (o.tool.isEmpty())
        return std::nullopt;
    return o;
}

// A person typing at a terminal sees where to type; commands piped in get no prompt.
void prompt(bool interactive) {
    if (!interactive)
        return;
    std::lock_guard<std::mutex> lock(g_printMutex);
    std::printf("editor> ");
    std::fflush(stdout);
}

void readCommands(Editor& editor) {
    const bool interactive = ::isatty(STDIN_FILENO) == 1;
    std::string line;
    for (prompt(interactive); std::getline(std::cin, line); prompt(interactive)) {
        const QString command = QString::fromStdString(line).trimmed();
        const QString word = command.section(' ', 0, 0);
        const QString rest = command.section(' ', 1);
        if (word == QLatin1String("alive")) {
            editor.sendAlive();
        } else if (word == QLatin1String("import")) {
            editor.sendImport(rest);
        } else if (word == QLatin1String("activate")) {
            editor.sendActivate();
        } else if (word == QLatin1String("bundle")) {
            editor.sendBundlePath(rest);
        } else if (word == QLatin1String("appstore")) {
            editor.sendAppStore(rest == QLatin1String("1"));
        } else if (word == QLatin1String("name")) {
            const QStringList f = rest.split('|');
            auto field = [&](int n) -> std::optional<QString> {
                if (n >= f.size() || f.at(n) == QLatin1String("-"))
                    return std::nullopt;
                return f.at(n);
            };
            editor.sendName(field(0), field(1), field(2));
        } else if (word == QLatin1String("quit")) {
            g_quit.request(QStringLiteral("asked to"));
            return;
        } else if (!word.isEmpty()) {
            say(QStringLiteral("unknown command: ") + word);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<Options> parsed = parse(app.arguments());
    if (!parsed) {
        std::fprintf(stderr, "usage: %s [options] [--] TOOL [TOOL-ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const Options& options = *parsed;

    // Signals are taken by one thread; the threads started below inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ZTTransport::setMasterFolderName(QStringLiteral("orvane-editor-standin"));
    const QString folder = ZTTransport::masterFolder();
    if (!QDir().mkpath(Folders::caches()) || !Folders::ensurePrivateFolder(folder)) {
        say(QStringLiteral("cannot use the socket folder ") + folder);
        return 2;
    }

    auto connection = ZT_RMIConnection::initConnectionWithAddress(std::nullopt, true);
    auto editor = std::make_shared<Editor>(options, connection);
    connection->setRemoteObjectProtocol(&LosslessAndVekServerProtocol());
    connection->setTargetObject(editor);

    std::mutex listenMutex;
    std::condition_variable listening;
    bool isListening = false;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(&app, ZTConnectionDidStartedListeningNotification, connection.get(),
                       [&](const Notification&) {
                           std::lock_guard<std::mutex> lock(listenMutex);
                           isListening = true;
                           listening.notify_all();
                       });
    center.addObserver(&app, ZTConnectionDidFinishInitNotification, connection.get(),
                       [&](const Notification&) { editor->linked(); });
    center.addObserver(&app, ZTConnectionDidDieNotification, connection.get(),
                       [](const Notification&) { g_quit.request(QStringLiteral("link ended")); });
    connection->start();
    {
        std::unique_lock<std::mutex> lock(listenMutex);
        if (!listening.wait_for(lock, std::chrono::seconds(5), [&] { return isListening; })) {
            say(QStringLiteral("could not listen"));
            connection->invalidate();
            return 2;
        }
    }
    const QString master = connection->serverAddress();
    say(QStringLiteral("listening at ") + master);

    // The tool runs in its own process group, so that Ctrl-C reaches only the stand-in, which
    // then ends the link and lets the tool end itself.
    std::vector<QByteArray> toolArgs;
    for (const QString& a : options.tool)
        toolArgs.push_back(QFile::encodeName(a));
    toolArgs.push_back(options.bundleName.toUtf8());
    toolArgs.push_back(QFile::encodeName(master));
    std::vector<char*> toolArgv;
    for (QByteArray& a : toolArgs)
        toolArgv.push_back(a.data());
    toolArgv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, toolArgv[0], nullptr, &attr, toolArgv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        say(QStringLiteral("cannot start ") + options.tool.first());
        connection->invalidate();
        connection->waitUntilThreadsEnded(std::chrono::seconds(5));
        return 2;
    }
    say(QStringLiteral("started the tool, pid %1").arg(pid));

    std::mutex exitMutex;
    std::condition_variable exited;
    std::optional<int> toolStatus;
    std::thread([&, pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        say(QStringLiteral("tool exited with status %1").arg(code));
        {
            std::lock_guard<std::mutex> lock(exitMutex);
            toolStatus = code;
            exited.notify_all();
        }
        g_quit.request(QStringLiteral("the tool exited"));
    }).detach();
    std::thread([&stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        g_quit.request(QStringLiteral("signal"));
    }).detach();
    std::thread([&] { readCommands(*editor); }).detach();

    g_quit.wait();
    connection->invalidate();
    int code = 1;
    {
        std::unique_lock<std::mutex> lock(exitMutex);
        if (!exited.wait_for(lock, std::chrono::seconds(10),
                             [&] { return toolStatus.has_value(); })) {
            say(QStringLiteral("the tool did not end; killing it"));
            ::kill(pid, SIGKILL);
            exited.wait(lock, [&] { return toolStatus.has_value(); });
        }
        code = *toolStatus == 0 ? 0 : 1;
    }
    connection->waitUntilThreadsEnded(std::chrono::seconds(5));
    say(QStringLiteral("done"));
    std::fflush(stdout);
    // Threads reading standard input or waiting for signals may still block: end here.
    ::_exit(code);
}
