/*
 * Runs the tool's side of the link. establishTaskConnection makes one connection to the address in
 * the last launch argument, makes this object the target of the editor's calls and subscribes to
 * the connection's init and death notifications. Calls from the editor arrive on the receive
 * thread through performCall, which dispatches by selector to the ask and tell methods; these
 * store values under mutex_ or pass them to the delegate or the main queue. The tool's own calls
 * go out through invoke on a copy of the shared connection. The first death notification runs the
 * process-end steps, removes the temporary folder and exits through the exit hook.
 */
#include "Process/LosslessAndVekClient.h"

#include <unistd.h>

#include <QLoggingCategory>
#include <cstdio>

#include "Platform/Folders.h"
#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Platform/ProcessEnd.h"

Q_LOGGING_CATEGORY(lcClient, "orvane.link.client")

namespace {

const char* kDefaultAppName = "Quenlow Vantrel";
const char* kDefaultLanguage = "en_us";
const char* kDefaultVersion = "8.0.0";

// Maps an Object argument to a QString: a string as it is, nil (monostate) to a null QString. The
// handlers below test isNull to tell nil from an empty string.
QString stringArgument(const RMIValue& value) {
    if (const auto* s = std::get_if<QString>(&value))
        return *s;
    return QString();  // nil
}

// For log text only: a nil value prints as (null) instead of an empty field.
QString describe(const QString& value) {
    return value.isNull() ? QStringLiteral("(null)") : value;
}

}  // namespace

LosslessAndVekClient& LosslessAndVekClient::standardLosslessAndVekClient() {
    // Allocated and never deleted here, so the destructor does not run for the standard client and
    // the connection's threads may keep using it until the process exits.
    static LosslessAndVekClient* client = new LosslessAndVekClient();  // lives for the process
    return *client;
}

LosslessAndVekClient::LosslessAndVekClient() = default;

// Removes the observers registered in establishTaskConnection, then invalidates the connection if
// one was made.
LosslessAndVekClient::~LosslessAndVekClient() {
    NotificationCenter::defaultCenter().removeObserver(this);
    std::shared_ptr<ZT_RMIConnection> connection = this->connection();
    if (connection)
        connection->invalidate();
}

std::optional<QString> LosslessAndVekClient::getMainAppBundleName() const {
    return LaunchArguments::mainAppBundleName();
}

// The address is the last launch argument; with no arguments it stays empty and the connection is
// given nullopt. timings_ is read under the lock here, so setLinkTimings has no effect on a
// connection already made.
bool LosslessAndVekClient::establishTaskConnection() {
    std::shared_ptr<ZT_RMIConnection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated call also answers true and changes nothing.
        if (connection_)
            return true;  // the link is opened once
        const QStringList arguments = LaunchArguments::arguments();
        std::optional<QString> address;
        if (!arguments.isEmpty())
            address = arguments.last();
        qCInfo(lcClient) << "获取服务器地址是：" << address.value_or(QStringLiteral("(null)"));
        connection = ZT_RMIConnection::initConnectionWithAddress(address, false, timings_);
        connection_ = connection;
    }
    // Protocol, target and both observers are all in place before start(), so nothing the
    // connection's threads do can come before them.
    connection->setRemoteObjectProtocol(&LosslessAndVekClientProtocol());
    // The client outlives its connection's threads only as the process-wide client does; the
    // connection does not own it.
    connection->setTargetObject(std::shared_ptr<RMITarget>(this, [](RMITarget*) {}));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ZTConnectionDidFinishInitNotification, connection.get(),
                       [this](const Notification& note) { connectionDidFinishInit(note); });
    center.addObserver(this, ZTConnectionDidDieNotification, connection.get(),
                       [this](const Notification& note) { remoteConnectionDidDie(note); });
    connection->start();
    return true;
}

// Stores the paths first and then sends the stored value; without a connection the value is only
// kept.
void LosslessAndVekClient::exportFileFinish(const QString& paths) {
    setString(exportPathString_, paths);
    const std::shared_ptr<ZT_RMIConnection> connection = this->connection();
    if (connection)
        connection->invoke(QStringLiteral("LosslessOrVekExportFinish:"), {exportPathString()});
}

