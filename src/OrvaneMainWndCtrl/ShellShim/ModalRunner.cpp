/*
 * Runs nested modal sessions, each on its own QEventLoop kept on a stack; stop and abort end only
 * the innermost run, whose runModalForWindow then returns kStopResponse or kAbortResponse, and
 * both do nothing when no run is active.
 */
#include "OrvaneMainWndCtrl/ShellShim/ModalRunner.h"

#include <QEventLoop>
#include <vector>

namespace {
std::vector<QEventLoop*>& runs() {
    static std::vector<QEventLoop*> loops;
    return loops;
}
}  // namespace

int ModalRunner::runModalForWindow(QWidget* window) {
    QEventLoop loop;
    runs().push_back(&loop);
    if (window) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    const int code = loop.exec();
    runs().pop_back();
    if (window)
        window->hide();
    return code;
}
void ModalRunner::stopModal() {
    if (!runs().empty())
        runs().back()->exit(kStopResponse);
}
void ModalRunner::abortModal() {
    if (!runs().empty())
        runs().back()->exit(kAbortResponse);
}
bool ModalRunner::isRunning() {
    return !runs().empty();
}
