// The tool's one shared alert window, for tests that show it.
#pragma once

#include "InfoAlertWnd/InfoAlertController.h"
#include "Platform/MainQueue.h"
#include "Tools/ImageButton.h"

// Closes every alert shown now (an earlier test may have left one up), with its first button.
inline void closeSharedAlerts() {
    InfoAlertController* alert = InfoAlertController::sharedAlertController();
    MainQueue::drain();
    while (alert->isAlertShown()) {
        alert->btnFirst_->click();
        MainQueue::drain();
    }
}