const RMIProtocol& LosslessAndVekClient::implementedProtocol() const {
    return LosslessAndVekServerProtocol();
}

// accepts() has already checked the selector and the count and kinds of the arguments, so every
// a.at(i) below is in range. An unknown selector, or a declared one not matched below, is ignored.
void LosslessAndVekClient::performCall(const RMICall& call) {
    if (!implementedProtocol().accepts(call))
        return;
    const QString& s = call.selector;
    const auto& a = call.arguments;
    if (s == QLatin1String("askClientIsAlive")) {
        askClientIsAlive();
    } else if (s == QLatin1String("tellChildProcessMainBundlePath:")) {
        tellChildProcessMainBundlePath(stringArgument(a.at(0)));
    } else if (s == QLatin1String("tellChildProcessCurrentIsAppStoreOrNot:")) {
        // flag && *flag reads anything that is not a bool as NO.
        const bool* flag = std::get_if<bool>(&a.at(0));
        tellChildProcessCurrentIsAppStoreOrNot(flag && *flag);
    } else if (s == QLatin1String("tellChildProcessBecomeActive")) {
        tellChildProcessBecomeActive();
    } else if (s == QLatin1String("tellChildProcessNeedImportFile:")) {
        tellChildProcessNeedImportFile(stringArgument(a.at(0)));
    } else if (s == QLatin1String("tellChildProccessAppName:currentLanguage:mainAppVersion:")) {
        tellChildProccessAppName(stringArgument(a.at(0)), stringArgument(a.at(1)),
                                 stringArgument(a.at(2)));
    }
}

// Answered with the client protocol's setClientLive call; without a connection the question goes
// unanswered.
void LosslessAndVekClient::askClientIsAlive() {
    const std::shared_ptr<ZT_RMIConnection> connection = this->connection();
    if (connection)
        connection->invoke(QStringLiteral("setClientLive"));
}

void LosslessAndVekClient::tellChildProcessMainBundlePath(const QString& path) {
    setString(mainBundlePath_, path);
    qCInfo(lcClient) << "客户端获得的bundle地址是:" << describe(mainBundlePath());
}

void LosslessAndVekClient::tellChildProcessCurrentIsAppStoreOrNot(bool isAppStore) {
    std::lock_guard<std::mutex> lock(mutex_);
    isAppStore_ = isAppStore;
}

// The handler is copied under the lock and posted outside it, so the main queue runs that copy
// even if setActivationHandler replaces it meanwhile. Without a handler the request is only
// logged.
void LosslessAndVekClient::tellChildProcessBecomeActive() {
    qCInfo(lcClient, "----------tellChildProcessBecomeActive--------");
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = activationHandler_;
    }
    if (handler)
        MainQueue::async(handler);
}

// A nil path is not passed on, which keeps the delegate's never-null promise; without a delegate
// the request is dropped.
void LosslessAndVekClient::tellChildProcessNeedImportFile(const QString& path) {
    LosslessAndVekClientDelegate* delegate = delegate_.load();
    if (delegate && !path.isNull())
        delegate->needImportFile(path);
}

// Each nil argument is replaced by its default constant under the lock; an empty but non-null
// string is kept as it is.
void LosslessAndVekClient::tellChildProccessAppName(const QString& name,
                                                    const QString& currentLanguage,
                                                    const QString& mainAppVersion) {
    qCInfo(lcClient).noquote() << "收到主程序发过来的关于数据收集的开始消息:" << describe(name)
                               << describe(currentLanguage) << describe(mainAppVersion);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mainAppName_ = name.isNull() ? QString::fromUtf8(kDefaultAppName) : name;
        mainAppLanguage_ =
            currentLanguage.isNull() ? QString::fromUtf8(kDefaultLanguage) : currentLanguage;
        mainAppVersion_ =
            mainAppVersion.isNull() ? QString::fromUtf8(kDefaultVersion) : mainAppVersion;
    }
    // Captures this, not the values: the delegate and the three strings are read when the block
    // runs on the main queue.
    MainQueue::async([this] {
        // The values as they stand now: a later message may have replaced them.
        LosslessAndVekClientDelegate* delegate = delegate_.load();
        if (delegate)
            delegate->getMainAppName(this->mainAppName(), this->mainAppLanguage(),
                                     this->mainAppVersion());
    });
}

