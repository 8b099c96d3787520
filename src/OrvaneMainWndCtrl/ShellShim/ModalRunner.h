#pragma once
// TEMPORARY until the shell services land; replaced by Platform/ModalRunner.h.
#include <QWidget>
class ModalRunner {
  public:
    static constexpr int kStopResponse = -1000;
    static constexpr int kAbortResponse = -1001;
    static int runModalForWindow(QWidget* window);
    static void stopModal();
    static void abortModal();
    static bool isRunning();
};
