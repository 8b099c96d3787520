// A tool process that runs only the link client and prints what arrives, for end-to-end tests
// with the stand-in editor:
//   orvane-link-probe [--handover TEXT] BUNDLE-NAME MASTER-SOCKET-PATH
// Once the editor's name has arrived, TEXT (when given) is handed over to the editor.
#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <mutex>

#include "Platform/LaunchArguments.h"
#include "Platform/MainQueue.h"
#include "Process/LosslessAndVekClient.h"

namespace {

std::mutex g_printMutex;

void printLine(const QString& line) {
    std::lock_guard<std::mutex> lock(g_printMutex);
    std::printf("tool: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ProbeDelegate : public LosslessAndVekClientDelegate {
  public:
    explicit ProbeDelegate(QString handover) : handover_(std::move(handover)) {}

    void needImportFile(const QString& path) override {
        printLine(QStringLiteral("import %1 main=%2").arg(path).arg(MainQueue::isMainThread()));
    }

    void getMainAppName(const QString& name, const QString& language,
                        const QString& version) override {
        printLine(QStringLiteral("name %1|%2|%3 main=%4")
                      .arg(name, language, version)
                      .arg(MainQueue::isMainThread()));
        if (!handover_.isNull() && !handedOver_) {
            handedOver_ = true;
            LosslessAndVekClient::standardLosslessAndVekClient().exportFileFinish(handover_);
        }
    }

  private:
    QString handover_;
    bool handedOver_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    LaunchArguments::setArguments(arguments);
    QCoreApplication app(argc, argv);

    QString handover;
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--handover")) {
        handover = arguments.at(2);
    }
    static ProbeDelegate delegate(handover);  // lives until the process ends
    LosslessAndVekClient& client = LosslessAndVekClient::standardLosslessAndVekClient();
    client.setDelegate(&delegate);
    client.setActivationHandler([] { printLine(QStringLiteral("activate")); });
    printLine(QStringLiteral("bundle %1")
                  .arg(client.getMainAppBundleName().value_or(QStringLiteral("(null)"))));
    client.establishTaskConnection();
    return app.exec();
}