// Only a notification from the current connection counts; it marks the link connected and then
// asks the editor with askServerCarefulValue.
void LosslessAndVekClient::connectionDidFinishInit(const Notification& note) {
    const std::shared_ptr<ZT_RMIConnection> connection = this->connection();
    if (!connection || note.sender != connection.get())
        return;
    isConnected_.store(true);
    qCInfo(lcClient, "录屏客户端初始化完成");
    connection->invoke(QStringLiteral("askServerCarefulValue"));
}

// Filters by sender like connectionDidFinishInit, so a notification from any other connection does
// not end the process.
void LosslessAndVekClient::remoteConnectionDidDie(const Notification& note) {
    const std::shared_ptr<ZT_RMIConnection> connection = this->connection();
    if (!connection || note.sender != connection.get())
        return;
    qCInfo(lcClient, "录屏客户端remote connnect Did die ......");
    dealWithWhenProccessClientWillEnd();
}

void LosslessAndVekClient::dealWithWhenProccessClientWillEnd() {
    if (ending_.exchange(true))
        return;  // the first death ends the process; later ones wait
    // The exit hook and the connection are copied under the lock and used outside it, so mutex_ is
    // not held while the connection is invalidated or the process ends.
    isConnected_.store(false);
    NotificationCenter::defaultCenter().removeObserver(this);
    ExitFunction exit;
    std::shared_ptr<ZT_RMIConnection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        exit = exit_;
        connection = connection_;
    }
    if (connection)
        connection->invalidate();
    // Ending at once skips every destructor, so what is being written (an export's unfinished
    // output) and this process's temporary files (the preview copy, the thumbnail pictures) are
    // removed here or they would stay behind.
    ProcessEnd::runSteps();
    Folders::removeProcessTemporary();
    // A set exit hook receives status 0 in place of the real exit, and the process then goes on
    // running.
    if (exit) {
        exit(0);
    } else {
        flushAndExit(0);
    }
}

// _exit skips atexit handlers and static destructors, including the flushing of stdio buffers, so
// standard output and error are flushed by hand first.
void LosslessAndVekClient::flushAndExit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

void LosslessAndVekClient::setExitFunction(ExitFunction exit) {
    std::lock_guard<std::mutex> lock(mutex_);
    exit_ = std::move(exit);
}

void LosslessAndVekClient::setActivationHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    activationHandler_ = std::move(handler);
}

void LosslessAndVekClient::setLinkTimings(const LinkTimings& timings) {
    std::lock_guard<std::mutex> lock(mutex_);
    timings_ = timings;
}

// Returns a copy of the shared pointer, so callers use the connection outside mutex_ and keep it
// alive while they do.
std::shared_ptr<ZT_RMIConnection> LosslessAndVekClient::connection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

QString LosslessAndVekClient::exportPathString() const {
    return string(exportPathString_);
}
QString LosslessAndVekClient::mainBundlePath() const {
    return string(mainBundlePath_);
}
QString LosslessAndVekClient::mainAppName() const {
    return string(mainAppName_);
}
QString LosslessAndVekClient::mainAppLanguage() const {
    return string(mainAppLanguage_);
}
QString LosslessAndVekClient::mainAppVersion() const {
    return string(mainAppVersion_);
}

bool LosslessAndVekClient::isAppStore() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isAppStore_;
}

// Every string field is written and read through these two helpers, so each access holds mutex_;
// the value is returned by value, not by reference.
void LosslessAndVekClient::setString(QString& field, const QString& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    field = value;
}

QString LosslessAndVekClient::string(const QString& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
}
